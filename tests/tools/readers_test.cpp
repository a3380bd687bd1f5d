// The readers of the journal after real runs of zovek: export from the
// installation as it is now (a copy, a drive mapped elsewhere, the bases'
// files as they are on disk), the tag of a UTF-8 echolist as that list gives
// it in every reader, and zovekcfg log.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr char Uplink[] = "2:200/108";
constexpr char MovedNote[] = "note: the installation is not where the run was";

ChildResult Zovekcfg(const std::string& root, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEKCFG_BINARY, root, args);
}

ChildResult Zovek(const std::string& root, const std::string& echolist) {
    return RunZovekBinary(ZOVEK_BINARY, root, {echolist});
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A copy of the whole installation in a fresh directory.
std::string CopyOf(const Installation& inst, const std::string& label) {
    const std::string copy = MakeTempDir(label);
    fs::copy(inst.root, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return copy;
}

std::string FidoconfigLines(const std::string& base) {
    return "EchoArea FIDONEWS " + base + "FIDONEWS -b Jam -d \"FidoNet news\" " + Uplink +
           "\nEchoArea LINUX " + base + "LINUX -b Jam -d \"Penguins\" " + Uplink + "\n";
}

// The directories of the configuration relative to where zovek runs: a copy
// of the installation is an installation of its own, whose bases export
// finds in the copy, saying once that the journal has the original's; the
// bases' files as they are on disk (lower-case links added) count for the
// warning, and a base directory changed since leaves the run's bases where
// they are.
TEST(ExportNow, ACopyOfTheInstallationExportsItsOwnBases) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = "FIDONEWS FidoNet news\nLINUX Penguins\n";
    const Installation inst = MakeInstallation("orig", options);
    ASSERT_EQ(Zovek(inst.root, "ECHOES.NA").exitCode, 0);
    const std::vector<std::string> args = {"export", "--tosser", "fidoconfig", "--uplink", Uplink};

    const ChildResult here = Zovekcfg(inst.root, args);
    EXPECT_EQ(here.exitCode, 0) << here.err;
    EXPECT_EQ(here.out, FidoconfigLines(inst.baseDirectory));
    EXPECT_EQ(here.err.find(MovedNote), std::string::npos) << here.err;
    EXPECT_NE(here.err.find("2 of these bases have upper-case extensions"), std::string::npos)
        << here.err;
    // Given the lower-case names the tosser opens, the bases are as it needs them.
    for (const char* base : {"FIDONEWS", "LINUX"}) {
        for (const char* extension : {".JHR", ".JDT", ".JDX", ".JLR"}) {
            const std::string file = inst.baseDirectory + base + extension;
            fs::create_hard_link(file, inst.baseDirectory + base +
                                           AsciiLowerCopy(extension));
        }
    }
    const ChildResult linked = Zovekcfg(inst.root, args);
    EXPECT_EQ(linked.out, FidoconfigLines(inst.baseDirectory));
    EXPECT_EQ(linked.err.find("of these bases"), std::string::npos) << linked.err;

    const std::string copy = CopyOf(inst, "copy");
    const ChildResult copied = Zovekcfg(copy, args);
    EXPECT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(copied.out, FidoconfigLines(copy + "msgbase/"));
    EXPECT_EQ(Count(copied.err, MovedNote), 1u) << copied.err;
    EXPECT_NE(copied.err.find("ZOVEK.LOG has " + inst.root), std::string::npos) << copied.err;
    EXPECT_NE(copied.err.find(", the configuration gives " + copy), std::string::npos)
        << copied.err;

    // default.dat names another directory for the bases of the next runs.
    fs::create_directory(copy + "msgnew");
    DefaultsConfig defaults = MakeDefaultsConfig("msgnew/", BaseFormatJam);
    WriteFile(copy + "default.dat", RecordBytes(defaults));
    const ChildResult changed = Zovekcfg(copy, args);
    EXPECT_EQ(changed.out, FidoconfigLines(copy + "msgbase/")) << changed.err;
    RemoveTree(copy);
    RemoveTree(inst.root);
}

// A drive mapped elsewhere: the DOS paths stay, the host paths follow the
// mapping in force now.
TEST(ExportNow, ADriveMappedElsewhere) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.defaults = MakeDefaultsConfig("C:\\MSGBASE\\", BaseFormatJam);
    options.echolist = "FIDONEWS FidoNet news\nLINUX Penguins\n";
    const Installation inst = MakeInstallation("drive", options);
    WriteFile(inst.root + "zovek.ini", "[drives]\nC = " + inst.root + "\n");
    ASSERT_EQ(Zovek(inst.root, "ECHOES.NA").exitCode, 0);
    const std::string copy = CopyOf(inst, "mapped");
    WriteFile(copy + "zovek.ini", "[drives]\nC = " + copy + "\n");

    const ChildResult host =
        Zovekcfg(copy, {"export", "--tosser", "fidoconfig", "--uplink", Uplink});
    EXPECT_EQ(host.exitCode, 0) << host.err;
    EXPECT_EQ(host.out, FidoconfigLines(copy + "msgbase/"));
    EXPECT_EQ(Count(host.err, MovedNote), 1u) << host.err;
    const ChildResult dos = Zovekcfg(
        copy, {"export", "--tosser", "areasbbs", "--uplink", Uplink, "--paths", "dos"});
    EXPECT_EQ(dos.out, std::string("!C:\\MSGBASE\\FIDONEWS FIDONEWS ") + Uplink +
                           "\n!C:\\MSGBASE\\LINUX LINUX " + Uplink + "\n");
    EXPECT_EQ(dos.err.find(MovedNote), std::string::npos) << dos.err;
    RemoveTree(copy);
    RemoveTree(inst.root);
}

// A UTF-8 echolist's tag beyond ASCII: the journal keeps it as the list gives
// it, and export, the packet and areafix --text carry those very bytes; the
// next run over the same list knows the echo for the same one.
TEST(ListsOwnTag, EveryReaderGivesTheBytesOfTheUplinksList) {
    const std::string tag = "CAFENOIR.\xC3\x89T\xC3\x89";  // CAFENOIR.ÉTÉ
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = tag + " Caf\xC3\xA9 noir\n";
    options.hostSettings = "[bases]\nextensions = lower\n";
    const Installation inst = MakeInstallation("utf8tag", options);
    ASSERT_EQ(Zovek(inst.root, "ECHOES.NA").exitCode, 0);

    const std::string journal = ReadFile(inst.root + JournalFileName);
    EXPECT_NE(journal.find("\ttag=" + tag + "\tbase=CAFENOIR\t"), std::string::npos) << journal;
    EXPECT_NE(journal.find("\tdesc=Caf\xC3\xA9 noir\ttext=utf-8\t"), std::string::npos)
        << journal;

    const ChildResult exported =
        Zovekcfg(inst.root, {"export", "--tosser", "fidoconfig", "--uplink", Uplink});
    EXPECT_EQ(exported.out, "EchoArea " + tag + " " + inst.baseDirectory +
                                "CAFENOIR -b Jam -d \"Caf\xC3\xA9 noir\" " + Uplink + "\n")
        << exported.err;

    WriteFile(inst.root + "pw.txt", "secret\n");
    fs::create_directory(inst.root + "out");
    const ChildResult packed =
        Zovekcfg(inst.root, {"areafix", "--uplink", Uplink, "--from", "2:200/108.7",
                             "--password-file", "pw.txt", "--packet", "out"});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    std::string packet;
    for (const fs::directory_entry& file : fs::directory_iterator(inst.root + "out")) {
        packet = ReadFile(file.path().string());
    }
    EXPECT_NE(packet.find("\r+" + tag + "\r"), std::string::npos);
    const ChildResult text =
        Zovekcfg(inst.root, {"areafix", "--uplink", Uplink, "--from", "2:200/108.7", "--text"});
    EXPECT_NE(text.out.find("\n+" + tag + "\n"), std::string::npos) << text.out;

    // The record's name holds it now; the journal names the same echo.
    const ChildResult again = Zovek(inst.root, "ECHOES.NA");
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_NE(ReadFile(inst.root + JournalFileName)
                  .find("added by an earlier run for CAFENOIR.\x90T\x90, the same echo"),
              std::string::npos);
    const ChildResult log = Zovekcfg(inst.root, {"log", "--skipped"});
    EXPECT_NE(log.out.find("    " + tag + ": already in MAREAS.DAT, area 1 (Caf\xC3\xA9 noir), "
                                          "added by an earlier run for " +
                           tag + ", the same echo\n"),
              std::string::npos)
        << log.out;
    RemoveTree(inst.root);
}

// The lines log shows of one run; time is a pattern.
std::string RunBlock(int number, const char* echolist, int added, int skipped,
                     const char* takenBack) {
    return "Run " + std::to_string(number) +
           " of 3\n"
           "  Started:         \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\n"
           "  Echolist:        " +
           echolist +
           "\n"
           "  Areas added:     " +
           std::to_string(added) +
           "\n"
           "  Skipped:         " +
           std::to_string(skipped) +
           "\n"
           "  Bases not made:  0\n"
           "  Ended:           at the end of the echolist\n"
           "  Taken back:      " +
           takenBack + "\n";
}

void ExpectMatches(const std::string& text, const std::string& pattern) {
    EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text << "\nis not\n" << pattern;
}

// Three runs, one with skips, the last taken back: log shows the last, one
// or all of them, with the skipped echoes and their reasons, as text and as
// JSON; the run that skipped points to it.
TEST(Log, AfterThreeRunsOneWithSkipsOneTakenBack) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.indexNames = {"INDEXED"};
    const Installation inst = MakeInstallation("log", options);
    WriteFile(inst.root + "FIRST.NA", "ONE first\nTWO second\n");
    WriteFile(inst.root + "SECOND.NA", "THREE third\nINDEXED known\nCON devices\n");
    WriteFile(inst.root + "THIRD.NA", "FOUR fourth\n");
    const char* hint = " - Why each echo was skipped: zovekcfg log --skipped\n";
    const ChildResult first = Zovek(inst.root, "FIRST.NA");
    const ChildResult second = Zovek(inst.root, "SECOND.NA");
    const ChildResult third = Zovek(inst.root, "THIRD.NA");
    ASSERT_EQ(first.exitCode, 0);
    ASSERT_EQ(second.exitCode, 0);
    ASSERT_EQ(third.exitCode, 0);
    EXPECT_NE(second.out.find(" - Areas added: 1, skipped: 2\n" + std::string(hint)),
              std::string::npos)
        << second.out;
    EXPECT_EQ(first.out.find(hint), std::string::npos);
    ASSERT_EQ(Zovekcfg(inst.root, {"undo"}).exitCode, 0);

    const ChildResult last = Zovekcfg(inst.root, {"log"});
    EXPECT_EQ(last.exitCode, 0) << last.err;
    ExpectMatches(last.out, RunBlock(3, "THIRD.NA", 1, 0, "yes"));
    const ChildResult skips = Zovekcfg(inst.root, {"log", "--run", "2", "--skipped"});
    ExpectMatches(skips.out, RunBlock(2, "SECOND.NA", 1, 2, "no") +
                                 "  Skipped echoes:\n"
                                 "    INDEXED: listed in MAREAS.IDX\n"
                                 "    CON: a DOS device name\n");
    const ChildResult all = Zovekcfg(inst.root, {"log", "--all"});
    ExpectMatches(all.out, RunBlock(1, "FIRST.NA", 2, 0, "no") + "\n" +
                               RunBlock(2, "SECOND.NA", 1, 2, "no") + "\n" +
                               RunBlock(3, "THIRD.NA", 1, 0, "yes"));

    const ChildResult json = Zovekcfg(inst.root, {"log", "--all", "--skipped", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json shown = Json::parse(json.out);
    EXPECT_EQ(shown["journal"], inst.root + JournalFileName);
    ASSERT_EQ(shown["runs"].size(), 3u);
    EXPECT_EQ(shown["runs"][0]["added"], 2);
    EXPECT_EQ(shown["runs"][1]["skipped"], 2);
    EXPECT_EQ(shown["runs"][1]["how"], "finished");
    EXPECT_EQ(shown["runs"][1]["takenBack"], false);
    EXPECT_EQ(shown["runs"][2]["takenBack"], true);
    EXPECT_EQ(shown["runs"][2]["number"], 3);
    EXPECT_EQ(shown["skipped"],
              Json::parse(R"([{"run": 2, "tag": "INDEXED", "baseName": "INDEXED",
                               "skip": "indexed", "reason": "listed in MAREAS.IDX"},
                              {"run": 2, "tag": "CON", "baseName": "CON", "skip": "device",
                               "reason": "a DOS device name"}])"));

    const ChildResult beyond = Zovekcfg(inst.root, {"log", "--run", "4"});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_EQ(beyond.err, "zovekcfg: log: --run: '4' is not a run of ZOVEK.LOG (1 to 3)\n");
    EXPECT_EQ(Zovekcfg(inst.root, {"log", "--all", "--run", "1"}).exitCode, 2);
    fs::remove(inst.root + JournalFileName);
    const ChildResult none = Zovekcfg(inst.root, {"log"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no run journal ZOVEK.LOG"), std::string::npos) << none.err;
    RemoveTree(inst.root);
}

// How a run ended and what undo did, as the journal's lines say it.
TEST(Log, HowEachRunEndedAndWhatUndoDid) {
    const std::string root = MakeTempDir("logend");
    std::string journal;
    struct Case {
        std::vector<JournalLine> after;  // the run line's followers
        const char* ended;
        const char* takenBack;
    };
    const JournalArea area{1, "A", "A", "A", "/m/A", "jam", {}};
    JournalLine unmade = AreaAddedLine("r", area);
    MarkBaseNotMade(unmade);
    const Case cases[] = {
        {{RunEndLine("r", JournalEndEscape, 0, 0, 0, nullptr)},
         "stopped by Escape before the end of the echolist", "no"},
        {{RunEndLine("r", JournalEndSignal, 0, 0, 15, nullptr)}, "stopped by signal SIGTERM",
         "no"},
        {{RunEndLine("r", JournalEndFailed, 0, 0, 0, "Error writing Telegard areas file!")},
         "stopped by a failure: Error writing Telegard areas file!", "no"},
        {{unmade}, "not ended: the run was killed, or it is running now", "no"},
        {{unmade, UndoingLine("r", 1, {})},
         "not ended: the run was killed, or it is running now",
         "an undo began and did not finish (zovekcfg undo finishes it)"},
        {{unmade, UndoneLine("r", 0, {1})}, "not ended: the run was killed, or it is running now",
         "in part: 1 of its areas were kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ended + std::string(" / ") + c.takenBack);
        std::string text = RunStartLine("r", 0, "E.NA", "MAREAS.DAT", "/m", 0).Text();
        for (const JournalLine& line : c.after) {
            text += line.Text();
        }
        WriteFile(root + JournalFileName, text);
        const ChildResult log = Zovekcfg(root, {"log"});
        EXPECT_EQ(log.exitCode, 0) << log.err;
        EXPECT_NE(log.out.find(std::string("  Ended:           ") + c.ended + "\n"),
                  std::string::npos)
            << log.out;
        EXPECT_NE(log.out.find(std::string("  Taken back:      ") + c.takenBack + "\n"),
                  std::string::npos)
            << log.out;
        EXPECT_NE(log.out.find("  Bases not made:  " +
                               std::string(c.after.front().kind == "area" ? "1" : "0") + "\n"),
                  std::string::npos)
            << log.out;
    }
    RemoveTree(root);
}

}  // namespace
