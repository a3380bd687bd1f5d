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
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

const char* const PeerTools[] = {"crashmail", "crashwrite", "crashmaint"};
const char* const PeerArea = "TESTAREA";

// The tools not found on PATH, blank-separated.
std::string MissingPeerTools() {
    std::string missing;
    for (const char* tool : PeerTools) {
        std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0) {
            missing += missing.empty() ? tool : std::string(" ") + tool;
        }
    }
    return missing;
}

bool PeersRequired() {
    const char* required = std::getenv("ZOVEK_REQUIRE_PEERS");
    return required != nullptr && std::string(required) == "1";
}

#define REQUIRE_PEERS()                                                                     \
    do {                                                                                    \
        std::string missing = MissingPeerTools();                                           \
        if (!missing.empty()) {                                                             \
            if (PeersRequired()) {                                                          \
                FAIL() << "crashmail tools missing: " << missing;                           \
            }                                                                               \
            GTEST_SKIP() << "SKIPPED: crashmail not installed (missing " << missing << ")"; \
        }                                                                                   \
    } while (false)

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

// Run a shell command with its output into a file; gives that output.
std::string RunCapturing(const std::string& command, const std::string& outputFile) {
    std::string line = command + " >" + outputFile + " 2>&1 </dev/null";
    int status = std::system(line.c_str());
    std::string output = ReadFile(outputFile);
    if (status != 0) {
        output += "\n[exit status " + std::to_string(status) + "]";
    }
    return output;
}

// The head of a prefs file for a scratch directory w and our address aka.
std::string PeerHead(const std::string& w, const std::string& aka) {
    return "SYSOP \"Test Sysop\"\n"
           "LOGFILE \"" +
           w +
           "log/crashmail.log\"\n"
           "LOGLEVEL 6\n"
           "DUPEFILE \"" +
           w +
           "data/crashmail.dupes\" 200\n"
           "DUPEMODE IGNORE\n"
           "LOOPMODE IGNORE\n"
           "DEFAULTZONE 2\n"
           "INBOUND \"" +
           w +
           "inb\"\n"
           "OUTBOUND \"" +
           w +
           "outb\"\n"
           "TEMPDIR \"" +
           w +
           "tmp\"\n"
           "CREATEPKTDIR \"" +
           w +
           "tmp\"\n"
           "PACKETDIR \"" +
           w +
           "outb\"\n"
           "STATSFILE \"" +
           w +
           "data/crashmail.stats\"\n"
           "AKA " +
           aka +
           "\n"
           "DOMAIN \"FidoNet\"\n";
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

// A shell word for a path or text of a test (no single quote in it).
std::string ShellWord(const std::string& text) {
    return "'" + text + "'";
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

// crashmail as our uplink 2:200/100.0 in a scratch directory u, with its
// AreaFix: it knows our node with the AreaFix password SECRET, holds the
// echoes, routes its replies to us, and keeps netmail for itself.
std::string UplinkPrefs(const std::string& u, const std::vector<std::string>& echoes) {
    std::string prefs = PeerHead(u, "2:200/100.0") +
                        "AREAFIXNAME \"AreaFix\"\n"
                        "NODE 2:200/108.7 \"\" \"\"\n"
                        "AREAFIXINFO \"SECRET\" \"A\" \"\" \"\"\n"
                        "ROUTE \"2:*/*.*\" 2:200/108.7 2:200/100.0\n"
                        "NETMAIL \"NETMAIL\" 2:200/100.0 JAM \"" +
                        u + "net/NETMAIL\"\nAREA \"BAD\" 2:200/100.0 JAM \"" + u + "bad/BAD\"\n";
    for (size_t i = 0; i < echoes.size(); ++i) {
        prefs += "AREA \"" + echoes[i] + "\" 2:200/100.0 JAM \"" + u + "msg/ECHO" +
                 std::to_string(i) + "\"\nGROUP A\n";
    }
    return prefs;
}

// The nodes on the EXPORT line of an area in a prefs file ("" for none).
std::string ExportLineOf(const std::string& prefs, const std::string& tag) {
    const size_t area = prefs.find("AREA \"" + tag + "\"");
    if (area == std::string::npos) {
        return std::string();
    }
    const size_t next = prefs.find("AREA ", area + 1);
    const size_t line = prefs.find("EXPORT ", area);
    if (line == std::string::npos || (next != std::string::npos && line > next)) {
        return std::string();
    }
    return prefs.substr(line, prefs.find('\n', line) - line);
}

// crashmail as the uplink with its AreaFix: a run adds the echoes, zovekcfg
// areafix --packet puts the request into the uplink's inbound, one toss, and
// the uplink's configuration links our node to each echo and its reply is in
// its outbound. With a wrong password it links nothing.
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

    struct Case {
        const char* name;
        const char* passwordFile;
        bool linked;
    };
    const Case cases[] = {{"right password", "pw.txt", true},
                          {"wrong password", "wrong.txt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string u = MakeTempDir("peeru");
        for (const char* sub : {"log", "data", "inb", "outb", "tmp", "bad", "msg", "net"}) {
            fs::create_directory(u + sub);
        }
        WriteFile(u + "crashmail.prefs", UplinkPrefs(u, echoes));
        const std::string request =
            RunCapturing("cd " + installation.root +
                             " && " ZOVEKCFG_BINARY
                             " areafix --uplink 2:200/100.0 --from 2:200/108.7 --password-file " +
                             c.passwordFile + " --packet " + u + "inb",
                         installation.root + "areafix.out");
        ASSERT_NE(request.find("3 requests for AreaFix at 2:200/100.0 in 1 message"),
                  std::string::npos)
            << request << run;
        const std::string toss = RunCapturing(
            "crashmail SETTINGS " + u + "crashmail.prefs TOSSDIR " + u + "inb", u + "toss");
        const std::string log = ReadFile(u + "log/crashmail.log");
        EXPECT_NE(log.find("AreaFix: Request from 2:200/108.7"), std::string::npos) << log << toss;
        const std::string prefs = ReadFile(u + "crashmail.prefs");
        for (const std::string& echo : echoes) {
            SCOPED_TRACE(echo);
            EXPECT_EQ(ExportLineOf(prefs, echo).find("2:200/108.7") != std::string::npos, c.linked)
                << prefs << log;
        }
        // Its reply, routed to us, waits in its outbound either way.
        EXPECT_FALSE(fs::is_empty(u + "outb")) << log;
        RemoveTree(u);
    }
    RemoveTree(installation.root);
}

}  // namespace
