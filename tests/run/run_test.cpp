#include "run/run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run_display.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

const std::string Banner =
    "\nZovek v1.00\n"
    "Automatically add message areas to your Telegard v3.02+ BBS using an echolist.\n\n";
const std::string RunHead = " - Using echolist 'ECHOES.NA'\n - Reading configuration\n";
const std::string ProgressMain = "   \u251C Main configuration\n";
const std::string ProgressDefaults = "   \u251C Defaults configuration\n";
const std::string ProgressTelegard = "   \u251C Telegard configuration\n";
const std::string ProgressAreas = "   \u2514 Telegard areas\n";
const std::string AllProgress = ProgressMain + ProgressDefaults + ProgressTelegard + ProgressAreas;
const std::string Reminder =
    "Be sure to run Telegard's INDEX.EXE utility with the following command line:\n"
    "'INDEX BUILD ALL'\n";

std::string WithoutElapsed(std::string out) {
    const std::string prefix = " - Elapsed time: ";
    size_t at = out.find(prefix);
    if (at != std::string::npos) {
        size_t end = out.find(' ', at + prefix.size());
        out.replace(at + prefix.size(), end - at - prefix.size(), "N");
    }
    return out;
}

// The line that follows the counts of a run that skipped an entry.
constexpr char SkipReasonsHint[] = " - Why each echo was skipped: zovekcfg log --skipped\n";

// The closing lines after a run that added and skipped so many areas, with
// what ended it early after the counts (empty: the end of the echolist).
std::string NormalTail(long added, long skipped, const std::string& stopped = "") {
    return " - Areas added: " + std::to_string(added) + ", skipped: " + std::to_string(skipped) +
           "\n" + (skipped > 0 ? SkipReasonsHint : "") + stopped +
           " - Elapsed time: N seconds\n\n" + Reminder;
}

MessageAreaRecord LastRecord() {
    MessageAreaRecord record = MakeAreaRecord("Last existing area", "LASTAREA", 41);
    SetLengthPrefixed(record.text91, "OLD91");
    for (size_t i = 0; i < sizeof record.reserved340; ++i) {
        record.reserved340[i] = static_cast<uint8_t>(0xA0 + i);
    }
    record.areaFlags = 0xF800;
    return record;
}

TEST(RunTest, NormalRunOutputRecordsAndBases) {
    InstallationOptions options;
    options.records = {MakeAreaRecord("First", "FIRST", 40), LastRecord()};
    options.indexNames = {"first", "INDEXED"};
    options.relativeDirectories = true;
    options.echolist =
        "FIDONET   Fido news and views\n"
        "INDEXED   already known\n"
        "con       a device\n"
        "LONGDESC  " +
        std::string("abcdefghijklmnopqrstuvwxyz0123") +
        "\n"
        "SHORT     ShortDesc!\n"
        "fidonet   the same base name again\n"
        "lower     kept lower in the path\n";
    Installation inst = MakeInstallation("run", options);
    const std::string areasBefore = ReadFile(inst.areasFile);
    const std::string indexBefore = ReadFile(inst.indexFile);
    const int64_t startTime = time(nullptr);
    ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
    const int64_t endTime = time(nullptr);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(WithoutElapsed(run.out), Banner + RunHead + AllProgress + NormalTail(4, 3));
    EXPECT_EQ(ReadFile(inst.indexFile), indexBefore);

    const std::string areas = ReadFile(inst.areasFile);
    ASSERT_EQ(areas.size(), areasBefore.size() + 4 * MessageAreaRecordSize);
    EXPECT_EQ(areas.substr(0, areasBefore.size()), areasBefore);
    std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(areas);
    const MessageAreaRecord last = LastRecord();
    struct Added {
        const char* description;
        const char* baseName;
    };
    const Added added[] = {{"Fido news and views", "FIDONET"},
                           {"abcdefghijklmnopqrstuvwxyz0123", "LONGDESC"},
                           {"ShortDesc!", "SHORT"},
                           {"kept lower in the path", "LOWER"}};
    for (size_t i = 0; i < 4; ++i) {
        const MessageAreaRecord& r = records[2 + i];
        SCOPED_TRACE(added[i].baseName);
        EXPECT_EQ(LengthPrefixedText(r.description), added[i].description);
        EXPECT_EQ(LengthPrefixedText(r.baseName), added[i].baseName);
        EXPECT_EQ(static_cast<uint32_t>(r.sequenceNumber), 42 + i);
        EXPECT_GE(static_cast<int64_t>(r.creationTime), startTime);
        EXPECT_LE(static_cast<int64_t>(r.creationTime), endTime);
        EXPECT_EQ(r.text91[0], 0);
        EXPECT_EQ(memcmp(r.text91 + 1, last.text91 + 1, sizeof r.text91 - 1), 0);
        EXPECT_EQ(memcmp(r.reserved340, last.reserved340, sizeof r.reserved340), 0);
        EXPECT_EQ(r.setting272, 1);
        EXPECT_EQ(r.setting273, 1);
        EXPECT_EQ(r.baseFormat, 1);
        EXPECT_EQ(static_cast<uint16_t>(r.areaFlags), 0);
        EXPECT_EQ(LengthPrefixedText(r.baseDirectory), "msgbase/");
    }
    // The shorter description keeps the longer one's bytes after its own.
    EXPECT_EQ(std::string(records[4].description + 11, 20), "klmnopqrstuvwxyz0123");
    EXPECT_EQ(std::string(records[5].description + 1, 22), "kept lower in the path");

    for (const char* base : {"FIDONET", "LONGDESC", "SHORT", "lower"}) {
        for (const char* ext : {".JDT", ".JDX", ".MSI", ".JHR", ".JLR"}) {
            EXPECT_TRUE(FileExists(inst.baseDirectory + base + ext)) << base << ext;
        }
    }
    EXPECT_FALSE(FileExists(inst.baseDirectory + "CON.JHR"));
    EXPECT_FALSE(FileExists(inst.baseDirectory + "INDEXED.JHR"));
    EXPECT_EQ(ReadFile(inst.baseDirectory + "FIDONET.JHR").size(), 1024u);
    RemoveTree(inst.root);
}

// No argument, and an empty one (which names no file), are both a command
// line without an echolist.
TEST(RunTest, UsageWithoutAnEcholist) {
    Installation inst = MakeInstallation("usage");
    const std::vector<std::vector<std::string>> commandLines = {{}, {""}};
    for (const std::vector<std::string>& arguments : commandLines) {
        ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, arguments);
        const std::string context = arguments.empty() ? "no argument" : "an empty argument";
        EXPECT_EQ(run.exitCode, 1) << context;
        EXPECT_EQ(run.err, "Invalid command line!  Proper usage:\n\n") << context;
        EXPECT_EQ(run.out, Banner +
                               "ZOVEK <echolist>\n\n"
                               "<echolist> should be the listing of areas to add to Telegard, in a "
                               "BACKBONE.NA\n"
                               "format.  The BACKBONE.NA format is just like this:\n\n"
                               "AREATAG   Description\n")
            << context;
    }
    EXPECT_FALSE(FileExists(inst.root + "ZOVEK.LOG"));
    RemoveTree(inst.root);
}

TEST(RunTest, FatalBeforeTheDisplay) {
    struct Case {
        const char* name;
        std::function<void(InstallationOptions&)> prepare;
        std::string output;
    };
    const Case cases[] = {
        {"no zovek.dat", [](InstallationOptions& o) { o.writeMainConfig = false; },
         "Error opening configuration!\n"},
        {"no default.dat", [](InstallationOptions& o) { o.writeDefaults = false; },
         ProgressMain + "Error opening defaults configuration!\n"},
        {"no CONFIG.TG", [](InstallationOptions& o) { o.writeTelegardConfig = false; },
         ProgressMain + ProgressDefaults + "Error opening Telegard configuration!\n"},
        {"no MAREAS.DAT", [](InstallationOptions& o) { o.writeAreaFile = false; },
         ProgressMain + ProgressDefaults + ProgressTelegard +
             "Error opening Telegard areas file!\n"},
        {"damaged MAREAS.DAT",
         [](InstallationOptions& o) {
             o.areaFileBytes = AreaFileBytes({LastRecord()}) + std::string(7, 'x');
         },
         ProgressMain + ProgressDefaults + ProgressTelegard +
             "Error: Telegard areas file is damaged!\n"},
    };
    for (const Case& c : cases) {
        InstallationOptions options;
        options.echolist = "FIDONET news\n";
        c.prepare(options);
        Installation inst = MakeInstallation("before", options);
        const std::string areasBefore = ReadFile(inst.areasFile);
        ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.out, Banner + RunHead + c.output) << c.name;
        EXPECT_EQ(ReadFile(inst.areasFile), areasBefore) << c.name;
        EXPECT_FALSE(FileExists(inst.baseDirectory + "FIDONET.JHR")) << c.name;
        RemoveTree(inst.root);
    }
}

TEST(RunTest, MissingEcholistEndsOnTheDisplay) {
    Installation inst = MakeInstallation("noecho");
    const std::string areasBefore = ReadFile(inst.areasFile);
    ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"missing.na"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, Banner + " - Using echolist 'MISSING.NA'\n - Reading configuration\n" +
                           AllProgress + "\n");
    EXPECT_EQ(ReadFile(inst.areasFile), areasBefore);
    RemoveTree(inst.root);
}

TEST(RunTest, FatalOnTheDisplayLeavesItStanding) {
    struct Case {
        const char* name;
        bool writeEcholist;
        bool writeIndex;
        bool refuseAppendOpen;
        const char* message;
    };
    const Case cases[] = {
        {"no echolist", false, true, false, "Error opening echolist!"},
        {"MAREAS.DAT refuses the append", true, true, true, "Error opening Telegard areas file!"},
        {"no MAREAS.IDX", true, false, false, "Error opening Telegard areas index!"},
    };
    for (const Case& c : cases) {
        InstallationOptions options;
        if (c.writeEcholist) {
            options.echolist = "FIDONET news\n";
        }
        options.writeIndex = c.writeIndex;
        options.records = {LastRecord()};
        Installation inst = MakeInstallation("ondisp", options);
        const std::string areasBefore = ReadFile(inst.areasFile);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [&] {
            if (c.refuseAppendOpen) {
                // The hold's open for appending: refused, the hold reads the
                // file and the append through it fails.
                InjectIoFault(IoOperation::Open, "MAREAS.DAT", 1, EACCES);
            }
        });
        EXPECT_EQ(run.exitCode, 2) << c.name;
        EXPECT_EQ(run.out, Banner + RunHead + AllProgress + "\n") << c.name;
        EXPECT_EQ(ReadFile(inst.areasFile), areasBefore) << c.name;
        // Without a terminal nobody reads the display: the run does not pause.
        EXPECT_TRUE(run.pauses.empty()) << c.name;
        const ScreenShot& shot = run.exitScreen;
        EXPECT_EQ(shot.Line(22 - ScrolledAtExit), "Opening echolist (ECHOES.NA)") << c.name;
        EXPECT_EQ(shot.Line(23 - ScrolledAtExit), c.message) << c.name;
        EXPECT_EQ(shot.Attr(3, 23 - ScrolledAtExit), 0x0C) << c.name;
        EXPECT_EQ(shot.Line(6 - ScrolledAtExit),
                  c.writeEcholist ? "Adding areas . . ." : "Beginning operations")
            << c.name;
        RemoveTree(inst.root);
    }
}

TEST(RunTest, EscapeEndsTheRunAfterTheEntryInHand) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        size_t recordsAdded;
    };
    const Case cases[] = {
        {"Escape waiting before the display", {0x011B}, 1},
        {"Escape behind three other keys", {0x1E61, 0x3B00, 0x4800, 0x011B}, 4},
    };
    for (const Case& c : cases) {
        InstallationOptions options;
        options.echolist = EcholistBytes(
            {{"E1", "one"}, {"E2", "two"}, {"E3", "three"}, {"E4", "four"}, {"E5", "five"}});
        Installation inst = MakeInstallation("escape", options);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [&] {
            for (uint16_t key : c.keys) {
                PushKey(key);
            }
        });
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_EQ(WithoutElapsed(run.out),
                  Banner + RunHead + AllProgress +
                      NormalTail(static_cast<long>(c.recordsAdded), 0,
                                 " - Stopped by Escape before the end of the echolist\n"))
            << c.name;
        EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), c.recordsAdded) << c.name;
        // The pause after Escape only: with no terminal, none after "Finished".
        ASSERT_EQ(run.pauses.size(), 1u) << c.name;
        const ScreenShot& escape = run.pauses[0];
        EXPECT_EQ(escape.seconds, 1u);
        EXPECT_EQ(escape.Line(21), "Added E" + std::to_string(c.recordsAdded) + ":" +
                                       (c.recordsAdded == 1 ? " one" : " four"))
            << c.name;
        EXPECT_EQ(escape.Line(22), "Closing echolist (ECHOES.NA)") << c.name;
        EXPECT_EQ(escape.Line(23), "Escape pressed -- aborting") << c.name;
        const ScreenShot& end = run.closingScreen;
        EXPECT_EQ(end.Line(6), "Finished; exiting") << c.name;
        EXPECT_EQ(end.Line(23), "Escape pressed -- aborting") << c.name;
        RemoveTree(inst.root);
    }
}

TEST(RunTest, EmptyEcholistEndsNormally) {
    InstallationOptions options;
    options.echolist = "";
    Installation inst = MakeInstallation("empty", options);
    const std::string areasBefore = ReadFile(inst.areasFile);
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(WithoutElapsed(run.out), Banner + RunHead + AllProgress + NormalTail(0, 0));
    EXPECT_EQ(ReadFile(inst.areasFile), areasBefore);
    EXPECT_TRUE(run.pauses.empty());
    EXPECT_EQ(run.closingScreen.Line(23), "Opening echolist (ECHOES.NA)");
    EXPECT_EQ(run.closingScreen.Line(22), "");
    RemoveTree(inst.root);
}

TEST(RunTest, LongDataPathWorks) {
    InstallationOptions options;
    options.echolist = "FIDONET news\n";
    options.indexNames = {"INDEXED"};
    Installation inst = MakeInstallation("longdata", options);
    // A data directory of well over 80 characters, holding both area files.
    const std::string dataDirectory =
        inst.root + std::string(60, 'd') + "/" + std::string(60, 'e') + "/";
    std::filesystem::create_directories(dataDirectory);
    std::filesystem::rename(inst.areasFile, dataDirectory + "MAREAS.DAT");
    std::filesystem::rename(inst.indexFile, dataDirectory + "MAREAS.IDX");
    WriteFile(inst.systemDirectory + "CONFIG.TG", ConfigTgBytes(dataDirectory));
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(WithoutElapsed(run.out), Banner + RunHead + AllProgress + NormalTail(1, 0));
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(dataDirectory + "MAREAS.DAT")).size(), 1u);
    RemoveTree(inst.root);
}

TEST(RunTest, BaseCreationFollowsTheWholeSixteenBitSettings) {
    struct Case {
        uint16_t createBases;
        uint16_t baseFormat;
        const char* expectedFile;  // null: no base at all
    };
    const Case cases[] = {
        {1, 1, "FIDONET.JHR"}, {1, 2, "FIDONET.SQD"}, {2, 1, nullptr},
        {0, 2, nullptr},       {1, 0x0101, nullptr},  {0x0101, 1, nullptr},
    };
    for (const Case& c : cases) {
        InstallationOptions options;
        options.createBases = c.createBases;
        options.baseFormat = c.baseFormat;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("bases", options);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        std::string label = std::to_string(c.createBases) + "/" + std::to_string(c.baseFormat);
        EXPECT_EQ(run.exitCode, 0) << label;
        EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 1u) << label;
        for (const char* file : {"FIDONET.JHR", "FIDONET.SQD", "FIDONET.MSI"}) {
            bool expected = c.expectedFile != nullptr &&
                            (strcmp(file, c.expectedFile) == 0 || strcmp(file, "FIDONET.MSI") == 0);
            EXPECT_EQ(FileExists(inst.baseDirectory + file), expected) << label << " " << file;
        }
        RemoveTree(inst.root);
    }
}

TEST(RunTest, FailedBaseCreationIsShownAndTheRunGoesOn) {
    InstallationOptions options;
    options.echolist = "FIDONET news\nSECOND more\n";
    Installation inst = MakeInstallation("basefail", options);
    const std::string bases = inst.baseDirectory;
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [] {
        InjectIoFault(IoOperation::Open, ".JDT", 1, ENOSPC);
        InjectIoFault(IoOperation::Open, ".JDT", 2, ENOSPC);
    });
    // The records stay, and the run says that it did not make the bases.
    EXPECT_EQ(run.exitCode, ExitBasesNotMade);
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 2u);
    EXPECT_NE(run.out.find("\n - Areas added: 2, skipped: 0, bases not created: 2\n"
                           " - Elapsed time: "),
              std::string::npos)
        << run.out;
    // The journal marks each area whose base is missing, and counts them.
    const std::string journal = ReadFile(inst.root + "ZOVEK.LOG");
    for (const char* base : {"FIDONET", "SECOND"}) {
        const size_t line = journal.find(std::string("\tbase=") + base + "\t");
        ASSERT_NE(line, std::string::npos) << journal;
        const size_t check = journal.find("\tcrc=", line);
        ASSERT_NE(check, std::string::npos) << journal;
        EXPECT_EQ(journal.substr(check - 8, 8), "\tmade=no") << base;
    }
    EXPECT_NE(journal.find("\tadded=2\tskipped=0\tnotmade=2\tcrc="), std::string::npos) << journal;
    EXPECT_TRUE(run.pauses.empty());
    const ScreenShot& shot = run.closingScreen;
    EXPECT_EQ(shot.Line(20), "Added FIDONET: news");
    EXPECT_EQ(shot.Line(21), "Error creating message base " + bases + "FIDONET!");
    EXPECT_EQ(shot.Line(22), "Added SECOND: more");
    EXPECT_EQ(shot.Line(23), "Error creating message base " + bases + "SECOND!");
    EXPECT_EQ(shot.Attr(3, 22), 0x03);
    EXPECT_EQ(shot.Attr(3, 23), 0x0C);
    // The first file of each base is the one that could not be made.
    EXPECT_EQ(run.err, "zovek: cannot create message base file " + bases + "FIDONET.JDT: " +
                           "No space left on device\n" +
                           "zovek: cannot create message base file " + bases + "SECOND.JDT: " +
                           "No space left on device\n");
    // Bases made, the same run ends as it always did.
    RemoveTree(inst.root);
    inst = MakeInstallation("basemade", options);
    run = RunZovekInProcess(inst.root, {"echoes.na"});
    EXPECT_EQ(run.exitCode, ExitNormal);
    EXPECT_NE(run.out.find("\n - Areas added: 2, skipped: 0\n"), std::string::npos) << run.out;
    const std::string madeJournal = ReadFile(inst.root + "ZOVEK.LOG");
    EXPECT_EQ(madeJournal.find("made="), std::string::npos) << madeJournal;
    RemoveTree(inst.root);
}

// Redirected, --verbose writes the activity lines as the display shows them,
// the base that could not be made under its area's line.
TEST(RunTest, VerboseLinesFollowTheDisplay) {
    InstallationOptions options;
    options.echolist = "FIDONET news\nSECOND more\n";
    Installation inst = MakeInstallation("verbose", options);
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na", "-v"}, [] {
        InjectIoFault(IoOperation::Open, ".JDT", 1, ENOSPC);
    });
    EXPECT_EQ(run.exitCode, ExitBasesNotMade);
    EXPECT_NE(run.out.find("\nAdded FIDONET: news\nError creating message base " +
                           inst.baseDirectory + "FIDONET!\nAdded SECOND: more\n"),
              std::string::npos)
        << run.out;
    RemoveTree(inst.root);
}

// Every failure names the file as configured, the host path and the reason on
// standard error, also without a terminal; the program's own message and the
// exit code stay.
TEST(RunTest, FailuresSayWhichFileAndWhy) {
    struct Case {
        const char* name;
        std::function<void(const Installation&)> damage;
        int exitCode;
        std::string err;  // ROOT/ stands for the installation's directory
    };
    const Case cases[] = {
        {"missing zovek.dat", [](const Installation& i) { RemoveTree(i.root + "zovek.dat"); }, 2,
         "zovek: cannot open configuration file zovek.dat (ROOT/zovek.dat): No such file or "
         "directory; 'zovekcfg init' makes it\n"},
        {"missing default.dat", [](const Installation& i) { RemoveTree(i.root + "default.dat"); },
         2,
         "zovek: cannot open defaults configuration file default.dat (ROOT/default.dat): No such "
         "file or directory; 'zovekcfg init' makes it\n"},
        {"zovek.dat is a directory",
         [](const Installation& i) {
             RemoveTree(i.root + "zovek.dat");
             std::filesystem::create_directory(i.root + "zovek.dat");
         },
         2, "zovek: cannot open configuration file zovek.dat (ROOT/zovek.dat): Is a directory\n"},
        {"missing MAREAS.IDX", [](const Installation& i) { RemoveTree(i.indexFile); }, 2,
         "zovek: cannot open Telegard areas index tg/data/MAREAS.IDX (ROOT/tg/data/MAREAS.IDX): "
         "No such file or directory\n"},
        {"damaged MAREAS.DAT",
         [](const Installation& i) { WriteFile(i.areasFile, std::string(381, 'x')); }, 2,
         "zovek: damaged Telegard areas file tg/data/MAREAS.DAT (ROOT/tg/data/MAREAS.DAT): it "
         "ends in a partial area record of 1 of 380 bytes\n"},
        {"data directory on an unmapped drive",
         [](const Installation& i) {
             WriteFile(i.systemDirectory + "CONFIG.TG", ConfigTgBytes("Q:\\TG\\DATA\\"));
         },
         2,
         "zovek: drive Q: is not mapped to a host directory; set ZOVEK_DRIVE_Q\n"
         "zovek: cannot open Telegard areas file Q:\\TG\\DATA\\MAREAS.DAT: drive Q: is not "
         "mapped to a host directory\n"},
        {"base directory not there",
         [](const Installation& i) { std::filesystem::remove(i.baseDirectory); }, 2,
         "zovek: cannot make message bases in directory msgbase/ (ROOT/msgbase): "
         "No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.relativeDirectories = true;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("why", options);
        c.damage(inst);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        EXPECT_EQ(run.exitCode, c.exitCode);
        std::string err = c.err;
        for (size_t at = err.find("ROOT/"); at != std::string::npos; at = err.find("ROOT/")) {
            err.replace(at, 5, inst.root);
        }
        EXPECT_EQ(run.err, err);
        RemoveTree(inst.root);
    }
}

// Comment lines name no echo; a tag of strip-set characters leaves no base
// name; the areas MAREAS.DAT holds count as taken before the index lists
// them. The counts before the elapsed time say what was done.
TEST(RunTest, CommentsEmptyBaseNamesAndAreasOfTheFileAreNotAdded) {
    InstallationOptions options;
    options.records = {MakeAreaRecord("In the file", "inFile", 1)};
    options.indexNames = {"INDEXED"};
    options.createBases = 0;
    options.echolist = "; FidoNet backbone list\n"
                       ";COMMENT here\n"
                       "   ;" + std::string(300, 'c') + " long comment\n"
                       "SYSOP  only ; not a comment\n"
                       "........ dots only\n"
                       "INFILE  listed in MAREAS.DAT only\n"
                       "INDEXED in the index\n"
                       "NEWECHO a new one\n";
    Installation inst = MakeInstallation("comments", options);
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(WithoutElapsed(run.out), Banner + RunHead + AllProgress + NormalTail(2, 3));
    std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(LengthPrefixedText(records[1].baseName), "SYSOP");
    EXPECT_EQ(LengthPrefixedText(records[1].description), "only ; not a comment");
    EXPECT_EQ(LengthPrefixedText(records[2].baseName), "NEWECHO");
    EXPECT_TRUE(run.pauses.empty());
    const ScreenShot& shot = run.closingScreen;
    EXPECT_EQ(shot.Line(18), "Opening echolist (ECHOES.NA)");
    EXPECT_EQ(shot.Line(19), "Added SYSOP: only ; not a comment");
    EXPECT_EQ(shot.Line(20), "Skipped ........: dots only");
    EXPECT_EQ(shot.Line(21), "Skipped INFILE: listed in MAREAS.DAT only");
    EXPECT_EQ(shot.Line(22), "Skipped INDEXED: in the index");
    EXPECT_EQ(shot.Line(23), "Added NEWECHO: a new one");
    RemoveTree(inst.root);
}

// Run again before INDEX BUILD ALL: every area of the first run is in
// MAREAS.DAT, so nothing is added twice and no base is shared.
TEST(RunTest, ASecondRunBeforeTheIndexIsRebuiltAddsNothing) {
    InstallationOptions options;
    options.echolist = "FIDONET news\nSECOND more\nfidonet again\n";
    Installation inst = MakeInstallation("twice", options);
    ChildResult first = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(WithoutElapsed(first.out), Banner + RunHead + AllProgress + NormalTail(2, 1));
    const TreeSnapshot after = SnapshotTree(inst.root);
    ChildResult second = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(WithoutElapsed(second.out), Banner + RunHead + AllProgress + NormalTail(0, 3));
    // Only the run journal grew.
    EXPECT_EQ(TreeDifferences(after, SnapshotTree(inst.root)),
              std::vector<std::string>{"changed ZOVEK.LOG"});
    RemoveTree(inst.root);
}

// Help and version print and touch nothing, even with no installation here.
TEST(RunTest, HelpAndVersion) {
    const std::string usage =
        "ZOVEK <echolist>\n\n"
        "<echolist> should be the listing of areas to add to Telegard, in a BACKBONE.NA\n"
        "format.  The BACKBONE.NA format is just like this:\n\n"
        "AREATAG   Description\n";
    // --help goes on with the options and the exit codes.
    const std::string options =
        "\nOptions:\n"
        "  --network NAME  go by zovek.ini's [network NAME]: its echolist (unless one\n"
        "                  is given), defaults file, selection and names; without it\n"
        "                  the network whose echolist the echolist is, if any\n"
        "  --verbose, -v   with no display (no terminal), write each activity line of\n"
        "                  the display to standard output as well\n"
        "  --help, -h      show this text\n"
        "  --version       show the banner only\n"
        "\nExit codes:\n"
        "  0      the run ended, also when ended by Escape; --help, --version\n"
        "  1      no echolist was given, or --network names no network\n"
        "  2      a file cannot be opened, read or written (MAREAS.DAT held by\n"
        "         another run too), the message base directory cannot be used,\n"
        "         zovek.ini cannot be understood, or an echolist line is longer\n"
        "         than 1 MiB\n"
        "  3      the run went through, but message bases could not be created\n"
        "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP)\n";
    const std::string root = MakeTempDir("help");
    for (const char* help : {"--help", "-h", "-?", "/?"}) {
        ChildResult run = RunZovekBinary(ZOVEK_BINARY, root, {help});
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_EQ(run.out, Banner + usage + options) << help;
        EXPECT_EQ(run.err, "") << help;
    }
    ChildResult version = RunZovekBinary(ZOVEK_BINARY, root, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, Banner);
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(SnapshotTree(root).empty());
    RemoveTree(root);
}

TEST(RunTest, SameBaseNameTwiceInOneRunIsSkipped) {
    InstallationOptions options;
    options.createBases = 0;
    options.echolist = "COMP.LANG.C first\nCOMP.LANG.PASCAL second\nCONFIG no device\n";
    Installation inst = MakeInstallation("dup", options);
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(LengthPrefixedText(records[0].baseName), "COMPLAN");
    EXPECT_EQ(LengthPrefixedText(records[1].baseName), "CONFIG");
    EXPECT_EQ(static_cast<uint32_t>(records[1].sequenceNumber), 2u);
    EXPECT_TRUE(run.pauses.empty());
    EXPECT_EQ(run.closingScreen.Line(21), "Added COMP.LANG.C: first");
    EXPECT_EQ(run.closingScreen.Line(22), "Skipped COMP.LANG.PASCAL: second");
    EXPECT_EQ(run.closingScreen.Line(23), "Added CONFIG: no device");
    RemoveTree(inst.root);
}

TEST(RunTest, ShortWriteKeepsWholeRecordsAndStops) {
    const std::string writeError = "Error writing Telegard areas file!";
    struct Case {
        const char* name;
        int failingCuts;
        size_t bytesLeft;  // past the whole records
        std::string lineAbove;
        std::string lastLine;
    };
    const Case cases[] = {
        {"cut back", 0, 0, "Added FIRST: one", writeError},
        {"every cut back fails", 3, 100, writeError,
         "Error cutting Telegard areas file back to its last whole record!"},
    };
    for (const Case& c : cases) {
        InstallationOptions options;
        options.records = {LastRecord()};
        options.echolist = "FIRST one\nSECOND two\nTHIRD three\n";
        Installation inst = MakeInstallation("short", options);
        const std::string areasBefore = ReadFile(inst.areasFile);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [&c] {
            InjectIoFault(IoOperation::Write, "MAREAS.DAT", 2, ENOSPC, 100);
            for (int cut = 1; cut <= c.failingCuts; ++cut) {
                InjectIoFault(IoOperation::Truncate, "MAREAS.DAT", cut, EIO);
            }
        });
        EXPECT_EQ(run.exitCode, 2) << c.name;
        const std::string areas = ReadFile(inst.areasFile);
        ASSERT_EQ(areas.size(), areasBefore.size() + MessageAreaRecordSize + c.bytesLeft) << c.name;
        EXPECT_EQ(LengthPrefixedText(AreaRecordsFromBytes(areas)[1].baseName), "FIRST") << c.name;
        EXPECT_FALSE(FileExists(inst.baseDirectory + "SECOND.JHR")) << c.name;
        EXPECT_FALSE(PausedFor(run, 5)) << c.name;
        const ScreenShot& shot = run.exitScreen;
        EXPECT_EQ(shot.Line(22 - ScrolledAtExit), c.lineAbove) << c.name;
        EXPECT_EQ(shot.Line(23 - ScrolledAtExit), c.lastLine) << c.name;
        EXPECT_EQ(shot.Attr(3, 23 - ScrolledAtExit), 0x0C) << c.name;
        EXPECT_EQ(shot.Line(21 - ScrolledAtExit).find("SECOND"), std::string::npos) << c.name;
        EXPECT_EQ(run.out, Banner + RunHead + AllProgress + "\n") << c.name;
        RemoveTree(inst.root);
    }
}

// The clock is read once before the loop, then for each added area by the
// append and by the JAM header; the signal arrives while the second record is
// being stamped.
int clockCalls;
int32_t SignallingClock() {
    if (++clockCalls == 4) {
        raise(SIGTERM);
    }
    return 1000000;
}

// MAREAS.DAT's size as the file system gives it at each flush to disk.
std::string sizesAtFlush;
std::string areasFileOfRun;
void NoteAreasFileSize() {
    struct stat info {};
    sizesAtFlush += std::to_string(stat(areasFileOfRun.c_str(), &info) == 0 ? info.st_size : -1);
    sizesAtFlush += " ";
}

TEST(RunTest, SignalFinishesTheEntryInHandThenExits) {
    InstallationOptions options;
    options.echolist = "FIRST one\nSECOND two\nTHIRD three\n";
    Installation inst = MakeInstallation("signal", options);
    areasFileOfRun = inst.areasFile;
    ChildResult run = RunZovekInProcess(
        inst.root, {"echoes.na"},
        [] {
            clockCalls = 0;
            SetClockOverride(SignallingClock);
            ClearFlushFaults();
            TakeWrittenFileSystemsAsFlushed();
            sizesAtFlush.clear();
            SetFlushHook(NoteAreasFileSize);
        },
        [] { return sizesAtFlush; });
    // What the run wrote went to disk as at a normal end: the one file
    // system, flushed once with both records in MAREAS.DAT.
    EXPECT_EQ(run.note, std::to_string(2 * MessageAreaRecordSize) + " ");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, ExitSignalBase + SIGTERM);
    std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(ReadFile(inst.areasFile).size(), 2 * MessageAreaRecordSize);
    EXPECT_EQ(LengthPrefixedText(records[1].baseName), "SECOND");
    EXPECT_TRUE(FileExists(inst.baseDirectory + "SECOND.JHR"));
    EXPECT_FALSE(FileExists(inst.baseDirectory + "THIRD.JHR"));
    EXPECT_EQ(run.out, Banner + RunHead + AllProgress +
                           " - Areas added: 2, skipped: 0\n - Stopped by signal SIGTERM\n\n" +
                           Reminder);
    // The journal's end line says so, with the signal.
    const std::string journal = ReadFile(inst.root + "ZOVEK.LOG");
    EXPECT_NE(journal.find("\thow=signal\tadded=2\tskipped=0\tsignal=" + std::to_string(SIGTERM) +
                           "\tcrc="),
              std::string::npos)
        << journal;
    RemoveTree(inst.root);
}

// With bases to create, a message base directory that cannot take them
// stops the run before the display and before anything is written; a run
// that creates no bases does not look at it.
TEST(RunTest, ABaseDirectoryThatCannotTakeBasesStopsTheRunBeforeTheDisplay) {
    struct Case {
        const char* name;
        std::function<void(const Installation&)> damage;
        bool refuseWrites;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const Installation& i) { RemoveTree(i.baseDirectory); }, false,
         "No such file or directory"},
        {"a file",
         [](const Installation& i) {
             RemoveTree(i.baseDirectory);
             WriteFile(i.root + "msgbase", "not a directory");
         },
         false, "Not a directory"},
        {"not writable", [](const Installation&) {}, true, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.relativeDirectories = true;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("basedir", options);
        c.damage(inst);
        const TreeSnapshot before = SnapshotTree(inst.root);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [&c] {
            if (c.refuseWrites) {
                InjectIoFault(IoOperation::CheckWritable, "msgbase", 1, EACCES);
            }
        });
        EXPECT_EQ(run.exitCode, ExitFatal);
        EXPECT_EQ(run.out,
                  Banner + RunHead + AllProgress + "Error opening message base directory!\n");
        EXPECT_EQ(run.err, "zovek: cannot make message bases in directory msgbase/ (" + inst.root +
                               "msgbase): " + c.reason + "\n");
        EXPECT_TRUE(run.pauses.empty());
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), std::vector<std::string>{});
        RemoveTree(inst.root);
    }
    InstallationOptions options;
    options.createBases = 0;
    options.echolist = "FIDONET news\n";
    Installation inst = MakeInstallation("nobases", options);
    RemoveTree(inst.baseDirectory);
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
    EXPECT_EQ(run.exitCode, ExitNormal);
    EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 1u);
    RemoveTree(inst.root);
}

// The echolist argument names a file exactly as typed when there is one;
// otherwise DOS's upper-case name finds it. The run shows the upper-case name.
TEST(RunTest, TheEcholistIsLookedUpAsTypedFirst) {
    struct Case {
        const char* argument;
        bool lowerFile;  // new.na is there beside NEW.NA
        const char* added;
    };
    const Case cases[] = {
        {"new.na", true, "LOWER"},
        {"NEW.NA", true, "UPPER"},
        {"New.Na", true, "UPPER"},
        {"new.na", false, "UPPER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + (c.lowerFile ? " beside new.na" : " alone"));
        InstallationOptions options;
        options.createBases = 0;
        Installation inst = MakeInstallation("astyped", options);
        WriteFile(inst.root + "NEW.NA", "UPPER from NEW.NA\n");
        if (c.lowerFile) {
            WriteFile(inst.root + "new.na", "LOWER from new.na\n");
        }
        ChildResult run = RunZovekInProcess(inst.root, {c.argument});
        EXPECT_EQ(run.exitCode, ExitNormal);
        EXPECT_EQ(run.out.rfind(Banner + " - Using echolist 'NEW.NA'\n", 0), 0u) << run.out;
        const std::vector<MessageAreaRecord> records =
            AreaRecordsFromBytes(ReadFile(inst.areasFile));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(LengthPrefixedText(records[0].baseName), c.added);
        EXPECT_TRUE(run.pauses.empty());
        EXPECT_EQ(run.closingScreen.Line(22), "Opening echolist (NEW.NA)");
        RemoveTree(inst.root);
    }
}

// A "zovek: " line is one line whatever its paths hold: a control byte shows
// as its glyph in either path, and the host path is the host's own text.
TEST(RunTest, AFailureLineStaysOneLine) {
    struct Case {
        const char* name;
        const char* locale;
        std::string systemDirectory;
        std::string dosShown;   // the directory as the DOS path shows it
        std::string hostShown;  // and as the host path does
    };
    const Case cases[] = {
        {"line feed", "C.UTF-8", "tg\nx/", "tg\u25D9x/", "tg\u25D9x/"},
        {"tab and DEL", "C.UTF-8", "t\tg\x7F/", "t\u25CBg\u2302/", "t\u25CBg\u2302/"},
        {"UTF-8 name", "C.UTF-8", "Gr\u00FC\u00DFe/", "Gr\u251C\u255D\u251C\u0192e/",
         "Gr\u00FC\u00DFe/"},
        {"UTF-8 name without a UTF-8 locale", "C", "Gr\u00FC\u00DFe/", "Gr+++?e/", "Gr????e/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("oneline", options);
        WriteFile(inst.root + "zovek.dat", RecordBytes(MakeMainConfig(c.systemDirectory, 1)));
        SetChildLocale(c.locale);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        SetChildLocale(DefaultChildLocale);
        EXPECT_EQ(run.exitCode, ExitFatal);
        EXPECT_EQ(run.err, "zovek: cannot open Telegard configuration " + c.dosShown +
                               "CONFIG.TG (" + inst.root + c.hostShown +
                               "CONFIG.TG): No such file or directory\n");
        RemoveTree(inst.root);
    }
}

}  // namespace
