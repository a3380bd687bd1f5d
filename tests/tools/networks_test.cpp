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
        ADD_FAILURE() << error.what() << "\n" << result.out;
        return Json::object();
    }
}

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

}  // namespace
