// DOS path names on the host. '\' and '/' both separate components; a drive
// letter X: stands for the host directory in the environment variable
// ZOVEK_DRIVE_X; a path that starts with '\' is on drive C:; a path with no
// drive is relative to the current directory; a path that starts with '/' is a
// host path. On a drive, "." and ".." are resolved by name and ".." at the
// drive's root stays at the root, so a drive path never leaves the directory
// its variable names. Each component that exists is found without regard to ASCII case
// (an exact match first, then the first case-blind match in byte order of the
// names); a component that does not exist keeps its name as given. Directory
// listings are kept while a directory's time stamp is unchanged.
#pragma once

#include <string>

struct ResolvedDosPath {
    bool mapped;       // false: the path is on a drive no variable maps
    char drive;        // the drive letter, upper case, or 0 for none
    std::string host;  // the host path (empty when not mapped)
    bool exists;       // every component names an existing entry
};

// Resolve without side effects (reads the environment and the directories).
ResolvedDosPath ResolveDosPath(const char* dosPath);

// Resolve for use: on an unmapped drive, standard error gets one hint line for
// that drive per run. Gives false when the path cannot be used; exists, when
// given, tells whether the path names an existing entry.
bool ResolveDosPathForUse(const char* dosPath, std::string& host, bool* exists = nullptr);

// The program created or removed the entry host (a resolved path): keeps the
// directory listings that case-blind matching reads up to date.
void NoteDosPathCreated(const std::string& host);
void NoteDosPathRemoved(const std::string& host);

// Forget which drives have had their hint (for tests).
void ResetDosPathHints();
// The path resolution back to program start: no hint given, no directory
// listing kept (for tests).
void ResetDosPaths();
