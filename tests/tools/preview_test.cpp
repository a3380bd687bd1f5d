// zovekcfg preview against the run itself: over the same installations the
// preview names the areas the run then adds, in the same order with the same
// sequence numbers, and the entries it skips, while writing nothing, holding
// nothing and naming the problems that stop the run.
#include "echoes/preview.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "echoes/installation.h"
#include "host/cp437.h"
#include "host/io_faults.h"
#include "journal/journal.h"
#include "platform/test_seams.h"
#include "run/run_display.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

using Json = nlohmann::json;

ChildResult Zovekcfg(const Installation& inst, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEKCFG_BINARY, inst.root, args);
}

// The preview's JSON, read by a strict reader (no comments, no trailing
// commas, valid UTF-8); a document that does not parse fails the test.
Json PreviewJson(const ChildResult& preview) {
    try {
        return Json::parse(preview.out);
    } catch (const Json::exception& error) {
        ADD_FAILURE() << error.what() << "\n" << preview.out;
        return Json::object();
    }
}

// The Activity pane's lines after "Opening echolist", oldest first, from the
// screen the run shows before it ends.
std::vector<std::string> ActivityLines(const ChildResult& run) {
    std::vector<std::string> lines;
    const ScreenShot& shot = run.closingScreen;
    bool opened = false;
    for (int row = ActivityTopRow; row <= ActivityLineRow; ++row) {
        const std::string line = shot.Line(row);
        if (opened) {
            lines.push_back(line);
        }
        opened = opened || line.rfind("Opening echolist", 0) == 0;
    }
    return lines;
}

// Code page 437 bytes as the preview's JSON gives them: their glyphs in UTF-8.
std::string GlyphsOf(const std::string& bytes) {
    std::string text;
    for (const char byte : bytes) {
        char glyph[4];
        text.append(glyph, Cp437ToUtf8(static_cast<uint8_t>(byte), glyph));
    }
    return text;
}

struct AgreeCase {
    const char* name;
    std::string echolist;
    std::function<void(InstallationOptions&)> prepare;
    // Base files that exist before either runs (relative to the root).
    std::vector<std::string> existingFiles;
    // What the preview must say, in order: "add" or the skip code.
    std::vector<std::string> actions;
    long comments;
    std::string zovekIni = {};  // written beside zovek.dat when not empty
};

TEST(PreviewTest, NamesWhatTheRunThenDoes) {
    const AgreeCase cases[] = {
        {"fresh", "FIDONET news\nSECOND more\n", nullptr, {}, {"add", "add"}, 0},
        {"names in MAREAS.IDX",
         "INDEXED known\nfidonet new\nNET not NETMAIL\n",
         [](InstallationOptions& o) {
             o.indexNames = {"indexed", "NETMAIL"};
         },
         {},
         {"indexed", "add", "add"},
         0},
        {"records in MAREAS.DAT",
         "INFILE listed\nNEWECHO new\n",
         [](InstallationOptions& o) {
             o.records = {MakeAreaRecord("Old", "OLD", 40), MakeAreaRecord("In", "inFile", 41)};
         },
         {},
         {"inAreasFile", "add"},
         0},
        {"a duplicate in the list",
         "COMP.LANG.C first\nCOMP.LANG.PASCAL second\nfidonet third\nFIDONET fourth\n",
         nullptr,
         {},
         {"add", "addedEarlier", "add", "addedEarlier"},
         0},
        {"device names",
         "CON a\nnul b\nLPT1: c\nCONSOLE d\nCOM1.FIL e\n",
         nullptr,
         {},
         {"device", "device", "device", "add", "add"},
         0},
        {"empty base names",
         "........ dots\n.:/\\* more\nREAL one\n",
         nullptr,
         {},
         {"noBaseName", "noBaseName", "add"},
         0},
        {"comment lines",
         "; header\n;COMMENT\n   ;" + std::string(300, 'c') + "\nSYSOP a ; b\n",
         nullptr,
         {},
         {"add"},
         3},
        {"base names DOS cannot use",
         "WHAT? a\nA\"B b\nA,B c\nCTRL\x01X d\nDEL\x7F e\nA.? f\nFINE! g\n",
         nullptr,
         {},
         {"dosName", "dosName", "dosName", "dosName", "dosName", "dosName", "add"},
         0},
        {"names chosen in zovek.ini",
         "FIDONET.SYSOP.CHAT a\nFIDONET.SYSOP.HELP b\nfidonet.sysop.echo c\nINDEXED d\n",
         [](InstallationOptions& o) { o.indexNames = {"INDEXED"}; },
         {},
         {"add", "add", "add", "add"},
         0,
         "[names]\nFidonet.Sysop.Help = fidhelp\nFIDONET.SYSOP.ECHO = FIDECHO\n"
         "INDEXED = INDEX2\n"},
        {"a chosen name that is taken",
         "FIDONET.SYSOP.CHAT a\nFIDONET.SYSOP.HELP b\n",
         nullptr,
         {},
         {"add", "addedEarlier"},
         0,
         "[names]\nFIDONET.SYSOP.HELP = fidonet\n"},
        {"existing JAM base files",
         "OLDBASE kept\nNEWBASE made\n",
         nullptr,
         {"msgbase/OLDBASE.JHR", "msgbase/oldbase.jlr"},
         {"add", "add"},
         0},
        // Read as UTF-8, and (one byte is not UTF-8) as code page 437 bytes.
        {"a UTF-8 echolist",
         "GRUSS Caf\xC3\xA9 \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F"
         "e\nEURO\xE2\x82\xAC the euro\nHALF \xC2\xBD of it\n",
         nullptr,
         {},
         {"add", "notCodePage437", "add"},
         0},
        {"an echolist that is UTF-8 but for one byte",
         "GRUSS Caf\xC3\xA9 \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F"
         "e\nEURO the euro \xE2\x82\xAC\x80\n",
         nullptr,
         {},
         {"add", "add"},
         0},
        {"existing Squish base files",
         "OLDSQ kept\nNEWSQ made\n",
         [](InstallationOptions& o) { o.baseFormat = BaseFormatSquish; },
         {"msgbase/OLDSQ.SQD"},
         {"add", "add"},
         0},
        // A name an unselected entry would have taken is free for the next.
        {"selected by [select]",
         "FIDONEWS a\nLINUX b\nFIDOTEST c\nFidoChat d\n; x\nFIDONEWS2 e\nLINUX.TEST f\n"
         "FIDOTESTX g\nSYSOP h\n",
         [](InstallationOptions& o) {
             o.hostSettings = "[select]\nonly = fido* LINUX*\nexcept = *TEST ; not these\n";
         },
         {},
         {"add", "add", "notSelected", "add", "addedEarlier", "notSelected", "add", "notSelected"},
         1},
    };
    for (const AgreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.relativeDirectories = true;
        options.echolist = c.echolist;
        if (c.prepare) {
            c.prepare(options);
        }
        Installation inst = MakeInstallation("agree", options);
        if (!c.zovekIni.empty()) {
            WriteFile(inst.root + "zovek.ini", c.zovekIni);
        }
        for (const std::string& file : c.existingFiles) {
            WriteFile(inst.root + file, "mine");
        }
        const TreeSnapshot before = SnapshotTree(inst.root);
        const std::string areasBefore = ReadFile(inst.areasFile);

        ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na", "--json"});
        ASSERT_EQ(preview.exitCode, 0) << preview.err;
        EXPECT_EQ(preview.err, "");
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), std::vector<std::string>{});
        const Json shown = PreviewJson(preview);
        EXPECT_EQ(shown["runWouldSucceed"], true);
        EXPECT_EQ(shown["totals"]["comments"], c.comments);
        const Json& entries = shown["entries"];
        ASSERT_EQ(entries.size(), c.actions.size()) << preview.out;
        for (size_t i = 0; i < entries.size(); ++i) {
            const Json& entry = entries[i];
            EXPECT_EQ(entry["action"] == "add" ? "add" : entry["skip"], c.actions[i]) << i;
        }

        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The records appended are the preview's adds, in order.
        const std::vector<MessageAreaRecord> records =
            AreaRecordsFromBytes(ReadFile(inst.areasFile));
        const size_t oldCount = areasBefore.size() / MessageAreaRecordSize;
        std::vector<std::string> appended;
        for (size_t i = oldCount; i < records.size(); ++i) {
            appended.push_back(GlyphsOf(LengthPrefixedText(records[i].baseName)) + "/" +
                               GlyphsOf(LengthPrefixedText(records[i].description)) + "/" +
                               std::to_string(records[i].sequenceNumber));
        }
        std::vector<std::string> previewedAdds;
        std::vector<std::string> previewedLines;
        for (const Json& entry : entries) {
            const bool add = entry["action"] == "add";
            if (add) {
                previewedAdds.push_back(entry["baseName"].get<std::string>() + "/" +
                                        entry["description"].get<std::string>() + "/" +
                                        std::to_string(entry["sequenceNumber"].get<uint32_t>()));
            }
            previewedLines.push_back((add ? "Added " : "Skipped ") +
                                     entry["tag"].get<std::string>() + ":");
        }
        EXPECT_EQ(appended, previewedAdds);
        // Every activity line, added or skipped, begins as the preview says.
        std::vector<std::string> activity = ActivityLines(run);
        ASSERT_EQ(activity.size(), previewedLines.size());
        for (size_t i = 0; i < activity.size(); ++i) {
            EXPECT_EQ(activity[i].substr(0, previewedLines[i].size()), previewedLines[i]);
        }
        EXPECT_NE(
            run.out.find(" - Areas added: " + std::to_string(shown["totals"]["added"].get<long>()) +
                         ", skipped: " + std::to_string(shown["totals"]["skipped"].get<long>()) +
                         "\n"),
            std::string::npos)
            << run.out;

        // A base whose files exist is left as it is: the journal says the
        // run made no file for it, and made one for every other.
        std::vector<JournalRun> runs;
        std::string error;
        ASSERT_TRUE(ParseJournal(ReadFile(inst.root + JournalFileName), &runs, &error)) << error;
        ASSERT_EQ(runs.size(), 1u);
        size_t journalled = 0;
        for (const Json& entry : entries) {
            if (entry["action"] != "add") {
                continue;
            }
            ASSERT_LT(journalled, runs[0].areas.size());
            const JournalArea& area = runs[0].areas[journalled++];
            EXPECT_EQ(area.tag, entry["tag"]);
            EXPECT_EQ(area.basePath, entry["basePath"]);
            EXPECT_EQ(area.files.empty(), !entry["existingFiles"].empty()) << area.tag;
            // The files made lie where the preview said the base would.
            for (const BaseFileMade& file : area.files) {
                EXPECT_TRUE(FileExists(entry["baseHost"].get<std::string>() + file.extension))
                    << area.tag << file.extension;
            }
        }
        EXPECT_EQ(journalled, runs[0].areas.size());
        for (const std::string& file : c.existingFiles) {
            EXPECT_EQ(ReadFile(inst.root + file), "mine") << file;
        }
        RemoveTree(inst.root);
    }
}

// The existing files the preview names are exactly those of the base that
// are there, named as the run names them; the table says the same.
TEST(PreviewTest, NamesTheExistingFilesOfABaseInTextAndJson) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = "OLDBASE kept\nNEWBASE made\n";
    Installation inst = MakeInstallation("existing", options);
    WriteFile(inst.baseDirectory + "OLDBASE.JHR", "mine");
    WriteFile(inst.baseDirectory + "OLDBASE.JDT", "");
    ChildResult json = Zovekcfg(inst, {"preview", "--json", "echoes.na"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json shown = PreviewJson(json);
    EXPECT_EQ(shown["entries"][0]["existingFiles"],
              Json::array({"msgbase/OLDBASE.JDT", "msgbase/OLDBASE.JHR"}));
    EXPECT_EQ(shown["entries"][1]["existingFiles"], Json::array());
    EXPECT_EQ(shown["bases"]["format"], FindBaseFormat(BaseFormatJam)->name);

    ChildResult text = Zovekcfg(inst, {"preview", "echoes.na"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The host paths are the installation's, wherever MakeTempDir put it; the
    // column of host paths is as wide as the longest of them.
    const std::string root = inst.root;
    const std::string oldHost = root + "msgbase/OLDBASE";
    const std::string hostHeading = "Host path";
    const size_t hostWidth = std::max(hostHeading.size(), oldHost.size());
    auto padded = [hostWidth](const std::string& cell) {
        return cell + std::string(hostWidth - cell.size(), ' ');
    };
    const std::string expected =
        "Echolist       ECHOES.NA (" + root + "ECHOES.NA)\n" +
        "Areas file     tg/data/MAREAS.DAT (" + root + "tg/data/MAREAS.DAT)\n" +
        "Areas index    tg/data/MAREAS.IDX (" + root + "tg/data/MAREAS.IDX)\n" +
        "Message bases  JAM, created in msgbase/ (" + root + "msgbase/)\n" + "\n" +
        "#  Action  Tag      Base     Seq  Base path        " + padded(hostHeading) + "  Note\n" +
        "1  add     OLDBASE  OLDBASE    1  msgbase/OLDBASE  " + padded(oldHost) +
        "  its base exists (OLDBASE.JDT, OLDBASE.JHR) and is left as it is\n" +
        "2  add     NEWBASE  NEWBASE    2  msgbase/NEWBASE  " + root + "msgbase/NEWBASE\n" + "\n" +
        "2 to add, 0 to skip, 0 comment lines\n";
    EXPECT_EQ(text.out, expected);
    RemoveTree(inst.root);
}

// The selection in force is named above the table, and the totals say how
// many entries it leaves out.
TEST(PreviewTest, ShowsTheSelectionAndWhatItLeavesOut) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = "ASM_CODE a\nBBS_ADS b\nC_ECHO c\n";
    options.hostSettings = "[select]\nexcept = B* C?ECHO\n";
    Installation inst = MakeInstallation("selection", options);
    ChildResult text = Zovekcfg(inst, {"preview", "echoes.na"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("\nSelection      except B* C?ECHO\n\n#"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("3  skip    C_ECHO    C_ECHO  "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("not selected\n\n1 to add, 2 to skip (2 not selected), 0 comment "
                            "lines\n"),
              std::string::npos)
        << text.out;

    const Json shown = PreviewJson(Zovekcfg(inst, {"preview", "echoes.na", "--json"}));
    EXPECT_EQ(shown["selection"],
              Json({{"only", Json::array()}, {"except", Json::array({"B*", "C?ECHO"})}}));
    EXPECT_EQ(shown["totals"]["notSelected"], 2);
    EXPECT_EQ(shown["entries"][1]["reason"], "not selected");
    RemoveTree(inst.root);
}

// A run going on holds MAREAS.DAT: the preview neither waits for it nor is
// refused, while a second run is.
TEST(PreviewTest, TakesNoHoldOfTheAreasFile) {
    InstallationOptions options;
    options.echolist = "FIDONET news\n";
    Installation inst = MakeInstallation("hold", options);
    const int fd = open(inst.areasFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na"});
    EXPECT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_NE(preview.out.find("1 to add, 0 to skip"), std::string::npos) << preview.out;
    ChildResult run = RunZovekBinary(ZOVEK_BINARY, inst.root, {"echoes.na"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(DosHeldElsewhereReason), std::string::npos) << run.err;
    close(fd);
    RemoveTree(inst.root);
}

// A reader that meets a run holding MAREAS.DAT with the record it is writing
// half there says a run is adding areas, reads the whole records and calls
// nothing damaged; once the hold is gone, the same fragment is damage.
TEST(PreviewTest, DuringARunReadsOnlyTheWholeRecords) {
    InstallationOptions options;
    options.records = {MakeAreaRecord("Old", "OLD", 1), MakeAreaRecord("Older", "OLDER", 2)};
    options.echolist = "FIDONET news\n";
    Installation inst = MakeInstallation("during", options);
    const std::string record = RecordBytes(MakeAreaRecord("Being written", "HALF", 3));
    WriteFile(inst.areasFile, ReadFile(inst.areasFile) + record.substr(0, 100));
    const int fd = open(inst.areasFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::string note = "note: a run is adding areas now: " + inst.areasFile +
                             " is held, and only the records it holds whole are read\n";

    ChildResult areas = Zovekcfg(inst, {"areas"});
    EXPECT_EQ(areas.exitCode, 0);
    EXPECT_EQ(areas.err, "zovekcfg: areas: " + note);
    EXPECT_NE(areas.out.find("2 areas in "), std::string::npos) << areas.out;
    ChildResult json = Zovekcfg(inst, {"areas", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(PreviewJson(json)["runAddingAreas"], true);
    ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na"});
    EXPECT_EQ(preview.exitCode, 0) << preview.out;
    EXPECT_EQ(preview.err, "zovekcfg: preview: " + note);
    // Numbered after the last whole record, as the run numbers it.
    const Json shown = PreviewJson(Zovekcfg(inst, {"preview", "echoes.na", "--json"}));
    EXPECT_EQ(shown["entries"][0]["sequenceNumber"], 3);

    close(fd);
    areas = Zovekcfg(inst, {"areas"});
    EXPECT_EQ(areas.exitCode, 1);
    EXPECT_NE(areas.err.find("is damaged"), std::string::npos) << areas.err;
    preview = Zovekcfg(inst, {"preview", "echoes.na"});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_NE(preview.err.find("damaged"), std::string::npos) << preview.err;
    RemoveTree(inst.root);
}

struct ProblemCase {
    const char* name;
    std::function<void(const Installation&)> damage;
    std::vector<std::string> messages;  // the run's own words, first the one it stops at
};

// Each problem the run would stop at makes the preview fail with the run's
// message and the run's "zovek: " account of it; nothing is written.
TEST(PreviewTest, NamesTheProblemsThatStopTheRun) {
    const ProblemCase cases[] = {
        {"missing MAREAS.IDX",
         [](const Installation& i) { RemoveTree(i.indexFile); },
         {"Error opening Telegard areas index!"}},
        {"data directory on an unmapped drive",
         [](const Installation& i) {
             WriteFile(i.systemDirectory + "CONFIG.TG", ConfigTgBytes("Q:\\TG\\DATA\\"));
         },
         {"Error opening Telegard areas file!"}},
        {"damaged MAREAS.DAT",
         [](const Installation& i) { WriteFile(i.areasFile, std::string(381, 'x')); },
         {"Error: Telegard areas file is damaged!"}},
        {"missing default.dat",
         [](const Installation& i) { RemoveTree(i.root + "default.dat"); },
         {"Error opening defaults configuration!"}},
        {"missing echolist and MAREAS.IDX",
         [](const Installation& i) {
             RemoveTree(i.echolistPath);
             RemoveTree(i.indexFile);
         },
         {"Error opening echolist!", "Error opening Telegard areas index!"}},
        {"missing message base directory",
         [](const Installation& i) { RemoveTree(i.baseDirectory); },
         {"Error opening message base directory!"}},
        {"message base directory a file and no echolist",
         [](const Installation& i) {
             RemoveTree(i.baseDirectory);
             WriteFile(i.root + "msgbase", "");
             RemoveTree(i.echolistPath);
         },
         {"Error opening message base directory!", "Error opening echolist!"}},
        {"an echolist that never ends",
         [](const Installation& i) {
             RemoveTree(i.echolistPath);
             std::filesystem::create_symlink("/dev/zero", i.echolistPath);
         },
         {"Error reading echolist!"}},
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.relativeDirectories = true;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("problem", options);
        c.damage(inst);
        const TreeSnapshot before = SnapshotTree(inst.root);

        ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na", "--json"});
        EXPECT_EQ(preview.exitCode, 1);
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), std::vector<std::string>{});
        const Json shown = PreviewJson(preview);
        EXPECT_EQ(shown["runWouldSucceed"], false);
        EXPECT_EQ(shown["entries"], Json::array());
        ASSERT_EQ(shown["problems"].size(), c.messages.size()) << preview.out;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(shown["problems"][i]["message"], c.messages[i]);
            EXPECT_NE(preview.err.find(c.messages[i]), std::string::npos) << preview.err;
        }

        // The run stops at the first, and its last line on standard error
        // is how the preview accounts for it.
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        EXPECT_EQ(run.exitCode, 2);
        const std::string detail = shown["problems"][0]["detail"];
        const size_t last = run.err.rfind("zovek: ");
        ASSERT_NE(last, std::string::npos) << run.err;
        const std::string runLine = run.err.substr(last + 7, run.err.size() - last - 8);
        EXPECT_EQ(detail.substr(0, runLine.size()), runLine);
        EXPECT_NE(preview.err.find(runLine), std::string::npos) << preview.err;
        RemoveTree(inst.root);
    }
    // An unmapped drive names the variable to set, once, in zovekcfg's words.
    InstallationOptions options;
    options.echolist = "FIDONET news\n";
    Installation inst = MakeInstallation("unmapped", options);
    WriteFile(inst.systemDirectory + "CONFIG.TG", ConfigTgBytes("Q:\\TG\\DATA\\"));
    ChildResult text = Zovekcfg(inst, {"preview", "echoes.na"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err,
              "zovekcfg: preview: the run would stop: Error opening Telegard areas file! (cannot "
              "open Telegard areas file Q:\\TG\\DATA\\MAREAS.DAT: drive Q: is not mapped to a host "
              "directory; set ZOVEK_DRIVE_Q to the host directory that holds that drive, "
              "or map it in zovek.ini with zovekcfg drive Q: DIR)\n");
    RemoveTree(inst.root);
}

TEST(PreviewTest, BadUse) {
    InstallationOptions options;
    options.echolist = "FIDONET news\n";
    Installation inst = MakeInstallation("baduse", options);
    const TreeSnapshot before = SnapshotTree(inst.root);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"preview"}, "zovekcfg: preview: needs the echolist to preview"},
        {{"preview", "A.NA", "B.NA"}, "zovekcfg: preview: takes one ECHOLIST ('B.NA' is a second)"},
        {{"preview", "echoes.na", "--json=yes"}, "zovekcfg: preview: --json takes no value"},
        {{"preview", "echoes.na", "--xml"}, "zovekcfg: preview: unknown option '--xml'"},
        {{"preview", "echoes.na", "--network", ""},
         "zovekcfg: preview: --network needs a network's name"},
        {{"preview", "--network", "FSX"},
         "zovekcfg: preview: zovek.ini has no network FSX (it has no [network NAME] section)"},
    };
    for (const Case& c : cases) {
        ChildResult result = Zovekcfg(inst, c.args);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    ChildResult help = Zovekcfg(inst, {"help", "preview"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: zovekcfg preview ECHOLIST [--network NAME] [--json]\n", 0), 0u)
        << help.out;
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), std::vector<std::string>{});
    RemoveTree(inst.root);
}

// In one process, a preview leaves nothing of itself behind: a second one
// over the same files says the same (no name counts as added earlier).
TEST(PreviewTest, ASecondPreviewInTheSameProcessSaysTheSame) {
    InstallationOptions options;
    options.echolist = "FIDONET news\nSECOND more\nfidonet again\n";
    Installation inst = MakeInstallation("twice", options);
    const std::string previous = ChangeDirectory(inst.root);
    ResetPlatform();
    ClearIoFaults();
    std::vector<std::vector<EntryVerdict>> verdicts;
    LoadedInstallation installation;
    for (int pass = 0; pass < 2; ++pass) {
        RunPreview preview;
        EXPECT_TRUE(PreviewRun(installation, "echoes.na", &preview));
        verdicts.emplace_back();
        for (const PreviewEntry& entry : preview.entries) {
            verdicts.back().push_back(entry.verdict);
        }
    }
    ChangeDirectory(previous);
    ResetPlatform();
    ClearIoFaults();
    const std::vector<EntryVerdict> expected = {EntryVerdict::Add, EntryVerdict::Add,
                                                EntryVerdict::SkipAddedEarlier};
    EXPECT_EQ(verdicts[0], expected);
    EXPECT_EQ(verdicts[1], expected);
    RemoveTree(inst.root);
}

// A default.dat whose message base directory is empty, or that ends before
// it, means the current directory (DOS finds a bare file name there): the
// preview sees no problem in it and the run makes the bases there, journalled
// under their host paths.
TEST(PreviewTest, AnEmptyBaseDirectoryIsTheCurrentOne) {
    struct Case {
        const char* name;
        size_t defaultsBytes;  // default.dat cut to this many bytes (0: whole)
    };
    const Case cases[] = {
        {"an empty field", 0},
        {"a default.dat too short to hold it", offsetof(DefaultsConfig, baseDirectory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.relativeDirectories = true;
        options.echolist = "FIDONET news\nLINUX penguins\n";
        options.defaults = MakeDefaultsConfig("", BaseFormatJam);
        Installation inst = MakeInstallation("herebase", options);
        if (c.defaultsBytes != 0) {
            const std::string defaults = ReadFile(inst.root + "default.dat");
            WriteFile(inst.root + "default.dat", defaults.substr(0, c.defaultsBytes));
        }
        std::string here = inst.root;
        here.pop_back();

        const ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na", "--json"});
        EXPECT_EQ(preview.exitCode, 0) << preview.out;
        const Json shown = PreviewJson(preview);
        EXPECT_EQ(shown["runWouldSucceed"], true);
        EXPECT_EQ(shown["problems"], Json::array());
        EXPECT_EQ(shown["bases"]["path"], "");
        EXPECT_EQ(shown["bases"]["host"], here);

        const ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.find("Error opening message base directory!"), std::string::npos);
        for (const char* base : {"FIDONET", "LINUX"}) {
            for (const char* extension : JamExtensions) {
                EXPECT_TRUE(FileExists(inst.root + base + extension)) << base << extension;
            }
        }
        const std::vector<JournalRun> runs = ReadJournal(inst);
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].areas.size(), 2u);
        EXPECT_EQ(runs[0].areas[0].basePath, "FIDONET");
        EXPECT_EQ(runs[0].areas[0].baseHost, inst.root + "FIDONET");
        RemoveTree(inst.root);
    }
}

// What the host refuses shows in the preview as in the run: a message base
// directory this program may not write into, and a MAREAS.DAT it may not
// open for appending; a preview opens neither for writing.
TEST(PreviewTest, NamesWhatCannotBeWritten) {
    struct Case {
        const char* name;
        std::vector<const char*> refused;  // host names whose writable check fails
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"message base directory", {"msgbase"}, {"Error opening message base directory!\n"}},
        {"MAREAS.DAT", {"MAREAS.DAT"}, {"Error opening Telegard areas file!"}},
        {"both",
         {"msgbase", "MAREAS.DAT"},
         {"Error opening message base directory!\n", "Error opening Telegard areas file!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallationOptions options;
        options.relativeDirectories = true;
        options.echolist = "FIDONET news\n";
        Installation inst = MakeInstallation("refused", options);
        const TreeSnapshot before = SnapshotTree(inst.root);
        const std::string previous = ChangeDirectory(inst.root);
        ResetPlatform();
        ClearIoFaults();
        for (const char* name : c.refused) {
            InjectIoFault(IoOperation::CheckWritable, name, 1, EACCES);
        }
        RunPreview preview;
        LoadedInstallation installation;
        EXPECT_FALSE(PreviewRun(installation, "echoes.na", &preview));
        ClearIoFaults();
        ChangeDirectory(previous);
        ResetPlatform();
        ClearIoFaults();
        ASSERT_EQ(preview.problems.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(preview.problems[i].message, c.messages[i]);
            EXPECT_EQ(preview.problems[i].file.error, EACCES);
        }
        EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), std::vector<std::string>{});
        RemoveTree(inst.root);
    }
}

}  // namespace
