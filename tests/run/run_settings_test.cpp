// A run with zovek.ini beside zovek.dat: lower-case base file extensions as
// created and journalled, drives mapped by the file, and a file that cannot be
// used ending the run before anything is read or written.
#include <gtest/gtest.h>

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

// A zovek.ini that cannot be used: exit code 2, its line on standard error,
// nothing but the banner on standard output, and not a byte written (no
// ZOVEK.LOG, MAREAS.DAT as it was). The usage text does not need the file.
TEST(RunSettings, ASettingsFileThatCannotBeUsedEndsTheRunFirst) {
    struct Case {
        std::string text;
        std::string err;
    };
    const Case cases[] = {
        {"[bases]\nextension = lower\n",
         "zovek: zovek.ini line 2: unknown key \"extension\" in [bases]\n"},
        {"; drives\n[drives]\nC = /srv\nthis is no setting\n",
         "zovek: zovek.ini line 4: is not a [section], a NAME = VALUE line or a comment\n"},
        {"[names]\nFIDONET = FIDO.NET\n",
         "zovek: zovek.ini line 2: the name \"FIDO.NET\" of \"FIDONET\" holds \".\", which a base "
         "name cannot hold\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InstallationOptions options;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("badini", options);
        WriteFile(inst.root + "zovek.ini", c.text);
        const TreeSnapshot before = SnapshotTree(inst.root);
        ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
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
