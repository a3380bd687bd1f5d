// Empty JAM bases as the tosser crashmail sees them: crashmaint finds the
// empty base sound, a packet made by crashwrite is tossed into it, and the
// base then holds the message. The same check refuses broken bases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "msgbase/message_base.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/peers/peer_support.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const char* const PeerArea = "TESTAREA";

uint32_t ReadLe32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 4; i > 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i - 1));
    }
    return value;
}

long FileSize(const std::string& path) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<long>(size);
}

// Everything of a prefs file for a scratch directory w but its echo areas:
// our node 2:200/108.7 and its uplink 2:200/100.0.
std::string PeerSettings(const std::string& w) {
    return PeerHead(w, "2:200/108.7") +
           "NODE 2:200/100.0 \"\" \"\"\n"
           "AREA \"BAD\" 2:200/108.7 JAM \"" +
           w + "bad/BAD\"\n";
}

std::string PeerPrefs(const std::string& w) {
    return PeerSettings(w) + "AREA \"" + std::string(PeerArea) + "\" 2:200/108.7 JAM \"" + w +
           "msg/base\"\n"
           "EXPORT %2:200/100.0\n"
           "KEEPNUM 100\n"
           "KEEPDAYS 0\n";
}

struct PeerVerdict {
    bool accepted = false;
    std::string reason;  // what refused the base, or what the peers said
};

// crashmaint, crashwrite and crashmail over the JAM base at basePath (files
// with upper-case extensions, as created). The peers open lower-case names
// only, so they get hard links, which keeps their writes in our files.
PeerVerdict CheckJamBaseWithCrashmail(const std::string& basePath) {
    PeerVerdict verdict;
    std::string w = MakeTempDir("peer");
    for (const char* sub : {"log", "data", "inb", "outb", "tmp", "pkt", "bad", "msg"}) {
        fs::create_directory(w + sub);
    }
    WriteFile(w + "crashmail.prefs", PeerPrefs(w));
    WriteFile(w + "body.txt", "A first message for the new area.\n");
    const char* const extensions[][2] = {
        {".JDT", ".jdt"}, {".JDX", ".jdx"}, {".JHR", ".jhr"}, {".JLR", ".jlr"}};
    for (const auto& [upper, lower] : extensions) {
        if (fs::exists(basePath + upper)) {
            fs::create_hard_link(basePath + upper, w + "msg/base" + lower);
        }
    }
    std::string settings = " SETTINGS " + w + "crashmail.prefs";

    auto finish = [&](bool accepted, const std::string& reason) {
        verdict.accepted = accepted;
        verdict.reason = reason;
        RemoveTree(w);
        return verdict;
    };

    std::string maint = RunCapturing(
        std::string("crashmaint") + settings + " MAINT VERBOSE PATTERN " + PeerArea, w + "maint");
    if (maint.find("Failed") != std::string::npos ||
        maint.find("Area is empty") == std::string::npos) {
        return finish(false, "crashmaint on the empty base: " + maint);
    }

    std::string write = RunCapturing("crashwrite DIR " + w +
                                         "pkt FROMNAME \"A Tester\" FROMADDR 2:200/100.0 TONAME All"
                                         " TOADDR 2:200/108.7 SUBJECT First AREA " +
                                         PeerArea + " ORIGIN check TEXT " + w + "body.txt",
                                     w + "write");
    if (fs::is_empty(w + "pkt")) {
        return finish(false, "crashwrite made no packet: " + write);
    }

    std::string toss = RunCapturing(
        std::string("crashmail") + settings + " TOSSDIR " + w + "pkt NOSECURITY", w + "toss");
    std::string log = ReadFile(w + "log/crashmail.log");
    if (log.find("Creating JAM messagebase") != std::string::npos) {
        return finish(false, "crashmail made a base of its own: " + log);
    }
    if (log.find("Failed") != std::string::npos ||
        !std::regex_search(log, std::regex("Area " + std::string(PeerArea) + " -- 1 messages")) ||
        !std::regex_search(log, std::regex("Bad messages: +0 "))) {
        return finish(false, "crashmail did not toss one good message: " + log + toss);
    }

    // The message is in our files: one 8-byte index record, one active message.
    std::string header = ReadFile(basePath + ".JHR");
    if (FileSize(basePath + ".JDX") != 8 || header.size() <= 1024 || ReadLe32(header, 12) != 1 ||
        FileSize(basePath + ".JDT") <= 0) {
        return finish(false, "the base does not hold the tossed message");
    }
    std::string after = RunCapturing(
        std::string("crashmaint") + settings + " MAINT VERBOSE PATTERN " + PeerArea, w + "after");
    if (after.find("1 messages left") == std::string::npos) {
        return finish(false, "crashmaint after the toss: " + after);
    }
    return finish(true, log);
}

// Our bytes, read before any peer writes (crashmail misreads high header
// bytes on 64-bit hosts once it has rewritten them).
void ExpectEmptyJamBase(const std::string& basePath, int32_t before, int32_t after) {
    EXPECT_EQ(FileSize(basePath + ".JDT"), 0);
    EXPECT_EQ(FileSize(basePath + ".JDX"), 0);
    EXPECT_EQ(FileSize(basePath + ".JLR"), 0);
    EXPECT_EQ(ReadFile(basePath + ".MSI"), "\x01\x01");
    std::string header = ReadFile(basePath + ".JHR");
    ASSERT_EQ(header.size(), 1024u);
    uint32_t stamp = ReadLe32(header, 4);
    EXPECT_GE(stamp, static_cast<uint32_t>(before));
    EXPECT_LE(stamp, static_cast<uint32_t>(after));
    // No password (CRC all bits set), first message number 1.
    std::string expected = std::string("JAM\0", 4) + header.substr(4, 4) + std::string(8, '\0') +
                           std::string("\xFF\xFF\xFF\xFF", 4) + std::string("\x01\x00\x00\x00", 4) +
                           std::string(1000, '\0');
    EXPECT_EQ(header, expected);
}

TEST(CrashmailPeer, TossesIntoABaseFromCreateJamBase) {
    REQUIRE_PEERS();
    ResetPc();
    std::string dir = MakeTempDir("peerb");
    std::string basePath = dir + "FIDONET";
    int32_t before = DosTime();
    ASSERT_EQ(CreateJamBase(basePath.c_str()), BaseOutcome::Ready);
    ExpectEmptyJamBase(basePath, before, DosTime());
    PeerVerdict verdict = CheckJamBaseWithCrashmail(basePath);
    EXPECT_TRUE(verdict.accepted) << verdict.reason;
    RemoveTree(dir);
}

TEST(CrashmailPeer, RefusesBrokenBases) {
    REQUIRE_PEERS();
    ResetPc();
    struct Case {
        const char* name;
        void (*breakBase)(const std::string& basePath);
        const char* peerSays;
    };
    const Case cases[] = {
        {"missing .JDX", [](const std::string& basePath) { fs::remove(basePath + ".JDX"); },
         "Failed to open messagebase"},
        {"short .JHR",
         [](const std::string& basePath) { fs::resize_file(basePath + ".JHR", 1023); },
         "Failed to read header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeTempDir("peerx");
        std::string basePath = dir + "BROKEN";
        ASSERT_EQ(CreateJamBase(basePath.c_str()), BaseOutcome::Ready);
        c.breakBase(basePath);
        PeerVerdict verdict = CheckJamBaseWithCrashmail(basePath);
        EXPECT_FALSE(verdict.accepted) << verdict.reason;
        EXPECT_NE(verdict.reason.find(c.peerSays), std::string::npos) << verdict.reason;
        RemoveTree(dir);
    }
}

TEST(CrashmailPeer, TossesIntoABaseFromARun) {
    REQUIRE_PEERS();
    InstallationOptions options;
    options.createBases = 1;
    options.baseFormat = 1;
    options.echolist = EcholistBytes({{"FIDONET", "Fido news and views"}});
    Installation installation = MakeInstallation("peerrun", options);
    int32_t before = DosTime();
    std::string run = RunCapturing("cd " + installation.root + " && " ZOVEK_BINARY " ECHOES.NA",
                                   installation.root + "run.out");
    int32_t after = DosTime();
    std::string basePath = installation.baseDirectory + "FIDONET";
    ASSERT_TRUE(fs::exists(basePath + ".JHR")) << run;
    ExpectEmptyJamBase(basePath, before, after);
    PeerVerdict verdict = CheckJamBaseWithCrashmail(basePath);
    EXPECT_TRUE(verdict.accepted) << verdict.reason;
    RemoveTree(installation.root);
}

// The areas of crashmail lines: tag -> base path, from their AREA lines.
std::vector<std::pair<std::string, std::string>> ExportedAreas(const std::string& lines) {
    std::vector<std::pair<std::string, std::string>> areas;
    const std::regex area("AREA \"([^\"]+)\" [^ ]+ JAM \"([^\"]+)\"");
    for (std::sregex_iterator it(lines.begin(), lines.end(), area), end; it != end; ++it) {
        areas.emplace_back((*it)[1], (*it)[2]);
    }
    return areas;
}

// The whole road with lower-case extensions, and crashmail as our tosser with
// its security on: a run with zovek.ini's [bases] extensions = lower adds
// JAM areas, zovekcfg export --uplink writes their crashmail lines, and a
// crashmail.prefs of a minimal head, the uplink's NODE line and those lines
// takes one packet from the uplink for every area (crashwrite) into the very
// files the run made: none in BAD, no base of crashmail's own. Before that,
// the same export without --uplink links no node, and crashmail puts every
// message in BAD, as it should.
TEST(CrashmailPeer, TossesFromTheUplinkIntoTheAreasExportedFromARun) {
    REQUIRE_PEERS();
    InstallationOptions options;
    options.createBases = 1;
    options.baseFormat = 1;
    const std::vector<std::pair<std::string, std::string>> echoes = {
        {"FIDONET", "Fido news and views"},
        {"SYSOPS.CHAT", "Sysops say \"hello\""},
        {"LINUX", "Penguins"}};
    options.echolist = EcholistBytes(echoes);
    Installation installation = MakeInstallation("peerexp", options);
    // A limit for crashmaint to keep by: KEEPNUM comes from the records.
    DefaultsConfig defaults =
        RecordFromBytes<DefaultsConfig>(ReadFile(installation.root + "default.dat"));
    defaults.maxMessages = 100;
    WriteFile(installation.root + "default.dat", RecordBytes(defaults));
    WriteFile(installation.root + "zovek.ini", "[bases]\nextensions = lower\n");
    std::string run = RunCapturing("cd " + installation.root + " && " ZOVEK_BINARY " ECHOES.NA",
                                   installation.root + "run.out");

    struct Case {
        const char* name;
        const char* uplink;  // --uplink, or "" for none
        bool linked;         // the messages reach our bases
    };
    // Without --uplink first, while the bases are still empty.
    const Case cases[] = {{"without --uplink", "", false},
                          {"with --uplink", " --uplink 2:200/100.0", true}};
    std::vector<std::pair<std::string, std::string>> exported;  // tag -> base path
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string linesFile = installation.root + "export.out";
        const std::string errorsFile = installation.root + "export.err";
        const std::string exportCommand =
            "cd " + installation.root +
            " && " ZOVEKCFG_BINARY " export --tosser crashmail --aka 2:200/108.7" + c.uplink +
            " >" + linesFile + " 2>" + errorsFile + " </dev/null";
        ASSERT_EQ(std::system(exportCommand.c_str()), 0) << ReadFile(errorsFile);
        const std::string lines = ReadFile(linesFile);
        EXPECT_EQ(ReadFile(errorsFile).find("warning"), std::string::npos) << ReadFile(errorsFile);
        const auto areas = ExportedAreas(lines);
        ASSERT_EQ(areas.size(), echoes.size()) << lines << run;
        exported = areas;
        EXPECT_NE(lines.find("DESCRIPTION \"Sysops say \\\"hello\\\"\"\n"), std::string::npos)
            << lines;
        EXPECT_NE(lines.find("KEEPNUM 100\n"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("EXPORT %2:200/100.0\n") != std::string::npos, c.linked) << lines;

        std::string w = MakeTempDir("peerw");
        for (const char* sub : {"log", "data", "inb", "outb", "tmp", "pkt", "bad"}) {
            fs::create_directory(w + sub);
        }
        WriteFile(w + "crashmail.prefs", PeerSettings(w) + lines);
        WriteFile(w + "body.txt", "A first message for the exported area.\n");
        const std::string settings = " SETTINGS " + w + "crashmail.prefs";
        for (const auto& [tag, path] : areas) {
            std::string write =
                RunCapturing("crashwrite DIR " + w +
                                 "pkt FROMNAME \"A Tester\" FROMADDR 2:200/100.0 TONAME "
                                 "All TOADDR 2:200/108.7 SUBJECT First AREA " +
                                 ShellWord(tag) + " ORIGIN check TEXT " + w + "body.txt",
                             w + "write");
            ASSERT_FALSE(fs::is_empty(w + "pkt")) << write;
        }
        std::string toss =
            RunCapturing(std::string("crashmail") + settings + " TOSSDIR " + w + "pkt", w + "toss");
        const std::string log = ReadFile(w + "log/crashmail.log");
        // crashmail makes its own BAD base; never one where ours are.
        EXPECT_EQ(log.find("Creating JAM messagebase \"" + installation.baseDirectory),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Creating JAM messagebase") == std::string::npos, c.linked) << log;
        EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
        const std::string bad = std::to_string(c.linked ? 0 : areas.size());
        EXPECT_TRUE(std::regex_search(log, std::regex("Bad messages: +" + bad + " ")))
            << log << toss;
        for (const auto& [tag, path] : areas) {
            SCOPED_TRACE(tag);
            // One index record and one active message in the files the run made.
            const long index = c.linked ? 8 : 0;
            EXPECT_EQ(FileSize(path + ".jdx"), index);
            const std::string header = ReadFile(path + ".jhr");
            ASSERT_GE(header.size(), 1024u);
            EXPECT_EQ(ReadLe32(header, 12), c.linked ? 1u : 0u);
            if (c.linked) {
                EXPECT_TRUE(std::regex_search(
                    log, std::regex("Area " + std::regex_replace(tag, std::regex("\\."), "\\.") +
                                    " -- 1 messages")))
                    << log;
            } else {
                EXPECT_NE(log.find("2:200/100.0 doesn't receive " + tag), std::string::npos) << log;
            }
        }
        if (c.linked) {
            std::string maint = RunCapturing(
                std::string("crashmaint") + settings + " MAINT VERBOSE PATTERN FIDONET",
                w + "maint");
            EXPECT_NE(maint.find("1 messages left"), std::string::npos) << maint;
        }
        RemoveTree(w);
    }
    // No second base of crashmail's own beside ours: the base directory holds
    // the files the run made and no other.
    std::vector<std::string> expected;
    std::vector<std::string> found;
    for (const auto& [tag, path] : exported) {
        for (const char* extension : {".jdt", ".jdx", ".jhr", ".jlr", ".msi"}) {
            expected.push_back(fs::path(path).filename().string() + extension);
        }
    }
    for (const auto& entry : fs::directory_iterator(installation.baseDirectory)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    RemoveTree(installation.root);
}

// A real toss into one base of three, then zovekcfg undo: the area whose
// base holds the message stays, its base untouched, and it stays an area of
// its run for export and areafix; a second undo says so and changes nothing.
TEST(CrashmailPeer, UndoAfterATossKeepsTheAreaWithTheMail) {
    REQUIRE_PEERS();
    InstallationOptions options;
    options.createBases = 1;
    options.baseFormat = 1;
    options.echolist =
        EcholistBytes({{"FIDONET", "Fido news"}, {"LINUX", "Penguins"}, {"DOS", "Old times"}});
    Installation installation = MakeInstallation("peerund", options);
    WriteFile(installation.root + "zovek.ini", "[bases]\nextensions = lower\n");
    const std::string in = "cd " + installation.root + " && ";
    std::string run = RunCapturing(in + ZOVEK_BINARY " ECHOES.NA", installation.root + "run.out");
    const std::string lines = RunCapturing(
        in + ZOVEKCFG_BINARY " export --tosser crashmail --aka 2:200/108.7 --uplink 2:200/100.0",
        installation.root + "export.out");
    ASSERT_EQ(ExportedAreas(lines).size(), 3u) << lines << run;

    std::string w = MakeTempDir("peerut");
    for (const char* sub : {"log", "data", "inb", "outb", "tmp", "pkt", "bad"}) {
        fs::create_directory(w + sub);
    }
    WriteFile(w + "crashmail.prefs", PeerSettings(w) + lines.substr(0, lines.rfind("zovekcfg:")));
    WriteFile(w + "body.txt", "Mail for the area that stays.\n");
    RunCapturing("crashwrite DIR " + w +
                     "pkt FROMNAME \"A Tester\" FROMADDR 2:200/100.0 TONAME All TOADDR "
                     "2:200/108.7 SUBJECT Kept AREA LINUX ORIGIN check TEXT " +
                     w + "body.txt",
                 w + "write");
    RunCapturing("crashmail SETTINGS " + w + "crashmail.prefs TOSSDIR " + w + "pkt", w + "toss");
    const std::string log = ReadFile(w + "log/crashmail.log");
    ASSERT_TRUE(std::regex_search(log, std::regex("Area LINUX -- 1 messages"))) << log;
    RemoveTree(w);
    const std::string base = installation.baseDirectory + "LINUX";
    const std::string header = ReadFile(base + ".jhr");

    const std::string undo = RunCapturing(in + ZOVEKCFG_BINARY " undo", installation.root + "undo");
    EXPECT_NE(undo.find("Kept 1 area, its record and its whole base, as its base changed since "
                        "the run (an area whose base holds mail stays):\n  sequence "),
              std::string::npos)
        << undo;
    EXPECT_NE(undo.find("The run is taken back but for the areas kept.\n"), std::string::npos);
    EXPECT_EQ(ReadFile(base + ".jhr"), header);
    EXPECT_FALSE(fs::exists(installation.baseDirectory + "FIDONET.jhr"));

    const std::string all =
        RunCapturing(in + ZOVEKCFG_BINARY
                         " export --tosser crashmail --aka 2:200/108.7 --uplink 2:200/100.0 "
                         "--all",
                     installation.root + "all.out");
    EXPECT_EQ(ExportedAreas(all),
              (std::vector<std::pair<std::string, std::string>>{{"LINUX", base}}))
        << all;
    const std::string request = RunCapturing(
        in + ZOVEKCFG_BINARY " areafix --uplink 2:200/100.0 --from 2:200/108.7 --text --all",
        installation.root + "areafix.out");
    EXPECT_NE(request.find("\n+LINUX\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("+FIDONET"), std::string::npos) << request;

    const std::string again =
        RunCapturing(in + ZOVEKCFG_BINARY " undo", installation.root + "again");
    EXPECT_NE(again.find("Nothing was changed: every area left of the run stays"),
              std::string::npos)
        << again;
    EXPECT_NE(again.find("[exit status"), std::string::npos) << again;
    EXPECT_EQ(ReadFile(base + ".jhr"), header);
    RemoveTree(installation.root);
}

// crashmail as the uplink with its AreaFix: a run adds the echoes, zovekcfg
// areafix --packet puts the request into the uplink's inbound, one toss, and
// the uplink's configuration links our node to each echo and its reply is in
// its outbound, with no "Unknown area" for a tear line. The sender is read
// right from the header both for a node and for a point (FSC-0048), the
// point of another node or of the uplink itself: crashmail finds the link,
// checks its packet password and names the sender. With a wrong AreaFix
// password it links nothing; with a wrong packet password AreaFix never sees
// the request ("Wrong password", the packet renamed .bad).
TEST(CrashmailPeer, TheUplinksAreafixLinksTheRequestedEchoes) {
    REQUIRE_PEERS();
    const std::vector<std::string> echoes = {"SOME.ECHO", "OTHER.ECHO", "LINUX"};
    InstallationOptions options;
    options.createBases = 0;
    options.echolist =
        EcholistBytes({{"SOME.ECHO", "Some"}, {"OTHER.ECHO", "Other"}, {"LINUX", "Penguins"}});
    Installation installation = MakeInstallation("peeraf", options);
    std::string run = RunCapturing("cd " + installation.root + " && " ZOVEK_BINARY " ECHOES.NA",
                                   installation.root + "run.out");
    WriteFile(installation.root + "pw.txt", "SECRET\n");
    WriteFile(installation.root + "wrong.txt", "NOTSECRET\n");
    WriteFile(installation.root + "pkt.txt", "PKTPW\n");
    WriteFile(installation.root + "wrongpkt.txt", "PKTPX\n");

    struct Case {
        const char* name;
        const char* ours;            // our address, as --from and the uplink's NODE line
        const char* passwordFile;    // the AreaFix password
        const char* packetPassword;  // --packet-password-file, or ""
        const char* linkPassword;    // the uplink's packet password for our link
        bool linked;
    };
    const Case cases[] = {
        {"a point", "2:200/108.7", "pw.txt", "", "", true},
        {"a node, packet password", "2:200/108", "pw.txt", "pkt.txt", "PKTPW", true},
        {"a point, packet password", "2:200/108.7", "pw.txt", "pkt.txt", "PKTPW", true},
        {"the uplink's own point, packet password", "2:200/100.7", "pw.txt", "pkt.txt", "PKTPW",
         true},
        {"wrong password", "2:200/108.7", "wrong.txt", "", "", false},
        {"wrong packet password", "2:200/108", "pw.txt", "wrongpkt.txt", "PKTPW", false},
        {"no packet password", "2:200/108", "pw.txt", "", "PKTPW", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string u = MakeTempDir("peeru");
        for (const char* sub : {"log", "data", "inb", "outb", "tmp", "bad", "msg", "net"}) {
            fs::create_directory(u + sub);
        }
        const std::string ours = c.ours;
        WriteFile(u + "crashmail.prefs", UplinkPrefs(u, echoes, ours, c.linkPassword));
        const std::string packetPassword =
            *c.packetPassword != '\0' ? std::string(" --packet-password-file ") + c.packetPassword
                                      : std::string();
        const std::string request = RunCapturing(
            "cd " + installation.root +
                " && " ZOVEKCFG_BINARY " areafix --uplink 2:200/100.0 --from " + ours +
                " --password-file " + c.passwordFile + packetPassword + " --packet " + u + "inb",
            installation.root + "areafix.out");
        ASSERT_NE(request.find("3 requests for AreaFix at 2:200/100.0 in 1 message"),
                  std::string::npos)
            << request << run;
        const std::string toss = RunCapturing(
            "crashmail SETTINGS " + u + "crashmail.prefs TOSSDIR " + u + "inb", u + "toss");
        const std::string log = ReadFile(u + "log/crashmail.log");
        const bool packetRefused =
            std::string(c.linkPassword) != "" && std::string(c.packetPassword) != "pkt.txt";
        // crashmail names a node without ".0" and a point with its point.
        const std::string sender = ours.ends_with(".0") ? ours.substr(0, ours.size() - 2) : ours;
        EXPECT_EQ(log.find("AreaFix: Request from " + sender + "\n") != std::string::npos,
                  !packetRefused)
            << log << toss;
        // The packet's refusal, not AreaFix's "AreaFix: Wrong password".
        EXPECT_EQ(std::regex_search(log, std::regex("[0-9] Wrong password\n")), packetRefused)
            << log;
        const std::string prefs = ReadFile(u + "crashmail.prefs");
        for (const std::string& echo : echoes) {
            SCOPED_TRACE(echo);
            EXPECT_EQ(ExportLineOf(prefs, echo).find(ours) != std::string::npos, c.linked)
                << prefs << log;
        }
        if (packetRefused) {
            // AreaFix never saw it: no reply, the packet kept aside as .bad.
            EXPECT_TRUE(fs::is_empty(u + "outb")) << log;
            EXPECT_EQ(std::distance(fs::directory_iterator(u + "inb"), fs::directory_iterator()),
                      1);
            EXPECT_TRUE(fs::directory_iterator(u + "inb")->path().string().ends_with(".bad"));
        } else {
            // Its reply, routed to us, waits in its outbound either way; it
            // answers our lines and nothing else.
            std::string replies;
            for (const auto& entry : fs::recursive_directory_iterator(u + "outb")) {
                replies += entry.is_regular_file() ? ReadFile(entry.path().string()) : "";
            }
            EXPECT_FALSE(replies.empty()) << log;
            EXPECT_EQ(replies.find("Unknown area"), std::string::npos) << replies;
        }
        RemoveTree(u);
    }
    RemoveTree(installation.root);
}

}  // namespace
