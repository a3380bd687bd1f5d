// The run journal: what a run that reached its loop writes to ZOVEK.LOG, line
// by line, however it ended, and how the journal reads back.
#include "journal/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "journal/journal_tags.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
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
    const char* descriptions[] = {"news", "more"};
    for (size_t i = 0; i < 2; ++i) {
        const JournalArea& area = journalled.areas[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(area.sequence, 8 + i);
        EXPECT_EQ(area.tag, tags[i]);
        EXPECT_TRUE(area.described);
        EXPECT_EQ(area.description, descriptions[i]);
        EXPECT_FALSE(area.utf8);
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
    EXPECT_NE(text.find("end\trun=" + journalled.id + "\thow=finished\tadded=2\tskipped=1\tcrc="),
              std::string::npos)
        << text;
    RemoveTree(inst.root);
}

// Escape and a failed write: the end line says how the run ended; a journal
// that cannot be written ends the run before its first record.
TEST(RunJournal, HowTheRunEnded) {
    InstallationOptions options;
    options.relativeDirectories = true;
    // With no bases created, an area line gives its format as none and lists no files, which the
    // Escape case checks below.
    options.createBases = 0;
    options.echolist = "ONE one\nTWO two\nTHREE three\n";
    {
        Installation inst = MakeInstallation("jescape", options);
        // The key stops the run after the echo in hand: ONE is added and journalled, TWO and THREE
        // are not. Ending this way is no error, so the exit code is 0, against 2 in the failing
        // cases below.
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
            // The first record still gets through and a later write to MAREAS.DAT fails as on a
            // full disk. The journal is another file and stays writable, so it holds the one area
            // and an end line saying failed.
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
        // A directory in the journal's place makes opening it for writing fail whatever rights the
        // test runs with, which a read-only file would not do for root.
        std::filesystem::create_directory(inst.root + JournalFileName);
        const std::string areasBefore = ReadFile(inst.areasFile);
        ChildResult run = RunZovekInProcess(inst.root, {"echoes.na"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "zovek: cannot write run journal ZOVEK.LOG (" + inst.root +
                               "ZOVEK.LOG): Is a directory\n");
        // Equal bytes show that the run stopped before it appended a record, so no area can exist
        // that the journal does not know of.
        EXPECT_EQ(ReadFile(inst.areasFile), areasBefore);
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

    // A line that cannot be understood is left out and named; the rest reads.
    const struct {
        const char* text;
        size_t line;
        const char* why;
    } bad[] = {
        {"run\tsize=1\n", 1, "a run line needs an id and a size"},
        {"run\tid=1\tsize=0\narea\trun=2\tseq=1\n", 2, "it names a run the journal does not have"},
        {"run\tid=1\tsize=0\narea\trun=1\tseq=x\n", 2,
         "an area line needs a sequence number and well-formed files"},
        {"run\tid=%G1\tsize=0\n", 1, "it is not a journal line"},
    };
    for (const auto& c : bad) {
        std::vector<JournalSkip> skipped;
        EXPECT_TRUE(ParseJournal(c.text, &runs, &error, &skipped)) << c.text;
        ASSERT_EQ(skipped.size(), 1u) << c.text;
        EXPECT_EQ(skipped[0].line, c.line);
        EXPECT_EQ(skipped[0].why, c.why);
    }
}

// Every byte value, at every place of a value longer than a word, stands as
// itself or as %XX (the control bytes and '%'), and reads back as it was.
TEST(RunJournal, EveryByteAnywhereInAValueIsEscapedAsItMustBe) {
    constexpr size_t Length = 19;  // more than two words of eight bytes
    for (int byte = 0; byte < 256; ++byte) {
        for (size_t at = 0; at < Length; ++at) {
            std::string value(Length, 'a');
            value[at] = static_cast<char>(byte);
            const bool escaped = byte < 0x20 || byte == 0x7F || byte == '%';
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            const std::string expected = std::string(at, 'a') +
                                         (escaped ? std::string(hex) : value.substr(at, 1)) +
                                         std::string(Length - at - 1, 'a');
            const std::string text = JournalLine{"run", {{"id", value}, {"size", "0"}}}.Text();
            ASSERT_EQ(text.substr(0, text.find("\tsize=")), "run\tid=" + expected)
                << "byte " << byte << " at " << at;
            std::vector<JournalRun> runs;
            std::string error;
            ASSERT_TRUE(ParseJournal(text, &runs, &error)) << error;
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].id, value);
        }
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
        "\thost=/bbs/mareas.dat\tsize=760\tcrc=27c0f35f\n",
        "area\trun=99\tseq=7\ttag=FIDO.TEST\tbase=FIDO_TES\tpath=C:\\TG\\MSGS\\FIDO_TES"
        "\thost=/bbs/msgs/FIDO_TES\tformat=jam\tfiles=.JHR:1024:0000000000001234\tcrc=a64894b4\n",
        "end\trun=99\thow=signal\tadded=1\tskipped=2\tsignal=15\treason=Error "
        "writing!\tcrc=81bf2645\n",
        "undone\trun=99\tat=1970-01-02T00:00:00Z\tcrc=c4c87875\n",
    };
    std::string text;
    for (size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(lines[i].Text(), expected[i]);
        text += lines[i].Text();
    }
    EXPECT_EQ(RunEndLine("1", JournalEndFinished, 0, 0, 0, nullptr).Text(),
              "end\trun=1\thow=finished\tadded=0\tskipped=0\tcrc=ac87d4a5\n");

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
    EXPECT_TRUE(run.TakenBack());

    // An undo that kept an area leaves it an area of the run, and a later
    // undo's plan is told from that undone line's areas left.
    std::vector<JournalRun> kept;
    const std::string partly = RunStartLine("5", 0, "E.NA", "A", "/a", 0).Text() +
                               AreaAddedLine("5", area).Text() + UndoingLine("5", 1, {7}).Text() +
                               UndoneLine("5", 0, {7}).Text();
    ASSERT_TRUE(ParseJournal(partly, &kept, &error)) << error;
    EXPECT_FALSE(kept[0].undoing);
    EXPECT_EQ(kept[0].kept, std::vector<uint32_t>{7});
    EXPECT_TRUE(kept[0].AreaLeft(7));
    EXPECT_FALSE(kept[0].AreaLeft(8));
    EXPECT_FALSE(kept[0].TakenBack());
    ASSERT_TRUE(ParseJournal(partly + UndoingLine("5", 1, {}).Text(), &kept, &error)) << error;
    EXPECT_TRUE(kept[0].undoing);
    EXPECT_TRUE(kept[0].plannedKept.empty());
    EXPECT_EQ(kept[0].kept, std::vector<uint32_t>{7});

    // An area whose base could not be made says so, and reads back so; the
    // end line counts such areas.
    JournalLine unmade = AreaAddedLine("99", area);
    MarkBaseNotMade(unmade);
    const std::string unmadeText = unmade.Text();
    EXPECT_EQ(unmadeText,
              "area\trun=99\tseq=7\ttag=FIDO.TEST\tbase=FIDO_TES\tpath=C:\\TG\\MSGS\\FIDO_TES"
              "\thost=/bbs/msgs/FIDO_TES\tformat=jam\tfiles=.JHR:1024:0000000000001234\tmade=no"
              "\tcrc=6c79c742\n");
    JournalLine end = RunEndLine("99", JournalEndFinished, 1, 0, 0, nullptr);
    NoteBasesNotMade(end, 1);
    EXPECT_EQ(end.Text(),
              "end\trun=99\thow=finished\tadded=1\tskipped=0\tnotmade=1\tcrc=7d3a75f5\n");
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

namespace {

// One journal text and what its reading must give. When runs is 0 there is no first run, and areas
// and ended are not looked at.
struct ReadCase {
    const char* name;
    std::string text;
    size_t runs;
    size_t areas;  // of the first run
    bool ended;    // the first run
    std::vector<JournalSkip> skipped;
};

// The new keys of the area and skip lines as built and read back: the whole
// description, the echolist's text, a line written before there was a
// description (no desc: none known, not an empty one); the end line's signal,
// reason and count of skips; and the skip lines given to a sink, counted per
// run, those of an unknown run left out.
// The run line names the network the run went by; the tags of each
// network's areas left are told to the others, as the list gives a tag
// whatever its encoding, but never to the network itself, nor those of
// runs of no network.
TEST(RunJournal, ARunsNetworkAndTheTagsItsAreasCarry) {
    EXPECT_EQ(RunStartLine("1", 0, "FIDO.NA", "A", "/a", 0, "FidoNet").Text(),
              "run\tid=1\tstarted=1970-01-01T00:00:00Z\techolist=FIDO.NA\tareas=A\thost=/a"
              "\tsize=0\tnetwork=FidoNet\tcrc=a489b388\n");
    auto area = [](uint32_t sequence, const std::string& tag, const std::string& base) {
        JournalArea added{sequence, tag, base, "M\\" + base, "/m/" + base, "jam", {}};
        return added;
    };
    const std::string text = RunStartLine("1", 0, "FIDO.NA", "A", "/a", 0, "FidoNet").Text() +
                             AreaAddedLine("1", area(1, "GENERAL", "GENERAL")).Text() +
                             AreaAddedLine("1", area(2, "CAF\x82", "CAF\x82")).Text() +
                             RunStartLine("2", 0, "OLD.NA", "A", "/a", 0).Text() +
                             AreaAddedLine("2", area(3, "NONET", "NONET")).Text() +
                             RunStartLine("3", 0, "FSX.NA", "A", "/a", 0, "fsxNet").Text() +
                             AreaAddedLine("3", area(4, "GONE", "GONE")).Text() +
                             UndoneLine("3", 0).Text();
    std::vector<JournalRun> runs;
    std::string error;
    ASSERT_TRUE(ParseJournal(text, &runs, &error)) << error;
    EXPECT_EQ(runs[0].network, "FidoNet");
    EXPECT_EQ(runs[1].network, "");

    const std::string root = MakeTempDir("nettags");
    WriteFile(root + JournalFileName, text);
    const std::string previous = ChangeDirectory(root);
    JournalTags tags;
    struct Case {
        const char* network;  // the run's
        std::string tag;
        bool utf8;
        const char* carrier;  // nullptr: no other network's area carries it
    };
    const Case cases[] = {
        {"FSXNET", "general", false, "FidoNet"},    {"fidonet", "GENERAL", false, nullptr},
        {"fsxNet", "caf\xC3\xA9", true, "FidoNet"},  // the same character in UTF-8
        {"fsxNet", "CAF\xC3\x89", true, nullptr},    // a capital is another character
        {"fsxNet", "NONET", false, nullptr},        {"FidoNet", "GONE", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.network) + " " + c.tag);
        std::string network;
        std::string base;
        EXPECT_EQ(tags.OtherNetworkLookup(c.network)(c.tag, c.utf8, &network, &base),
                  c.carrier != nullptr);
        if (c.carrier != nullptr) {
            EXPECT_EQ(network, c.carrier);
        }
    }
    ChangeDirectory(previous);
    RemoveTree(root);
}

TEST(RunJournal, TheListsOwnTextAndTheSkipsReadBack) {
    JournalArea area{7, "CAF\xC3\xA9", "CAF", "C:\\M\\CAF", "/m/CAF", "jam", {}};
    area.description = "Caf\xC3\xA9  noir ";
    area.described = true;
    area.utf8 = true;
    const std::string built = AreaAddedLine("9", area).Text();
    EXPECT_EQ(built.substr(0, built.rfind("\tcrc=")),
              "area\trun=9\tseq=7\ttag=CAF\xC3\xA9\tbase=CAF\tpath=C:\\M\\CAF\thost=/m/CAF"
              "\tformat=jam\tfiles=\tdesc=Caf\xC3\xA9  noir \ttext=utf-8");
    JournalArea older = area;
    older.described = false;
    older.utf8 = false;
    older.sequence = 8;
    JournalLine unmade = AreaAddedLine("9", older);
    MarkBaseNotMade(unmade);
    EXPECT_EQ(unmade.Text().find("\tdesc="), std::string::npos);
    const std::string text =
        RunStartLine("9", 0, "E.NA", "MAREAS.DAT", "/m", 0).Text() +
        AreaAddedLine("9", area).Text() + unmade.Text() +
        SkipLine("9", "\xD0\x9F", "P", "notCodePage437", "its tag holds ...", true).Text() +
        SkipLine("none", "X", "X", "indexed", "listed in MAREAS.IDX").Text() +
        SkipLine("9", "CON", "CON", "device", "a DOS device name").Text() +
        RunEndLine("9", JournalEndSignal, 2, 2, 15, "Stopped").Text();

    std::vector<JournalRun> runs;
    std::string error;
    ASSERT_TRUE(ParseJournal(text, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].areas.size(), 2u);
    EXPECT_TRUE(runs[0].areas[0].described);
    EXPECT_EQ(runs[0].areas[0].description, "Caf\xC3\xA9  noir ");
    EXPECT_TRUE(runs[0].areas[0].utf8);
    EXPECT_FALSE(runs[0].areas[1].described);
    EXPECT_FALSE(runs[0].areas[1].utf8);
    EXPECT_EQ(runs[0].basesNotMade, 1u);
    EXPECT_EQ(runs[0].skipCount, 2u);
    EXPECT_EQ(runs[0].signal, 15);
    EXPECT_EQ(runs[0].reason, "Stopped");
    EXPECT_EQ(runs[0].skippedAtEnd, 2);

    JournalReading reading;
    JournalAreaSink sink;
    std::vector<JournalSkipped> skips;
    sink.visitSkip = [&](const std::string& runId, const JournalSkipped& skip, std::string*) {
        EXPECT_EQ(runId, "9");
        skips.push_back(skip);
        return true;
    };
    reading.sink = &sink;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        ASSERT_TRUE(ReadJournalLine(&reading, text.substr(start, end - start), true, &error))
            << error;
        start = end + 1;
    }
    ASSERT_EQ(skips.size(), 2u);
    EXPECT_EQ(skips[0].tag, "\xD0\x9F");
    EXPECT_TRUE(skips[0].utf8);
    EXPECT_EQ(skips[0].code, "notCodePage437");
    EXPECT_EQ(skips[0].line, 4u);
    EXPECT_EQ(skips[1].tag, "CON");
    EXPECT_FALSE(skips[1].utf8);
    EXPECT_EQ(skips[1].reason, "a DOS device name");
    EXPECT_EQ(skips[1].baseName, "CON");
}

// Lines that are not whole or not understood are left out and named, the
// rest read; an editor's CR LF and blank lines, and lines written before
// there were checks, read as ever.
TEST(RunJournal, ReadingLeavesOutLinesThatAreNotWhole) {
    const JournalArea area{1, "ONE", "ONE", "C:\\MSGS\\ONE", "/bbs/msgs/ONE", "jam", {}};
    const std::string run = RunStartLine("1", 0, "ECHOES.NA", "MAREAS.DAT", "/m", 0).Text();
    const std::string added = AreaAddedLine("1", area).Text();
    const std::string end = RunEndLine("1", JournalEndFinished, 1, 0, 0, nullptr).Text();
    auto flipped = [](std::string line, const std::string& from, const std::string& to) {
        return line.replace(line.find(from), from.size(), to);
    };
    auto crlf = [](std::string line) { return line.insert(line.size() - 1, "\r"); };
    auto unchecked = [](const std::string& line) {
        return line.substr(0, line.rfind("\tcrc=")) + "\n";
    };
    const std::string run2 = RunStartLine("2", 0, "ECHOES.NA", "MAREAS.DAT", "/m", 0).Text();
    const std::string added2 = AreaAddedLine("2", area).Text();
    const std::string end2 = RunEndLine("2", JournalEndFinished, 1, 0, 0, nullptr).Text();
    const std::string sizeless = RunStartLine("0", 0, "ECHOES.NA", "MAREAS.DAT", "/m", -1).Text();
    const char* missing = "it has no check, where a line before it has one: the line is damaged";
    const char* check = "its check does not match: the line is damaged";
    const char* torn = "it has no line end (it was cut short, or a run is writing it now)";
    const char* orphan = "it belongs to a run whose own line is left out";
    const ReadCase cases[] = {
        {"whole", run + added + end, 1, 1, true, {}},
        {"a byte changed", run + flipped(added, "/bbs/", "/etc/") + end, 1, 0, true, {{2, check}}},
        {"check cut short",
         run + flipped(added, "\tcrc=", "\tcrc=0") + end,
         1,
         0,
         true,
         {{2, check}}},
        {"no line end", run + added + end.substr(0, end.size() - 1), 1, 1, false, {{3, torn}}},
        {"CR LF and blank lines", crlf(run) + "\n\r\n" + crlf(added) + crlf(end), 1, 1, true, {}},
        {"run line damaged",
         flipped(run, "size=0", "size=9") + added + end,
         0,
         0,
         false,
         {{1, check}, {2, orphan}, {3, orphan}}},
        {"no check, as before checks",
         unchecked(run) + unchecked(added) + unchecked(end),
         1,
         1,
         true,
         {}},
        {"runs before checks, then a checked one",
         unchecked(run) + unchecked(end) + run2 + added2 + end2,
         2,
         0,
         true,
         {}},
        // Once a line has a check, a line without one had its check field damaged.
        {"check field damaged",
         run + flipped(added, "\tcrc=", "\tcrx=") + end,
         1,
         0,
         true,
         {{2, missing}}},
        {"check field gone", run + unchecked(added) + end, 1, 0, true, {{2, missing}}},
        // A line checked but not understood (a run line whose size the run
        // could not tell) is left out with its run's lines; the others read.
        {"run line without a size",
         sizeless + AreaAddedLine("0", area).Text() +
             RunEndLine("0", JournalEndFinished, 1, 0, 0, nullptr).Text() + run + added + end,
         1,
         1,
         true,
         {{1, "a run line needs an id and a size"}, {2, orphan}, {3, orphan}}},
        {"area line without a sequence number",
         run + WithJournalCheck("area\trun=1\tseq=x") + added + end,
         1,
         1,
         true,
         {{2, "an area line needs a sequence number and well-formed files"}}},
        {"a line of no run",
         run + AreaAddedLine("9", area).Text() + end,
         1,
         0,
         true,
         {{2, "it names a run the journal does not have"}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<JournalRun> runs;
        std::vector<JournalSkip> skipped;
        std::string error;
        ASSERT_TRUE(ParseJournal(c.text, &runs, &error, &skipped)) << error;
        ASSERT_EQ(runs.size(), c.runs);
        if (c.runs != 0) {
            EXPECT_EQ(runs[0].areas.size(), c.areas);
            EXPECT_EQ(runs[0].ended, c.ended);
        }
        ASSERT_EQ(skipped.size(), c.skipped.size());
        for (size_t i = 0; i < skipped.size(); ++i) {
            EXPECT_EQ(skipped[i].line, c.skipped[i].line);
            EXPECT_EQ(skipped[i].why, c.skipped[i].why);
        }
    }
    EXPECT_EQ(JournalSkipText({7, torn}), std::string("ZOVEK.LOG line 7 is left out: ") + torn);
}

}  // namespace

namespace {

// How many lines a text holds.
size_t LineCount(const std::string& text) {
    // Counts line ends, so a last piece without one is not counted.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A journal cut at every byte of its last line, as a full disk or a kill
// leaves it: the reading names the cut line and reads the rest, and the next
// run cuts it off and starts on a line of its own. Export and undo (whose
// reading it is) are asked at cuts inside each field that a cut line could
// once be misread in: the base's host path, its files, and the check.
TEST(RunJournal, AJournalCutInItsLastLineIsReadAndCutBack) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = "ONE one\nTWO two\nTHREE three\n";
    Installation inst = MakeInstallation("jcut", options);
    const std::string journalPath = inst.root + JournalFileName;
    ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
    // As a killed run leaves it: no end line, the area line of THREE last.
    std::string journal = ReadFile(journalPath);
    journal.erase(journal.rfind("end\t"));
    const size_t lastLine = journal.rfind('\n', journal.size() - 2) + 1;
    ASSERT_EQ(journal.compare(lastLine, 5, "area\t"), 0) << journal;
    // The area file as the first run left it. Each round adds NEXT to it and puts these bytes back
    // afterwards.
    const std::string areasAfter = ReadFile(inst.areasFile);
    WriteFile(inst.root + "NEXT.NA", "NEXT next\n");
    const char* why = "it has no line end (it was cut short, or a run is writing it now)";
    const std::string note = "note: ZOVEK.LOG line 4 is left out: " + std::string(why) + "\n";
    // Starting the two programs is slow, so they are asked at five cuts: after the first byte,
    // with just the line end missing, and three more set below.
    std::set<size_t> asked = {lastLine + 1, journal.size() - 1};
    for (const char* field : {"\thost=", "\tfiles=", "\tcrc="}) {
        // Three bytes on from the tab, the cut falls inside the field's name: for host the journal
        // ends in a tab and "ho".
        asked.insert(journal.find(field, lastLine) + 3);
    }
    // The first round leaves nothing of the last line, so nothing is torn and nothing may be
    // reported. The last round lacks just the line end and must still count as torn.
    for (size_t cut = lastLine; cut < journal.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut - lastLine) + " bytes of the last line");
        WriteFile(journalPath, journal.substr(0, cut));
        const bool torn = cut > lastLine;
        std::vector<JournalRun> runs;
        std::vector<JournalSkip> skipped;
        std::string error;
        ASSERT_TRUE(ParseJournal(journal.substr(0, cut), &runs, &error, &skipped)) << error;
        ASSERT_EQ(runs.size(), 1u);
        // ONE and TWO are read at every cut. THREE must not appear even when all its fields are
        // there, as its line has no end.
        EXPECT_EQ(runs[0].areas.size(), 2u);
        ASSERT_EQ(skipped.size(), torn ? 1u : 0u);
        if (torn) {
            EXPECT_EQ(skipped[0].line, 4u);
            EXPECT_EQ(skipped[0].why, why);
        }
        if (asked.count(cut) != 0) {
            const ChildResult exported =
                RunZovekBinary(ZOVEKCFG_BINARY, inst.root, {"export", "--tosser", "areasbbs"});
            EXPECT_EQ(exported.exitCode, 0) << exported.err;
            // One line of output for each of the two areas read whole; the torn line is mentioned
            // on standard error and does not make the export fail.
            EXPECT_EQ(LineCount(exported.out), 2u) << exported.out;
            EXPECT_NE(exported.err.find(note), std::string::npos) << exported.err;
            // A dry run, because the next step still needs the journal and MAREAS.DAT just as they
            // are.
            const ChildResult undo =
                RunZovekBinary(ZOVEKCFG_BINARY, inst.root, {"undo", "--dry-run"});
            EXPECT_EQ(undo.exitCode, 0) << undo.err;
            EXPECT_NE(undo.err.find(note), std::string::npos) << undo.err;
        }

        ASSERT_EQ(RunZovekInProcess(inst.root, {"next.na"}).exitCode, 0);
        const std::string after = ReadFile(journalPath);
        EXPECT_EQ(after.substr(0, lastLine), journal.substr(0, lastLine));
        // The vectors still hold the results of the reading above. Two runs and an empty skipped
        // list are right only if the parser clears what it is given before filling it.
        ASSERT_TRUE(ParseJournal(after, &runs, &error, &skipped)) << error;
        EXPECT_TRUE(skipped.empty());
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].areas.size(), 2u);
        EXPECT_EQ(runs[1].areas.size(), 1u);
        // The new run line takes number 4, the place of the torn line, so neither the fragment nor
        // an empty line is left in between.
        EXPECT_EQ(runs[1].line, 4u);
        // Without the old area file and the removal of its base, NEXT would already exist in the
        // next round and the run would have no new area to journal.
        WriteFile(inst.areasFile, areasAfter);
        for (const char* extension : JamExtensions) {
            std::filesystem::remove(inst.baseDirectory + "NEXT" + extension);
        }
    }
    RemoveTree(inst.root);
}

}  // namespace

namespace {

// A torn line however long, and a journal that is one torn line: the run cuts
// back to the last line end, reading back past its first 4 KiB if need be.
// A run whose run line is unreadable is not taken for one taken back.
TEST(RunJournal, TheCutBackReachesTheLastLineEndAndUndoSeesWhatIsLeftOut) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.createBases = 0;
    options.echolist = "ONE one\n";
    const std::string earlier = RunStartLine("1", 0, "OLD.NA", "M", "/m", 0).Text() +
                                RunEndLine("1", JournalEndFinished, 0, 0, 0, nullptr).Text() +
                                UndoneLine("1", 0).Text();
    const struct {
        std::string whole;  // the lines before the torn one
        std::string torn;
    } cases[] = {
        {earlier, std::string(10000, 'x')},
        {"", std::string(5000, 'y')},
        {earlier, "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.torn.size());
        Installation inst = MakeInstallation("jlong", options);
        const std::string journalPath = inst.root + JournalFileName;
        WriteFile(journalPath, c.whole + c.torn);
        ASSERT_EQ(RunZovekInProcess(inst.root, {"echoes.na"}).exitCode, 0);
        const std::string after = ReadFile(journalPath);
        EXPECT_EQ(after.compare(0, c.whole.size(), c.whole), 0);
        EXPECT_EQ(after.compare(c.whole.size(), 4, "run\t"), 0) << after.substr(c.whole.size());
        RemoveTree(inst.root);
    }

    Installation inst = MakeInstallation("jhidden", options);
    std::string hidden = RunStartLine("2", 0, "NEW.NA", "M", "/m", 0).Text();
    hidden.replace(hidden.find("NEW"), 3, "OLD");
    WriteFile(inst.root + JournalFileName, earlier + hidden);
    const ChildResult undo = RunZovekBinary(ZOVEKCFG_BINARY, inst.root, {"undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(undo.err.find("was taken back"), std::string::npos) << undo.err;
    EXPECT_NE(undo.err.find("ZOVEK.LOG line 4 is left out: its check does not match"),
              std::string::npos)
        << undo.err;
    RemoveTree(inst.root);
}

}  // namespace

// The journal read line by line, as lines fall across the reader's chunks:
// the same runs as the whole text gives, the chosen run's areas given one by
// one in order and none held.
TEST(RunJournalReader, ReadsLineByLineAsTheWholeTextReads) {
    Installation inst = MakeInstallation("journalrd", InstallationOptions{});
    std::string text = RunStartLine("1", FixedClockTime, "A.NA", "MAREAS.DAT", "/m", 0).Text() +
                       RunStartLine("2", FixedClockTime, "B.NA", "MAREAS.DAT", "/m", 0).Text();
    for (uint32_t i = 0; i < 3000; ++i) {
        JournalArea area;
        area.sequence = i + 1;
        area.tag = "TAG" + std::to_string(i) + std::string(i % 97, 'x');
        area.baseName = "B" + std::to_string(i);
        area.files = {{".JDT", 0, 1}, {".JHR", 1024, 2}};
        text += AreaAddedLine(i % 3 == 0 ? "1" : "2", area).Text();
    }
    text += RunEndLine("2", JournalEndFinished, 2000, 0, 0, nullptr).Text();
    WriteFile(inst.root + JournalFileName, text);
    std::vector<JournalRun> whole;
    std::string error;
    ASSERT_TRUE(ParseJournal(text, &whole, &error)) << error;

    const std::string previous = ChangeDirectory(inst.root);
    ResetPlatform();
    ClearIoFaults();
    std::vector<JournalArea> visited;
    JournalAreaSink sink;
    sink.runId = "2";
    sink.visit = [&visited](const JournalArea& area, std::string*) {
        visited.push_back(area);
        return true;
    };
    JournalReading reading;
    reading.sink = &sink;
    const bool read = ReadJournal(&reading, &error);
    const std::vector<JournalRun>& runs = reading.runs;
    ResetPlatform();
    ClearIoFaults();
    ChangeDirectory(previous);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(runs.size(), 2u);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(runs[i].areas.empty());
        EXPECT_EQ(runs[i].areaCount, whole[i].areas.size());
        EXPECT_EQ(runs[i].lastSequence, whole[i].areas.back().sequence);
        EXPECT_EQ(runs[i].ended, whole[i].ended);
    }
    ASSERT_EQ(visited.size(), whole[1].areas.size());
    for (size_t i = 0; i < visited.size(); ++i) {
        EXPECT_EQ(visited[i].tag, whole[1].areas[i].tag);
        EXPECT_EQ(visited[i].line, whole[1].areas[i].line);
    }
    RemoveTree(inst.root);
}
