// zovekcfg areafix: the packet's bytes against a fixture spelled out here,
// and the command run as a program over a journal built in code: where the
// password comes from and that it goes nowhere else, which echoes are
// requested and how a long list is split, and what it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/tools/tool_runner.h"
#include "tools/zovekcfg/ftn_packet.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(std::initializer_list<unsigned> values) {
    std::string bytes;
    for (const unsigned value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// A request from the point 2:200/108.7 to its uplink 2:200/100, made on
// 25 December 2026 at 06:20:05, with the packet password PKTPW. The point
// is in FSC-0048's layout: origNet 0xFFFF, its net in auxNet.
TEST(AreafixPacket, BytesOfASmallRequest) {
    const FidoAddress orig = {2, 200, 108, 7};
    const FidoAddress dest = {2, 200, 100, 0};
    const PacketTime time = {2026, 11, 25, 6, 20, 5};
    const std::vector<Netmail> messages = {
        {"AreaFix", "Zovek", SecretText("SECRET"), 0x1234abcd, {"+FIDONET", "+LINUX"}}};
    // A field a line, as FTS-0001 and FSC-0048 list them.
    const std::string header = Bytes({
        108,  0,    100, 0,                  // origNode, destNode
        0xEA, 0x07, 11,  0,   25,  0,        // 2026, December (11), the 25th
        6,    0,    20,  0,   5,   0,        // 06:20:05
        0,    0,    2,   0,                  // baud, packet type 2
        0xFF, 0xFF, 200, 0,                  // origNet: a point's, destNet
        0xFE, 1,                             // no product code of its own, revision 1
        'P',  'K',  'T', 'P', 'W', 0, 0, 0,  // the packet password, zero-padded
        2,    0,    2,   0,                  // qOrigZone, qDestZone
        200,  0,                             // auxNet: the point's net
        0x00, 0x01,                          // the capability word, bytes swapped
        0,    0,                             // product code (high), revision (minor)
        0x01, 0x00,                          // capability word: type 2+
        2,    0,    2,   0,                  // origZone, destZone
        7,    0,    0,   0,                  // origPoint, destPoint
        0,    0,    0,   0,                  // product data
    });
    ASSERT_EQ(header.size(), 58u);
    const std::string message = Bytes({2, 0, 108, 0, 100, 0, 200, 0, 200, 0, 1, 0, 0, 0}) +
                                std::string("25 Dec 26  06:20:05\0", 20) +
                                std::string("AreaFix\0Zovek\0SECRET\0", 21) +
                                "\x01INTL 2:200/100 2:200/108\r\x01"
                                "FMPT 7\r\x01MSGID: 2:200/108.7 1234abcd\r"
                                "+FIDONET\r+LINUX\r" +
                                std::string(1, '\0');
    const SecretText packet = NetmailPacket(orig, dest, time, SecretText("PKTPW"), messages);
    EXPECT_EQ(packet.view(), header + message + std::string(2, '\0'));
    EXPECT_EQ(PacketEndOffset(packet), packet.size() - 2);
}

// The kludges follow the points: FMPT for ours, TOPT for the uplink's, and
// the MSGID address with a point only when there is one. The header reads
// right three ways: FSC-0048's reading gives both addresses whole; FTS-0001's
// alone (origNet at 20, origNode at 0) gives a node its own address and a
// point net 65535, never its boss node, which may be the uplink itself.
TEST(AreafixPacket, KludgesAndHeaderForPoints) {
    struct Case {
        FidoAddress orig;
        FidoAddress dest;
        const char* kludges;
    };
    const Case cases[] = {
        {{1, 2, 3, 0}, {1, 2, 4, 0}, "\x01INTL 1:2/4 1:2/3\r\x01MSGID: 1:2/3 00000001\r"},
        {{1, 2, 3, 0},
         {3, 4, 5, 6},
         "\x01INTL 3:4/5 1:2/3\r\x01TOPT 6\r\x01MSGID: 1:2/3 00000001\r"},
        {{1, 2, 3, 9},
         {3, 4, 5, 6},
         "\x01INTL 3:4/5 1:2/3\r\x01"
         "FMPT 9\r\x01TOPT 6\r\x01MSGID: 1:2/3.9 00000001\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kludges);
        const SecretText bytes = NetmailPacket(c.orig, c.dest, {2026, 0, 1, 0, 0, 0}, SecretText(),
                                               {{"AreaFix", "Zovek", SecretText("PW"), 1, {"+A"}}});
        const std::string packet(bytes.view());
        EXPECT_NE(packet.find(std::string(c.kludges) + "+A\r"), std::string::npos);
        EXPECT_EQ(packet.substr(46, 8),
                  Bytes({c.orig.zone, 0, c.dest.zone, 0, c.orig.point, 0, c.dest.point, 0}));
        const unsigned ftsNet = c.orig.point != 0 ? 0xFFFF : c.orig.net;
        EXPECT_EQ(packet.substr(20, 2), Bytes({ftsNet & 0xFF, ftsNet >> 8}));
        EXPECT_EQ(packet.substr(0, 2), Bytes({c.orig.node, 0}));
        EXPECT_EQ(packet.substr(38, 2), Bytes({c.orig.point != 0 ? c.orig.net : 0u, 0}));
        PacketHeading heading;
        ASSERT_TRUE(ReadPacketHeading(bytes, &heading));
        for (const auto& [read, written] :
             {std::pair{heading.orig, c.orig}, {heading.dest, c.dest}}) {
            EXPECT_EQ(
                std::vector<unsigned>({read.zone, read.net, read.node, read.point}),
                std::vector<unsigned>({written.zone, written.net, written.node, written.point}));
        }
        EXPECT_TRUE(heading.password.empty());
    }
}

std::string RunLine(const std::string& id, const std::string& started) {
    return JournalLine{"run", {{"id", id}, {"started", started}, {"size", "0"}}}.Text();
}

std::string AreaLine(const std::string& run, const std::string& tag) {
    return JournalLine{"area",
                       {{"run", run},
                        {"seq", "1"},
                        {"tag", tag},
                        {"base", "B"},
                        {"path", "C:\\M\\B"},
                        {"host", "/m/B"},
                        {"format", "jam"},
                        {"files", ""}}}
        .Text();
}

std::string UndoneLine(const std::string& run) {
    return JournalLine{"undone", {{"run", run}, {"at", "2026-12-24T07:00:00Z"}}}.Text();
}

const char* const Secret = "Open Sesame 42";

class AreafixTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir("areafix");
        fs::create_directory(dir + "out");
        journal = RunLine("1", "2026-12-24T06:00:00Z") + AreaLine("1", "FIDONET") +
                  AreaLine("1", "LINUX") + RunLine("2", "2026-12-24T06:20:00Z") +
                  AreaLine("2", "SOME.ECHO") + AreaLine("2", "fidonet");
        WriteFile(dir + JournalFileName, journal);
    }
    void TearDown() override { RemoveTree(dir); }

    // The packets in out/, by name.
    std::vector<std::string> Packets() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir + "out")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string dir;
    std::string journal;
};

// From a file's first line, from standard input, or from the environment:
// the AreaFix password is the subject of the packet's message, the packet
// password (when there is one) is zero-padded at 1Ah of its header, and
// neither appears in any output, the journal or another file; the packet
// has a new name of its own, readable by its owner alone.
TEST_F(AreafixTest, ThePasswordsGoIntoThePacketAlone) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string environment;
        std::string input;
        std::string packetPassword;  // as the header holds it
    };
    WriteFile(dir + "pw.txt", std::string(Secret) + "\r\nthe second line is not read\n");
    WriteFile(dir + "pkt.txt", "Pk7\n");
    const std::vector<std::string> common = {"areafix",     "--uplink", "2:200/100", "--from",
                                             "2:200/108.7", "--packet", "out"};
    const std::string none(8, '\0');
    const Case cases[] = {
        {"file",
         {"--password-file", "pw.txt", "--packet-password-file", "pkt.txt"},
         "ZOVEK_AREAFIX_PASSWORD=wrong ZOVEK_PACKET_PASSWORD=wrong",
         "",
         std::string("Pk7\0\0\0\0\0", 8)},
        {"standard input", {"--password-file", "-"}, "", std::string(Secret) + "\n", none},
        {"packet password from standard input",
         {"--password-file", "pw.txt", "--packet-password-file", "-"},
         "",
         "Full8chr\n",
         "Full8chr"},
        {"environment",
         {},
         std::string("ZOVEK_AREAFIX_PASSWORD='") + Secret + "' ZOVEK_PACKET_PASSWORD=Pk7",
         "",
         std::string("Pk7\0\0\0\0\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Packets()) {
            fs::remove(dir + "out/" + name);
        }
        std::vector<std::string> args = common;
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult result = Zovekcfg(dir, args, c.environment, c.input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.find(Secret), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("Pk7"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("2 requests for AreaFix at 2:200/100 in 1 message"),
                  std::string::npos)
            << result.out;
        const std::vector<std::string> packets = Packets();
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_TRUE(std::regex_match(packets[0], std::regex("[0-9a-f]{8}\\.pkt"))) << packets[0];
        const std::string packet = ReadFile(dir + "out/" + packets[0]);
        EXPECT_NE(packet.find(std::string("AreaFix\0Zovek\0", 14) + Secret + '\0'),
                  std::string::npos);
        EXPECT_EQ(packet.substr(0x1A, 8), c.packetPassword);
        EXPECT_NE(packet.find(std::string("+SOME.ECHO\r+fidonet\r\0", 20)), std::string::npos);
        struct stat info;
        ASSERT_EQ(stat((dir + "out/" + packets[0]).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(ReadFile(dir + JournalFileName), journal);
    }
}

// The mailer's outbound (FTS-5005): the uplink's netmail packet under its
// node's name, in the zone's directory (DIR.ZZZ for another zone than the
// default one) or the boss node's .pnt, with the flavour's extension; the
// busy flag is gone afterwards.
TEST_F(AreafixTest, IntoTheMailersOutbound) {
    struct Case {
        std::string uplink;
        std::vector<std::string> args;
        const char* packet;  // under dir
    };
    const Case cases[] = {
        {"2:200/100", {}, "out/00c80064.out"},
        {"2:200/100", {"--flavour", "crash"}, "out/00c80064.cut"},
        {"2:200/100", {"--flavour", "hold"}, "out/00c80064.hut"},
        {"2:200/100", {"--flavour", "direct"}, "out/00c80064.dut"},
        {"2:200/100", {"--flavour", "normal"}, "out/00c80064.out"},
        {"2:5020/4095.17", {}, "out/139c0fff.pnt/00000011.out"},
        {"1:2/3", {}, "out.001/00020003.out"},
        {"255:2/3.1", {}, "out.0ff/00020003.pnt/00000001.out"},
        {"1:2/3", {"--default-zone", "1"}, "out/00020003.out"},
        {"2:200/100", {"--default-zone", "1"}, "out.002/00c80064.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet);
        RemoveTree(dir + "out");
        RemoveTree(dir + "out.001");
        RemoveTree(dir + "out.002");
        RemoveTree(dir + "out.0ff");
        fs::create_directory(dir + "out");
        std::vector<std::string> args = {"areafix",     "--uplink",   c.uplink, "--from",
                                         "2:200/108.7", "--outbound", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult result = Zovekcfg(dir, args, "ZOVEK_AREAFIX_PASSWORD=PW");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Wrote " + std::string(c.packet) + ": 2 requests for AreaFix at " +
                                  c.uplink + " in 1 message.\n");
        const std::string packet = ReadFile(dir + c.packet);
        EXPECT_NE(packet.find(std::string("+SOME.ECHO\r+fidonet\r\0", 20)), std::string::npos);
        struct stat info;
        ASSERT_EQ(stat((dir + c.packet).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Nothing but the packet: the busy flag is gone.
        size_t files = 0;
        for (const char* zone : {"out", "out.001", "out.002", "out.0ff"}) {
            if (fs::exists(dir + zone)) {
                for (const auto& entry : fs::recursive_directory_iterator(dir + zone)) {
                    files += entry.is_regular_file() ? 1u : 0u;
                }
            }
        }
        EXPECT_EQ(files, 1u);
    }
}

// A packet for the uplink waits in the outbound already: it is never
// replaced nor lost. With the same sender, receiver and packet password in
// its header, our messages join it (the packet then holds both requests,
// whole); with another header, or bytes that are no whole packet, it stays
// byte for byte and ours goes beside it, named in the node's flow file. A
// busy flag of the uplink leaves the outbound untouched: exit 1.
TEST_F(AreafixTest, APacketWaitingInTheOutbound) {
    const std::vector<std::string> request = {"areafix",     "--uplink",   "2:200/100", "--from",
                                              "2:200/108.7", "--outbound", "out"};
    const std::string waitingPath = dir + "out/00c80064.out";
    const std::string message = std::string("AreaFix\0Zovek\0PW\0", 17);
    const auto countOf = [](const std::string& text, const std::string& what) {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++count;
        }
        return count;
    };

    // The same header: appended, and the result is one whole packet.
    RunResult first = Zovekcfg(dir, request, "ZOVEK_AREAFIX_PASSWORD=PW ZOVEK_PACKET_PASSWORD=K");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string alone = ReadFile(waitingPath);
    RunResult second = Zovekcfg(dir, request, "ZOVEK_AREAFIX_PASSWORD=PW ZOVEK_PACKET_PASSWORD=K");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out,
              "Added to the packet waiting in out/00c80064.out: 2 requests for AreaFix at "
              "2:200/100 in 1 message.\n");
    const std::string both = ReadFile(waitingPath);
    EXPECT_EQ(both.substr(0, alone.size() - 2), alone.substr(0, alone.size() - 2));
    EXPECT_EQ(countOf(both, message), 2u);
    EXPECT_EQ(PacketEndOffset(SecretText(both)), both.size() - 2);
    EXPECT_EQ(Packets(), std::vector<std::string>{"00c80064.out"});

    struct Case {
        const char* name;
        std::string waiting;  // the bytes of 00c80064.out
        const char* environment;
    };
    const Case cases[] = {
        {"another packet password", alone, "ZOVEK_AREAFIX_PASSWORD=PW ZOVEK_PACKET_PASSWORD=L"},
        {"no packet password", alone, "ZOVEK_AREAFIX_PASSWORD=PW"},
        {"a packet cut short", alone.substr(0, alone.size() - 5),
         "ZOVEK_AREAFIX_PASSWORD=PW ZOVEK_PACKET_PASSWORD=K"},
        {"no packet", "not a packet", "ZOVEK_AREAFIX_PASSWORD=PW ZOVEK_PACKET_PASSWORD=K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(dir + "out");
        fs::create_directory(dir + "out");
        WriteFile(waitingPath, c.waiting);
        RunResult result = Zovekcfg(dir, request, c.environment);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(waitingPath), c.waiting);
        // Ours is the one name besides the node's: a free name of the mailer's
        // form, which may sort before the node's or after it.
        std::vector<std::string> names = Packets();
        ASSERT_EQ(names.size(), 3u);
        std::string ours;
        for (const std::string& name : names) {
            if (name != "00c80064.flo" && name != "00c80064.out") {
                ours = name;
            }
        }
        EXPECT_NE(std::find(names.begin(), names.end(), "00c80064.flo"), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), "00c80064.out"), names.end());
        ASSERT_TRUE(std::regex_match(ours, std::regex("[0-9a-f]{8}\\.pkt"))) << ours;
        const std::string beside = fs::canonical(dir + "out/" + ours).string();
        EXPECT_EQ(ReadFile(dir + "out/00c80064.flo"), "^" + beside + "\n");
        EXPECT_EQ(countOf(ReadFile(beside), message), 1u);
        EXPECT_EQ(result.out, "Wrote out/" + ours +
                                  " beside the packet waiting for 2:200/100, named in "
                                  "out/00c80064.flo: 2 requests for AreaFix at 2:200/100 in 1 "
                                  "message.\n");
    }

    // The busy flag: nothing is touched, and the flag stays the mailer's.
    RemoveTree(dir + "out");
    fs::create_directory(dir + "out");
    WriteFile(dir + "out/00c80064.bsy", "4242\n");
    RunResult busy = Zovekcfg(dir, request, "ZOVEK_AREAFIX_PASSWORD=PW");
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.err.find("--outbound: 2:200/100 is busy: out/00c80064.bsy is there: a mailer "
                            "is in a session with the node; nothing was written"),
              std::string::npos)
        << busy.err;
    EXPECT_EQ(busy.out, "");
    EXPECT_EQ(Packets(), std::vector<std::string>{"00c80064.bsy"});
    EXPECT_EQ(ReadFile(dir + "out/00c80064.bsy"), "4242\n");
}

// Which echoes: the last run's by default, every run's but those taken back
// with --all (each tag once, the first spelling kept), the N-th run's with
// --run N; a long list is split into messages of 50 requests, with no tear
// line (an AreaFix reads "---" as a request). --text shows the password as a
// placeholder.
TEST_F(AreafixTest, TheEchoesOfTheRunsAsked) {
    std::string bigRun = RunLine("3", "2026-12-24T06:40:00Z");
    for (int i = 0; i < 60; ++i) {
        bigRun += AreaLine("3", "ECHO" + std::to_string(i));
    }
    WriteFile(dir + JournalFileName, journal + bigRun + UndoneLine("3") +
                                         RunLine("4", "2026-12-24T07:10:00Z") +
                                         AreaLine("4", "LAST"));
    const std::string head =
        "To: AreaFix, 2:2/2\nFrom: 2:2/3\nSubject: <your AreaFix password>\n\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{}, head + "+LAST\n"},
        {{"--run", "1"}, head + "+FIDONET\n+LINUX\n"},
        {{"--all"}, head + "+FIDONET\n+LINUX\n+SOME.ECHO\n+LAST\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "last" : c.args[0]);
        std::vector<std::string> args = {"areafix", "--uplink", "2:2/2",
                                         "--from",  "2:2/3",    "--text"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult result = Zovekcfg(dir, args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }

    // The run taken back is asked for by number: refused. Its 60 echoes, once
    // it stands, make two messages of 50 and 10.
    RunResult undone =
        Zovekcfg(dir, {"areafix", "--uplink", "2:2/2", "--from", "2:2/3", "--text", "--run", "3"});
    EXPECT_EQ(undone.status, 1);
    EXPECT_NE(undone.err.find("run 3 (started 2026-12-24T06:40:00Z) was taken back"),
              std::string::npos)
        << undone.err;
    WriteFile(dir + JournalFileName, journal + bigRun);
    RunResult split = Zovekcfg(dir, {"areafix", "--uplink", "2:2/2", "--from", "2:2/3", "--text"});
    EXPECT_EQ(split.status, 0) << split.err;
    const size_t second = split.out.find("\n\nTo: AreaFix");
    ASSERT_NE(second, std::string::npos) << split.out;
    const std::string first = split.out.substr(0, second + 1);
    const std::string rest = split.out.substr(second + 2);
    EXPECT_EQ(std::count(first.begin(), first.end(), '+'), 50);
    EXPECT_TRUE(first.ends_with("+ECHO48\n+ECHO49\n")) << first;
    EXPECT_EQ(rest, head +
                        "+ECHO50\n+ECHO51\n+ECHO52\n+ECHO53\n+ECHO54\n+ECHO55\n+ECHO56\n"
                        "+ECHO57\n+ECHO58\n+ECHO59\n");
}

// Bad use and requests that cannot be made: nothing is written, and the
// password, when one was given, is named in no message.
TEST_F(AreafixTest, RefusesWithoutShowingThePassword) {
    WriteFile(dir + "pw.txt", std::string(Secret) + "\n");
    WriteFile(dir + "empty.txt", "\n");
    WriteFile(dir + "long.txt", std::string(72, 'p') + Secret + "\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string environment;
        int status;
        const char* says;
    };
    const std::string pw = "--password-file";
    const Case cases[] = {
        {"no password", {"--packet", "out"}, "", 2, "needs the AreaFix password: --password-file"},
        {"empty password", {"--packet", "out", pw, "empty.txt"}, "", 2, "empty.txt is empty"},
        {"long password", {"--packet", "out", pw, "long.txt"}, "", 2, "longer than the 71"},
        {"missing file", {"--packet", "out", pw, "none.txt"}, "", 2, "none.txt: No such file"},
        {"no packet or text", {pw, "pw.txt"}, "", 2, "needs one of --outbound DIR, --packet DIR"},
        {"both", {"--text", "--packet", "out", pw, "pw.txt"}, "", 2, "needs one of --outbound"},
        {"outbound and packet",
         {"--outbound", "out", "--packet", "out", pw, "pw.txt"},
         "",
         2,
         "needs one of --outbound"},
        {"long packet password",
         {"--packet", "out", pw, "pw.txt", "--packet-password-file", "long.txt"},
         "",
         2,
         "the packet password in long.txt is longer than the 8 characters a packet header"},
        {"long packet password variable",
         {"--packet", "out", pw, "pw.txt"},
         "ZOVEK_PACKET_PASSWORD='Sesame 42'",
         2,
         "the packet password in ZOVEK_PACKET_PASSWORD is longer than the 8"},
        {"empty packet password",
         {"--packet", "out", pw, "pw.txt", "--packet-password-file", "empty.txt"},
         "",
         2,
         "the packet password in empty.txt is empty"},
        {"both from standard input",
         {"--packet", "out", pw, "-", "--packet-password-file", "-"},
         "",
         2,
         "cannot both be standard input"},
        {"packet password for text",
         {"--text", "--packet-password-file", "pw.txt"},
         "",
         2,
         "--packet-password-file: --text writes no packet"},
        {"packet password on the command line",
         {"--text", "--packet-password=Sesame"},
         "",
         2,
         "unknown option '--packet-password'"},
        {"unknown flavour",
         {"--outbound", "out", "--flavour", "urgent", pw, "pw.txt"},
         "",
         2,
         "--flavour: 'urgent' is not one of normal|crash|hold|direct"},
        {"flavour without outbound",
         {"--packet", "out", "--flavour", "crash", pw, "pw.txt"},
         "",
         2,
         "--flavour is for --outbound DIR"},
        {"bad default zone",
         {"--outbound", "out", "--default-zone", "0x2", pw, "pw.txt"},
         "",
         2,
         "--default-zone: '0x2' is not a zone 1 to 65535"},
        {"missing outbound",
         {"--outbound", "nowhere", pw, "pw.txt"},
         "",
         1,
         "--outbound: nowhere: No such file or directory"},
        {"outbound a file",
         {"--outbound", "pw.txt", pw, "pw.txt"},
         "",
         1,
         "--outbound: pw.txt is not a directory"},
        {"far zone",
         {"--outbound", "out", "--uplink", "4096:1/2", pw, "pw.txt"},
         "",
         1,
         "--outbound: zone 4096 has no outbound of its own"},
        {"all and run", {"--text", "--all", "--run", "1"}, "", 2, "--all and --run"},
        {"run out of range",
         {"--text", "--run", "3"},
         "",
         1,
         "'3' is not a run of ZOVEK.LOG (1 to 2)"},
        {"bad uplink",
         {"--text", "--uplink", "2:200"},
         "",
         2,
         "--uplink: '2:200' is not an address"},
        {"on the command line",
         {"--text", "--password=Open Sesame"},
         "",
         2,
         "unknown option '--password'"},
        {"robot name", {"--text", "--to", "Area\tFix"}, "", 2, "--to: a name of 1 to 35"},
        {"as an argument",
         {"--text", "Open Sesame"},
         "",
         2,
         "takes an ECHOLIST only for --listed or --unlink-gone (the passwords are read"},
        {"missing directory",
         {"--packet", "nowhere", pw, "pw.txt"},
         "",
         1,
         "cannot create a file in nowhere"},
        {"full directory",
         {"--packet", "/dev/full/x", pw, "pw.txt"},
         "",
         1,
         "cannot create a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"areafix", "--uplink", "2:200/100", "--from",
                                         "2:200/108.7"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult result = Zovekcfg(dir, args, c.environment);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("Sesame"), std::string::npos) << result.err;
        EXPECT_TRUE(Packets().empty());
    }
    // Nothing of a refused or finished request is left beside the packets.
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

}  // namespace
