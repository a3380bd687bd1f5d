// The run journal: what a run that reached its loop writes to ZOVEK.LOG, line
// by line, however it ended, and how the journal reads back.
#include "journal/journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "platform/pc.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

namespace {

TEST(RunJournal, ANormalRunJournalsEveryAreaItAddedAndTheFilesItMade) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.records = {MakeAreaRecord("Old", "OLD", 7)};
    options.indexNames = {"INDEXED"};
    // A tag in lower case names its base in upper case and its files as the
    // tag has it, as DOS would find them either way.
    options.echolist = "; header\nFIDONET news\nINDEXED known\nSecond more\n";
    Installation inst = MakeInstallation("journal", options);
    const long sizeBefore = static_cast<long>(ReadFile(inst.areasFile).size());
    ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
    ASSERT_EQ(run.exitCode, 0);
    const std::vector<JournalRun> runs = ReadJournal(inst);
    ASSERT_EQ(runs.size(), 1u);
    const JournalRun& journalled = runs[0];
    EXPECT_EQ(journalled.echolist, "ECHOES.NA");
    EXPECT_EQ(journalled.areasPath, "tg/data/MAREAS.DAT");
    EXPECT_EQ(journalled.areasHost, inst.areasFile);
    EXPECT_EQ(journalled.areasSizeBefore, sizeBefore);
    EXPECT_EQ(journalled.started, JournalTime(FixedClockTime));
    EXPECT_TRUE(journalled.ended);
    EXPECT_EQ(journalled.how, "finished");
    ASSERT_EQ(journalled.areas.size(), 2u);
    const char* tags[] = {"FIDONET", "Second"};
    const char* names[] = {"FIDONET", "SECOND"};
    for (size_t i = 0; i < 2; ++i) {
        const JournalArea& area = journalled.areas[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(area.sequence, 8 + i);
        EXPECT_EQ(area.tag, tags[i]);
        EXPECT_EQ(area.baseName, names[i]);
        EXPECT_EQ(area.basePath, std::string("msgbase/") + tags[i]);
        EXPECT_EQ(area.baseHost, inst.baseDirectory + tags[i]);
        EXPECT_EQ(area.format, "jam");
        ASSERT_EQ(area.files.size(), 5u);
        for (const BaseFileMade& file : area.files) {
            const std::string bytes = ReadFile(area.baseHost + file.extension);
            EXPECT_EQ(file.size, bytes.size()) << file.extension;
            EXPECT_EQ(file.hash, BaseFileHash(bytes.data(), bytes.size())) << file.extension;
        }
    }
    // A person reads it too: one line a thing, the kind first.
    const std::string text = ReadFile(inst.root + JournalFileName);
    EXPECT_EQ(text.rfind("run\tid=", 0), 0u) << text;
    EXPECT_NE(text.find("\tareas=tg/data/MAREAS.DAT\t"), std::string::npos) << text;
    EXPECT_NE(text.find("end\trun=" + journalled.id + "\thow=finished\tadded=2\tskipped=1\n"),
              std::string::npos)
        << text;
    RemoveTree(inst.root);
}

// Escape, a failed write and an unwritable journal: the end line says how the
// run ended, and a journal that cannot be written does not stop the run.
TEST(RunJournal, HowTheRunEnded) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.createBases = 0;
    options.echolist = "ONE one\nTWO two\nTHREE three\n";
    {
        Installation inst = MakeInstallation("jescape", options);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [] { PushKey(0x011B); });
        EXPECT_EQ(run.exitCode, 0);
        const std::vector<JournalRun> runs = ReadJournal(inst);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].how, "escape");
        EXPECT_EQ(runs[0].areas.size(), 1u);
        EXPECT_EQ(runs[0].areas[0].format, "none");
        EXPECT_TRUE(runs[0].areas[0].files.empty());
        RemoveTree(inst.root);
    }
    {
        Installation inst = MakeInstallation("jfailed", options);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"}, [] {
            InjectIoFault(IoOperation::Write, "MAREAS.DAT", 2, ENOSPC);
        });
        EXPECT_EQ(run.exitCode, 2);
        const std::vector<JournalRun> runs = ReadJournal(inst);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].how, "failed");
        EXPECT_EQ(runs[0].areas.size(), 1u);
        RemoveTree(inst.root);
    }
    {
        Installation inst = MakeInstallation("jnone", options);
        std::filesystem::create_directory(inst.root + JournalFileName);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "zovek: cannot write run journal ZOVEK.LOG (" + inst.root +
                               "ZOVEK.LOG): Is a directory\n");
        EXPECT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 3u);
        RemoveTree(inst.root);
    }
}

TEST(RunJournal, ValuesReadBackWhateverTheyHold) {
    const JournalLine written = {"area",
                                 {{"run", "1"},
                                  {"seq", "3"},
                                  {"tag", std::string("A\tB%C\x01\x7F\xC0", 8)},
                                  {"path", "C:\\TG\\MSGS\\A B"},
                                  {"files", ".JDT:0:cbf29ce484222325"}}};
    const std::string text = JournalLine{"run", {{"id", "1"}, {"size", "0"}}}.Text() +
                             written.Text() + "later\tkind=ignored\n";
    EXPECT_EQ(written.Text().find('\x01'), std::string::npos);
    EXPECT_NE(written.Text().find("C:\\TG\\MSGS\\A B"), std::string::npos);
    std::vector<JournalRun> runs;
    std::string error;
    ASSERT_TRUE(ParseJournal(text, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].areas.size(), 1u);
    EXPECT_EQ(runs[0].areas[0].tag, std::string("A\tB%C\x01\x7F\xC0", 8));
    EXPECT_EQ(runs[0].areas[0].basePath, "C:\\TG\\MSGS\\A B");
    EXPECT_FALSE(runs[0].ended);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"run\tsize=1\n", "line 1: a run line needs an id and a size"},
        {"run\tid=1\tsize=0\narea\trun=2\tseq=1\n",
         "line 2: names a run the journal does not have"},
        {"run\tid=1\tsize=0\narea\trun=1\tseq=x\n",
         "line 2: an area line needs a sequence number and well-formed files"},
        {"run\tid=%G1\tsize=0\n", "line 1: not a journal line"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseJournal(c.text, &runs, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// Each kind of line as its builder makes it, byte for byte, and read back.
TEST(RunJournal, EachKindOfLineReadsBackAsBuilt) {
    const JournalArea area{7,
                           "FIDO.TEST",
                           "FIDO_TES",
                           "C:\\TG\\MSGS\\FIDO_TES",
                           "/bbs/msgs/FIDO_TES",
                           "jam",
                           {{".JHR", 1024, 0x1234}}};
    const JournalLine lines[] = {
        RunStartLine("99", 0, "ECHOES.NA", "C:\\TG\\MAREAS.DAT", "/bbs/mareas.dat", 760),
        AreaAddedLine("99", area),
        RunEndLine("99", JournalEndSignal, 1, 2, 15, "Error writing!"),
        UndoneLine("99", 86400),
    };
    const char* expected[] = {
        "run\tid=99\tstarted=1970-01-01T00:00:00Z\techolist=ECHOES.NA\tareas=C:\\TG\\MAREAS.DAT"
        "\thost=/bbs/mareas.dat\tsize=760\n",
        "area\trun=99\tseq=7\ttag=FIDO.TEST\tbase=FIDO_TES\tpath=C:\\TG\\MSGS\\FIDO_TES"
        "\thost=/bbs/msgs/FIDO_TES\tformat=jam\tfiles=.JHR:1024:0000000000001234\n",
        "end\trun=99\thow=signal\tadded=1\tskipped=2\tsignal=15\treason=Error writing!\n",
        "undone\trun=99\tat=1970-01-02T00:00:00Z\n",
    };
    std::string text;
    for (size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(lines[i].Text(), expected[i]);
        text += lines[i].Text();
    }
    EXPECT_EQ(RunEndLine("1", JournalEndFinished, 0, 0, 0, nullptr).Text(),
              "end\trun=1\thow=finished\tadded=0\tskipped=0\n");

    std::vector<JournalRun> runs;
    std::string error;
    ASSERT_TRUE(ParseJournal(text, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    const JournalRun& run = runs[0];
    EXPECT_EQ(run.id, "99");
    EXPECT_EQ(run.echolist, "ECHOES.NA");
    EXPECT_EQ(run.areasHost, "/bbs/mareas.dat");
    EXPECT_EQ(run.areasSizeBefore, 760);
    ASSERT_EQ(run.areas.size(), 1u);
    EXPECT_EQ(run.areas[0].sequence, 7u);
    EXPECT_EQ(run.areas[0].baseHost, "/bbs/msgs/FIDO_TES");
    EXPECT_EQ(run.areas[0].format, "jam");
    ASSERT_EQ(run.areas[0].files.size(), 1u);
    EXPECT_EQ(run.areas[0].files[0].hash, 0x1234u);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.how, JournalEndSignal);
    EXPECT_TRUE(run.undone);
    EXPECT_TRUE(run.areas[0].baseMade);

    // An area whose base could not be made says so, and reads back so; the
    // end line counts such areas.
    JournalLine unmade = AreaAddedLine("99", area);
    MarkBaseNotMade(unmade);
    const std::string unmadeText = unmade.Text();
    EXPECT_EQ(unmadeText,
              std::string(expected[1]).insert(std::strlen(expected[1]) - 1, "\tmade=no"));
    JournalLine end = RunEndLine("99", JournalEndFinished, 1, 0, 0, nullptr);
    NoteBasesNotMade(end, 1);
    EXPECT_EQ(end.Text(), "end\trun=99\thow=finished\tadded=1\tskipped=0\tnotmade=1\n");
    std::vector<JournalRun> unmadeRuns;
    ASSERT_TRUE(ParseJournal(lines[0].Text() + unmadeText + end.Text(), &unmadeRuns, &error))
        << error;
    ASSERT_EQ(unmadeRuns.size(), 1u);
    ASSERT_EQ(unmadeRuns[0].areas.size(), 1u);
    EXPECT_FALSE(unmadeRuns[0].areas[0].baseMade);

    int64_t seconds = 0;
    ASSERT_TRUE(JournalTimeSeconds(run.started, &seconds));
    EXPECT_EQ(seconds, 0);
    ASSERT_TRUE(JournalTimeSeconds(JournalTime(1798093200), &seconds));
    EXPECT_EQ(seconds, 1798093200);
    for (const char* notTime : {"", "2026-12-24", "2026-12-24T06:20:00Zx", "yesterday"}) {
        EXPECT_FALSE(JournalTimeSeconds(notTime, &seconds)) << notTime;
    }
}

}  // namespace
