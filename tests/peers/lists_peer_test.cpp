// A list that changed, end to end with crashmail as the uplink with its
// AreaFix: areafix --listed links the echo the board carried before beside
// the run's; the next month's list through changes; areafix --unlink-gone
// has the uplink drop the echoes gone (its prefs lose the EXPORT for us)
// and keep the rest; --update-descriptions and undo give the record bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/peers/peer_support.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

TEST(ListsPeer, TheUplinkDropsTheEchoesGoneAndLinksTheListed) {
    REQUIRE_PEERS();
    const std::string ours = "2:200/108.7";
    InstallationOptions options;
    options.createBases = 0;
    options.records = {MakeAreaRecord("FidoNews", "FIDONEWS", 1)};
    options.hostSettings =
        "[network FidoNet]\necholist = FIDO.NA\naka = 2:200/108.7\nuplink = 2:200/100\n";
    Installation inst = MakeInstallation("peerlists", options);
    WriteFile(inst.root + "FIDO.NA", EcholistBytes({{"FIDONEWS", "FidoNews"},
                                                    {"LINUX", "Penguins"},
                                                    {"OLD.ONE", "Soon gone"},
                                                    {"OLD.TWO", "Also gone"}}));
    WriteFile(inst.root + "pw.txt", "SECRET\n");
    const std::string in = "cd " + inst.root + " && ";
    const std::string run = RunCapturing(in + ZOVEK_BINARY " --network FidoNet", inst.root + "r");

    const std::vector<std::string> echoes = {"FIDONEWS", "LINUX", "OLD.ONE", "OLD.TWO", "NEW.ONE"};
    const std::string u = MakeTempDir("peerlu");
    for (const char* sub : {"log", "data", "inb", "outb", "tmp", "bad", "msg", "net"}) {
        fs::create_directory(u + sub);
    }
    WriteFile(u + "crashmail.prefs", UplinkPrefs(u, echoes, ours));
    const auto request = [&](const std::string& what) {
        const std::string out = RunCapturing(in + ZOVEKCFG_BINARY " areafix " + what +
                                                 " --password-file pw.txt --packet " + u + "inb",
                                             inst.root + "af");
        RunCapturing("crashmail SETTINGS " + u + "crashmail.prefs TOSSDIR " + u + "inb",
                     u + "toss");
        return out;
    };
    const std::string listed = request("--listed");
    ASSERT_NE(listed.find("4 requests for AreaFix at 2:200/100"), std::string::npos)
        << listed << run;
    std::string prefs = ReadFile(u + "crashmail.prefs");
    for (const char* echo : {"FIDONEWS", "LINUX", "OLD.ONE", "OLD.TWO"}) {
        EXPECT_NE(ExportLineOf(prefs, echo).find(ours), std::string::npos) << echo << prefs;
    }

    // The next month: two gone, a description changed, one new.
    WriteFile(inst.root + "FIDO.NA", EcholistBytes({{"FIDONEWS", "FidoNews"},
                                                    {"LINUX", "Penguins, all of them"},
                                                    {"NEW.ONE", "Just started"}}));
    const std::string changes =
        RunCapturing(in + ZOVEKCFG_BINARY " changes --network FidoNet", inst.root + "c");
    EXPECT_NE(changes.find("1 new, 2 gone, 1 descriptions changed"), std::string::npos) << changes;
    const std::string gone = request("--unlink-gone");
    ASSERT_NE(gone.find("2 requests for AreaFix"), std::string::npos) << gone;
    prefs = ReadFile(u + "crashmail.prefs");
    for (const char* echo : {"OLD.ONE", "OLD.TWO"}) {
        EXPECT_EQ(ExportLineOf(prefs, echo).find(ours), std::string::npos) << echo << prefs;
    }
    for (const char* echo : {"FIDONEWS", "LINUX"}) {
        EXPECT_NE(ExportLineOf(prefs, echo).find(ours), std::string::npos) << echo << prefs;
    }
    // Their areas stay.
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 4u);

    const std::string before = ReadFile(inst.areasFile);
    RunCapturing(in + ZOVEKCFG_BINARY " changes --network FidoNet --update-descriptions",
                 inst.root + "u");
    EXPECT_EQ(LengthPrefixedText(AreaRecordsFromBytes(ReadFile(inst.areasFile))[1].description),
              "Penguins, all of them");
    RunCapturing(in + ZOVEKCFG_BINARY " undo", inst.root + "undo");
    EXPECT_EQ(ReadFile(inst.areasFile), before);
    RemoveTree(u);
    RemoveTree(inst.root);
}

}  // namespace
