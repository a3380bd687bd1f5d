// New areas like a good one: default.dat taken from a record of MAREAS.DAT
// (set --like, init --like) gives that record's fields back in the records
// of the next run, and show --area names them as default.dat does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

// Builds installations with a known model record in MAREAS.DAT, runs zovekcfg on them, and judges
// exit code, output text and the files left behind. ModelArea is both input and yardstick: it is
// written into the installation, and expected values come from it or are spelled out to match it.
// The first test goes the whole way, from the record to default.dat to the record a run adds; the
// others stop at default.dat or at the printed report. A field changed in ModelArea therefore has
// to be changed in the expected texts too.
constexpr uint16_t FlagsCarried = 0x07FF;    // bits 0 to 10
// Bits 12 and 14 belong to neither mask: the model leaves them 0, yet the reports still list them
// among the uncarried flags.
constexpr uint16_t FlagsUncarried = 0xA800;  // bits 11, 13 and 15

ChildResult Zovekcfg(const Installation& inst, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEKCFG_BINARY, inst.root, args);
}

// A model area whose every field differs from the defaults', with bits of
// areaFlags on both sides of bit 10, behind a plain first record.
MessageAreaRecord ModelArea() {
    // The three values come back in show --area as description, baseName and sequenceNumber.
    MessageAreaRecord model = MakeAreaRecord("Sysops talking shop", "Sysop", 7);
    SetLengthPrefixed(model.baseDirectory, "msgbase/");
    SetLengthPrefixed(model.text91, "T91");
    SetLengthPrefixed(model.text100, "Text at 100");
    SetLengthPrefixed(model.text141, "Text at 141 \xB0");
    SetLengthPrefixed(model.text182, "Text at 182");
    SetLengthPrefixed(model.text223, "Text at 223");
    SetLengthPrefixed(model.text274, std::string(50, 'z'));
    // As a signed 16-bit number this is 40000 - 65536 = -25536, the value the reports print.
    model.maxMessages = 40000;  // negative as default.dat's signed field holds it
    model.maxDays = 60;
    // Gives 0xAD25: bits 0, 2, 5, 8 and 10 from 0x0525, plus 11, 13 and 15. Masked with
    // FlagsCarried it is 0x0525 again.
    model.areaFlags = 0x0525 | FlagsUncarried;
    model.baseFormat = BaseFormatSquish;
    model.setting271 = 71;
    // This and setting273 must stay different from 1, the value new areas get, or the report could
    // not show a loss.
    model.setting272 = 0;
    model.setting273 = 2;
    // From here on each setting has a number of its own, so two fields swapped on the way to
    // default.dat or back would be noticed.
    model.setting325 = 25;
    model.setting326 = 26;
    model.setting327 = 27;
    model.setting328 = 28;
    model.setting329 = 29;
    model.setting330 = 30;
    model.setting339 = 39;
    return model;
}

// The model is record 2, and the echolist holds a single new echo, so a run that adds it makes
// record 3.
Installation ModelInstallation(const char* name) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.records = {MakeAreaRecord("First", "FIRST", 6), ModelArea()};
    options.echolist = "NEWECHO A new echo\n";
    return MakeInstallation(name, options);
}

// The fields a new record takes from default.dat equal the model's; the
// bits of areaFlags default.dat cannot carry are zero.
void ExpectLikeTheModel(const MessageAreaRecord& added) {
    const MessageAreaRecord model = ModelArea();
    // The braced list needs members of one and the same type. text91 is left out here, as
    // setting272 and setting273 are below, because default.dat does not carry them.
    for (auto field :
         {&MessageAreaRecord::baseDirectory, &MessageAreaRecord::text100,
          &MessageAreaRecord::text141, &MessageAreaRecord::text182, &MessageAreaRecord::text223}) {
        EXPECT_EQ(LengthPrefixedText(added.*field), LengthPrefixedText(model.*field));
    }
    EXPECT_EQ(LengthPrefixedText(added.text274), LengthPrefixedText(model.text274));
    EXPECT_EQ(added.maxMessages, model.maxMessages);
    EXPECT_EQ(added.maxDays, model.maxDays);
    EXPECT_EQ(added.areaFlags, model.areaFlags & FlagsCarried);
    for (auto field : {&MessageAreaRecord::baseFormat, &MessageAreaRecord::setting271,
                       &MessageAreaRecord::setting325, &MessageAreaRecord::setting326,
                       &MessageAreaRecord::setting327, &MessageAreaRecord::setting328,
                       &MessageAreaRecord::setting329, &MessageAreaRecord::setting330,
                       &MessageAreaRecord::setting339}) {
        // Unary plus promotes a byte-sized field to int, so a failure prints a number and not a
        // character.
        EXPECT_EQ(+(added.*field), +(model.*field));
    }
    // The name comes from the echolist, not from the model, whose base name is Sysop.
    EXPECT_EQ(LengthPrefixedText(added.baseName), "NEWECHO");
}

// Searched for as one piece, so the order, the spacing and the absence of other lines in between
// all count.
const char* const UncarriedReport =
    "default.dat cannot carry:\n"
    "  text91 = T91  (new areas get empty)\n"
    "  setting272 = 0  (new areas get 1)\n"
    "  setting273 = 2  (new areas get 1)\n"
    "  flag11 = 1  (new areas get 0)\n"
    "  flag12 = 0  (new areas get 0)\n"
    "  flag13 = 1  (new areas get 0)\n"
    "  flag14 = 0  (new areas get 0)\n"
    "  flag15 = 1  (new areas get 0)\n";

// By base name (in either case) and by number; the run after it makes its
// areas like the model, Squish base and all.
TEST(LikeTest, SetLikeMakesTheNextRunsAreasLikeTheArea) {
    for (const char* area : {"sysop", "2"}) {
        SCOPED_TRACE(area);
        // Built anew for each spelling: the run below adds NEWECHO, and a second pass on the same
        // files would not find the two records it starts from.
        Installation inst = ModelInstallation("like");
        ChildResult like = Zovekcfg(inst, {"set", "--like", area});
        ASSERT_EQ(like.exitCode, 0) << like.err;
        EXPECT_EQ(like.err, "");
        EXPECT_NE(like.out.find("default.dat took from record 2 (Sysop) of tg/data/MAREAS.DAT:\n"
                                "  baseFormat = 2\n  setting271 = 71\n"),
                  std::string::npos)
            << like.out;
        EXPECT_NE(like.out.find("\n  maxMessages = -25536\n  maxDays = 60\n  flag0 = 1\n"
                                "  flag1 = 0\n  flag2 = 1\n"),
                  std::string::npos)
            << like.out;
        // The record holds byte 0xB0, which is this shade character in code page 437; the output
        // has it as UTF-8.
        EXPECT_NE(like.out.find("  text141 = Text at 141 ░\n"), std::string::npos) << like.out;
        EXPECT_NE(like.out.find(UncarriedReport), std::string::npos) << like.out;

        ChildResult run = RunZovekInProcess(inst.root, {"ECHOES.NA"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<MessageAreaRecord> records =
            AreaRecordsFromBytes(ReadFile(inst.areasFile));
        // Must stop the test on a mismatch, since records[2] is read next.
        ASSERT_EQ(records.size(), 3u);
        ExpectLikeTheModel(records[2]);
        EXPECT_TRUE(FileExists(inst.baseDirectory + "NEWECHO.SQD"));
        RemoveTree(inst.root);
    }
}

// init --like follows --system to MAREAS.DAT; what is typed goes before the
// record's; an AREA that names no one record changes nothing.
TEST(LikeTest, InitLikeAndAreasThatNameNoOneRecord) {
    Installation inst = ModelInstallation("initlike");
    ChildResult init = Zovekcfg(
        inst, {"init", "--force", "--system", "tg/", "--like", "SYSOP", "--format", "jam"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    const DefaultsConfig defaults =
        RecordFromBytes<DefaultsConfig>(ReadFile(inst.root + "default.dat"));
    EXPECT_EQ(defaults.baseFormat, BaseFormatJam);
    EXPECT_EQ(defaults.setting330, 30);
    EXPECT_STREQ(defaults.baseDirectory, "msgbase/");
    // The report of what was taken leaves out what was typed.
    const size_t took = init.out.find("default.dat took from");
    ASSERT_NE(took, std::string::npos) << init.out;
    EXPECT_EQ(init.out.find("baseFormat", took), std::string::npos) << init.out;

    const std::string before = ReadFile(inst.root + "default.dat");
    WriteFile(inst.areasFile,
              ReadFile(inst.areasFile) + ReadFile(inst.areasFile).substr(MessageAreaRecordSize));
    struct Case {
        const char* area;
        const char* error;
    };
    const Case cases[] = {
        {"NOSUCH", "no record of tg/data/MAREAS.DAT has the base name 'NOSUCH'"},
        // A base name that begins with a number is no record number.
        {"1ST", "no record of tg/data/MAREAS.DAT has the base name '1ST'"},
        {"0", "tg/data/MAREAS.DAT has 3 records; there is no record 0"},
        {"4", "there is no record 4"},
        {"Sysop",
         "records 2, 3 of tg/data/MAREAS.DAT all have the base name 'Sysop'; name one "
         "by its number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"set", "--like", c.area},
              std::vector<std::string>{"show", "--area", c.area}}) {
            ChildResult refused = Zovekcfg(inst, args);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
        }
        EXPECT_EQ(ReadFile(inst.root + "default.dat"), before);
    }
    RemoveTree(inst.root);
}

// What set gave default.dat and --like then replaced is named with both
// values, the format too (init's choice); a value given beside --like, and
// fields that held init's defaults, are not. Taking the same area again
// replaces only what was given beside it the last time.
TEST(LikeTest, SetLikeNamesTheValuesItReplaced) {
    Installation inst = ModelInstallation("likerepl");
    ASSERT_EQ(Zovekcfg(inst, {"set", "maxMessages=1000", "maxDays=5"}).exitCode, 0);
    const ChildResult like = Zovekcfg(inst, {"set", "--like", "sysop", "maxDays=7"});
    ASSERT_EQ(like.exitCode, 0) << like.err;
    const std::string replaced =
        "--like replaced what default.dat had (give NAME=VALUE beside --like to keep a "
        "value):\n"
        "  baseFormat was 1, now 2\n"
        "  maxMessages was 1000, now -25536\n";
    ASSERT_GE(like.out.size(), replaced.size()) << like.out;
    EXPECT_EQ(like.out.substr(like.out.size() - replaced.size()), replaced) << like.out;
    EXPECT_EQ(RecordFromBytes<DefaultsConfig>(ReadFile(inst.root + "default.dat")).maxDays, 7);

    const ChildResult again = Zovekcfg(inst, {"set", "--like", "sysop"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::string onlyDays =
        "--like replaced what default.dat had (give NAME=VALUE beside --like to keep a "
        "value):\n"
        "  maxDays was 7, now 60\n";
    ASSERT_GE(again.out.size(), onlyDays.size()) << again.out;
    EXPECT_EQ(again.out.substr(again.out.size() - onlyDays.size()), onlyDays) << again.out;
    RemoveTree(inst.root);
}

// A base directory default.dat cannot use is named and left as it was; the
// rest is taken.
TEST(LikeTest, ABaseDirectoryWithoutItsSeparatorIsNotTaken) {
    InstallationOptions options;
    options.relativeDirectories = true;
    MessageAreaRecord model = ModelArea();
    SetLengthPrefixed(model.baseDirectory, "C:\\MSGS");
    options.records = {model};
    Installation inst = MakeInstallation("likedir", options);
    ChildResult like = Zovekcfg(inst, {"set", "--like", "1"});
    // The refused directory is only a note on standard error; the command still succeeds.
    ASSERT_EQ(like.exitCode, 0) << like.err;
    EXPECT_NE(like.err.find("note: baseDirectory is not taken: 'C:\\MSGS' must end with its "
                            "separator"),
              std::string::npos)
        << like.err;
    EXPECT_NE(like.err.find("default.dat keeps 'msgbase/'"), std::string::npos) << like.err;
    EXPECT_EQ(like.out.find("baseDirectory"), std::string::npos) << like.out;
    const DefaultsConfig defaults =
        RecordFromBytes<DefaultsConfig>(ReadFile(inst.root + "default.dat"));
    EXPECT_STREQ(defaults.baseDirectory, "msgbase/");
    // Shows that the fields other than the directory were taken.
    EXPECT_EQ(defaults.setting339, 39);
    RemoveTree(inst.root);
}

TEST(LikeTest, ShowAreaNamesTheFieldsAsDefaultDatDoes) {
    Installation inst = ModelInstallation("showarea");
    ChildResult show = Zovekcfg(inst, {"show", "--area", "2"});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    // The whole output is compared, so line order counts: the settings follow default.dat's order
    // (330, 329, 325), not the record's. The expected creationTime comes from a second
    // ModelArea(), which works only while MakeAreaRecord gives the same time on every call.
    EXPECT_EQ(show.out,
              "The fields of record 2 (Sysop) of tg/data/MAREAS.DAT, under default.dat's names:\n"
              "  baseFormat = 2\n  setting271 = 71\n  setting330 = 30\n  setting329 = 29\n"
              "  setting325 = 25\n  setting326 = 26\n  setting339 = 39\n  setting327 = 27\n"
              "  setting328 = 28\n  maxMessages = -25536\n  maxDays = 60\n"
              "  flag0 = 1\n  flag1 = 0\n  flag2 = 1\n  flag3 = 0\n  flag4 = 0\n  flag5 = 1\n"
              "  flag6 = 0\n  flag7 = 0\n  flag8 = 1\n  flag9 = 0\n  flag10 = 1\n"
              "  baseDirectory = msgbase/\n  text100 = Text at 100\n  text141 = Text at 141 ░\n"
              "  text182 = Text at 182\n  text223 = Text at 223\n  text274 = " +
                  std::string(50, 'z') +
                  "\n"
                  "Not in default.dat:\n"
                  "  description = Sysops talking shop\n  baseName = Sysop\n"
                  "  text91 = T91  (new areas get empty)\n"
                  "  setting272 = 0  (new areas get 1)\n  setting273 = 2  (new areas get 1)\n"
                  "  flag11 = 1  (new areas get 0)\n  flag12 = 0  (new areas get 0)\n"
                  "  flag13 = 1  (new areas get 0)\n  flag14 = 0  (new areas get 0)\n"
                  "  flag15 = 1  (new areas get 0)\n"
                  "  creationTime = " +
                  std::to_string(ModelArea().creationTime) + "\n  sequenceNumber = 7\n");
    RemoveTree(inst.root);
}

}  // namespace
