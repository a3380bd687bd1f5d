// zovekcfg in an installation of two networks: each reader by --network NAME
// (or the network a list or a run belongs to), the network editor, and the
// network's own defaults file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"
#include "tests/tools/child_runs.h"

namespace {

using Json = nlohmann::json;

constexpr char TwoNetworks[] =
    "[bases]\n"
    "extensions = lower\n"
    "[network FidoNet]\n"
    "echolist = FIDO.NA\n"
    "aka = 2:5020/1234.5\n"
    "uplink = 2:5020/1\n"
    "defaults = fido.dat\n"
    "[network fsxNet]\n"
    "echolist = FSX.NA\n"
    "aka = 21:4/158\n"
    "uplink = 21:4/100\n"
    "uplink = 21:4/101\n";

// The board in FidoNet and fsxNet, its FidoNet bases in msgfido/, and both
// lists: GENERAL is in both, FSX.CHAT1 and FSX.CHAT2 share a base name.
class Networks : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallationOptions options;
        options.relativeDirectories = true;
        options.hostSettings = TwoNetworks;
        inst = MakeInstallation("netcfg", options);
        std::filesystem::create_directory(inst.root + "msgfido");
        WriteFile(inst.root + "fido.dat",
                  RecordBytes(MakeDefaultsConfig("msgfido/", BaseFormatJam)));
        WriteFile(inst.root + "FIDO.NA",
                  EcholistBytes({{"GENERAL", "FidoNet's general chat"}, {"FIDONEWS", "News"}}));
        WriteFile(inst.root + "FSX.NA", EcholistBytes({{"FSX.CHAT1", "fsxNet chat"},
                                                       {"FSX.CHAT2", "More fsxNet chat"},
                                                       {"GENERAL", "fsxNet's general chat"}}));
    }
    void TearDown() override { RemoveTree(inst.root); }

    Installation inst;
};

// preview and names judge as the run of the network would: the other
// network's tag skipped with its carrier, a name proposed (and written) in
// the network's own section, after which the network's run adds its echoes.
TEST_F(Networks, PreviewAndNamesGoByTheNetwork) {
    ASSERT_EQ(Zovek(inst, {"--network", "fidonet"}).exitCode, 0);

    ChildResult preview = Zovekcfg(inst, {"preview", "--network", "FSXNET", "--json"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    const Json shown = ParsedJson(preview);
    EXPECT_EQ(shown["network"], "fsxNet");
    EXPECT_EQ(shown["echolist"]["path"], "FSX.NA");
    ASSERT_EQ(shown["entries"].size(), 3u);
    const Json& general = shown["entries"][2];
    EXPECT_EQ(general["skip"], "otherNetwork");
    EXPECT_EQ(general["reason"], "an area of network FidoNet carries its tag (base GENERAL)");
    EXPECT_EQ(general["heldBy"], (Json{{"network", "FidoNet"}, {"baseName", "GENERAL"}}));
    // The list alone finds its network, as the run does; the text says it.
    ChildResult text = Zovekcfg(inst, {"preview", "fsx.na"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Network        fsxNet (defaults default.dat)\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("an area of network FidoNet carries its tag (base GENERAL)"),
              std::string::npos);

    ChildResult names = Zovekcfg(inst, {"names", "FSX.NA", "--write"});
    ASSERT_EQ(names.exitCode, 0) << names.err;
    EXPECT_EQ(names.out, "[network fsxNet]\nname = FSX.CHAT2 FSXCHA01\n");
    // The first name line of a section goes right after its header.
    std::string named = TwoNetworks;
    named.insert(named.find("[network fsxNet]\n") + std::strlen("[network fsxNet]\n"),
                 "name = FSX.CHAT2 FSXCHA01\n");
    EXPECT_EQ(ReadFile(inst.root + "zovek.ini"), named);
    ChildResult fsx = Zovek(inst, {"--network", "fsxNet"});
    ASSERT_EQ(fsx.exitCode, 0) << fsx.err;
    EXPECT_NE(fsx.out.find(" - Areas added: 2, skipped: 1\n"), std::string::npos) << fsx.out;
    EXPECT_TRUE(FileExists(inst.baseDirectory + "FSXCHA01.jhr"));
}

// The readers of the journal by network: export --all declares each run's
// areas under its network's aka and uplinks (its bases where its defaults
// file puts them), areafix asks the network's uplink from its aka, and each
// chooses among the network's runs alone.
TEST_F(Networks, JournalReadersGoByEachRunsNetwork) {
    ASSERT_EQ(Zovek(inst, {"--network", "FidoNet"}).exitCode, 0);
    ASSERT_EQ(Zovek(inst, {"FSX.NA"}).exitCode, 0);

    ChildResult all = Zovekcfg(inst, {"export", "--tosser", "crashmail", "--all"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const std::string fido = std::filesystem::canonical(inst.root + "msgfido").string() + "/";
    const std::string bases = std::filesystem::canonical(inst.baseDirectory).string() + "/";
    EXPECT_NE(all.out.find("AREA \"GENERAL\" 2:5020/1234.5 JAM \"" + fido +
                           "GENERAL\"\nEXPORT "
                           "%2:5020/1\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("AREA \"FSX.CHAT1\" 21:4/158 JAM \"" + bases +
                           "FSXCHAT\"\nEXPORT %21:4/100 %21:4/101\n"),
              std::string::npos)
        << all.out;
    EXPECT_EQ(all.out.find("AREA \"GENERAL\" 21:4/158"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string part;  // of standard error, or with exit code 0 of standard output
    };
    const Case cases[] = {
        {{"export", "--tosser", "crashmail", "--network", "fsxnet"},
         0,
         "AREA \"FSX.CHAT1\" 21:4/158 JAM"},
        {{"export", "--tosser", "crashmail", "--all", "--aka", "2:5020/1234"},
         2,
         "--aka would declare the areas of runs of several networks (FidoNet and fsxNet) under "
         "one address; give --network NAME"},
        {{"export", "--tosser", "crashmail", "--network", "fsxNet", "--run", "1"},
         1,
         "--run: run 1 (started "},
        {{"export", "--tosser", "crashmail", "--network", "Other"},
         2,
         "zovek.ini has no network Other (its networks are FidoNet and fsxNet)"},
        {{"areafix", "--text", "--network", "FidoNet"},
         0,
         "To: AreaFix, 2:5020/1\nFrom: 2:5020/1234.5\n"},
        {{"areafix", "--text"}, 0, "To: AreaFix, 21:4/100\nFrom: 21:4/158\n"},
        {{"areafix", "--text", "--all"},
         2,
         "the runs chosen went by several networks (FidoNet and fsxNet), and a request goes to "
         "one uplink; give --network NAME"},
        {{"log", "--network", "FIDONET"}, 0, "Run 1 of 2\n"},
        {{"undo", "--dry-run", "--network", "FidoNet"},
         1,
         "went by network fsxNet, not network FidoNet; undo takes back the last run first"},
        {{"undo", "--dry-run", "--network", "fsxNet"}, 0, "msgbase/FSXCHAT.jhr\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        ChildResult result = Zovekcfg(inst, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        const std::string& text = c.exitCode == 0 ? result.out : result.err;
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
    ChildResult areafix = Zovekcfg(inst, {"areafix", "--text", "--network", "FidoNet"});
    EXPECT_NE(areafix.out.find("+GENERAL\n+FIDONEWS\n"), std::string::npos) << areafix.out;
    EXPECT_EQ(areafix.out.find("FSX"), std::string::npos) << areafix.out;
    // The FidoNet run's bases are taken back from its own directory.
    ASSERT_EQ(Zovekcfg(inst, {"undo"}).exitCode, 0);
    ChildResult undo = Zovekcfg(inst, {"undo", "--dry-run", "--network", "FidoNet"});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_NE(undo.out.find("msgfido/GENERAL.jhr\n"), std::string::npos) << undo.out;
}

// zovekcfg network lists, adds and removes sections with the line editor;
// set --network makes a network's defaults file from an area and edits it in
// place of default.dat.
TEST_F(Networks, TheNetworkEditorAndANetworksDefaultsFile) {
    ChildResult list = Zovekcfg(inst, {"network"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("[network fsxNet]  (zovek.ini line 8)\n  echolist = FSX.NA\n  aka = "
                            "21:4/158\n  uplink = 21:4/100\n  uplink = 21:4/101\n"),
              std::string::npos)
        << list.out;

    ChildResult added = Zovekcfg(inst, {"network", "Third", "--echolist", "T.NA", "--aka", "1:2/3",
                                        "--uplink", "1:2/1", "--uplink", "1:2/4"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "Added [network Third] with 4 lines.\n");
    const std::string third =
        "\n[network Third]\necholist = T.NA\naka = 1:2/3\nuplink = "
        "1:2/1\nuplink = 1:2/4\n";
    EXPECT_EQ(ReadFile(inst.root + "zovek.ini"), TwoNetworks + third);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string error;
    };
    const Case refused[] = {
        {{"network", "THIRD"},
         1,
         "zovekcfg: network: zovek.ini has network Third already (line 14); nothing was "
         "written\n"},
        {{"network", "Bad", "--aka", "1:2"}, 2, "is not an address"},
        {{"network", "no good"}, 2, "cannot be written in zovek.ini"},
        {{"network", "--remove", "Other"}, 1, "zovek.ini has no network Other"},
        {{"network", "--remove"}, 2, "--remove needs the network's NAME"},
        {{"set", "--network", "Other", "maxDays=9"}, 2, "zovek.ini has no network Other"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args.back());
        ChildResult result = Zovekcfg(inst, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
    ChildResult removed = Zovekcfg(inst, {"network", "--remove", "fsxnet"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "Removed [network fsxNet], 5 lines.\n");
    std::string left = TwoNetworks;
    left.erase(left.find("[network fsxNet]"));
    EXPECT_EQ(ReadFile(inst.root + "zovek.ini"), left + third);

    // FidoNet's first run, and a defaults file for Third like its GENERAL.
    ASSERT_EQ(Zovek(inst, {"--network", "FidoNet"}).exitCode, 0);
    const std::string installationDefaults = ReadFile(inst.root + "default.dat");
    ChildResult like = Zovekcfg(inst, {"set", "--network", "third", "--like", "GENERAL"});
    ASSERT_EQ(like.exitCode, 0) << like.err;
    EXPECT_EQ(ReadFile(inst.root + "default.dat"), installationDefaults);
    const DefaultsConfig made = RecordFromBytes<DefaultsConfig>(ReadFile(inst.root + "third.dat"));
    EXPECT_EQ(std::string(made.baseDirectory), "msgfido/");
    const std::string withLine = left +
                                 "\n[network Third]\ndefaults = third.dat\necholist = "
                                 "T.NA\naka = 1:2/3\nuplink = 1:2/1\nuplink = 1:2/4\n";
    EXPECT_EQ(ReadFile(inst.root + "zovek.ini"), withLine);
    ASSERT_EQ(Zovekcfg(inst, {"set", "--network", "Third", "maxDays=9"}).exitCode, 0);
    EXPECT_EQ(RecordFromBytes<DefaultsConfig>(ReadFile(inst.root + "third.dat")).maxDays, 9);
    EXPECT_EQ(ReadFile(inst.root + "default.dat"), installationDefaults);
    EXPECT_EQ(ReadFile(inst.root + "zovek.ini"), withLine);
}

}  // namespace
