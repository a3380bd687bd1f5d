// The run journal: ZOVEK.LOG beside zovek.dat, one line for each thing a run
// did, appended as the run goes, so the journal of a killed run is right up to
// its last area. zovekcfg reads it to export the new areas to a tosser and to
// take a run back.
//
// A line is a kind, then TAB-separated key=value fields. A value holds any
// byte but TAB, LF, CR, '%' and the other control bytes, which stand as %XX
// (hexadecimal), so DOS paths read as they are. The kinds:
//   run     id started echolist areas host size   a run reached its loop
//   area    run seq tag base path host format files [made]   it appended one area
//   end     run how added skipped [signal] [reason] [notmade]   how it ended
//   undone  run at                                  zovekcfg took it back
// files is a comma-separated list of extension:size:hash (FNV-1a, 16 hex
// digits) of the base files the area's creation made; empty when none.
// made=no marks an area whose message base could not be made; notmade counts
// those areas of the run (both only when there are any).
// Readers skip kinds and keys they do not know.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "msgbase/message_base.h"
#include "platform/dos.h"

inline constexpr char JournalFileName[] = "ZOVEK.LOG";

// How a run ended, as its end line says.
inline constexpr char JournalEndFinished[] = "finished";
inline constexpr char JournalEndEscape[] = "escape";
inline constexpr char JournalEndFailed[] = "failed";
inline constexpr char JournalEndSignal[] = "signal";

// One line: its kind and its fields in order.
struct JournalLine {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> fields;

    const std::string* Find(const std::string& key) const;
    std::string Text() const;  // the line as it stands in the file, with its LF
};

// "2026-12-24T06:20:00Z" for seconds since 1970; and back, false for a text
// that is not such a time.
std::string JournalTime(int32_t seconds);
bool JournalTimeSeconds(const std::string& text, int64_t* seconds);
// The files a creation made, as the files field holds them.
std::string JournalFiles(const std::vector<BaseFileMade>& made);

// ---- The lines of each kind -----------------------------------------------

struct JournalArea;

// The run line: the run's id, when it started (seconds since 1970), its
// echolist, MAREAS.DAT (DOS path and host path) and that file's size before
// the run.
JournalLine RunStartLine(const std::string& id, int32_t started, const std::string& echolist,
                         const std::string& areasPath, const std::string& areasHost,
                         long areasSize);
// The area line of one appended area of the run runId.
JournalLine AreaAddedLine(const std::string& runId, const JournalArea& area);
// The end line: how the run ended (JournalEnd...), its counts, the signal
// that ended it (0: none) and the failure's message (null: none).
JournalLine RunEndLine(const std::string& runId, const char* how, long added, long skipped,
                       int signal, const char* reason);
// Marks an area line as that of an area whose base could not be made.
void MarkBaseNotMade(JournalLine& areaLine);
// Adds to an end line the count of the run's areas whose base was not made
// (nothing when there are none).
void NoteBasesNotMade(JournalLine& endLine, long count);
// The undone line zovekcfg writes when it took the run back, at seconds since 1970.
JournalLine UndoneLine(const std::string& runId, int32_t at);

// ---- Writing, for the run -------------------------------------------------

// Open the journal for appending and write the run line; false, with
// *failure saying why, when it cannot be written (the run goes on without
// it). Every later call writes one line and flushes it; after a failure they
// write nothing and give false once, then true.
bool JournalBegin(const JournalLine& runLine, FileFailure* failure);
bool JournalWrite(const JournalLine& line, FileFailure* failure);
void JournalClose();
// Whether the journal of this run is being written.
bool JournalActive();
// The id of the run being journalled.
const std::string& JournalRunId();

// ---- Reading, for zovekcfg ------------------------------------------------

struct JournalArea {
    uint32_t sequence = 0;
    std::string tag;
    std::string baseName;
    std::string basePath;  // DOS
    std::string baseHost;
    std::string format;  // jam, squish or none
    std::vector<BaseFileMade> files;
    bool baseMade = true;  // false: its line says the base could not be made
};

struct JournalRun {
    std::string id;
    std::string started;
    std::string echolist;
    std::string areasPath;  // DOS
    std::string areasHost;
    long areasSizeBefore = 0;
    std::vector<JournalArea> areas;
    bool ended = false;
    std::string how;  // with ended
    bool undone = false;
};

// Every run of the journal text, in order; false with *error ("line N: ...")
// for a line that cannot be understood.
bool ParseJournal(const std::string& text, std::vector<JournalRun>* runs, std::string* error);

// ---- Appending, for zovekcfg ----------------------------------------------

// Append one line to the journal in the current directory with no run being
// journalled: opened, written, flushed and closed. False, with *failure
// saying why, when it cannot be written.
bool JournalAppend(const JournalLine& line, FileFailure* failure);

// Resets the writer, for tests.
void ResetJournal();
