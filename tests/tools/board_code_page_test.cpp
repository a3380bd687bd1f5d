// A board whose text is in code page 866, end to end: zovek stores a UTF-8
// Russian list and a list in 866 as the 866 bytes, and every reader shows
// the records' text in UTF-8 from that code page (export, areas, preview,
// log); a character 866 lacks is '?', and the tag that holds one is skipped.
// zovekcfg's configuration commands take and show default.dat's texts and
// show a record's in the board's code page too.
#include <gtest/gtest.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "areas/path_chain.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

using Json = nlohmann::json;

constexpr char Uplink[] = "2:5020/1";

ChildResult Zovekcfg(const std::string& root, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEKCFG_BINARY, root, args);
}

// "Общий разговор" (a general chat) in UTF-8 and in code page 866.
const std::string ChatUtf8 =
    "\u041E\u0431\u0449\u0438\u0439 \u0440\u0430\u0437\u0433\u043E\u0432\u043E\u0440";
const std::string ChatIn866 = "\x8E\xA1\xE9\xA8\xA9 \xE0\xA0\xA7\xA3\xAE\xA2\xAE\xE0";
// "ОБЩИЙ.RU" in UTF-8 and in code page 866, and its base name, "ОБЩИЙRU".
const std::string TagUtf8 = "\u041E\u0411\u0429\u0418\u0419.RU";
const std::string TagIn866 = "\x8E\x81\x99\x88\x89.RU";
const std::string BaseUtf8 = "\u041E\u0411\u0429\u0418\u0419RU";

TEST(BoardCodePage, An866BoardStoresItsBytesAndTheReadersShowThemInUtf8) {
    struct Case {
        const char* name;
        std::string settings;
        std::string echolist;
        std::string cafe;  // the second description's first characters, in UTF-8
    };
    const Case cases[] = {
        {"a UTF-8 list", "[board]\ncodepage = 866\n",
         "RU.CHAT " + ChatUtf8 + "\nRU.CAFE Caf\u00E9 " + ChatUtf8 + "\nCAF\u00C9 x\n", "Caf? "},
        {"an 866 list", "[board]\ncodepage = 866\n[echolist]\nencoding = cp866\n",
         "RU.CHAT " + ChatIn866 + "\nRU.CAFE Caf\xF0 " + ChatIn866 + "\n", "Caf\u0401"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.echolist = c.echolist;
        options.hostSettings = c.settings;
        const Installation inst = MakeInstallation("cp866", options);

        const ChildResult preview = Zovekcfg(inst.root, {"preview", "echoes.na", "--json"});
        ASSERT_EQ(preview.exitCode, 0) << preview.err;
        const Json entries = Json::parse(preview.out)["entries"];
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[0]["description"], ChatUtf8);

        const ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<MessageAreaRecord> records =
            AreaRecordsFromBytes(ReadFile(inst.areasFile));
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(LengthPrefixedText(records[records.size() - 2].description), ChatIn866);

        const ChildResult exported =
            Zovekcfg(inst.root, {"export", "--tosser", "fidoconfig", "--uplink", Uplink});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_NE(exported.out.find("-d \"" + ChatUtf8 + "\""), std::string::npos) << exported.out;

        const ChildResult areas = Zovekcfg(inst.root, {"areas", "--json"});
        ASSERT_EQ(areas.exitCode, 0) << areas.err;
        const Json shown = Json::parse(areas.out)["areas"];
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[shown.size() - 2]["description"], ChatUtf8);
        // The 866 list's F0h is Ё; the UTF-8 list's é is no character of 866.
        const std::string cafe = shown[shown.size() - 1]["description"];
        EXPECT_EQ(cafe.substr(0, c.cafe.size()), c.cafe);
        RemoveTree(inst.root);
    }
}

// A tag with a character the board's code page lacks is skipped, as the
// journal and zovekcfg log tell in UTF-8.
TEST(BoardCodePage, ATagOutsideTheCodePageIsSkipped) {
    InstallationOptions options;
    options.echolist = "CAF\u00C9 x\nRU.\u0416 " + ChatUtf8 + "\n";
    options.hostSettings = "[board]\ncodepage = 866\n";
    const Installation inst = MakeInstallation("cp866skip", options);
    const ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(" - Areas added: 1, skipped: 1\n"), std::string::npos) << run.out;
    const ChildResult log = Zovekcfg(inst.root, {"log", "--skipped", "--json"});
    ASSERT_EQ(log.exitCode, 0) << log.err;
    const Json skipped = Json::parse(log.out)["skipped"];
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0]["tag"], "CAF\u00C9");
    RemoveTree(inst.root);
}

// zovek's lines on the host (the verbose activity lines) show the records'
// text from the board's code page: the UTF-8 text added, and on a second run
// over the same list the skip that knows the echo from the journal.
TEST(BoardCodePage, TheRunsLinesShowTheBoardsText) {
    InstallationOptions options;
    options.echolist = TagUtf8 + " " + ChatUtf8 + "\n";
    options.hostSettings = "[board]\ncodepage = 866\n";
    const Installation inst = MakeInstallation("cp866lines", options);
    const ChildResult first = RunZovekBinary(ZOVEK_BINARY, inst.root, {"--verbose", "echoes.na"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Added " + TagUtf8 + ": " + ChatUtf8 + "\n"), std::string::npos)
        << first.out;
    const ChildResult again = RunZovekBinary(ZOVEK_BINARY, inst.root, {"--verbose", "echoes.na"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Skipped " + TagUtf8 + ": " + ChatUtf8 + ": already in MAREAS.DAT"),
              std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("added by an earlier run for " + TagUtf8 + ", the same echo\n"),
              std::string::npos)
        << again.out;
    RemoveTree(inst.root);
}

// One tag in two networks of an 866 board, one list in 866 and the other in
// UTF-8: the journal knows the tag is the first network's whatever text its
// list gave it in.
TEST(BoardCodePage, OneTagInTwoNetworksWhateverTheListsText) {
    InstallationOptions options;
    options.echolist = TagIn866 + " " + ChatIn866 + "\n";
    options.hostSettings =
        "[board]\ncodepage = 866\n[network RU]\necholist = echoes.na\n"
        "[network OTHER]\necholist = other.na\n";
    const Installation inst = MakeInstallation("cp866nets", options);
    WriteFile(inst.root + "other.na", TagUtf8 + " " + ChatUtf8 + "\n");
    const ChildResult first = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const ChildResult other = RunZovekBinary(ZOVEK_BINARY, inst.root, {"--verbose", "other.na"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(other.out.find("Skipped " + TagUtf8 + ": " + ChatUtf8 +
                             ": an area of network RU carries its tag (base " + BaseUtf8 + ")\n"),
              std::string::npos)
        << other.out;
    RemoveTree(inst.root);
}

// areas shows the records a network's run added in that network's code page,
// the others in [board]'s.
TEST(BoardCodePage, AreasShowsEachNetworksRecordsInItsCodePage) {
    InstallationOptions options;
    options.echolist = "RU.CHAT " + ChatUtf8 + "\n";
    options.hostSettings =
        "[board]\ncodepage = 850\n[network RU]\necholist = echoes.na\ncodepage = 866\n";
    const Installation inst = MakeInstallation("cp866areas", options);
    WriteFile(inst.root + "plain.na", "CAFE.X Caf\u00E9\n");
    for (const char* list : {"plain.na", "echoes.na"}) {
        const ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {list});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const ChildResult areas = Zovekcfg(inst.root, {"areas", "--json"});
    ASSERT_EQ(areas.exitCode, 0) << areas.err;
    const Json shown = Json::parse(areas.out)["areas"];
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2]["description"], "Caf\u00E9");
    EXPECT_EQ(shown[shown.size() - 1]["description"], ChatUtf8);
    const ChildResult table = Zovekcfg(inst.root, {"areas"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("  " + ChatUtf8 + "\n"), std::string::npos) << table.out;
    RemoveTree(inst.root);
}

// The text a field of default.dat (or a network's defaults file) holds.
std::string Text100Of(const std::string& file) {
    return RecordFromBytes<DefaultsConfig>(ReadFile(file)).text100;
}

// set takes a text of default.dat in the board's code page (a network's
// defaults file in the network's) and show gives it back; a directory, a DOS
// path, stays in code page 437 whatever the board's code page; without one
// the texts are code page 437, which has no Cyrillic.
TEST(BoardCodePage, SetAndShowTakeTheDefaultsTextsInTheBoardsCodePage) {
    const std::string CafeDirectory = "C:\\CAF\u00C9\\";
    struct Case {
        const char* name;
        std::string settings;
        std::vector<std::string> set;
        const char* file;   // the defaults file set writes
        std::string bytes;  // its text100
        std::string shown;  // show's text100 line ("": show does not show that file)
    };
    const Case cases[] = {
        {"an 866 board",
         "[board]\ncodepage = 866\n",
         {"set", "text100=" + ChatUtf8},
         "default.dat",
         ChatIn866,
         "text100 = " + ChatUtf8},
        {"a network's own code page",
         "[board]\ncodepage = 850\n[network RU]\necholist = echoes.na\ncodepage = 866\n",
         {"set", "--network", "RU", "text100=" + ChatUtf8},
         "ru.dat",
         ChatIn866,
         ""},
        {"no code page",
         "",
         {"set", "text100=Caf\u00E9 \u2591"},
         "default.dat",
         "Caf\x82 \xB0",
         "text100 = Caf\u00E9 \u2591"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.hostSettings = c.settings;
        options.relativeDirectories = true;
        const Installation inst = MakeInstallation("cp866set", options);
        const ChildResult set = Zovekcfg(inst.root, c.set);
        ASSERT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(Text100Of(inst.root + c.file), c.bytes);
        if (!c.shown.empty()) {
            const ChildResult show = Zovekcfg(inst.root, {"show"});
            ASSERT_EQ(show.exitCode, 0) << show.err;
            EXPECT_NE(show.out.find("\n" + c.shown + "\n"), std::string::npos) << show.out;
        }
        RemoveTree(inst.root);
    }
    // The directory went in as code page 437's bytes, and show gives it back.
    InstallationOptions options;
    options.hostSettings = "[board]\ncodepage = 866\n";
    const Installation board = MakeInstallation("cp866dir", options);
    ASSERT_EQ(Zovekcfg(board.root, {"set", "baseDirectory=" + CafeDirectory}).exitCode, 0);
    EXPECT_STREQ(
        RecordFromBytes<DefaultsConfig>(ReadFile(board.root + "default.dat")).baseDirectory,
        "C:\\CAF\x90\\");
    const ChildResult show = Zovekcfg(board.root, {"show"});
    EXPECT_NE(show.out.find("\nbaseDirectory = " + CafeDirectory + "\n"), std::string::npos)
        << show.out;
    RemoveTree(board.root);

    const Installation plain = MakeInstallation("cp437set", {});
    const std::string before = ReadFile(plain.root + "default.dat");
    const ChildResult refused = Zovekcfg(plain.root, {"set", "text100=" + ChatUtf8});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("code page 437 lacks"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(plain.root + "default.dat"), before);
    RemoveTree(plain.root);
}

// show --area, set --like and init --like show a record's texts (its
// description, base name and the fields default.dat takes) in the board's
// code page; set --network NAME --like in the network's; 437 without one.
TEST(BoardCodePage, ShowAreaAndSetLikeShowARecordsTextsInTheBoardsCodePage) {
    struct Case {
        const char* name;
        std::string settings;
        std::vector<std::vector<std::string>> likes;  // set --like, init --like the area
        std::string bytes;  // the record's description, base name and text100
        std::string text;   // ... as shown
        bool show;          // show --area shows them as text too
    };
    const std::string Network =
        "[board]\ncodepage = 850\n[network RU]\necholist = echoes.na\ncodepage = 866\n";
    const Case cases[] = {
        {"an 866 board",
         "[board]\ncodepage = 866\n",
         {{"set", "--like", "1"}, {"init", "--force", "--system", "tg/", "--like", "1"}},
         TagIn866,
         TagUtf8,
         true},
        {"a network's own code page",
         Network,
         {{"set", "--network", "RU", "--like", "1"}},
         TagIn866,
         TagUtf8,
         false},
        {"no code page", "", {{"set", "--like", "1"}}, "CAF\x90", "CAF\u00C9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.hostSettings = c.settings;
        options.relativeDirectories = true;
        MessageAreaRecord area = MakeAreaRecord(c.bytes, c.bytes, 1);
        SetLengthPrefixed(area.text100, c.bytes);
        options.records = {area};
        const Installation inst = MakeInstallation("cp866area", options);
        const std::string named = "record 1 (" + c.text + ") of ";
        if (c.show) {
            const ChildResult show = Zovekcfg(inst.root, {"show", "--area", "1"});
            ASSERT_EQ(show.exitCode, 0) << show.err;
            for (const std::string& line :
                 {named, "  text100 = " + c.text + "\n", "  description = " + c.text + "\n",
                  "  baseName = " + c.text + "\n"}) {
                EXPECT_NE(show.out.find(line), std::string::npos) << line << "\n" << show.out;
            }
        }
        for (const std::vector<std::string>& args : c.likes) {
            SCOPED_TRACE(args[0]);
            const ChildResult like = Zovekcfg(inst.root, args);
            ASSERT_EQ(like.exitCode, 0) << like.err;
            EXPECT_NE(like.out.find("default.dat took from " + named), std::string::npos)
                << like.out;
            EXPECT_NE(like.out.find("  text100 = " + c.text + "\n"), std::string::npos) << like.out;
        }
        RemoveTree(inst.root);
    }
}

}  // namespace
