// A board in two networks, end to end with real peers: a crashmail uplink
// per network with its AreaFix, and crashmail as the board's own tosser with
// an address in each network. The two runs, the two requests and one export
// of both go by zovek.ini's [network NAME] sections alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/peers/peer_support.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

struct Network {
    const char* name;
    const char* ours;    // our address in it
    const char* uplink;  // its uplink, as crashmail names its own address
    const char* password;
    std::vector<std::string> echoes;  // its list
};

// The uplink's crashmail with its AreaFix: it knows our node by the network's
// password, holds every echo given (those of the other network too), routes
// its replies to us and keeps netmail for itself.
std::string UplinkOf(const std::string& u, const Network& network,
                     const std::vector<std::string>& held) {
    const std::string uplink = network.uplink;
    const std::string zone = uplink.substr(0, uplink.find(':'));
    std::string prefs = PeerHead(u, uplink) + "AREAFIXNAME \"AreaFix\"\nNODE " + network.ours +
                        " \"\" \"\"\nAREAFIXINFO \"" + network.password +
                        "\" \"A\" \"\" \"\"\nROUTE \"" + zone + ":*/*.*\" " + network.ours + " " +
                        uplink + "\nNETMAIL \"NETMAIL\" " + uplink + " JAM \"" + u +
                        "net/NETMAIL\"\nAREA \"BAD\" " + uplink + " JAM \"" + u + "bad/BAD\"\n";
    for (size_t i = 0; i < held.size(); ++i) {
        prefs += "AREA \"" + held[i] + "\" " + uplink + " JAM \"" + u + "msg/ECHO" +
                 std::to_string(i) + "\"\nGROUP A\n";
    }
    return prefs;
}

std::string MadeDirectory(const std::vector<const char*>& subdirectories) {
    const std::string w = MakeTempDir("peernet");
    for (const char* sub : subdirectories) {
        fs::create_directory(w + sub);
    }
    return w;
}

size_t Count(const std::string& text, const std::regex& pattern) {
    return static_cast<size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), {}));
}

// FidoNet and fsxNet: each list's echoes reach the board from its own uplink
// into its own bases (FidoNet's in a directory of their own), none in BAD;
// each uplink links only its network's echoes. GENERAL is in both lists: the
// fsxNet run skips it, so its one area is FidoNet's, and a GENERAL message
// from the fsxNet uplink goes to BAD, never into FidoNet's area.
TEST(NetworksPeer, TwoNetworksEachThroughItsOwnUplink) {
    REQUIRE_PEERS();
    const Network fido = {
        "FidoNet", "2:200/108.7", "2:200/100.0", "FIDOPW", {"FIDONET", "LINUX", "GENERAL"}};
    const Network fsx = {
        "fsxNet", "21:4/158", "21:4/100.0", "FSXPW", {"FSX_GEN", "FSX_BBS", "GENERAL"}};
    InstallationOptions options;
    options.relativeDirectories = true;
    options.hostSettings = std::string("[bases]\nextensions = lower\n") +
                           "[network FidoNet]\n"
                           "echolist = FIDO.NA\n"
                           "aka = 2:200/108.7\n"
                           "uplink = 2:200/100\n"
                           "areafix-password-file = fido.pw\n"
                           "defaults = fido.dat\n"
                           "[network fsxNet]\n"
                           "echolist = FSX.NA\n"
                           "aka = 21:4/158\n"
                           "uplink = 21:4/100\n"
                           "areafix-password-file = fsx.pw\n";
    Installation inst = MakeInstallation("peernet", options);
    fs::create_directory(inst.root + "msgfido");
    DefaultsConfig fidoDefaults =
        RecordFromBytes<DefaultsConfig>(ReadFile(inst.root + "default.dat"));
    std::memset(fidoDefaults.baseDirectory, 0, sizeof fidoDefaults.baseDirectory);
    std::memcpy(fidoDefaults.baseDirectory, "msgfido/", std::strlen("msgfido/"));
    WriteFile(inst.root + "fido.dat", RecordBytes(fidoDefaults));
    for (const Network* network : {&fido, &fsx}) {
        std::vector<std::pair<std::string, std::string>> list;
        for (const std::string& echo : network->echoes) {
            list.emplace_back(echo, std::string(network->name) + "'s " + echo);
        }
        WriteFile(inst.root + (network == &fido ? "FIDO.NA" : "FSX.NA"), EcholistBytes(list));
        WriteFile(inst.root + (network == &fido ? "fido.pw" : "fsx.pw"),
                  std::string(network->password) + "\n");
    }
    const std::string in = "cd " + inst.root + " && ";
    const std::string runs =
        RunCapturing(in + "(" ZOVEK_BINARY " --network fidonet && " ZOVEK_BINARY " FSX.NA)",
                     inst.root + "runs.out");
    ASSERT_EQ(runs.find("[exit status"), std::string::npos) << runs;
    EXPECT_NE(runs.find(" - Areas added: 3, skipped: 0\n"), std::string::npos) << runs;
    EXPECT_NE(runs.find(" - Areas added: 2, skipped: 1\n"), std::string::npos) << runs;
    const std::string journal = ReadFile(inst.root + "ZOVEK.LOG");
    EXPECT_NE(journal.find("an area of network FidoNet carries its tag"), std::string::npos)
        << journal;

    // The two requests, each to its network's uplink from our address there.
    const std::vector<std::string> held = {"FIDONET", "LINUX", "GENERAL", "FSX_GEN", "FSX_BBS"};
    const struct {
        const Network& network;
        std::vector<std::string> linked;
    } requests[] = {{fido, {"FIDONET", "LINUX", "GENERAL"}}, {fsx, {"FSX_GEN", "FSX_BBS"}}};
    for (const auto& request : requests) {
        SCOPED_TRACE(request.network.name);
        const std::string u =
            MadeDirectory({"log", "data", "inb", "outb", "tmp", "bad", "msg", "net"});
        WriteFile(u + "crashmail.prefs", UplinkOf(u, request.network, held));
        const std::string sent = RunCapturing(in + ZOVEKCFG_BINARY " areafix --network " +
                                                  request.network.name + " --packet " + u + "inb",
                                              inst.root + "areafix.out");
        EXPECT_NE(sent.find(std::to_string(request.linked.size()) + " requests for AreaFix at " +
                            std::string(request.network.uplink)
                                .substr(0, std::strlen(request.network.uplink) - 2)),
                  std::string::npos)
            << sent;
        const std::string toss = RunCapturing(
            "crashmail SETTINGS " + u + "crashmail.prefs TOSSDIR " + u + "inb", u + "toss");
        const std::string log = ReadFile(u + "log/crashmail.log");
        EXPECT_NE(log.find(std::string("AreaFix: Request from ") + request.network.ours + "\n"),
                  std::string::npos)
            << log << toss;
        const std::string prefs = ReadFile(u + "crashmail.prefs");
        for (const std::string& echo : held) {
            const bool wanted = std::find(request.linked.begin(), request.linked.end(), echo) !=
                                request.linked.end();
            EXPECT_EQ(ExportLineOf(prefs, echo).find(request.network.ours) != std::string::npos,
                      wanted)
                << echo << "\n"
                << prefs;
        }
        RemoveTree(u);
    }

    // One export of both networks, each area under its network's address and
    // linked to its uplink; then a message per echo from each uplink.
    const std::string lines = RunCapturing(in + ZOVEKCFG_BINARY " export --tosser crashmail --all",
                                           inst.root + "export.out");
    EXPECT_EQ(Count(lines, std::regex("\nAREA ")) + (lines.rfind("AREA ", 0) == 0), 5u) << lines;
    EXPECT_NE(lines.find("AREA \"GENERAL\" 2:200/108.7 JAM"), std::string::npos) << lines;
    EXPECT_NE(lines.find("AREA \"FSX_GEN\" 21:4/158 JAM"), std::string::npos) << lines;
    const std::string w = MadeDirectory({"log", "data", "inb", "outb", "tmp", "pkt", "bad"});
    const std::string prefs = PeerHead(w, fido.ours) + "AKA " + fsx.ours +
                              "\nDOMAIN \"fsxNet\"\nNODE 2:200/100.0 \"\" \"\"\nNODE 21:4/100.0 "
                              "\"\" \"\"\nAREA \"BAD\" 2:200/108.7 JAM \"" +
                              w + "bad/BAD\"\n";
    // Only the export's own lines: a note on standard error is no line.
    const std::string declared = ReadFile(inst.root + "export.out");
    WriteFile(w + "crashmail.prefs",
              prefs + declared.substr(declared.find("AREA "),
                                      declared.rfind('\n') + 1 - declared.find("AREA ")));
    WriteFile(w + "body.txt", "A first message.\n");
    size_t written = 0;
    for (const Network* network : {&fido, &fsx}) {
        for (const std::string& echo : network->echoes) {
            if (network == &fsx && echo == "GENERAL") {
                continue;  // sent below, on its own
            }
            RunCapturing("crashwrite DIR " + w + "pkt FROMNAME \"A Tester\" FROMADDR " +
                             network->uplink + " TONAME All TOADDR " + network->ours +
                             " SUBJECT First AREA " + echo + " ORIGIN check TEXT " + w + "body.txt",
                         w + "write");
            ++written;
        }
    }
    const std::string settings = " SETTINGS " + w + "crashmail.prefs";
    std::string toss =
        RunCapturing(std::string("crashmail") + settings + " TOSSDIR " + w + "pkt", w + "toss");
    std::string log = ReadFile(w + "log/crashmail.log");
    EXPECT_EQ(written, 5u);
    EXPECT_TRUE(std::regex_search(log, std::regex("Bad messages: +0 "))) << log << toss;
    EXPECT_EQ(log.find("Creating JAM messagebase"), std::string::npos) << log;
    for (const auto& [tag, base] :
         std::vector<std::pair<std::string, std::string>>{{"FIDONET", "msgfido/FIDONET"},
                                                          {"LINUX", "msgfido/LINUX"},
                                                          {"GENERAL", "msgfido/GENERAL"},
                                                          {"FSX_GEN", "msgbase/FSX_GEN"},
                                                          {"FSX_BBS", "msgbase/FSX_BBS"}}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(std::regex_search(log, std::regex("Area " + tag + " -- 1 messages"))) << log;
        EXPECT_EQ(fs::file_size(inst.root + base + ".jdx"), 8u);  // one message, in our file
    }
    // fsxNet's GENERAL finds no area of its network: BAD, not FidoNet's.
    RunCapturing("crashwrite DIR " + w + "pkt FROMNAME \"A Tester\" FROMADDR " + fsx.uplink +
                     " TONAME All TOADDR " + fsx.ours +
                     " SUBJECT Other AREA GENERAL ORIGIN "
                     "check TEXT " +
                     w + "body.txt",
                 w + "write");
    toss = RunCapturing(std::string("crashmail") + settings + " TOSSDIR " + w + "pkt", w + "toss");
    log = ReadFile(w + "log/crashmail.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("Bad messages: +1 "))) << log << toss;
    EXPECT_NE(log.find("21:4/100.0 doesn't receive GENERAL"), std::string::npos) << log;
    EXPECT_EQ(fs::file_size(inst.root + "msgfido/GENERAL.jdx"), 8u);
    RemoveTree(w);
    RemoveTree(inst.root);
}

}  // namespace
