// Files on the host: DOS paths resolved as the program resolves them, whole
// files read, and files replaced atomically through a temporary file.
#pragma once

#include <string>
#include <vector>

#include "echoes/run_failure.h"
#include "journal/journal.h"

// zovek.ini's drive mappings given to DOS, as zovek gives them, unless a
// drive map is given already (the first call reads the file); false with the
// file's problem in error.
bool LoadDriveMappings(std::string* error);

// The host path of a DOS path ("C:\TG\DATA\MAREAS.DAT") or of a host path
// ("/srv/tg/", "tg/data/"), resolved as zovek resolves it (ZOVEK_DRIVE_X, or
// zovek.ini's [drives], maps drive X:). Gives false, with the reason in error,
// for a drive that nothing maps or a zovek.ini that cannot be used.
bool ResolveHostPath(const std::string& dosPath, std::string* hostPath, std::string* error);

// Whether a file, directory or the like stands at the host path (a link
// followed to what it names).
bool PathExists(const std::string& path);

// The path with every link and "." or ".." resolved as far as it exists, the
// rest added as written but for its own "." and ".." (as
// std::filesystem::weakly_canonical gives it); false when not even its first
// part can be resolved, or a part cannot for another reason than its absence.
bool ResolveExistingPart(const std::string& path, std::string* resolved);

// What a failure of zovek's own file reading says (FailureText), and for a
// drive that no variable maps, which variable to set.
std::string DosProblemText(const RunFailure& failure);

// The journal ZOVEK.LOG in the current directory read into *reading (its
// sink set or not) line by line, never whole, or false with why (no journal,
// a line that cannot be understood or is too long); the lines that are not
// whole are left out and named in reading->skipped.
bool ReadJournalHere(JournalReading* reading, std::string* error);
// The runs of the journal in the current directory, each with its area lines
// counted but not held.
bool ReadJournalRunsHere(JournalReading* reading, std::string* error);
// ReadJournalRunsHere, each line left out named in a note of command on
// standard error.
bool ReadJournalRunsNoted(const char* command, JournalReading* reading, std::string* error);
// The areas of one of them: run_choice.h.

// The whole file, or false with "PATH: reason" in error.
bool ReadHostFile(const std::string& path, std::string* bytes, std::string* error);

// A file written in full beside its target, not yet in place.
struct StagedFile {
    std::string target;
    std::string temporary;
};

// Writes bytes to a new temporary file in the target's directory.
bool StageFile(const std::string& target, const std::string& bytes, StagedFile* staged,
               std::string* error);
// Renames the temporary file over the target.
bool CommitStagedFile(StagedFile* staged, std::string* error);
// Removes the temporary file of a write that will not happen.
void DiscardStagedFile(StagedFile* staged);
