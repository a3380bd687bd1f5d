// Running zovek under test: in-process in a forked child (with the pauses
// recorded instead of waited, a fixed clock, and whatever seams the test sets
// up) or as the binary; snapshots of every file under a directory; and the
// records of a run that met a fault, compared with those of a clean run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areas/area_records.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"
#include "tests/support/fixtures.h"

inline constexpr int32_t FixedClockTime = 0x3A2B1C0D;
inline constexpr int ChildTimeoutSeconds = 120;

// The emulated screen at one pause of an in-process run.
struct ScreenShot {
    unsigned seconds;
    std::string cells;  // character then attribute, cell by cell, row by row

    std::string Row(int row) const;  // the 80 characters of a row, 1-based
    uint8_t Attr(int column, int row) const;
    // The row's text from column 3 on, the frame and trailing blanks removed.
    std::string Line(int row) const;
    // Whether a row holds text, starting at the activity column, in attribute.
    bool HasLine(const std::string& text, uint8_t attribute) const;
};

// The line end after a fatal error on the display scrolls the emulated screen
// up this many rows before the program exits.
inline constexpr int ScrolledAtExit = 1;

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit by itself
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
    std::vector<ScreenShot> pauses;
    // In-process runs: the emulated screen as the program exited (empty cells
    // when it did not exit by itself). After a fatal error on the display, its
    // rows stand ScrolledAtExit rows higher than they were shown.
    ScreenShot exitScreen;
    // In-process runs: the emulated screen when console auto-scrolling was
    // last switched back on, the display as it stood when the run took it
    // down (after the end of the list or Escape, before the screen under it
    // comes back; after a fatal error on the display, before the line end).
    // A run without a terminal shows it so long for no one, and does not pause.
    ScreenShot closingScreen;
    std::string note;  // what the child's after-run hook wrote
};

// The locale (LC_ALL) every child runs in, so that the text it prints does not
// depend on the tester's environment: DefaultChildLocale unless a test names
// another for the runs that follow.
inline constexpr const char* DefaultChildLocale = "C.UTF-8";
void SetChildLocale(const std::string& locale);

// Runs ZovekMain in a forked child in its own session (no controlling
// terminal) in directory root, standard output and error into files, standard
// input from /dev/null. setup runs in the child
// before the run (fault injection); afterRun runs when ZovekMain returned and
// gives a note for the parent. The clock reads FixedClockTime.
ChildResult RunZovekInProcess(const std::string& root, const std::vector<std::string>& args,
                              const std::function<void()>& setup = {},
                              const std::function<std::string()>& afterRun = {});
// Whether the run paused for that many seconds at any point.
bool PausedFor(const ChildResult& run, unsigned seconds);
// The zovek binary (path) run the same way, in root with the same redirections.
ChildResult RunZovekBinary(const std::string& binary, const std::string& root,
                           const std::vector<std::string>& args);

// The runs of the journal in the installation's root, read back (a journal
// that does not parse fails the test).
std::vector<JournalRun> ReadJournal(const Installation& inst);

// Every file, directory and symbolic link under root (relative names), with
// file contents and link targets.
struct TreeEntry {
    char kind;  // 'f' file, 'd' directory, 'l' link, '?' other
    std::string content;
    bool operator==(const TreeEntry&) const = default;
};
using TreeSnapshot = std::map<std::string, TreeEntry>;
TreeSnapshot SnapshotTree(const std::string& root);
// The names that differ between two snapshots, each with what changed.
std::vector<std::string> TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after);

// One area the run adds.
struct AddedArea {
    std::string baseName;
};

// A small installation for whole runs under faults: two existing areas (the
// last with inherited bytes everywhere the template does not write), defaults
// with every kind of field set, an index listing one echo, and an echolist
// whose entries are added, skipped as indexed, and skipped as a device. The
// directories in the files are relative to the root.
struct PreparedRun {
    Installation installation;
    std::string areaFileBytes;           // MAREAS.DAT before the run
    std::vector<AddedArea> added;        // in the order of the echolist
    std::vector<std::string> basePaths;  // relative to the root, no extension
};
// extraEchoes more entries follow, all added: E0000000, E0000001 ...
PreparedRun PrepareRun(const std::string& label, uint16_t baseFormat, uint16_t createBases = 1,
                       size_t extraEchoes = 0);

// The extensions of a format's files in creation order, as the formats table
// gives them (tests/msgbase pins the table itself).
inline std::vector<const char*> BaseExtensions(uint16_t code) {
    const BaseFormatInfo* format = FindBaseFormat(code);
    std::vector<const char*> extensions;
    for (size_t i = 0; i < format->fileCount; ++i) {
        extensions.push_back(format->files[i].extension);
    }
    return extensions;
}
inline const std::vector<const char*> JamExtensions = BaseExtensions(BaseFormatJam);
inline const std::vector<const char*> SquishExtensions = BaseExtensions(BaseFormatSquish);

// The differences a run that reached its loop makes when it appends records
// for the first recordCount areas and creates the bases named (relative
// paths, no extension) with these extensions; its journal is begun.
std::vector<std::string> ExpectedDifferences(size_t recordCount,
                                             const std::vector<std::string>& bases,
                                             const std::vector<const char*>& extensions);

// The MAREAS.DAT that a run without faults makes of the installation as it
// stands: its tree copied (its directories are relative to its root, so the
// copy is an installation of its own), zovek run in-process there on its
// echolist, the file read back and the copy removed.
std::string CleanRunAreaFile(const PreparedRun& prepared);

// MAREAS.DAT after a run that met a fault or a signal (actual) is a prefix of
// whole records of the clean run's (clean): the original bytes, then exactly
// count records, each the clean run's record at its place. With latest set,
// each new record's creation time must lie in [earliest, latest] and is not
// compared otherwise (a run on the real clock, the clean one on the fixed).
::testing::AssertionResult AreaFileIsPrefixOf(const std::string& actual, const std::string& clean,
                                              const std::string& original, size_t count,
                                              uint32_t earliest = 0, uint32_t latest = 0);
