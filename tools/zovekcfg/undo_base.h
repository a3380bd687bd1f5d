// A base of the run as undo's check and apply handle it: its tossers' lock,
// and the reading of its files, each looked up in the open base directory.
//
// Undo takes the lock that the tossers on this host take on a base of the
// format, never waiting for it, and holds it from its check of the base to
// the removal of its files, so that a tosser and undo exclude each other:
//   JAM: an F_WRLCK over the first byte of the header file (.JHR).
//     crashmail (its jamlib: fcntl F_SETLK around each message it writes,
//     and around the header written at a base's creation) and the Husky
//     message base library smapi (fcntl F_SETLK or F_SETLKW around a write)
//     take it.
//   Squish: an F_WRLCK over the first byte of the data file (.SQD), which
//     smapi takes around a write; crashmail has no Squish.
// smapi also opens every file of a base with an F_RDLCK over the whole
// file, held while the base is open, which conflicts with undo's lock too:
// a base a Husky tool has open is kept. crashmail keeps up to JAM_MAXOPEN
// bases open between the messages it writes, without a lock: its next write
// waits for undo's lock, which undo holds until the base's files are
// removed or put back.
// Undo's lock is an open file description lock (host_io.h), which conflicts
// with those POSIX record locks and stays while undo opens and closes other
// descriptors of the same file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "areas/area_reader.h"
#include "tools/zovekcfg/undo_plan.h"

// The place, among the area's files, of the file its tossers lock; the
// area's fileCount when the base has none of that role.
size_t UndoLockFile(const UndoPlan& plan, const UndoArea& area);

enum class UndoLock {
    Taken,   // held on the descriptor
    Held,    // another program holds it: a tosser is writing into the base
    Open,    // another program has the lock file open, and may write into it
    Failed,  // it cannot be taken
};
// The lock of the base whose lock file is name in the base directory; the
// error's reason in *why when it is Held or Failed.
UndoLock LockBase(const UndoPlan& plan, const std::string& name, UndoBaseLock* held,
                  std::string* why);
// Whether another program opened the lock file since the lease was taken: it
// waits for the lease, and would write into the file once undo lets go.
bool LeaseBroken(const UndoPlan& plan, const std::string& name, const UndoBaseLock& held);
void UnlockBase(const UndoPlan& plan, const std::string& name, UndoBaseLock* held);
// The lock the check took of the base of plan.areas[index] and held on to:
// handed over to the removal (fd -1: none held), or let go of.
UndoBaseLock TakeHeldLock(UndoPlan* plan, size_t index);
void LetGoOfHeldLock(UndoPlan* plan, size_t index);
// Why an area whose lock could not be taken stays.
std::string UndoLockedText(const UndoPlan& plan, const std::string& name, UndoLock lock,
                           const std::string& why, const std::string& baseName);

// The check of every base of the plan's areas (undo_check_bases.cpp): where
// its files are, whether each is as the run made it, and whether the base
// may hold mail otherwise; false with *error when a file is not as the run
// left it or cannot be read.
bool CheckBases(UndoPlan* plan, UndoError* error);

// The record at position (1-based) of MAREAS.DAT, held; false with *why.
bool UndoReadRecord(const UndoHeld& areas, size_t position, MessageAreaRecord* record,
                    std::string* why);
// Why the reader of MAREAS.DAT gave no further record, in *why ("cannot read
// record 7 of PATH: the file ends"); false.
bool UndoRecordUnread(const AreaRecordReader& reader, std::string* why);

// The status of a file of the base directory, a link never followed: 0, or
// -1 with errno.
int UndoStatus(const UndoPlan& plan, const std::string& name, struct stat* info);
// Whether a file in the base directory (info its status; open on fd when fd
// >= 0, a descriptor not read from yet) is as the run made it: *difference "" when it is. Its bytes
// are read only when its size is the run's. False with *error when it cannot be read.
bool UndoCompare(const UndoPlan& plan, const std::string& name, int fd, const struct stat& info,
                 const UndoFile& made, std::string* difference, std::string* error);
// What the check saw of a file it found as the run made it (info its status
// then, checkStart the time the check began): none when a write after the
// check could leave the same time of last write on it, the time being too
// close to the check's or kept in coarse steps by the file system.
UndoSeen UndoSeenAs(const struct stat& info, const struct timespec& checkStart);
// Whether the status now (info) of plan.files[at] shows it as the check saw
// it: the same file, with the run's size and the same time of its last write.
bool UndoUnchangedSince(const UndoPlan& plan, size_t at, const struct stat& info);
