// The one choice of runs that log, export, areafix and undo make, in-process
// over journals built in code: which runs each considers, and the messages
// when there is none to read.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tools/zovekcfg/run_choice.h"

namespace {

// A run of the journal: its areas, and of them those an undo kept.
JournalRun Run(const char* started, size_t areas, bool undone = false,
               std::vector<uint32_t> kept = {}) {
    JournalRun run;
    run.started = started;
    run.areaCount = areas;
    run.undone = undone;
    run.kept = std::move(kept);
    return run;
}

const JournalRun Added = Run("T1", 2);
const JournalRun Nothing = Run("T2", 0);
const JournalRun Undone = Run("T3", 1, true);
const JournalRun Kept = Run("T4", 3, true, {7});  // one area kept: not taken back

const JournalRun Another = Run("T5", 1);
const JournalRun Plain = Run("T6", 4);

const RunRequest All{true, "", ""};
RunRequest Numbered(const char* number) {
    return {false, number, ""};
}

TEST(RunChoice, EachReaderConsidersItsRunsAndSaysWhyNoneIsLeft) {
    struct Case {
        const RunSelection& selection;
        std::vector<JournalRun> runs;
        RunRequest request;
        std::vector<size_t> chosen;  // empty: refused with why
        std::string why;
    };
    const std::vector<JournalRun> four = {Added, Nothing, Undone, Kept};
    const Case cases[] = {
        // log shows every run, those taken back and those that added nothing.
        {LogRuns, four, {}, {3}, ""},
        {LogRuns, four, All, {0, 1, 2, 3}, ""},
        {LogRuns, four, Numbered("3"), {2}, ""},
        {LogRuns, {Added, Nothing}, {}, {1}, ""},
        {LogRuns, {}, {}, {}, "nothing to show: ZOVEK.LOG holds no run"},
        // export and areafix: the runs with an area left, one with kept areas too.
        {ExportRuns, four, {}, {3}, ""},
        {ExportRuns, four, All, {0, 3}, ""},
        {ExportRuns, four, Numbered("3"), {}, "run 3 (started T3) was taken back"},
        {ExportRuns, four, Numbered("2"), {}, "nothing to export: run 2 added no area"},
        {ExportRuns,
         {Added, Undone},
         {},
         {},
         "nothing to export: the last run (started T3) was taken back (--all exports every run "
         "that was not)"},
        {AreafixRuns,
         {Added, Nothing},
         {},
         {},
         "nothing to request: the last run (started T2) added no area; --all requests the echoes "
         "of every run that was not taken back"},
        {ExportRuns,
         {Nothing, Undone},
         All,
         {},
         "nothing to export: every run of ZOVEK.LOG that added areas was taken back"},
        {AreafixRuns, {Nothing}, All, {}, "nothing to request: no run of ZOVEK.LOG added an area"},
        // undo: the last run not taken back, one that added nothing too.
        {UndoRuns, {Added, Nothing, Undone}, {}, {1}, ""},
        {UndoRuns, four, {}, {3}, ""},
        {UndoRuns, {Undone}, {}, {}, "no run to take back: every run of ZOVEK.LOG was taken back"},
        {UndoRuns, {}, {}, {}, "no run to take back: ZOVEK.LOG holds no run"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + " " + c.selection.nothing);
        std::vector<size_t> chosen;
        std::string why;
        EXPECT_EQ(ChooseRuns(c.runs, c.request, c.selection, &chosen, &why), c.why.empty());
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(why, c.why);
    }
    // A number that is not one of a run, for every reader.
    for (const char* number : {"5", "0", "-1", "1x", "99999999999999999999"}) {
        SCOPED_TRACE(number);
        std::vector<size_t> chosen;
        std::string why;
        EXPECT_FALSE(ChooseRuns(four, Numbered(number), LogRuns, &chosen, &why));
        EXPECT_EQ(why, "--run: '" + std::string(number) + "' is not a run of ZOVEK.LOG (1 to 4)");
    }
    EXPECT_EQ(RunRequestProblem(RunRequest{true, "1", ""}),
              "--all and --run name different runs; give one");
    EXPECT_EQ(RunRequestProblem(All), "");
}

// With a network, only its runs are chosen among: its last one in place of
// the journal's, and a run number of another network's run is refused.
TEST(RunChoice, ANetworkChoosesAmongItsOwnRuns) {
    const auto of = [](JournalRun run, const char* network) {
        run.network = network;
        return run;
    };
    const std::vector<JournalRun> runs = {of(Added, "FidoNet"), of(Another, "fsxNet"),
                                          of(Nothing, "FidoNet"), Plain};
    const auto mine = [](RunRequest request) {
        request.network = "FidoNet";
        return request;
    };
    struct Case {
        const RunSelection& selection;
        RunRequest request;
        std::vector<size_t> chosen;
        std::string why;
    };
    const Case cases[] = {
        {LogRuns, mine({}), {2}, ""},
        {LogRuns, mine(All), {0, 2}, ""},
        {ExportRuns, mine(All), {0}, ""},
        {ExportRuns,
         mine({}),
         {},
         "nothing to export: the last run of network FidoNet (started T2) added no area; --all "
         "exports the areas of every run that was not taken back"},
        {AreafixRuns,
         mine(Numbered("2")),
         {},
         "--run: run 2 (started T5) went by network fsxNet, not network FidoNet"},
        {AreafixRuns,
         mine(Numbered("4")),
         {},
         "--run: run 4 (started T6) went by no network, not network FidoNet"},
        {AreafixRuns, {false, "", "fsxNet"}, {1}, ""},
        {AreafixRuns,
         {false, "", "Other"},
         {},
         "nothing to request: no run of ZOVEK.LOG went by network Other"},
        {ExportRuns, {true, "", "fsxNet"}, {1}, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        std::vector<size_t> chosen;
        std::string why;
        EXPECT_EQ(ChooseRuns(runs, c.request, c.selection, &chosen, &why), c.why.empty());
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(why, c.why);
    }
    // Every run of the network taken back.
    std::vector<size_t> chosen;
    std::string why;
    EXPECT_FALSE(
        ChooseRuns({of(Undone, "fsxNet"), Added}, {true, "", "fsxNet"}, ExportRuns, &chosen, &why));
    EXPECT_EQ(why,
              "nothing to export: every run of network fsxNet in ZOVEK.LOG that added areas "
              "was taken back");
}

// Undo's earlier run: the last before the one it takes back that is not
// taken back either.
TEST(RunChoice, TheEarlierRunOfUndoPassesOverRunsTakenBack) {
    const std::vector<JournalRun> runs = {Added, Undone, Nothing};
    EXPECT_EQ(LastRunConsidered(runs, 2, RunsConsidered::NotTakenBack), 0u);
    EXPECT_EQ(LastRunConsidered(runs, 0, RunsConsidered::NotTakenBack), runs.size());
    EXPECT_EQ(LastRunConsidered(runs, 3, RunsConsidered::AreasLeft), 0u);
}

}  // namespace
