// Taking back the last run of the journal (ZOVEK.LOG in the current
// directory): with MAREAS.DAT held as a run holds it, the records at its end
// and the base files are checked against what the journal says the run made,
// and only what the run made is taken back.
//
// The steps, in this order: check everything (a journal line that names a
// file outside the message base directory, or a file that is no base file of
// its area, refuses the whole undo); write the plan to the journal (an
// undoing line); remove the base files, each moved aside and checked once
// more before it goes; cut MAREAS.DAT back, the records of the areas kept
// moved down over the run's others; write the undone line. A base with a file
// that changed since the run (a message tossed in) is kept whole, and so is
// its area's record: an area whose base holds mail stays where Telegard shows
// it. An undo that stops part-way is finished by the next, which carries out
// the plan its undoing line records.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal.h"

struct UndoSetting {
    // MAREAS.DAT on the host, as the configuration leads to it.
    std::string areasHost;
    // The message base directory on the host as default.dat names it now ("":
    // unknown). Undo removes files in it alone.
    std::string baseHostDirectory;
};

// A record of the run at the end of MAREAS.DAT.
struct UndoRecord {
    size_t position;  // 1-based, as zovekcfg areas numbers them
    uint32_t sequence;
    std::string baseName;
    // false: the area a killed run was adding when it stopped, appended but
    // never journalled.
    bool journalled;
};

// Where undo finds a file the journal says the run made.
enum class UndoFileState {
    Present,  // under its own name
    Aside,    // moved aside by an undo that stopped before removing it
    Gone,     // removed by an undo that stopped part-way
};

struct UndoFile {
    std::string host;   // in the message base directory, every link resolved
    std::string aside;  // the name it is moved to before it is removed
    UndoFileState state;
    BaseFileMade made;  // its size and hash as the run made it
    // Other names of the same file in its directory (the lower-case links
    // some installations add for native tossers): removed with it.
    std::vector<std::string> links;
    // Names of it elsewhere, which keep its bytes after the removal.
    nlink_t elsewhere = 0;
};

// An area the journal lists, its base files and whether it stays.
struct UndoArea {
    size_t position;  // its record, 1-based, as the run left MAREAS.DAT
    uint32_t sequence;
    std::string baseName;
    std::vector<UndoFile> files;
    // Why the area stays, its record and its whole base: "" when it goes.
    std::string keptWhy;
};

// What undo does. The run's areas are read from the journal again for each
// step, one at a time, so that the plan holds only what is kept or unusual.
struct UndoPlan {
    JournalRun run;  // its areas counted, not held
    std::vector<JournalSkip> skipped;  // the journal's lines left out, each named
    std::string areasHost;  // MAREAS.DAT as the configuration leads to it
    std::string baseDirectory;  // the message base directory, every link resolved
    long sizeNow = 0;
    // An undo that stopped part-way wrote this plan: the next carries it on.
    bool resumed = false;
    // The bytes of a record a killed run was writing when it stopped: the host
    // cuts a write that SIGKILL interrupts at a page boundary.
    long tornBytes = 0;
    // The record a killed run appended but never journalled.
    bool unjournalled = false;
    UndoRecord extra{};
    // The kept areas, in the order of their records.
    std::vector<UndoArea> kept;
    // The files of all the run's areas, and of those which ones were gone
    // already (in journal order).
    size_t fileCount = 0;
    std::vector<bool> goneBefore;
    // The files with other names (by their place in journal order).
    std::vector<std::pair<size_t, UndoFile>> linked;
    // Files of an area the journal does not list: never removed, only named.
    std::vector<std::string> leftInPlace;
    // MAREAS.IDX changed since the run started: it may list the areas taken back.
    bool remindIndex = false;
    // The run before this one that is not taken back either (its areas counted,
    // not held), when there is one: a run that added nothing is often the
    // second run of the same echolist, and the areas are that earlier run's.
    std::optional<JournalRun> earlier;
};

enum class UndoVerdict {
    Ready,    // the plan can be carried out
    Nothing,  // no run to take back
    Refused,  // something is not as the run left it, or cannot be read
};

// Holds MAREAS.DAT (until the program ends or DosReleaseHold), reads the
// journal and checks the last run that is not taken back. With Nothing or
// Refused, *why says why; nothing is changed.
UndoVerdict PlanUndo(const UndoSetting& setting, UndoPlan* plan, std::string* why);

// Carries out a Ready plan; an area whose base changed while it ran is kept,
// and the plan says so. False with *why: what failed, and that a second undo
// finishes.
bool CarryOutUndo(UndoPlan* plan, std::string* why);

// What the plan does (done, or with dryRun what it would do), a line each
// given to line as it is made. False with *why when the journal cannot be
// read again.
bool DescribeUndo(const UndoPlan& plan, bool dryRun,
                  const std::function<void(const std::string& line)>& line, std::string* why);
