// Taking back the last run of the journal (ZOVEK.LOG in the current
// directory): with MAREAS.DAT held as a run holds it, the records at its end
// and the base files are checked against what the journal says the run made;
// only when all of it is as the run left it is MAREAS.DAT cut back and are the
// files removed, and the journal gets an undone line.
//
// The steps, in this order: check everything; cut MAREAS.DAT back to its size
// before the run; remove the base files; write the undone line. An undo that
// stops part-way is finished by the next: MAREAS.DAT already at its size
// before the run, and a journalled file already gone, are taken as the work
// of the undo that stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal.h"

struct UndoSetting {
    // MAREAS.DAT on the host, as the configuration leads to it.
    std::string areasHost;
    // The message base directory on the host as default.dat names it now ("":
    // unknown): where to look for files of an area the journal does not list
    // when no listed area names the directory.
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

// A file the journal says the run made.
struct UndoFile {
    std::string host;
    bool present;  // false: an undo that stopped part-way removed it already
    BaseFileMade made;  // its size and hash as the run made it
};

struct UndoPlan {
    JournalRun run;
    std::vector<JournalSkip> skipped;  // the journal's lines left out, each named
    std::string areasHost;  // MAREAS.DAT as the configuration leads to it
    long sizeNow = 0;
    bool alreadyCut = false;  // MAREAS.DAT is at its size before the run already
    // The bytes of a record a killed run was writing when it stopped: the host
    // cuts a write that SIGKILL interrupts at a page boundary.
    long tornBytes = 0;
    std::vector<UndoRecord> records;
    std::vector<UndoFile> files;
    // Files of an area the journal does not list: never removed, only named.
    std::vector<std::string> leftInPlace;
    // MAREAS.IDX changed since the run started: it may list the areas taken back.
    bool remindIndex = false;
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

// Carries out a Ready plan. False with *why: what failed, what is done
// already, and that a second undo finishes.
bool CarryOutUndo(const UndoPlan& plan, std::string* why);

// What the plan does (done, or with dryRun what it would do), a line each.
std::vector<std::string> DescribeUndo(const UndoPlan& plan, bool dryRun);
