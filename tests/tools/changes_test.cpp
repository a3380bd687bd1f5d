// zovekcfg changes after real runs: a network's list updated (echoes new,
// gone, a description changed), the records given the new descriptions and
// undo putting the old bytes back; areafix --unlink-gone and the --listed
// readers over the same installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

using Json = nlohmann::json;

ChildResult Zovekcfg(const Installation& inst, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEKCFG_BINARY, inst.root, args);
}

ChildResult Zovek(const Installation& inst, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEK_BINARY, inst.root, args);
}

Json ParsedJson(const ChildResult& result) {
    try {
        return Json::parse(result.out);
    } catch (const Json::exception& error) {
        ADD_FAILURE() << error.what() << "\n" << result.out << result.err;
        return Json::object();
    }
}

std::set<std::string> Tags(const Json& list) {
    std::set<std::string> tags;
    for (const Json& echo : list) {
        tags.insert(echo.value("tag", ""));
    }
    return tags;
}

constexpr char OneNetwork[] =
    "[bases]\n"
    "extensions = lower\n"
    "[network FidoNet]\n"
    "echolist = FIDO.NA\n"
    "aka = 2:5020/1234.5\n"
    "uplink = 2:5020/1\n";

// FIDONEWS was carried before Zovek came (area 1); the network's first run
// adds the rest of its list.
class Lists : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallationOptions options;
        options.relativeDirectories = true;
        options.hostSettings = OneNetwork;
        MessageAreaRecord news = MakeAreaRecord("FidoNews", "FIDONEWS", 1);
        SetLengthPrefixed(news.baseDirectory, "msgold/");
        news.baseFormat = 1;
        news.maxMessages = 500;
        news.maxDays = 30;
        options.records = {news};
        inst = MakeInstallation("lists", options);
        std::filesystem::create_directory(inst.root + "msgold");
        WriteFile(inst.root + "FIDO.NA", EcholistBytes({{"FIDONEWS", "FidoNews"},
                                                        {"LINUX", "Linux chat"},
                                                        {"OLD.ONE", "Soon gone"},
                                                        {"OLD.TWO", "Also gone"}}));
        ASSERT_EQ(Zovek(inst, {"--network", "FidoNet"}).exitCode, 0);
        // The next month's list: two gone, one description changed, two new,
        // and FidoNews's description changed too.
        WriteFile(inst.root + "FIDO.NA", EcholistBytes({{"FIDONEWS", "The FidoNet news"},
                                                        {"LINUX", "Linux, all of it"},
                                                        {"NEW.ONE", "Just started"},
                                                        {"NEW.TWO", "Also new"}}));
    }
    void TearDown() override { RemoveTree(inst.root); }

    Installation inst;
};

TEST_F(Lists, ChangesNamesNewGoneAndDescribed) {
    ChildResult text = Zovekcfg(inst, {"changes", "--network", "fidonet"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("2 new, 2 gone, 2 descriptions changed"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("OLD.ONE  area 3 (OLDONE)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("'Linux chat' -> 'Linux, all of it'"), std::string::npos) << text.out;

    // The list named as a file finds its network as the run does.
    const Json json = ParsedJson(Zovekcfg(inst, {"changes", "FIDO.NA", "--json"}));
    EXPECT_EQ(json.value("network", ""), "FidoNet");
    EXPECT_EQ(Tags(json["new"]), (std::set<std::string>{"NEW.ONE", "NEW.TWO"}));
    EXPECT_EQ(Tags(json["gone"]), (std::set<std::string>{"OLD.ONE", "OLD.TWO"}));
    EXPECT_EQ(Tags(json["described"]), (std::set<std::string>{"FIDONEWS", "LINUX"}));
    for (const Json& echo : json["described"]) {
        if (echo["tag"] == "FIDONEWS") {
            EXPECT_EQ(echo["area"], 1);
            EXPECT_EQ(echo["old"], "FidoNews");
            EXPECT_EQ(echo["new"], "The FidoNet news");
        }
    }
    // Nothing was written: the gone echoes' areas stay.
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 4u);
}

// A record the sysop edited by hand keeps the sysop's text while the list
// holds the run's description; an unchanged list has no changes at all.
TEST_F(Lists, ChangesLeaveTheSysopsOwnDescription) {
    WriteFile(inst.root + "FIDO.NA", EcholistBytes({{"FIDONEWS", "FidoNews"},
                                                    {"LINUX", "Linux chat"},
                                                    {"OLD.ONE", "Soon gone"},
                                                    {"OLD.TWO", "Also gone"}}));
    std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    SetLengthPrefixed(records[1].description, "Linux, as I like it");
    WriteFile(inst.areasFile, AreaFileBytes(records));
    const Json json = ParsedJson(Zovekcfg(inst, {"changes", "--network", "FidoNet", "--json"}));
    EXPECT_EQ(json["totals"], (Json{{"new", 0}, {"gone", 0}, {"described", 0}})) << json.dump();
}

// The new descriptions go into the records' description fields alone,
// journalled with their MAREAS.DAT; undo puts the old bytes back, and
// refuses while a record is not as the change left it or the configuration
// leads to another MAREAS.DAT; then it takes back the run as before.
TEST_F(Lists, UpdatedDescriptionsAreTakenBackByUndo) {
    const std::string before = ReadFile(inst.areasFile);
    ChildResult update =
        Zovekcfg(inst, {"changes", "--network", "FidoNet", "--update-descriptions"});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    const std::string after = ReadFile(inst.areasFile);
    ASSERT_EQ(after.size(), before.size());
    const std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(after);
    EXPECT_EQ(LengthPrefixedText(records[0].description), "The FidoNet news");
    EXPECT_EQ(LengthPrefixedText(records[1].description), "Linux, all of it");
    // Nothing but the two description fields changed.
    for (size_t i = 0; i < before.size(); ++i) {
        const size_t inRecord = i % MessageAreaRecordSize;
        const bool described =
            i / MessageAreaRecordSize < 2 && inRecord < sizeof records[0].description;
        if (!described) {
            ASSERT_EQ(before[i], after[i]) << "byte " << i;
        }
    }
    EXPECT_NE(ReadFile(inst.root + "ZOVEK.LOG").find("describe\tchange="), std::string::npos);
    const Json json = ParsedJson(Zovekcfg(inst, {"changes", "--network", "FidoNet", "--json"}));
    EXPECT_EQ(json["totals"]["described"], 0);

    // The configuration leads to a copy, its records as the change left them.
    const std::string config = ReadFile(inst.systemDirectory + "CONFIG.TG");
    std::filesystem::copy(inst.dataDirectory, inst.root + "tg/other");
    WriteFile(inst.systemDirectory + "CONFIG.TG", ConfigTgBytes("tg/other/"));
    ChildResult elsewhere = Zovekcfg(inst, {"undo"});
    EXPECT_EQ(elsewhere.exitCode, 1);
    EXPECT_NE(elsewhere.err.find("the description change was written to tg/data/MAREAS.DAT, "
                                 "but the configuration leads to "),
              std::string::npos)
        << elsewhere.err;
    EXPECT_EQ(ReadFile(inst.root + "tg/other/MAREAS.DAT"), after);
    WriteFile(inst.systemDirectory + "CONFIG.TG", config);

    // Edited by hand since: undo changes nothing and names the record.
    std::vector<MessageAreaRecord> edited = records;
    SetLengthPrefixed(edited[1].description, "Mine now");
    WriteFile(inst.areasFile, AreaFileBytes(edited));
    ChildResult refused = Zovekcfg(inst, {"undo"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("area 2 (LINUX)"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(inst.areasFile), AreaFileBytes(edited));

    WriteFile(inst.areasFile, after);
    ChildResult dry = Zovekcfg(inst, {"undo", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("Would give 2 areas their old description back"), std::string::npos)
        << dry.out;
    EXPECT_EQ(ReadFile(inst.areasFile), after);
    ChildResult undo = Zovekcfg(inst, {"undo"});
    ASSERT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(ReadFile(inst.areasFile), before);
    // The next undo takes back the run: FIDONEWS alone is left.
    ASSERT_EQ(Zovekcfg(inst, {"undo"}).exitCode, 0);
    EXPECT_EQ(ReadFile(inst.areasFile), before.substr(0, MessageAreaRecordSize));
}

// --unlink-gone drops the gone echoes alone; --listed also asks for the
// echo the board carried before, by the network's uplink and address.
TEST_F(Lists, AreafixUnlinksTheGoneAndAsksForTheListed) {
    ChildResult gone = Zovekcfg(inst, {"areafix", "--unlink-gone", "--text"});
    ASSERT_EQ(gone.exitCode, 0) << gone.err;
    EXPECT_NE(gone.out.find("To: AreaFix, 2:5020/1"), std::string::npos) << gone.out;
    EXPECT_NE(gone.out.find("\n-OLD.ONE\n-OLD.TWO\n"), std::string::npos) << gone.out;
    EXPECT_EQ(gone.out.find("+"), std::string::npos) << gone.out;

    ChildResult listed = Zovekcfg(inst, {"areafix", "--listed", "--text"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("\n+FIDONEWS\n+LINUX\n+OLD.ONE\n+OLD.TWO\n"), std::string::npos)
        << listed.out;

    EXPECT_EQ(Zovekcfg(inst, {"areafix", "--listed", "--unlink-gone", "--text"}).exitCode, 2);
    // A list with nothing gone has nothing to drop.
    WriteFile(inst.root + "FIDO.NA",
              EcholistBytes({{"LINUX", "x"}, {"OLD.ONE", "y"}, {"OLD.TWO", "z"}}));
    ChildResult none = Zovekcfg(inst, {"areafix", "--unlink-gone", "--text"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no echo is gone from the list"), std::string::npos) << none.err;
}

// export --listed declares the echo carried before at its record's base,
// in its record's format and with its record's limits, beside the run's
// areas, each tag once.
TEST_F(Lists, ExportListedDeclaresTheAreasCarriedBefore) {
    ChildResult plain = Zovekcfg(inst, {"export", "--tosser", "crashmail"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("FIDONEWS"), std::string::npos) << plain.out;
    ChildResult listed = Zovekcfg(inst, {"export", "--tosser", "crashmail", "--listed"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(
        listed.out.find("AREA \"FIDONEWS\" 2:5020/1234.5 JAM \"" + inst.root +
                        "msgold/FIDONEWS\"\nEXPORT %2:5020/1\nDESCRIPTION \"The FidoNet news\"\n"
                        "KEEPNUM 500\nKEEPDAYS 30\n"),
        std::string::npos)
        << listed.out;
    EXPECT_EQ(listed.out.find("AREA \"LINUX\""), listed.out.rfind("AREA \"LINUX\"")) << listed.out;

    // A later record of the same base name: the first holds the name, as the
    // run's check finds it, and is the one declared.
    std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    MessageAreaRecord copy = MakeAreaRecord("A copy", "FIDONEWS", 99);
    SetLengthPrefixed(copy.baseDirectory, "msgcopy/");
    copy.baseFormat = 1;
    records.push_back(copy);
    WriteFile(inst.areasFile, AreaFileBytes(records));
    ChildResult twice = Zovekcfg(inst, {"export", "--tosser", "crashmail", "--listed"});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_NE(twice.out.find("msgold/FIDONEWS\""), std::string::npos) << twice.out;
    EXPECT_EQ(twice.out.find("msgcopy/"), std::string::npos) << twice.out;
}

// The list given to --listed is read with the network whose echolist it is,
// that network's runs, aka and uplink, though the last run went by another;
// without --listed or --unlink-gone an ECHOLIST is bad use, and areafix
// never shows the argument, which may be a password typed in the wrong place.
TEST_F(Lists, ListedReadsTheEcholistGivenWithItsNetwork) {
    WriteFile(inst.root + "zovek.ini", std::string(OneNetwork) +
                                           "[network fsxNet]\n"
                                           "echolist = FSX.NA\n"
                                           "aka = 21:4/158\n"
                                           "uplink = 21:4/100\n");
    WriteFile(inst.root + "FSX.NA", EcholistBytes({{"FSX_GEN", "fsxNet general"}}));
    ASSERT_EQ(Zovek(inst, {"--network", "fsxNet"}).exitCode, 0);

    ChildResult last = Zovekcfg(inst, {"export", "--tosser", "crashmail", "--listed"});
    ASSERT_EQ(last.exitCode, 0) << last.err;
    EXPECT_NE(last.out.find("AREA \"FSX_GEN\" 21:4/158"), std::string::npos) << last.out;
    EXPECT_EQ(last.out.find("FIDONEWS"), std::string::npos) << last.out;

    // Runs of both networks: each network's list, its areas carried before
    // under its own address.
    ChildResult all = Zovekcfg(inst, {"export", "--tosser", "crashmail", "--all", "--listed"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("AREA \"FIDONEWS\" 2:5020/1234.5"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("AREA \"FSX_GEN\" 21:4/158"), std::string::npos) << all.out;

    ChildResult fido = Zovekcfg(inst, {"export", "--tosser", "crashmail", "--listed", "FIDO.NA"});
    ASSERT_EQ(fido.exitCode, 0) << fido.err;
    EXPECT_NE(fido.out.find("AREA \"FIDONEWS\" 2:5020/1234.5"), std::string::npos) << fido.out;
    EXPECT_NE(fido.out.find("AREA \"LINUX\" 2:5020/1234.5"), std::string::npos) << fido.out;
    EXPECT_EQ(fido.out.find("FSX_GEN"), std::string::npos) << fido.out;
    ChildResult request = Zovekcfg(inst, {"areafix", "--listed", "--text", "FIDO.NA"});
    ASSERT_EQ(request.exitCode, 0) << request.err;
    EXPECT_NE(request.out.find("To: AreaFix, 2:5020/1"), std::string::npos) << request.out;
    EXPECT_NE(request.out.find("\n+FIDONEWS\n+LINUX\n"), std::string::npos) << request.out;
    ChildResult gone = Zovekcfg(inst, {"areafix", "--unlink-gone", "--text", "FIDO.NA"});
    ASSERT_EQ(gone.exitCode, 0) << gone.err;
    EXPECT_NE(gone.out.find("\n-OLD.ONE\n-OLD.TWO\n"), std::string::npos) << gone.out;

    ChildResult bare = Zovekcfg(inst, {"export", "--tosser", "crashmail", "FIDO.NA"});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_NE(bare.err.find("give --listed with it"), std::string::npos) << bare.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"areafix", "--text", "Pa55word"},
          std::vector<std::string>{"areafix", "--text", "--listed", "Pa55word"},
          std::vector<std::string>{"areafix", "--text", "--listed", "FIDO.NA", "Pa55word"}}) {
        ChildResult refused = Zovekcfg(inst, args);
        EXPECT_NE(refused.exitCode, 0) << args.back();
        EXPECT_EQ(refused.err.find("Pa55word"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out.find("Pa55word"), std::string::npos) << refused.out;
    }
}

}  // namespace
