// Taking back the last run of the journal (ZOVEK.LOG in the current
// directory) that is not taken back yet, in three parts: the check, the
// apply and the report. With MAREAS.DAT held as a run holds it, the records
// at its end and the base files are checked against what the journal says
// the run made, and only what the run made is taken back.
//
// The check changes nothing: a journal line that names a file outside the
// message base directory, or a file that is no base file of its area,
// refuses the whole undo, and so does a record or file that is not as the
// run left it, or a file that cannot be read. Each base is checked under the
// lock its tossers take (undo_base.h). The apply writes the plan to the
// journal (an undoing line), removes the base files (each base under the
// lock the check took, held on to as far as the process may have
// descriptors open, else locked again; its files moved aside, checked once
// more there and only then removed),
// cuts MAREAS.DAT back through the descriptor that holds it, the records of
// the areas kept moved down over the run's others, and writes the undone
// line. An area stays, its record and its whole base, when its base may hold
// mail: a file that changed since the run (a message tossed in), a tosser
// holding the base's lock (or a lock that cannot be taken, or the locked file
// open in another program), or a file of the base's name beside it that the
// run did not make. A kept area stays an area
// of its run for every reader, and a later undo looks at it again. An undo
// that stops part-way is finished by the next, which carries out the plan its
// undoing line records.
//
// The run's areas are read from the journal once, into a plan keyed by
// sequence number; the apply and the report work from the plan alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"

struct UndoSetting {
    // MAREAS.DAT on the host, as the configuration leads to it.
    std::string areasHost;
    // The message base directory on the host as default.dat names it now ("":
    // unknown). Undo removes files in it alone.
    std::string baseHostDirectory;
    // ... for a run of a network, as the network's defaults file names it
    // (unset: the one above).
    std::function<std::string(const std::string& network)> networkBaseDirectory{};
    // --network: the run taken back must be of this network ("": any).
    std::string network{};
    // A dry run: MAREAS.DAT is held for reading only.
    bool dryRun = false;
};

// Where undo stopped, which says what became of the installation: nothing
// was changed up to the noting of the plan; after it, a second undo finishes.
enum class UndoStep {
    Choose,    // there is no run to take back
    Check,     // something is not as the run left it, or cannot be read
    NotePlan,  // the undoing line
    Remove,    // the base files
    Cut,       // MAREAS.DAT
    NoteDone,  // the undone line
};

struct UndoError {
    UndoStep step = UndoStep::Check;
    std::string what;  // what is wrong, as a person reads it
    // A read failed: nothing says the run's files are not as it left them,
    // and the same undo run again may well go through.
    bool readFailed = false;
};

// The error as the program says it: what, and whether anything was changed.
std::string UndoErrorText(const UndoError& error);

// Where undo finds a file the journal says the run made.
enum class UndoFileState : uint8_t {
    Present,  // under its own name
    Aside,    // moved aside by an undo that stopped before removing it
    Gone,     // removed by an undo that stopped part-way
};

// A file of an area's base, as the run made it and as undo finds it.
struct UndoFile {
    uint64_t hash;
    uint32_t size;
    char extension[6];  // as the journal gives it: ".JDT", ".jdt"
    UndoFileState state;
    bool goneBefore;  // gone already when the check looked
};

// A file as the check found it under its base's lock, its bytes the run's:
// the apply finds the same file with the same size and time of its last
// write unchanged since, and reads it no more. Inode 0: the check did not
// see it so, or its time was too close to the check's own to tell a later
// write by.
struct UndoSeen {
    uint64_t device;
    uint64_t inode;
    int64_t modified;  // nanoseconds since the epoch
};

// Why an area stays, with its record and its whole base.
enum class UndoKeep : uint8_t {
    No,
    Changed,     // a file is not as the run made it
    Locked,      // a tosser holds the base's lock, or it cannot be taken
    OtherFiles,  // a file of the base's name that the run did not make
    Planned,     // the undo that stopped part-way kept it
};

// An area left of the run, in journal order, which is the order of its
// record at the end of MAREAS.DAT.
struct UndoArea {
    uint32_t sequence;
    char baseName[9];
    const BaseFormatInfo* format;  // null: the run made no files for it
    uint32_t firstFile;            // its files in UndoPlan::files
    uint8_t fileCount;
    UndoKeep keep;
};

// Other names of a file the run made, in the base directory: removed with it.
struct UndoLinks {
    std::vector<std::string> names;
    nlink_t elsewhere = 0;  // names of it outside the directory, which keep its bytes
};

// The record a killed run appended but never journalled.
struct UndoRecord {
    size_t position;  // 1-based, as zovekcfg areas numbers them
    uint32_t sequence;
    std::string baseName;
};

// A descriptor the plan holds until it is released.
struct UndoHeld {
    int fd = -1;
    std::string path;
};

// The lock undo holds on a base (undo_base.h), and whether it also holds the
// lease that shows another program's open of the lock file.
struct UndoBaseLock {
    int fd = -1;
    bool leased = false;
};

// A record's description as a description change left it, to be put back.
struct UndoDescribe {
    JournalDescribe line;
    std::string baseName;  // the record's
    bool back = false;     // it has its old bytes already (an undo stopped part-way)
};

struct UndoPlan {
    // A description change (changes --update-descriptions) noted after the
    // last run not taken back: it is taken back first, in place of the run,
    // each record's old description bytes put back; its id ("": none) and
    // its records, in the order they were changed.
    std::string describeChange;
    std::vector<UndoDescribe> describes;
    JournalRun run;                    // its areas counted, not held
    std::vector<JournalSkip> skipped;  // the journal's lines left out, each named
    std::string areasHost;             // MAREAS.DAT as the configuration leads to it
    UndoHeld areasFile;                // MAREAS.DAT, held: every read and write goes here
    std::string baseDirectory;         // the message base directory, every link resolved
    UndoHeld directory;                // open on it: every name is looked up there
    long sizeNow = 0;
    // An undo that stopped part-way wrote this plan: the next carries it on.
    bool resumed = false;
    // The bytes of a record a killed run was writing when it stopped: the host
    // cuts a write that SIGKILL interrupts at a page boundary.
    long tornBytes = 0;
    std::optional<UndoRecord> unjournalled;
    std::vector<UndoArea> areas;
    std::vector<UndoFile> files;
    std::vector<UndoSeen> seen;  // by place in files, once checked
    // Not on a dry run: the check holds on to the lock (and lease) it took of
    // each base whose area goes, as many as the process may have descriptors
    // open, and the removal goes on under it, so that nothing comes between
    // them; by place in areas, fd -1 where it was let go.
    bool holdLocks = false;
    std::vector<UndoBaseLock> locks;
    // Why each kept area stays, by sequence number.
    std::map<uint32_t, std::string> keptWhy;
    // The files with other names, by sequence number and place among the
    // area's files.
    std::map<std::pair<uint32_t, uint8_t>, UndoLinks> links;
    // Files of an area the journal does not list: never removed, only named.
    std::vector<std::string> leftInPlace;
    // Every area left of the run stays and no record is to be cut: nothing
    // is to be taken back, and nothing is noted.
    bool nothingLeft = false;
    // MAREAS.IDX changed since the run started: it may list the areas taken back.
    bool remindIndex = false;
    // The run before this one that is not taken back either (its areas counted,
    // not held), when there is one: a run that added nothing is often the
    // second run of the same echolist, and the areas are that earlier run's.
    std::optional<JournalRun> earlier;
};

// The parts, in order. Check holds MAREAS.DAT and opens the base directory
// (both until ReleaseUndo or the program ends), reads the journal and checks
// the last run that is not taken back; false with *error when there is
// nothing to take back or it cannot be; nothing is changed. With
// plan->nothingLeft every area left of the run stays: there is nothing to
// apply, and the report says so. Apply carries out
// a checked plan; an area whose base turns out to hold mail as it goes is
// kept, and the plan says so; false with *error at the step that failed.
// Report says what the plan did (with dryRun, what it would do), a line at a
// time.
bool CheckUndo(const UndoSetting& setting, UndoPlan* plan, UndoError* error);
bool ApplyUndo(UndoPlan* plan, UndoError* error);
void ReleaseUndo(UndoPlan* plan);
void ReportUndo(const UndoPlan& plan, bool dryRun,
                const std::function<void(const std::string& line)>& line);

// ---- Shared by the parts --------------------------------------------------

inline constexpr long UndoRecordBytes = static_cast<long>(MessageAreaRecordSize);

// A file's name in the base directory, and the name it is moved to before it
// is removed.
std::string UndoFileName(const UndoArea& area, const UndoFile& file);
std::string UndoAsideName(const UndoPlan& plan, const std::string& name);
// Its path, for messages.
std::string UndoPath(const UndoPlan& plan, const std::string& name);
// The position (1-based) of the record of plan.areas[index].
size_t UndoPosition(const UndoPlan& plan, size_t index);
// The sequence numbers of the kept areas, in order.
std::vector<uint32_t> UndoKeptSequences(const UndoPlan& plan);
// Why an area with a changed file stays.
std::string UndoChangedText(const std::string& path, const std::string& difference,
                            const std::string& baseName);
