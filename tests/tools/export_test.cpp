// zovekcfg export run as a program over a run journal built in code: the
// lines for each tosser, which runs they come from, the areas left out and
// why, the lower-case warning, and its exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/tools/tool_runner.h"
#include "tools/zovekcfg/tosser_lines.h"

namespace {

// Journal lines as the run writes them.
std::string RunLine(const std::string& id) {
    // The start time is fixed because the "no area" case further down expects it word for word in
    // the program's message. Change it here and that expected text has to change too.
    return JournalLine{"run", {{"id", id}, {"started", "2026-12-24T06:20:00Z"}, {"size", "0"}}}
        .Text();
}

// The DOS base name is the first eight characters of the tag, so a tag such as SQUISHY gives
// C:\MSGS\SQUISHY. The sequence number is 1 for each area built here; tests that look up records
// by number use AreaLineAt instead. An empty files argument stands for a base that the run did not
// create.
std::string AreaLine(const std::string& run, const std::string& tag, const std::string& host,
                     const std::string& format, const std::string& files) {
    return JournalLine{"area",
                       {{"run", run},
                        {"seq", "1"},
                        {"tag", tag},
                        {"base", tag.substr(0, 8)},
                        {"path", "C:\\MSGS\\" + tag.substr(0, 8)},
                        {"host", host},
                        {"format", format},
                        {"files", files}}}
        .Text();
}

// Several journals below leave this line out after a run, and their areas are still expected to be
// exported, so a missing end line must not make export skip a run.
std::string EndLine(const std::string& run) {
    return JournalLine{"end", {{"run", run}, {"how", "finished"}}}.Text();
}

// The run is named by its id, and the line is appended after the lines of that run. Nothing is
// removed from the journal when a run is taken back, so the reader has to match this line to the
// run before it chooses areas.
std::string UndoneLine(const std::string& run) {
    return JournalLine{"undone", {{"run", run}, {"at", "2026-12-24T06:30:00Z"}}}.Text();
}

// Each entry starts with the file's extension as it was written, and that spelling is what the
// upper-case warning goes by. The .JDT entry stands first, and the warning test expects that file
// to be the one named.
const char* const UpperJamFiles =
    ".JDT:0:cbf29ce484222325,.JDX:0:cbf29ce484222325,.MSI:2:082f2307b4e88e77,"
    ".JHR:1024:7c5ad2c22a290cea,.JLR:0:cbf29ce484222325";
// Here .MSI stays upper case among lower-case names. A base with this list must raise no
// upper-case warning, so a check that counted .MSI would make the tests with lower-case bases
// fail.
const char* const LowerJamFiles =
    ".jdt:0:cbf29ce484222325,.jdx:0:cbf29ce484222325,.MSI:2:082f2307b4e88e77,"
    ".jhr:1024:7c5ad2c22a290cea,.jlr:0:cbf29ce484222325";
// As in the JAM list, .MSI keeps its upper case, while the three files that belong to the Squish
// format are lower case.
const char* const LowerSquishFiles =
    ".sql:0:cbf29ce484222325,.sqi:0:cbf29ce484222325,.MSI:2:082f2307b4e88e77,"
    ".sqd:256:0000000000000001";

// The description fidoconfig reads from an EchoArea line, as its parser
// (getDescription of fidoconfig's line.c) reads it: the words after -d,
// split at blanks and tabs and joined again with one blank, up to the word
// that ends the quote, the quotes taken off. None when there is no -d.
std::optional<std::string> FidoconfigReads(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    const auto d = std::find(words.begin(), words.end(), "-d");
    if (d == words.end()) {
        return std::nullopt;
    }
    std::string joined;
    bool quoted = false;
    for (auto at = d + 1; at != words.end(); ++at) {
        joined += *at + " ";
        if (!quoted && (*at)[0] == '"') {
            quoted = true;
            if (at->size() == 1) {
                continue;
            }
        }
        if (!quoted || at->back() == '"') {
            break;
        }
    }
    joined.pop_back();
    return quoted ? joined.substr(1, joined.size() - 2) : joined;
}

// The description crashmail reads from DESCRIPTION "...": a backslash takes
// the next character as it is. None when there is no such line.
std::optional<std::string> CrashmailReads(const std::string& lines) {
    const std::string key = "\nDESCRIPTION \"";
    const size_t at = lines.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string text;
    for (size_t i = at + key.size(); i < lines.size() && lines[i] != '"'; ++i) {
        text += lines[i] == '\\' ? lines[++i] : lines[i];
    }
    return text;
}

// A description of exactly a cut (the 38 characters of a record, the 79
// crashmail keeps) that ends in a blank reaches each tosser whole up to its
// own limit, trailing blanks trimmed, as its parser reads it back; a UTF-8
// character is not split by the cut; fidoconfig's parser keeps a single
// blank at either end and leaves out only what it would read otherwise
// (doubled blanks); the lines of AREAS.BBS and squish.cfg hold none.
TEST(TosserDescriptions, CutAtTheTossersLimitAndReadBackAsWritten) {
    const std::string cut38 = "Sysops talking shop about the new BBS ";
    ASSERT_EQ(cut38.size(), 38u);
    const std::string longer = cut38 + "and its doors";
    const std::string at79 = std::string(78, 'x') + " tail";
    const std::string utf8At79 = std::string(78, 'x') + "\xC3\xA9tail";
    struct Case {
        const char* tosser;
        std::string description;
        bool utf8;
        std::optional<std::string> reads;  // none: not in the lines
    };
    const Case cases[] = {
        {"fidoconfig", cut38, false, cut38.substr(0, 37)},
        {"fidoconfig", longer, false, longer},
        {"fidoconfig", " lead and trail ", false, " lead and trail"},
        {"fidoconfig", std::string(300, 'f'), true, std::string(300, 'f')},
        {"fidoconfig", "two  blanks", false, std::nullopt},
        {"crashmail", cut38, false, cut38.substr(0, 37)},
        {"crashmail", at79, false, std::string(78, 'x')},
        {"crashmail", utf8At79, true, std::string(78, 'x')},
        {"crashmail", "Say \"hi\" \\ here", false, "Say \"hi\" \\ here"},
        {"squish", cut38, false, std::nullopt},
        {"areasbbs", cut38, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tosser) + ": '" + c.description + "'");
        TosserArea area{"ECHO",    c.tosser == std::string("squish") ? "squish" : "jam",
                        "/m/ECHO", c.description,
                        0,         0};
        area.descriptionUtf8 = c.utf8;
        TosserLines lines;
        std::string reason;
        ASSERT_TRUE(DeclareArea(*FindTosser(c.tosser), area, {"2:200/108.7", {}}, &lines, &reason))
            << reason;
        const std::optional<std::string> reads = c.tosser == std::string("crashmail")
                                                     ? CrashmailReads("\n" + lines.text)
                                                     : FidoconfigReads(lines.text);
        EXPECT_EQ(reads, c.reads) << lines.text;
        EXPECT_EQ(lines.leftOut.empty(),
                  c.reads.has_value() || c.tosser[0] == 's' || c.tosser[0] == 'a')
            << lines.leftOut;
    }
}

// Each test gets a directory of its own, in which the program finds its journal and zovek.ini, so
// no test sees files left by another. File names are appended to dir with nothing between, so dir
// has to end in a slash.
class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir("export"); }
    void TearDown() override { RemoveTree(dir); }
    // Callers pass the full text of the journal. The test that adds a line to an existing journal
    // reads the old text first and writes both together.
    void WriteJournal(const std::string& text) { WriteFile(dir + JournalFileName, text); }
    std::string dir;
};

// One run of every kind of area: a JAM base with upper-case extensions, a
// Squish base, an area without a base, a tag with a quote, a path with a
// blank (a base that existed already: no files made). An older run comes
// first so that only the last one is exported.
std::string MixedJournal() {
    // FIDONET is the one area with upper-case files, so the expected count in the warning is
    // exactly 1. SPACED and NOBASE have no files listed and so cannot add to it. Adding another
    // upper-case base here changes that count.
    return RunLine("1") + AreaLine("1", "OLDER", "/srv/msgs/OLDER", "jam", LowerJamFiles) +
           EndLine("1") + RunLine("2") +
           AreaLine("2", "FIDONET", "/srv/msgs/FIDONET", "jam", UpperJamFiles) +
           AreaLine("2", "SQUISHY", "/srv/msgs/SQUISHY", "squish", LowerSquishFiles) +
           AreaLine("2", "NOBASE", "/srv/msgs/NOBASE", "none", "") +
           AreaLine("2", "Q\"UOTE", "/srv/msgs/QUOTE", "jam", LowerJamFiles) +
           AreaLine("2", "SPACED", "/srv/my msgs/SPACED", "jam", "") + EndLine("2");
}

// All four tossers read the same journal, so the differences between the cases come from the
// tosser's own rules. Expected output is compared whole, which also fixes the order of the lines:
// that of the area lines in the journal.
TEST_F(ExportTest, LinesForEachTosserFromTheLastRun) {
    struct Case {
        std::vector<std::string> args;
        std::string lines;
        // Just the tag and the start of the note are compared; the reason after the colon is left
        // to the tests further down.
        std::vector<std::string> leftOut;  // tags noted on standard error
        // False for areasbbs although it exports FIDONET, since that format gets no such warning.
        // False for squish because FIDONET is a JAM base and is left out there.
        bool warns;                        // of FIDONET's upper-case extensions
    };
    // The same tags fare differently by format. crashmail quotes tag and path, so it can hold a
    // blank and writes the quote in Q"UOTE as \". AREAS.BBS quotes nothing: the blank in SPACED's
    // path rules it out, while Q"UOTE goes through unchanged. fidoconfig leaves out both. In
    // AREAS.BBS lines a leading ! marks JAM and $ marks Squish.
    const Case cases[] = {
        {{"--tosser", "crashmail", "--aka", "2:200/108.7"},
         "AREA \"FIDONET\" 2:200/108.7 JAM \"/srv/msgs/FIDONET\"\n"
         "AREA \"Q\\\"UOTE\" 2:200/108.7 JAM \"/srv/msgs/QUOTE\"\n"
         "AREA \"SPACED\" 2:200/108.7 JAM \"/srv/my msgs/SPACED\"\n",
         {"SQUISHY", "NOBASE"},
         true},
        {{"--tosser", "areasbbs"},
         "!/srv/msgs/FIDONET FIDONET\n"
         "$/srv/msgs/SQUISHY SQUISHY\n"
         "!/srv/msgs/QUOTE Q\"UOTE\n",
         {"NOBASE", "SPACED"},
         false},
        {{"--tosser", "squish", "--aka", "1:2/3"},
         "EchoArea SQUISHY /srv/msgs/SQUISHY -$ -p1:2/3\n",
         {"FIDONET", "NOBASE", "Q\"UOTE", "SPACED"},
         false},
        {{"--tosser", "fidoconfig"},
         "EchoArea FIDONET /srv/msgs/FIDONET -b Jam\n"
         "EchoArea SQUISHY /srv/msgs/SQUISHY -b Squish\n",
         {"NOBASE", "Q\"UOTE", "SPACED"},
         true},
    };
    WriteJournal(MixedJournal());
    // With lower set for future bases, a warning can come only from the bases already in the
    // journal. Without this file the check for "next runs" below would fail for the tossers that
    // need lower-case names.
    WriteFile(dir + "zovek.ini", "[bases]\nextensions = lower\n");
    for (const Case& c : cases) {
        // The second argument is the tosser's name, so each case must keep --tosser as its first
        // option.
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult result = Zovekcfg(dir, args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.lines);
        for (const std::string& tag : c.leftOut) {
            // Being left out is a note and not a failure: the status above is still 0 as long as
            // some area could be exported.
            EXPECT_NE(result.err.find("note: '" + tag + "' left out: "), std::string::npos)
                << tag << "\n"
                << result.err;
        }
        // Areas of an earlier run must not be mentioned at all, not even as left out.
        EXPECT_EQ(result.err.find("OLDER"), std::string::npos) << result.err;
        const bool warned = result.err.find("warning: ") != std::string::npos;
        // This wording belongs to the warning about bases still to be made, which zovek.ini has
        // ruled out here. Checking for it keeps the two kinds of warning apart.
        EXPECT_EQ(result.err.find("next runs"), std::string::npos) << result.err;
        EXPECT_EQ(warned, c.warns) << result.err;
        if (c.warns) {
            // Only FIDONET's files are upper case; .MSI is Telegard's own.
            EXPECT_NE(result.err.find("1 of these bases has upper-case extensions "
                                      "(/srv/msgs/FIDONET.JDT)"),
                      std::string::npos)
                << result.err;
        }
    }
}

// The tossers that open lower-case names only are warned for when zovek.ini
// does not make the next runs' bases so (the journal's bases are lower case).
// A zovek.ini that cannot be understood is an error for every tosser.
TEST_F(ExportTest, WarnsWhenTheNextBasesGetUpperCaseExtensions) {
    struct Case {
        const char* settings;  // zovek.ini, nullptr for none
        const char* says;      // the warning, nullptr for none
    };
    const Case cases[] = {
        {nullptr, "(there is no zovek.ini)"},
        {"[bases]\n", "(zovek.ini does not set it)"},
        {"; ours\n[bases]\nextensions = DOS\n", "(zovek.ini line 3 sets extensions = dos)"},
        {"[Bases]\nExtensions = Lower\n", nullptr},
    };
    WriteJournal(RunLine("1") + AreaLine("1", "ECHO", "/m/ECHO", "jam", LowerJamFiles));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "none");
        std::remove((dir + "zovek.ini").c_str());
        if (c.settings != nullptr) {
            WriteFile(dir + "zovek.ini", c.settings);
        }
        for (const char* tosser : {"fidoconfig", "areasbbs"}) {
            RunResult result = Zovekcfg(dir, {"export", "--tosser", tosser, "--uplink", "2:2/0"});
            EXPECT_EQ(result.status, 0) << result.err;
            const bool lowerOnly = std::string(tosser) == "fidoconfig";
            if (c.says == nullptr || !lowerOnly) {
                EXPECT_EQ(result.err.find("warning: "), std::string::npos) << result.err;
            } else {
                EXPECT_NE(result.err.find("warning: "), std::string::npos) << result.err;
                EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
            }
        }
    }
}

// areasbbs is tried as well because it never warns about extensions in these tests: a bad setting
// has to stop it even though the setting has no bearing on its lines.
TEST_F(ExportTest, AZovekIniThatCannotBeUnderstoodIsAnError) {
    WriteJournal(RunLine("1") + AreaLine("1", "ECHO", "/m/ECHO", "jam", LowerJamFiles));
    WriteFile(dir + "zovek.ini", "[bases]\nextensions = upper\n");
    for (const char* tosser : {"fidoconfig", "areasbbs"}) {
        RunResult result = Zovekcfg(dir, {"export", "--tosser", tosser});
        EXPECT_EQ(result.status, 1) << tosser;
        EXPECT_EQ(result.out, "") << tosser;
        // The whole of standard error is compared, so the error must stand alone, without the note
        // on missing uplinks that would go with a finished export.
        EXPECT_EQ(result.err,
                  "zovekcfg: export: zovek.ini line 2: extensions is \"upper\", not dos or lower\n")
            << tosser;
    }
}

TEST_F(ExportTest, AllRunsButThoseTakenBack) {
    WriteJournal(RunLine("1") + AreaLine("1", "OLDECHO", "/srv/old/OLDECHO", "jam", "") +
                 AreaLine("1", "FIDONET", "/srv/old/FIDONET", "jam", "") + EndLine("1") +
                 RunLine("2") + AreaLine("2", "GONE", "/srv/msgs/GONE", "jam", "") + EndLine("2") +
                 UndoneLine("2") + RunLine("3") +
                 AreaLine("3", "fidonet", "/srv/msgs/fidonet", "jam", "") +
                 AreaLine("3", "NEWECHO", "/srv/msgs/NEWECHO", "jam", ""));

    RunResult last = Zovekcfg(dir, {"export", "--tosser", "fidoconfig"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.out,
              "EchoArea fidonet /srv/msgs/fidonet -b Jam\n"
              "EchoArea NEWECHO /srv/msgs/NEWECHO -b Jam\n");

    // A tag that an earlier run added is declared once, from that run.
    RunResult all = Zovekcfg(dir, {"export", "--tosser", "fidoconfig", "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
              "EchoArea OLDECHO /srv/old/OLDECHO -b Jam\n"
              "EchoArea FIDONET /srv/old/FIDONET -b Jam\n"
              "EchoArea NEWECHO /srv/msgs/NEWECHO -b Jam\n");
    EXPECT_NE(all.err.find("'fidonet' left out: a line above declares its tag already"),
              std::string::npos)
        << all.err;

    // --run N, as areafix takes it: one run, never one taken back.
    RunResult first = Zovekcfg(dir, {"export", "--tosser", "fidoconfig", "--run", "1"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out,
              "EchoArea OLDECHO /srv/old/OLDECHO -b Jam\n"
              "EchoArea FIDONET /srv/old/FIDONET -b Jam\n");
    RunResult gone = Zovekcfg(dir, {"export", "--tosser", "fidoconfig", "--run", "2"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "zovekcfg: export: run 2 (started 2026-12-24T06:20:00Z) was taken back\n");

    // When the last run was taken back there is nothing to export without --all.
    WriteJournal(ReadFile(dir + JournalFileName) + UndoneLine("3"));
    RunResult undone = Zovekcfg(dir, {"export", "--tosser", "fidoconfig"});
    EXPECT_EQ(undone.status, 1);
    EXPECT_EQ(undone.out, "");
    EXPECT_NE(undone.err.find("was taken back"), std::string::npos) << undone.err;
    RunResult rest = Zovekcfg(dir, {"export", "--tosser", "fidoconfig", "--all"});
    EXPECT_EQ(rest.out,
              "EchoArea OLDECHO /srv/old/OLDECHO -b Jam\n"
              "EchoArea FIDONET /srv/old/FIDONET -b Jam\n");
}

TEST_F(ExportTest, RefusesBadUseAndSaysWhenThereIsNothingToExport) {
    struct Case {
        const char* name;
        const char* journal;  // nullptr: no journal
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::string noBase = RunLine("1") + AreaLine("1", "NOBASE", "/m/NOBASE", "none", "");
    const std::string noArea = RunLine("1") + EndLine("1");
    const std::string damaged = RunLine("1") + "area\tseq=1\n";
    const std::string good = RunLine("1") + AreaLine("1", "ECHO", "/m/ECHO", "jam", "");
    const std::string takenBack = good + EndLine("1") + UndoneLine("1");
    const Case cases[] = {
        {"no journal", nullptr, {"--tosser", "areasbbs"}, 1, "no run journal ZOVEK.LOG"},
        {"no area",
         noArea.c_str(),
         {"--tosser", "areasbbs"},
         1,
         "nothing to export: the last run (started 2026-12-24T06:20:00Z) added no area; --all "
         "exports the areas of every run that was not taken back"},
        {"no base", noBase.c_str(), {"--tosser", "areasbbs"}, 1, "every area was left out"},
        {"all taken back",
         takenBack.c_str(),
         {"--tosser", "areasbbs", "--all"},
         1,
         "nothing to export: every run of ZOVEK.LOG that added areas was taken back"},
        {"damaged", damaged.c_str(), {"--tosser", "areasbbs"}, 1, "ZOVEK.LOG line 2 is left out: "},
        {"all and run",
         good.c_str(),
         {"--tosser", "areasbbs", "--all", "--run", "1"},
         2,
         "--all and --run name different runs; give one"},
        {"no such run",
         good.c_str(),
         {"--tosser", "areasbbs", "--run", "2"},
         1,
         "--run: '2' is not a run of ZOVEK.LOG (1 to 1)"},
        {"no tosser", good.c_str(), {}, 2, "needs --tosser crashmail|areasbbs|squish|fidoconfig"},
        {"unknown tosser", good.c_str(), {"--tosser", "fastecho"}, 2, "'fastecho' is not one of"},
        {"no aka", good.c_str(), {"--tosser", "crashmail"}, 2, "crashmail needs --aka"},
        {"bad aka",
         good.c_str(),
         {"--tosser", "crashmail", "--aka", "2:200"},
         2,
         "'2:200' is not an address"},
        {"aka too big",
         good.c_str(),
         {"--tosser", "squish", "--aka", "2:70000/1"},
         2,
         "is not an address"},
        {"bad uplink",
         good.c_str(),
         {"--tosser", "areasbbs", "--uplink", "2:200/1", "--uplink", "200/1"},
         2,
         "--uplink: '200/1' is not an address"},
        {"bad paths",
         good.c_str(),
         {"--tosser", "areasbbs", "--paths", "unc"},
         2,
         "not host or dos"},
        {"aka nowhere",
         good.c_str(),
         {"--tosser", "areasbbs", "--aka", "2:200/1"},
         2,
         "AREAS.BBS lines have no address"},
        {"list without --listed",
         good.c_str(),
         {"--tosser", "areasbbs", "more"},
         2,
         "ECHOLIST is the list --listed reads; give --listed with it"},
        {"second list",
         good.c_str(),
         {"--tosser", "areasbbs", "--listed", "A.NA", "more"},
         2,
         "takes one ECHOLIST ('more' is a second)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((dir + JournalFileName).c_str());
        if (c.journal != nullptr) {
            WriteJournal(c.journal);
        }
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult result = Zovekcfg(dir, args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

// A run line that names the MAREAS.DAT of its records, and area lines with
// their own sequence numbers, DOS and host paths.
std::string RunLineWithAreas(const std::string& id, const std::string& areasHost) {
    // The host field is the path under which export opens MAREAS.DAT; the test for paths passes it
    // empty. Plain RunLine has no such field.
    return JournalLine{
        "run",
        {{"id", id}, {"started", "2026-12-24T06:20:00Z"}, {"host", areasHost}, {"size", "0"}}}
        .Text();
}

// More keys of an area line, after those every line has.
using MoreKeys = std::vector<std::pair<std::string, std::string>>;

std::string AreaLineAt(const std::string& tag, uint32_t seq, const std::string& base,
                       const std::string& dos, const std::string& host, const std::string& format,
                       const MoreKeys& more = {}) {
    JournalLine line{"area",
                     {{"run", "1"},
                      {"seq", std::to_string(seq)},
                      {"tag", tag},
                      {"base", base},
                      {"path", dos},
                      {"host", host},
                      {"format", format},
                      {"files", format == "jam" ? LowerJamFiles : LowerSquishFiles}}};
    line.fields.insert(line.fields.end(), more.begin(), more.end());
    return line.Text();
}

// zovekcfg export with args succeeds with lines on standard output and each
// of notes on standard error.
RunResult ExpectExport(const std::string& dir, const std::vector<std::string>& args,
                       const std::string& lines, const std::vector<std::string>& notes) {
    // The subcommand is put in front here, so callers pass just the options.
    std::vector<std::string> command = {"export"};
    command.insert(command.end(), args.begin(), args.end());
    RunResult result = Zovekcfg(dir, command);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, lines);
    for (const std::string& note : notes) {
        // The text has to follow "note: " directly, so an expected note must begin where the
        // program's note begins, though it may stop short of its end.
        EXPECT_NE(result.err.find("note: " + note), std::string::npos) << note << "\n"
                                                                       << result.err;
    }
    // Returned so that callers can also check what must not be on standard error. A failed check
    // above does not end the test, so the result comes back in that case too.
    return result;
}

// Limits of 0 mean no limit: the record QUOTED with 0 and 0 gets neither KEEPNUM nor KEEPDAYS from
// crashmail, and ODD with 100 and 0 gets KEEPNUM alone.
MessageAreaRecord RecordWithLimits(const std::string& description, const std::string& base,
                                   uint32_t seq, uint16_t maxMessages, uint16_t maxDays) {
    MessageAreaRecord record = MakeAreaRecord(description, base, seq);
    record.maxMessages = maxMessages;
    record.maxDays = maxDays;
    return record;
}

// The description and limits come from each area's record (found by
// sequence number and base name), the links from --uplink; each tosser
// writes what its file has a place for, quoted by its own rules, and leaves
// out a description it cannot hold as it is.
TEST_F(ExportTest, DescriptionsLimitsAndLinksOfEachTosser) {
    // Two records must not be used. OLDER belongs to no area of the journal, and OTHER has the
    // number 11 of the area GONE but another base name. The bytes C4 in ODD are line-drawing
    // characters of the DOS code page 437, expected in the output as U+2500.
    WriteFile(dir + "MAREAS.DAT",
              AreaFileBytes({
                  RecordWithLimits("An older area", "OLDER", 6, 10, 10),
                  RecordWithLimits("Plain talk", "PLAIN", 7, 500, 30),
                  RecordWithLimits("Say \"hi\" \\ here", "QUOTED", 8, 0, 0),
                  RecordWithLimits("Box \xC4\xC4 #1  two  blanks", "ODD", 9, 100, 0),
                  RecordWithLimits("Squishy", "SQ", 10, 200, 14),
                  RecordWithLimits("Not the area", "OTHER", 11, 300, 3),
              }));
    WriteJournal(RunLineWithAreas("1", dir + "MAREAS.DAT") +
                 AreaLineAt("PLAIN", 7, "PLAIN", "C:\\M\\PLAIN", "/m/PLAIN", "jam") +
                 AreaLineAt("QUOTED", 8, "QUOTED", "C:\\M\\QUOTED", "/m/QUOTED", "jam") +
                 AreaLineAt("ODD", 9, "ODD", "C:\\M\\ODD", "/m/ODD", "jam") +
                 AreaLineAt("SQ", 10, "SQ", "C:\\M\\SQ", "/m/SQ", "squish") +
                 AreaLineAt("GONE", 11, "GONE", "C:\\M\\GONE", "/m/GONE", "jam"));
    WriteFile(dir + "zovek.ini", "[bases]\nextensions = lower\n");
    // The second address has a point number, which has to come through whole. crashmail writes
    // each link with a % in front, the others write it bare.
    const std::vector<std::string> uplinks = {"--uplink", "2:200/100", "--uplink", "2:200/101.5"};
    struct Case {
        std::vector<std::string> args;
        std::string lines;
        std::vector<std::string> notes;
    };
    // GONE shares its number with the record OTHER. Taking that record by number alone would give
    // the area a wrong description and the limits 300 and 3, so it is exported without them and
    // the note says what was looked for.
    const std::string gone = "'GONE' is exported without description and limits: " + dir +
                             "MAREAS.DAT has no record with its sequence number 11 and base "
                             "name GONE";
    // Losing a description does not lose the area or its limits: for fidoconfig ODD has no -d
    // because of its #, yet keeps -$m 100. crashmail can hold both odd descriptions, as it puts a
    // backslash before quotes and backslashes. The number limit is "-$m 500" for fidoconfig but
    // "-$m200" for Squish, without a blank.
    const Case cases[] = {
        {{"--tosser", "crashmail", "--aka", "2:200/108.7"},
         "AREA \"PLAIN\" 2:200/108.7 JAM \"/m/PLAIN\"\n"
         "EXPORT %2:200/100 %2:200/101.5\n"
         "DESCRIPTION \"Plain talk\"\n"
         "KEEPNUM 500\n"
         "KEEPDAYS 30\n"
         "AREA \"QUOTED\" 2:200/108.7 JAM \"/m/QUOTED\"\n"
         "EXPORT %2:200/100 %2:200/101.5\n"
         "DESCRIPTION \"Say \\\"hi\\\" \\\\ here\"\n"
         "AREA \"ODD\" 2:200/108.7 JAM \"/m/ODD\"\n"
         "EXPORT %2:200/100 %2:200/101.5\n"
         "DESCRIPTION \"Box \u2500\u2500 #1  two  blanks\"\n"
         "KEEPNUM 100\n"
         "AREA \"GONE\" 2:200/108.7 JAM \"/m/GONE\"\n"
         "EXPORT %2:200/100 %2:200/101.5\n",
         {"'SQ' left out: crashmail keeps JAM", gone}},
        {{"--tosser", "fidoconfig"},
         "EchoArea PLAIN /m/PLAIN -b Jam -d \"Plain talk\" -$m 500 -p 30 2:200/100 2:200/101.5\n"
         "EchoArea QUOTED /m/QUOTED -b Jam 2:200/100 2:200/101.5\n"
         "EchoArea ODD /m/ODD -b Jam -$m 100 2:200/100 2:200/101.5\n"
         "EchoArea SQ /m/SQ -b Squish -d \"Squishy\" -$m 200 -p 14 2:200/100 2:200/101.5\n"
         "EchoArea GONE /m/GONE -b Jam 2:200/100 2:200/101.5\n",
         {"'QUOTED': description left out: its description: it holds '\"'",
          "'ODD': description left out: its description: it holds '#'", gone}},
        {{"--tosser", "squish", "--aka", "2:200/108.7"},
         "EchoArea SQ /m/SQ -$ -p2:200/108.7 -$m200 -$d14 2:200/100 2:200/101.5\n",
         {"'PLAIN' left out: Squish keeps Squish"}},
        {{"--tosser", "areasbbs"},
         "!/m/PLAIN PLAIN 2:200/100 2:200/101.5\n"
         "!/m/QUOTED QUOTED 2:200/100 2:200/101.5\n"
         "!/m/ODD ODD 2:200/100 2:200/101.5\n"
         "$/m/SQ SQ 2:200/100 2:200/101.5\n"
         "!/m/GONE GONE 2:200/100 2:200/101.5\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), uplinks.begin(), uplinks.end());
        const RunResult result = ExpectExport(dir, args, c.lines, c.notes);
        // OLDER occurs in MAREAS.DAT and not in the journal, so a record without an area must pass
        // without a word.
        EXPECT_EQ(result.err.find("OLDER"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("no --uplink"), std::string::npos) << result.err;
        // AREAS.BBS has no place for what a record says: nothing is said of it.
        EXPECT_EQ(result.err.find("without description") == std::string::npos,
                  c.args[1] == "areasbbs")
            << result.err;
    }

    // Without --uplink the lines are as before and the notes say what that means.
    RunResult unlinked = Zovekcfg(dir, {"export", "--tosser", "areasbbs"});
    EXPECT_EQ(unlinked.status, 0) << unlinked.err;
    EXPECT_EQ(unlinked.out.find("2:200/100"), std::string::npos) << unlinked.out;
    // Missing links are worth a note but are no error, since the status is still 0 and the lines
    // are usable once links are added by hand.
    EXPECT_NE(unlinked.err.find("note: no --uplink: these areas are linked to no node, so "
                                "areasbbs takes mail for them from no one"),
              std::string::npos)
        << unlinked.err;
}

// The journal's whole description goes to the tosser (UTF-8 on the host,
// code page 437 with --paths dos), the record giving the limits; an area
// journalled before the journal kept descriptions gets the record's, its
// cut's trailing blank trimmed instead of the description left out.
TEST_F(ExportTest, DescriptionsFromTheJournalElseFromTheRecord) {
    const std::string cut38 = "Sysops talking shop about the new BBS ";
    WriteFile(dir + "MAREAS.DAT", AreaFileBytes({
                                      RecordWithLimits(cut38, "NEW", 7, 100, 0),
                                      RecordWithLimits(cut38, "OLD", 8, 0, 9),
                                  }));
    WriteJournal(
        RunLineWithAreas("1", dir + "MAREAS.DAT") +
        AreaLineAt("NEW", 7, "NEW", "C:\\M\\NEW", "/m/NEW", "jam",
                   {{"desc", cut38 + "and its doors, caf\xC3\xA9 included"}, {"text", "utf-8"}}) +
        AreaLineAt("OLD", 8, "OLD", "C:\\M\\OLD", "/m/OLD", "jam"));
    ExpectExport(dir, {"--tosser", "fidoconfig", "--uplink", "2:200/108"},
                 "EchoArea NEW /m/NEW -b Jam -d \"" + cut38 +
                     "and its doors, caf\xC3\xA9 included\" -$m 100 2:200/108\n"
                     "EchoArea OLD /m/OLD -b Jam -d \"" +
                     cut38.substr(0, 37) + "\" -p 9 2:200/108\n",
                 {});
    ExpectExport(dir, {"--tosser", "areasbbs", "--uplink", "2:200/108", "--paths", "dos"},
                 "!C:\\M\\NEW NEW 2:200/108\n!C:\\M\\OLD OLD 2:200/108\n", {});
    ExpectExport(dir,
                 {"--tosser", "crashmail", "--aka", "2:200/108.7", "--uplink", "2:200/108",
                  "--paths", "dos"},
                 "AREA \"NEW\" 2:200/108.7 JAM \"C:\\\\M\\\\NEW\"\nEXPORT %2:200/108\n"
                 "DESCRIPTION \"" +
                     cut38 +
                     "and its doors, caf\x82 included\"\nKEEPNUM 100\n"
                     "AREA \"OLD\" 2:200/108.7 JAM \"C:\\\\M\\\\OLD\"\nEXPORT %2:200/108\n"
                     "DESCRIPTION \"" +
                     cut38.substr(0, 37) + "\"\nKEEPDAYS 9\n",
                 {});
    // Without its record, the area keeps the journal's description.
    WriteFile(dir + "MAREAS.DAT", AreaFileBytes({}));
    ExpectExport(dir, {"--tosser", "fidoconfig", "--uplink", "2:200/108"},
                 "EchoArea NEW /m/NEW -b Jam -d \"" + cut38 +
                     "and its doors, caf\xC3\xA9 included\" 2:200/108\n"
                     "EchoArea OLD /m/OLD -b Jam 2:200/108\n",
                 {"'NEW' is exported without limits: ",
                  "'OLD' is exported without description and limits: "});
}

// Paths are written without . and .. parts, as the host or (--paths dos) the
// DOS configuration gives them; a path longer than the tosser keeps (crashmail
// cuts at 79 characters, DOS holds 79) is left out with the limit named,
// never written as a line the tosser reads as another base.
TEST_F(ExportTest, PathsNormalAndWithinTheTossersLimit) {
    // The lengths are built to match the expected notes: 5 + 90 + 5 gives 100 characters for the
    // host path, and 3 + 80 + 5 gives 88 for the DOS path. Both are over 79.
    const std::string longHost = "/srv/" + std::string(90, 'd') + "/LONG";
    const std::string longDos = "C:\\" + std::string(80, 'D') + "\\LONG";
    // C:\TG\..\MSGS\.\NORM comes down to C:\MSGS\NORM. ABOVE goes up from the root of the drive,
    // and RELUP goes up twice after one directory, so neither has a normal form; REL goes up once
    // after two and becomes MSGS\REL. HOSTONLY has a host path where the DOS path should be.
    WriteJournal(
        RunLineWithAreas("1", "") +
        AreaLineAt("NORM", 1, "NORM", "C:\\TG\\..\\MSGS\\.\\NORM", "/srv/tg/../msgs/./NORM",
                   "jam") +
        AreaLineAt("LONG", 2, "LONG", longDos, longHost, "jam") +
        AreaLineAt("HOSTONLY", 3, "HOSTONLY", "/srv/x/HOSTONLY", "/srv/x/HOSTONLY", "jam") +
        AreaLineAt("ABOVE", 4, "ABOVE", "C:\\..\\ABOVE", "/srv/ABOVE", "jam") +
        AreaLineAt("REL", 5, "REL", "MSGS\\SUB\\..\\REL", "/srv/REL", "jam") +
        AreaLineAt("RELUP", 6, "RELUP", "MSGS\\..\\..\\RELUP", "/srv/RELUP", "jam"));
    struct Case {
        std::vector<std::string> args;
        std::string lines;
        std::vector<std::string> notes;
    };
    // ABOVE, RELUP and HOSTONLY have sound host paths, so they are left out with --paths dos and
    // exported without it. LONG is kept by fidoconfig at its full 100 characters. crashmail
    // doubles the backslashes of DOS paths within its quotes, AREAS.BBS writes them singly.
    const Case cases[] = {
        {{"--tosser", "crashmail", "--aka", "2:2/2"},
         "AREA \"NORM\" 2:2/2 JAM \"/srv/msgs/NORM\"\n"
         "AREA \"HOSTONLY\" 2:2/2 JAM \"/srv/x/HOSTONLY\"\n"
         "AREA \"ABOVE\" 2:2/2 JAM \"/srv/ABOVE\"\n"
         "AREA \"REL\" 2:2/2 JAM \"/srv/REL\"\n"
         "AREA \"RELUP\" 2:2/2 JAM \"/srv/RELUP\"\n",
         {"'LONG' left out: its path has 100 characters, and crashmail keeps 79"}},
        {{"--tosser", "crashmail", "--aka", "2:2/2", "--paths", "dos"},
         "AREA \"NORM\" 2:2/2 JAM \"C:\\\\MSGS\\\\NORM\"\n"
         "AREA \"REL\" 2:2/2 JAM \"MSGS\\\\REL\"\n",
         {"'LONG' left out: its DOS path has 88 characters, and a DOS path holds 79",
          "'HOSTONLY' left out: the configuration gives its base the host path "
          "'/srv/x/HOSTONLY', which has no DOS form",
          "'ABOVE' left out: its DOS path 'C:\\..\\ABOVE' climbs above its root",
          "'RELUP' left out: its DOS path 'MSGS\\..\\..\\RELUP' climbs above its root"}},
        {{"--tosser", "areasbbs", "--paths", "dos"}, "!C:\\MSGS\\NORM NORM\n!MSGS\\REL REL\n", {}},
        {{"--tosser", "fidoconfig"},
         "EchoArea NORM /srv/msgs/NORM -b Jam\n"
         "EchoArea LONG " +
             longHost +
             " -b Jam\n"
             "EchoArea HOSTONLY /srv/x/HOSTONLY -b Jam\n"
             "EchoArea ABOVE /srv/ABOVE -b Jam\n"
             "EchoArea REL /srv/REL -b Jam\n"
             "EchoArea RELUP /srv/RELUP -b Jam\n",
         {}},
    };
    for (const Case& c : cases) {
        // crashmail is run twice, so the last argument is added to the trace to tell the host case
        // from the DOS one.
        SCOPED_TRACE(c.args[1] + (c.args.size() > 3 ? " " + c.args.back() : ""));
        // There is no zovek.ini in this test, so the tossers that need lower-case names are warned
        // about future bases. For crashmail four arguments mean host paths; the two more of
        // --paths dos silence the warning.
        const RunResult result = ExpectExport(dir, c.args, c.lines, c.notes);
        // Lower-case names matter only to a tosser on the host.
        EXPECT_EQ(result.err.find("warning:") != std::string::npos,
                  c.args[1] == "fidoconfig" || (c.args[1] == "crashmail" && c.args.size() == 4))
            << result.err;
    }
}

// The hint for upper-case Squish bases names the Squish files' links.
TEST_F(ExportTest, TheLowerCaseHintNamesTheFormatsFiles) {
    // .SQL stands first and is the file the warning is expected to name. .MSI is upper case too,
    // but the hint must give no link for it.
    const char* const upperSquishFiles =
        ".SQL:0:cbf29ce484222325,.SQI:0:cbf29ce484222325,.MSI:2:082f2307b4e88e77,"
        ".SQD:256:0000000000000001";
    WriteJournal(RunLine("1") + AreaLine("1", "SQUISHY", "/m/SQUISHY", "squish", upperSquishFiles));
    // Future bases are set to lower case, so the warning found below is about the base that exists
    // already.
    WriteFile(dir + "zovek.ini", "[bases]\nextensions = lower\n");
    RunResult result = Zovekcfg(dir, {"export", "--tosser", "fidoconfig", "--uplink", "2:2/0"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The commands must name the Squish extensions; advice with the JAM ones would leave the user
    // linking files that this base does not have.
    EXPECT_NE(result.err.find("1 of these bases has upper-case extensions (/m/SQUISHY.SQL): "
                              "fidoconfig would make a new base of its own beside each; give "
                              "their files lower-case hard links (ln NAME.SQL NAME.sql, ln "
                              "NAME.SQI NAME.sqi, ln NAME.SQD NAME.sqd)."),
              std::string::npos)
        << result.err;
}

// A record is found wherever it stands in MAREAS.DAT, as Telegard may have
// moved it: after the records of later areas, behind a record with the same
// sequence number and another base name, and the last of two alike wins.
TEST_F(ExportTest, RecordsFoundWhereverTheyStand) {
    // Number 7 with base FIRST occurs twice, and the later record gives "First" and 11, not "Moved
    // first" and 10. Number 8 is met first with base OTHER, so a search that stopped at the first
    // equal number would miss SECOND. THIRD stands before both, so one pass forward in step with
    // the journal would miss it.
    WriteFile(dir + "MAREAS.DAT", AreaFileBytes({
                                      RecordWithLimits("Third", "THIRD", 9, 30, 3),
                                      RecordWithLimits("Moved first", "FIRST", 7, 10, 1),
                                      RecordWithLimits("Not the second", "OTHER", 8, 99, 9),
                                      RecordWithLimits("Second", "SECOND", 8, 20, 2),
                                      RecordWithLimits("First", "FIRST", 7, 11, 1),
                                  }));
    // FOURTH has no record at all, to show that one failed search does not spoil the areas found
    // before it.
    WriteJournal(RunLineWithAreas("1", dir + "MAREAS.DAT") +
                 AreaLineAt("FIRST", 7, "FIRST", "C:\\M\\FIRST", "/m/FIRST", "jam") +
                 AreaLineAt("SECOND", 8, "SECOND", "C:\\M\\SECOND", "/m/SECOND", "jam") +
                 AreaLineAt("THIRD", 9, "THIRD", "C:\\M\\THIRD", "/m/THIRD", "jam") +
                 AreaLineAt("FOURTH", 10, "FOURTH", "C:\\M\\FOURTH", "/m/FOURTH", "jam"));
    ExpectExport(dir, {"--tosser", "fidoconfig", "--uplink", "2:2/0"},
                 "EchoArea FIRST /m/FIRST -b Jam -d \"First\" -$m 11 -p 1 2:2/0\n"
                 "EchoArea SECOND /m/SECOND -b Jam -d \"Second\" -$m 20 -p 2 2:2/0\n"
                 "EchoArea THIRD /m/THIRD -b Jam -d \"Third\" -$m 30 -p 3 2:2/0\n"
                 "EchoArea FOURTH /m/FOURTH -b Jam 2:2/0\n",
                 {"'FOURTH' is exported without description and limits: " + dir +
                  "MAREAS.DAT has no record with its sequence number 10"});
}

// A run line that repeats an earlier run's id takes the area lines after it:
// each run's areas are its own, exported once.
TEST_F(ExportTest, ARepeatedRunIdKeepsEachRunsAreas) {
    // Both runs have the id 1, so area lines cannot be assigned by id alone: they belong to the
    // latest run line with that id above them. Otherwise FIRST would turn up in the last run as
    // well.
    WriteJournal(RunLine("1") + AreaLine("1", "FIRST", "/m/FIRST", "jam", "") + EndLine("1") +
                 RunLine("1") + AreaLine("1", "SECOND", "/m/SECOND", "jam", "") + EndLine("1"));
    const RunResult last = Zovekcfg(dir, {"export", "--tosser", "areasbbs"});
    EXPECT_EQ(last.out, "!/m/SECOND SECOND\n") << last.err;
    const RunResult all = Zovekcfg(dir, {"export", "--tosser", "areasbbs", "--all"});
    EXPECT_EQ(all.out, "!/m/FIRST FIRST\n!/m/SECOND SECOND\n") << all.err;
    // A note here would mean that an area was counted for both runs and then dropped as a
    // duplicate, which the right output lines alone would not show.
    EXPECT_EQ(all.err.find("left out"), std::string::npos) << all.err;
}

// A journal line longer than the reader takes is refused with its number,
// not read whole, by each command that reads the journal's areas.
TEST_F(ExportTest, ALineOverTheCapIsRefusedWithItsNumber) {
    const std::string tooLong(JournalLineMost + 1, 'x');
    WriteJournal(RunLine("1") + AreaLine("1", "ECHO", "/m/ECHO", "jam", "") + tooLong + "\n" +
                 EndLine("1"));
    // areafix has a reader's need of its own for the journal's areas, so the limit is tried
    // through it as well as through export.
    const std::vector<std::string> commands[] = {
        {"export", "--tosser", "areasbbs"},
        {"areafix", "--uplink", "2:2/0", "--from", "2:2/1", "--text"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        const RunResult result = Zovekcfg(dir, command);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(JournalFileName + std::string(": line 3: longer than 16 MiB")),
                  std::string::npos)
            << result.err;
    }
}

// Lines appended to a configuration file on a full disk: the failed write is
// an error, not a success with lines missing.
TEST_F(ExportTest, AFailedWriteOfTheLinesIsAFailure) {
    WriteJournal(RunLine("1") + AreaLine("1", "ECHO", "/m/ECHO", "jam", ""));
    // A shell is used to send standard output to /dev/full, where every write fails for lack of
    // space. ZOVEKCFG_BINARY has to be a string literal, as it is joined to the text beside it.
    // After the cd, err.txt lands in the test's directory.
    const std::string command =
        "cd '" + dir + "' && " ZOVEKCFG_BINARY " export --tosser areasbbs >/dev/full 2>err.txt";
    const int status = std::system(command.c_str());
    // The exit status has a meaning only if the shell ended normally, so the test stops here when
    // it did not.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The message confirms that status 1 came from the failed write and not from some other error,
    // such as a journal that could not be read.
    EXPECT_NE(ReadFile(dir + "err.txt").find("cannot write the lines"), std::string::npos);
}

}  // namespace
