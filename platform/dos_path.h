// DOS path names on the host. '\' and '/' both separate components; a drive
// letter X: stands for the host directory in the environment variable
// ZOVEK_DRIVE_X or, without one, in the drive map the program gives DOS
// (zovek.ini's [drives]);
// a path that starts with '\' is on drive C:; a path with no
// drive is relative to the current directory; a path that starts with '/' is a
// host path. On a drive, "." and ".." are resolved by name and ".." at the
// drive's root stays at the root, so a drive path never leaves the directory
// its variable names. Each component that exists is found without regard to ASCII case
// (an exact match first, then the first case-blind match in byte order of the
// names); a component that does not exist keeps its name as given.
//
// Two things are kept for the run, so that a file in a known directory costs
// no look-ups of its own: the resolution of each directory whose components
// all exist (done once, then taken as it was; a use that finds it gone
// resolves it again), and the listing of each directory a name was looked up
// in (read again when the directory's time stamp changes, and kept up to date
// for the entries this program creates and removes).
#pragma once

#include <array>
#include <string>

inline constexpr char DriveVariablePrefix[] = "ZOVEK_DRIVE_";
inline constexpr int DriveLetterCount = 26;

// The host directory of each drive A to Z; empty: not mapped.
using DriveMap = std::array<std::string, DriveLetterCount>;

// The drives DOS maps from now on, in place of those it mapped before (none
// at program start); a drive's ZOVEK_DRIVE_X wins over its mapping.
void SetDriveMap(const DriveMap& map);
// Whether a drive map was given since program start.
bool DriveMapGiven();
// The host directory drive (upper case A to Z) is: ZOVEK_DRIVE_X when it is
// set and not empty, otherwise the drive map's; null when neither.
const char* DriveHostDirectory(char drive);
// ZOVEK_DRIVE_X's value, null when it is unset or empty.
const char* DriveVariableValue(char drive);

struct ResolvedDosPath {
    bool mapped;       // false: the path is on a drive nothing maps
    char drive;        // the drive letter, upper case, or 0 for none
    std::string host;  // the host path (empty when not mapped)
    bool exists;       // every component names an existing entry
};

// How the last component of a path is looked up in its directory's listing.
enum class DosLookup {
    Checked,  // against the directory as it is now (one time stamp query)
    // A listing checked in the last 100 ms is taken as it is: for an exclusive
    // create, which the host itself refuses when the file appeared meanwhile,
    // and for further names of a check just made.
    Recent,
};

// Resolve without side effects (reads the environment and the directories).
ResolvedDosPath ResolveDosPath(const char* dosPath, DosLookup lookup = DosLookup::Checked);

// Resolve for use: a path on an unmapped drive is noted for
// TakeUnmappedDrives. Gives false when the path cannot be used; exists, when
// given, tells whether the path names an existing entry.
bool ResolveDosPathForUse(const char* dosPath, std::string& host, bool* exists = nullptr,
                          DosLookup lookup = DosLookup::Checked);

// A use of the path found no such file or directory: forgets the resolution
// of its directory, if one was kept, so that the next resolution looks again.
// Gives true when one was forgotten (a retry may then find the path).
bool ForgetDosPathDirectory(const char* dosPath);

// The program created or removed the entry host (a resolved path): keeps the
// directory listings that case-blind matching reads up to date. For a created
// entry, gives true and sets device to the file system of its directory (where
// the entry lies) when that directory's listing is kept; the directory is not
// looked at for it (its next look takes the stamp the entry gave it).
bool NoteDosPathCreated(const std::string& host, dev_t* device = nullptr);
void NoteDosPathRemoved(const std::string& host);

// Forget the resolved directories and the listings (after the current
// directory changed; a forked process starts without them).
void ForgetDosPaths();

// The drives (upper case) that uses of paths on a drive nothing maps met
// since the last call, each drive once per run, in the order met: for a
// program that says what to set for each (one that names the variable in its
// own messages asks for none).
std::string TakeUnmappedDrives();

// The words for a drive nothing maps: "drive Q: is not mapped to a host
// directory", and what maps it: "set ZOVEK_DRIVE_Q".
std::string UnmappedDriveText(char drive);
std::string DriveVariableHint(char drive);

// The path resolution back to program start: no drive mapped, no unmapped
// drive met, no directory resolution or listing kept (for tests).
void ResetDosPaths();
