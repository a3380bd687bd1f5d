// The AreaFix request through the sysop's own mailer, end to end, with two
// binkd mailers on the loopback: our node 2:200/108 and its uplink
// 2:200/100, each with its own configuration, BinkleyTerm-style outbound,
// inbounds and log, and the session password between them. zovekcfg
// areafix --outbound puts the request into our outbound (a second one is
// appended to the packet waiting there); one session of ours hands it to the
// uplink's secure inbound; crashmail there tosses it with the packet
// password set on our link, and its AreaFix links every echo requested.
// Its reply travels back by our next session into our inbound, and our
// crashmail tosses it into our netmail base. With a wrong packet password
// the uplink links nothing and its log says why.
//
// Only 127.0.0.1 is used, on ports free at the time; every wait is on a
// file, a log line or a process; the uplink's binkd is ended by its pid on
// every way out of the test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/peer_support.h"
#include "tests/support/fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* OurAddress = "2:200/108";
constexpr const char* UplinkAddress = "2:200/100";
constexpr const char* SessionPassword = "SESSIONPW";
constexpr const char* LinkPacketPassword = "PKTPW";
// Generous bounds for a loaded machine; each wait ends on its event.
constexpr auto EventLimit = std::chrono::seconds(60);
constexpr auto PollStep = std::chrono::milliseconds(5);
constexpr int PortTries = 5;

std::string Binkd() {
    return std::system("command -v binkd >/dev/null 2>&1") == 0 ? "binkd" : "/usr/sbin/binkd";
}

// A port on 127.0.0.1 that nothing listens on now.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool ok = fd >= 0 &&
                    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok ? ntohs(address.sin_port) : -1;
}

// Waits for condition, polling, as long as the process alive (0: none) runs
// and within the limit; gives condition's last answer.
bool WaitFor(const std::function<bool()>& condition, pid_t alive = 0) {
    const auto end = std::chrono::steady_clock::now() + EventLimit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        if (alive > 0 && waitpid(alive, nullptr, WNOHANG) == alive) {
            return condition();
        }
        std::this_thread::sleep_for(PollStep);
    }
    return condition();
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// The regular files of a directory, by name.
std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// One node of the test: its binkd configuration, its BSO outbound (also
// its crashmail's OUTBOUND), its secure inbound (its crashmail's INBOUND)
// and its logs, under root.
struct Node {
    std::string root;
    std::string address;
    std::string binkdConfig;
    std::string binkdLog;
    std::string crashmailPrefs;
    std::string outbound;
    std::string inbound;
};

Node MakeNode(const std::string& root, const std::string& address) {
    Node node{root,
              address,
              root + "binkd.conf",
              root + "log/binkd.log",
              root + "crashmail.prefs",
              root + "outb",
              root + "inb"};
    for (const char* sub :
         {"log", "data", "inb", "outb", "tmp", "bad", "msg", "net", "insecure", "binkd-tmp"}) {
        fs::create_directories(root + sub);
    }
    return node;
}

// binkd's configuration of a node that knows peer at peerHost ("-" for a
// peer it never calls), listening on 127.0.0.1:port when port is not 0.
std::string BinkdConfig(const Node& node, int port, const std::string& peer,
                        const std::string& peerHost) {
    std::string config = "domain fidonet " + node.outbound + " 2\n" + "address " + node.address +
                         "@fidonet\n"
                         "sysname \"" +
                         node.address +
                         "\"\n"
                         "sysop \"Test Sysop\"\n"
                         "location \"loopback\"\n"
                         "nodeinfo 300,TCP,BINKP\n"
                         "inbound " +
                         node.inbound + "\ninbound-nonsecure " + node.root +
                         "insecure\n"
                         "temp-inbound " +
                         node.root + "binkd-tmp\npid-file " + node.root + "binkd.pid\nlog " +
                         node.binkdLog + "\nloglevel 4\nconlog 0\npercents\n";
    if (port != 0) {
        config += "iport " + std::to_string(port) + "\nlisten 127.0.0.1\n";
    }
    config += "node " + peer + "@fidonet " + peerHost + " " + SessionPassword + "\n";
    return config;
}

// The uplink's binkd serving, ended (SIGTERM, then SIGKILL) by its pid when
// this ends, however the test leaves.
class BinkdServer {
  public:
    ~BinkdServer() { Stop(); }

    // Starts binkd -s on config and waits until it listens; false when it
    // ended first (its port taken, say).
    bool Start(const std::string& config, const std::string& log, const std::string& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const std::string binkd = Binkd();
        std::vector<std::string> words = {binkd, "-s", "-q", config};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int spawned =
            posix_spawnp(&pid_, binkd.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = 0;
            return false;
        }
        const bool listening = WaitFor(
            [&] { return ReadFile(log).find("servmgr listen on") != std::string::npos; }, pid_);
        if (!listening) {
            Stop();
        }
        return listening;
    }

    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        if (!WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
};

// One outgoing session of ours to the uplink (binkd -p -P: poll it, exit
// when done; ended by timeout(1) should it hang), then the uplink's word
// that the session is over: its n-th "done" line for us.
std::string Session(const Node& ours, const Node& uplink, size_t n) {
    const std::string output =
        RunCapturing("timeout " + std::to_string(EventLimit.count()) + " " + Binkd() +
                         " -p -q -P " + UplinkAddress + " " + ours.binkdConfig,
                     ours.root + "session.out");
    const std::string done = std::string("done (from ") + OurAddress + "@fidonet";
    EXPECT_TRUE(WaitFor([&] { return CountOf(ReadFile(uplink.binkdLog), done) >= n; }))
        << ReadFile(uplink.binkdLog) << ReadFile(ours.binkdLog) << output;
    return output;
}

std::vector<std::string> EchoTags(size_t count, const char* prefix) {
    std::vector<std::string> tags;
    for (size_t i = 0; i < count; ++i) {
        tags.push_back(std::string(prefix) + std::to_string(i));
    }
    return tags;
}

std::string EcholistOf(const std::vector<std::string>& tags) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& tag : tags) {
        entries.emplace_back(tag, "An echo of the test");
    }
    return EcholistBytes(entries);
}

TEST(BinkdPeer, TheRequestReachesTheUplinkThroughTheOutboundAndItsReplyComesBack) {
    REQUIRE_PEERS();
    REQUIRE_PEER_TOOLS("binkd", "binkd");
    // Two runs of zovek: 60 echoes, then 65 more; two requests, the second
    // appended to the packet the first left waiting: 125 in 4 messages.
    // Tags that are their own base names (at most 8 characters).
    const std::vector<std::string> first = EchoTags(60, "FIRST");
    const std::vector<std::string> second = EchoTags(65, "SECOND");
    std::vector<std::string> requested = first;
    requested.insert(requested.end(), second.begin(), second.end());
    InstallationOptions options;
    options.createBases = 0;
    options.echolist = EcholistOf(first);
    Installation installation = MakeInstallation("binkd", options);
    WriteFile(installation.root + "SECOND.NA", EcholistOf(second));
    for (const char* echolist : {"ECHOES.NA", "SECOND.NA"}) {
        const std::string run =
            RunCapturing("cd " + installation.root + " && " ZOVEK_BINARY " " + echolist,
                         installation.root + "run.out");
        ASSERT_EQ(run.find("[exit status"), std::string::npos) << run;
    }
    WriteFile(installation.root + "areafix.pw", "SECRET\n");
    WriteFile(installation.root + "packet.pw", std::string(LinkPacketPassword) + "\n");
    WriteFile(installation.root + "wrong.pw", "PKTPX\n");

    struct Case {
        const char* name;
        const char* packetPasswordFile;
        bool linked;
    };
    const Case cases[] = {{"the link's packet password", "packet.pw", true},
                          {"a wrong packet password", "wrong.pw", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string w = MakeTempDir("binkdw");
        Node ours = MakeNode(w + "ours/", OurAddress);
        Node uplink = MakeNode(w + "uplink/", UplinkAddress);
        WriteFile(ours.crashmailPrefs, PeerHead(ours.root, std::string(OurAddress) + ".0") +
                                           "NODE " + UplinkAddress +
                                           ".0 \"\" \"\"\n"
                                           "NETMAIL \"NETMAIL\" " +
                                           OurAddress + ".0 JAM \"" + ours.root +
                                           "net/NETMAIL\"\n"
                                           "AREA \"BAD\" " +
                                           OurAddress + ".0 JAM \"" + ours.root + "bad/BAD\"\n");
        WriteFile(uplink.crashmailPrefs,
                  UplinkPrefs(uplink.root, requested, std::string(OurAddress) + ".0",
                              LinkPacketPassword));

        // The uplink's binkd listens on a free loopback port; ours calls it.
        BinkdServer server;
        bool serving = false;
        for (int attempt = 0; attempt < PortTries && !serving; ++attempt) {
            const int port = FreeLoopbackPort();
            ASSERT_GT(port, 0);
            WriteFile(uplink.binkdConfig, BinkdConfig(uplink, port, OurAddress, "-"));
            WriteFile(ours.binkdConfig,
                      BinkdConfig(ours, 0, UplinkAddress, "127.0.0.1:" + std::to_string(port)));
            serving = server.Start(uplink.binkdConfig, uplink.binkdLog, uplink.root + "binkd.out");
        }
        ASSERT_TRUE(serving) << ReadFile(uplink.binkdLog) << ReadFile(uplink.root + "binkd.out");

        // The requests into our outbound: the second joins the first's packet.
        const std::string areafix = "cd " + installation.root +
                                    " && " ZOVEKCFG_BINARY " areafix --uplink " + UplinkAddress +
                                    " --from " + OurAddress +
                                    " --password-file areafix.pw --packet-password-file " +
                                    c.packetPasswordFile + " --outbound " + ours.outbound;
        const std::string made = RunCapturing(areafix + " --run 1", w + "areafix1.out");
        EXPECT_NE(made.find("Wrote " + ours.outbound +
                            "/00c80064.out: 60 requests for AreaFix at 2:200/100 in 2 messages."),
                  std::string::npos)
            << made;
        const std::string added = RunCapturing(areafix, w + "areafix2.out");
        EXPECT_NE(added.find("Added to the packet waiting in " + ours.outbound +
                             "/00c80064.out: 65 requests"),
                  std::string::npos)
            << added;
        ASSERT_EQ(FilesIn(ours.outbound), std::vector<std::string>{"00c80064.out"});

        // One session: binkd sends the packet, the uplink's inbound has it.
        Session(ours, uplink, 1);
        const std::string ourLog = ReadFile(ours.binkdLog);
        const size_t packetsSent = CountOf(ourLog, "sent: " + ours.outbound + "/00c80064.out");
        EXPECT_EQ(packetsSent, 1u) << ourLog;
        EXPECT_TRUE(FilesIn(ours.outbound).empty());
        const std::vector<std::string> arrived = FilesIn(uplink.inbound);
        ASSERT_EQ(arrived.size(), 1u) << ReadFile(uplink.binkdLog);
        EXPECT_TRUE(std::regex_match(arrived[0], std::regex("[0-9a-f]{8}\\.pkt"))) << arrived[0];

        // crashmail at the uplink tosses its inbound, with its security.
        const std::string toss = RunCapturing(
            "crashmail SETTINGS " + uplink.crashmailPrefs + " TOSS", uplink.root + "toss.out");
        const std::string tossLog = ReadFile(uplink.root + "log/crashmail.log");
        const std::string prefs = ReadFile(uplink.crashmailPrefs);
        size_t linked = 0;
        for (const std::string& echo : requested) {
            linked +=
                ExportLineOf(prefs, echo).find(std::string(OurAddress) + ".0") != std::string::npos
                    ? 1u
                    : 0u;
        }
        const size_t attached = CountOf(tossLog, "AreaFix: Attached to ");
        if (!c.linked) {
            EXPECT_EQ(linked, 0u) << prefs;
            EXPECT_EQ(attached, 0u) << tossLog;
            EXPECT_TRUE(std::regex_search(tossLog, std::regex("[0-9] Wrong password\n")))
                << tossLog << toss;
            EXPECT_EQ(FilesIn(uplink.inbound), std::vector<std::string>{arrived[0] + ".bad"});
            EXPECT_TRUE(FilesIn(uplink.outbound).empty()) << "no reply for a packet refused";
            RemoveTree(w);
            continue;
        }
        EXPECT_NE(tossLog.find("AreaFix: Request from 2:200/108\n"), std::string::npos) << tossLog;
        EXPECT_EQ(linked, requested.size()) << prefs;
        EXPECT_EQ(attached, requested.size()) << tossLog;
        EXPECT_EQ(FilesIn(uplink.outbound), std::vector<std::string>{"00c8006c.out"}) << tossLog;

        // The next session brings the reply into our inbound; our crashmail
        // tosses it into our netmail base.
        Session(ours, uplink, 2);
        EXPECT_TRUE(FilesIn(uplink.outbound).empty());
        ASSERT_EQ(FilesIn(ours.inbound).size(), 1u) << ReadFile(ours.binkdLog);
        const std::string ourToss = RunCapturing(
            "crashmail SETTINGS " + ours.crashmailPrefs + " TOSS", ours.root + "toss.out");
        const std::string ourTossLog = ReadFile(ours.root + "log/crashmail.log");
        std::smatch tossed;
        ASSERT_TRUE(
            std::regex_search(ourTossLog, tossed, std::regex("Area NETMAIL -- ([0-9]+) messages")))
            << ourTossLog << ourToss;
        const std::string reply = ReadFile(ours.root + "net/NETMAIL.jdt");
        const size_t answered = CountOf(reply, "Attached");
        EXPECT_EQ(answered, requested.size()) << reply;
        for (const std::string& echo : requested) {
            EXPECT_NE(reply.find("+" + echo + " "), std::string::npos) << echo;
        }
        std::printf(
            "binkd end to end: %zu echoes requested, %zu packet sent by binkd, %zu echoes "
            "linked by the uplink, its reply of %s netmail message(s) received, answering %zu "
            "echoes\n",
            requested.size(), packetsSent, linked, tossed[1].str().c_str(), answered);
        RemoveTree(w);
    }
    RemoveTree(installation.root);
}

}  // namespace
