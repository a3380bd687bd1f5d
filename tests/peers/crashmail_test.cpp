// Empty JAM bases as the tosser crashmail sees them: crashmaint finds the
// empty base sound, a packet made by crashwrite is tossed into it, and the
// base then holds the message. The same check refuses broken bases.
#include <gtest/gtest.h>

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

// Everything of a prefs file for a scratch directory w but its echo areas.
std::string PeerSettings(const std::string& w) {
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
           "AKA 2:200/108.7\n"
           "DOMAIN \"FidoNet\"\n"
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

// The whole road with lower-case extensions: a run with zovek.ini's [bases]
// extensions = lower adds a JAM area, zovekcfg export writes its crashmail
// line, and crashmail, given only that line, tosses a message into the very
// files the run made (no links), which crashmaint then finds there.
TEST(CrashmailPeer, TossesIntoTheAreaExportedFromARun) {
    REQUIRE_PEERS();
    InstallationOptions options;
    options.createBases = 1;
    options.baseFormat = 1;
    options.echolist = EcholistBytes({{"FIDONET", "Fido news and views"}});
    Installation installation = MakeInstallation("peerexp", options);
    WriteFile(installation.root + "zovek.ini", "[bases]\nextensions = lower\n");
    std::string run = RunCapturing("cd " + installation.root + " && " ZOVEK_BINARY " ECHOES.NA",
                                   installation.root + "run.out");
    const std::string basePath = installation.baseDirectory + "FIDONET";
    for (const char* extension : {".jdt", ".jdx", ".jhr", ".jlr", ".msi"}) {
        ASSERT_TRUE(fs::exists(basePath + extension)) << extension << "\n" << run;
    }
    ASSERT_EQ(FileSize(basePath + ".jdt"), 0);

    const std::string linesFile = installation.root + "export.out";
    const std::string errorsFile = installation.root + "export.err";
    const std::string exportCommand = "cd " + installation.root +
                                      " && " ZOVEKCFG_BINARY
                                      " export --tosser crashmail --aka 2:200/108.7 >" +
                                      linesFile + " 2>" + errorsFile + " </dev/null";
    ASSERT_EQ(std::system(exportCommand.c_str()), 0) << ReadFile(errorsFile);
    const std::string lines = ReadFile(linesFile);
    EXPECT_EQ(ReadFile(errorsFile), "");  // no warning: the extensions are lower case
    ASSERT_EQ(lines, "AREA \"FIDONET\" 2:200/108.7 JAM \"" + basePath + "\"\n");

    std::string w = MakeTempDir("peerw");
    for (const char* sub : {"log", "data", "inb", "outb", "tmp", "pkt", "bad"}) {
        fs::create_directory(w + sub);
    }
    // crashmaint looks at an area only with a limit (the area's own keywords
    // follow its AREA line).
    WriteFile(w + "crashmail.prefs", PeerSettings(w) + lines + "KEEPNUM 100\nKEEPDAYS 0\n");
    WriteFile(w + "body.txt", "A first message for the exported area.\n");
    const std::string settings = " SETTINGS " + w + "crashmail.prefs";
    std::string write = RunCapturing("crashwrite DIR " + w +
                                         "pkt FROMNAME \"A Tester\" FROMADDR 2:200/100.0 TONAME All"
                                         " TOADDR 2:200/108.7 SUBJECT First AREA FIDONET ORIGIN"
                                         " check TEXT " +
                                         w + "body.txt",
                                     w + "write");
    ASSERT_FALSE(fs::is_empty(w + "pkt")) << write;
    std::string toss = RunCapturing(
        std::string("crashmail") + settings + " TOSSDIR " + w + "pkt NOSECURITY", w + "toss");
    const std::string log = ReadFile(w + "log/crashmail.log");
    EXPECT_EQ(log.find("Creating JAM messagebase"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("Area FIDONET -- 1 messages"))) << log << toss;
    EXPECT_TRUE(std::regex_search(log, std::regex("Bad messages: +0 "))) << log;

    // The message is in the files the run made: one index record, a header
    // counting one active message, and the text.
    EXPECT_GT(FileSize(basePath + ".jdt"), 0);
    EXPECT_EQ(FileSize(basePath + ".jdx"), 8);
    const std::string header = ReadFile(basePath + ".jhr");
    ASSERT_GT(header.size(), 1024u);
    EXPECT_EQ(ReadLe32(header, 12), 1u);
    std::string maint = RunCapturing(
        std::string("crashmaint") + settings + " MAINT VERBOSE PATTERN FIDONET", w + "maint");
    EXPECT_NE(maint.find("1 messages left"), std::string::npos) << maint;
    // No second base of crashmail's own beside ours.
    for (const auto& entry : fs::directory_iterator(installation.baseDirectory)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("FIDONET.", 0), 0u) << name;
        EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 8), std::string::npos) << name;
    }
    RemoveTree(w);
    RemoveTree(installation.root);
}

}  // namespace
