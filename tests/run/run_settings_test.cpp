// A run with zovek.ini beside zovek.dat: lower-case base file extensions as
// created and journalled, the echolist read as its encoding says, and a file
// that cannot be used ending the run before anything is read or written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

const std::string Banner =
    "\nZovek v1.00\n"
    "Automatically add message areas to your Telegard v3.02+ BBS using an echolist.\n\n";

// FIDONET gets a new base in lower case; OLDBASE has one in upper case, left
// as it is; the journal names the files as they were made, and they are there.
TEST(RunSettings, LowerCaseExtensionsAreCreatedAndJournalled) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = "FIDONET news\nOLDBASE an older base\n";
    Installation inst = MakeInstallation("lower", options);
    WriteFile(inst.root + "zovek.ini", "[bases]\nextensions = lower   ; for the host's tossers\n");
    WriteFile(inst.baseDirectory + "OLDBASE.JHR", "an older header");
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::vector<std::string> made;
    for (const auto& [name, entry] : SnapshotTree(inst.baseDirectory)) {
        made.push_back(name);
    }
    EXPECT_EQ(made, (std::vector<std::string>{"FIDONET.jdt", "FIDONET.jdx", "FIDONET.jhr",
                                              "FIDONET.jlr", "FIDONET.msi", "OLDBASE.JHR"}));
    EXPECT_EQ(ReadFile(inst.baseDirectory + "OLDBASE.JHR"), "an older header");

    std::vector<JournalRun> runs;
    std::string error;
    ASSERT_TRUE(ParseJournal(ReadFile(inst.root + JournalFileName), &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].areas.size(), 2u);
    std::vector<std::string> journalled;
    for (const BaseFileMade& file : runs[0].areas[0].files) {
        journalled.push_back(file.extension);
        const std::string bytes = ReadFile(runs[0].areas[0].baseHost + file.extension);
        EXPECT_EQ(file.hash, BaseFileHash(bytes.data(), bytes.size())) << file.extension;
    }
    EXPECT_EQ(journalled, (std::vector<std::string>{".jdt", ".jdx", ".msi", ".jhr", ".jlr"}));
    EXPECT_TRUE(runs[0].areas[1].files.empty());
    RemoveTree(inst.root);
}

// [echolist] encoding: auto reads a UTF-8 echolist as UTF-8 and one that is
// UTF-8 but for one byte as code page 437; cp437 and utf-8 force the reading.
// The records hold code page 437 bytes; a tag with a character code page 437
// lacks is skipped.
TEST(RunSettings, TheEcholistEncodingGivesTheRecordsTheirBytes) {
    const std::string utf8 =
        "GRUSS Caf\xC3\xA9 \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F"
        "e\nEURO\xE2\x82\xAC the euro\n";
    const std::string utf8ButOneByte = utf8 + "LATIN Caf\xE9\n";
    const std::string cafe437 = "Caf\x82 ? Gr\x81\xE1"
                                "e";
    struct Case {
        const char* settings;  // nullptr: no zovek.ini
        std::string echolist;
        std::vector<std::string> records;  // base name/description
        long skipped;
    };
    const Case cases[] = {
        {nullptr, utf8, {"GRUSS/" + cafe437}, 1},
        {"[echolist]\nencoding = auto\n", utf8ButOneByte,
         {"GRUSS/" + utf8.substr(6, 17), "EURO\xE2\x82\xAC/the euro", "LATIN/Caf\xE9"}, 0},
        {"[echolist]\nencoding = cp437\n", utf8,
         {"GRUSS/" + utf8.substr(6, 17), "EURO\xE2\x82\xAC/the euro"}, 0},
        {"[echolist]\nencoding = utf-8\n", utf8ButOneByte,
         {"GRUSS/" + cafe437, "LATIN/Caf?"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings != nullptr ? c.settings : "no zovek.ini");
        InstallationOptions options;
        options.echolist = c.echolist;
        Installation inst = MakeInstallation("encoding", options);
        if (c.settings != nullptr) {
            WriteFile(inst.root + "zovek.ini", c.settings);
        }
        const size_t before = ReadFile(inst.areasFile).size() / MessageAreaRecordSize;
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
        std::vector<std::string> added;
        for (size_t i = before; i < records.size(); ++i) {
            added.push_back(LengthPrefixedText(records[i].baseName) + "/" +
                            LengthPrefixedText(records[i].description));
        }
        EXPECT_EQ(added, c.records);
        EXPECT_NE(run.out.find(" - Areas added: " + std::to_string(c.records.size()) +
                               ", skipped: " + std::to_string(c.skipped) + "\n"),
                  std::string::npos)
            << run.out;
        RemoveTree(inst.root);
    }
}

// A zovek.ini that cannot be used: exit code 2, its line on standard error,
// nothing but the banner on standard output, and not a byte written (no
// ZOVEK.LOG, MAREAS.DAT as it was). The usage text does not need the file.
TEST(RunSettings, ASettingsFileThatCannotBeUsedEndsTheRunFirst) {
    // The text of the file; or, for what is no regular file, a FIFO without a
    // writer (its open must not wait) or a link to /dev/zero (never read).
    constexpr char Fifo[] = "(a FIFO)";
    constexpr char DevZero[] = "(a link to /dev/zero)";
    struct Case {
        std::string text;
        std::string err;
    };
    const Case cases[] = {
        {"[bases]\nextension = lower\n",
         "zovek: zovek.ini line 2: unknown key \"extension\" in [bases]\n"},
        {"; drives\n[drives]\nC = /srv\nthis is no setting\n",
         "zovek: zovek.ini line 4: is not a [section], a NAME = VALUE line or a comment\n"},
        {"[echolist]\nencoding = latin-1\n",
         "zovek: zovek.ini line 2: encoding is \"latin-1\", not auto, cp437, utf-8 or a code page (cp866)\n"},
        {Fifo, "zovek: zovek.ini: is not a regular file but a FIFO\n"},
        {DevZero, "zovek: zovek.ini: is not a regular file but a character device\n"},
        {"[names]\nFIDONET = FIDO.NET\n",
         "zovek: zovek.ini line 2: the name \"FIDO.NET\" of \"FIDONET\" holds \".\", which a base "
         "name cannot hold\n"},
        {"[bases]\nextensions = dos\n[foo]\n",
         "zovek: zovek.ini line 3: unknown section [foo] (the sections are [drives], [bases], "
         "[names], [select], [echolist], [board] and [network NAME])\n"},
        {"[names]\n = FIDONE01\n",
         "zovek: zovek.ini line 2: the name \"FIDONE01\" in [names] has no tag before it (write "
         "TAG = NAME)\n"},
        {std::string("[drives]\n\nC = /srv\0\n", 20),
         "zovek: zovek.ini line 3: holds a zero byte\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InstallationOptions options;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("badini", options);
        const std::string settings = inst.root + "zovek.ini";
        if (c.text == Fifo) {
            ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
        } else if (c.text == DevZero) {
            std::filesystem::create_symlink("/dev/zero", settings);
        } else {
            WriteFile(settings, c.text);
        }
        const TreeSnapshot before = SnapshotTree(inst.root);
        ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, Banner);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), std::vector<std::string>{});

        ChildResult help = RunZovekBinary(ZOVEK_BINARY, inst.root, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.err, "");
        RemoveTree(inst.root);
    }
}

}  // namespace
