// The run journal: ZOVEK.LOG beside zovek.dat, one line for each thing a run
// did, appended as the run goes, so the journal of a killed run is right up to
// its last area. zovekcfg reads it to export the new areas to a tosser and to
// take a run back.
//
// A line is a kind, then TAB-separated key=value fields. A value holds any
// byte but TAB, LF, CR, '%' and the other control bytes, which stand as %XX
// (hexadecimal), so DOS paths read as they are. The kinds:
//   run     id started echolist areas host size [network]
//                                                    a run reached its loop
//   area    run seq tag base path host format files [desc] [text] [made]
//                                                    it appended one area
//   skip    run tag base skip reason [text]          it skipped one entry
//   end     run how added skipped [signal] [reason] [notmade]   how it ended
//   undoing run records keep                        zovekcfg's plan to take it back
//   undone  run at [keep]                           zovekcfg took it back
//   describe change seq at old new [network]        zovekcfg gave a record the
//                                                    list's new description
//   undone  change at                                zovekcfg took that back
// files is a comma-separated list of extension:size:hash (FNV-1a, 16 hex
// digits) of the base files the area's creation made; empty when none.
// tag is the whole tag and desc the whole description (blanks trimmed) in the
// echolist's own bytes: UTF-8 with text=utf-8, without it bytes of the
// board's code page (the run's network's); an area line written before there
// was a desc has none.
// made=no marks an area whose message base could not be made; notmade counts
// those areas of the run (both only when there are any).
// The plan of an undo: records is how many records at the end of MAREAS.DAT
// (after the run's size before it) it takes back, keep the sequence numbers,
// comma-separated, of the run's areas it leaves in place with their bases
// (empty when none); every other file the run's area lines list goes.
// network is the name of the zovek.ini network the run went by; a run line
// without it belongs to no network (the settings outside the sections).
// A describe line is written, and flushed to stable storage, before the
// record it names is changed: change is the id of one description change
// (all its lines share it), seq the record's sequence number, at its
// position in MAREAS.DAT (1 is the first), old and new the whole description
// field's bytes before and after. An undone line with change in place of
// run says that change was taken back.
// Readers skip kinds and keys they do not know.
//
// Every line ends with its check, crc=XXXXXXXX: the CRC-32 of the line's bytes
// before the TAB in front of it, 8 hexadecimal digits. A line is whole or it
// is not read: a reader skips, and names, a line whose check fails and a last
// line that has no LF (cut by a full disk or a kill, or still being written).
// A run that opens a journal whose last byte is not an LF cuts it back to its
// last LF first, so a torn line is never glued to the next. Lines written
// before there were checks have none and are read as they were; after a line
// that has one, a line without one is damaged (its check field was). The
// journal is opened only as the regular file ZOVEK.LOG, never through a
// symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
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
// A line's text as it stands before its check (kind and fields, escaped),
// with its check and LF after it, as every line is written.
std::string WithJournalCheck(const std::string& body);

// A line's text built in place: the kind, then each field escaped straight
// into one buffer, then the check and the LF. The buffer is kept from line
// to line, so a writer that builds every line in one text allocates nothing
// once the longest line has been built.
class JournalText {
  public:
    void Begin(std::string_view kind);  // the text so far is dropped
    void Add(std::string_view key, std::string_view value);
    // The value is first and second one after the other (a directory and a name).
    void AddJoined(std::string_view key, std::string_view first, std::string_view second);
    void AddNumber(std::string_view key, unsigned long long value);
    // The files a creation made, as the files field holds them.
    void AddFiles(std::string_view key, const std::vector<BaseFileMade>& made);
    // The check and the LF after the fields: the line as it stands in the file.
    void End();
    const std::string& Text() const { return text_; }

  private:
    void AppendEscaped(std::string_view value);
    std::string text_;
};

// "2026-12-24T06:20:00Z" for seconds since 1970; and back, false for a text
// that is not such a time.
std::string JournalTime(int32_t seconds);
bool JournalTimeSeconds(const std::string& text, int64_t* seconds);

// ---- The lines of each kind -----------------------------------------------

struct JournalArea;

// The run line: the run's id, when it started (seconds since 1970), its
// echolist, MAREAS.DAT (DOS path and host path), that file's size before
// the run, and the network it went by ("": none).
JournalLine RunStartLine(const std::string& id, int32_t started, const std::string& echolist,
                         const std::string& areasPath, const std::string& areasHost, long areasSize,
                         const std::string& network = std::string());
// The fields of an area line as the run holds them, none of them copied.
struct JournalAreaFields {
    uint32_t sequence = 0;
    std::string_view tag;  // whole, as the echolist gave it
    std::string_view baseName;
    std::string_view basePath;  // DOS
    // The base's host path: the host directory and the name in it, joined.
    std::string_view baseHostDirectory;
    std::string_view baseHostName;
    std::string_view format;
    const std::vector<BaseFileMade>* files = nullptr;  // null: none
    bool described = false;                            // false: a line from before there was a desc
    std::string_view description;
    bool utf8 = false;
    bool baseMade = true;  // false: made=no
};
// The area line of one appended area of the run runId, built into *text.
void BuildAreaLine(JournalText* text, std::string_view runId, const JournalAreaFields& area);
// The area line of one appended area of the run runId.
JournalLine AreaAddedLine(const std::string& runId, const JournalArea& area);
// The skip line of one entry the run runId skipped: its whole tag (UTF-8 with
// utf8, else the board's code page), its base name, the skip's word (SkipCode) and
// its reason as a person reads it; built into *text, or as a line.
struct JournalSkipFields {
    std::string_view tag;
    std::string_view baseName;
    std::string_view code;
    std::string_view reason;
    bool utf8 = false;
};
void BuildSkipLine(JournalText* text, std::string_view runId, const JournalSkipFields& skip);
JournalLine SkipLine(const std::string& runId, const std::string& tag, const std::string& baseName,
                     const std::string& code, const std::string& reason, bool utf8 = false);
// The end line: how the run ended (JournalEnd...), its counts, the signal
// that ended it (0: none) and the failure's message (null: none).
JournalLine RunEndLine(const std::string& runId, const char* how, long added, long skipped,
                       int signal, const char* reason);
// Marks an area line as that of an area whose base could not be made.
void MarkBaseNotMade(JournalLine& areaLine);
// Adds to an end line the count of the run's areas whose base was not made
// (nothing when there are none).
void NoteBasesNotMade(JournalLine& endLine, long count);
// The undone line zovekcfg writes when it took the run back, at seconds since
// 1970, with the areas it kept (their sequence numbers; none: no keep field).
JournalLine UndoneLine(const std::string& runId, int32_t at,
                       const std::vector<uint32_t>& kept = {});
// The undoing line zovekcfg writes before it changes anything.
JournalLine UndoingLine(const std::string& runId, long records, const std::vector<uint32_t>& kept);

// One record's description changed in place by zovekcfg: the change's id,
// the record's sequence number and position, the description field's bytes
// before and after it, the network whose list it came from ("": none), and
// MAREAS.DAT (DOS path and host path, as a run line has them; "": a line
// written before describe lines had them).
struct JournalDescribe {
    std::string change;
    uint32_t sequence = 0;
    size_t position = 0;
    std::string before;
    std::string after;
    std::string network;
    std::string areasPath;
    std::string areasHost;
    size_t line = 0;  // its line number in the journal
};
// The describe line of one record, written before the record is changed.
JournalLine DescribeLine(const JournalDescribe& describe);
// The undone line of a description change, taken back at seconds since 1970.
JournalLine DescribeUndoneLine(const std::string& change, int32_t at);

// ---- Writing, for the run -------------------------------------------------

// What JournalBegin did.
enum class JournalStart {
    Begun,          // the run line is on disk
    CannotCutBack,  // the journal ends in a torn line that cannot be cut off
    CannotWrite,    // the journal cannot be opened, or the run line written
};
// The journal of one run as it is written: one writer per run, owned by the
// run. Begin opens the journal for appending, cuts a torn last line off and
// writes the run line, flushed to stable storage, so that it is on disk
// before the run changes anything; with anything but Begun, *failure says why
// and nothing more is written. Write writes one line and flushes it; End
// writes the end line to stable storage and closes the journal. A line that
// cannot be written is cut off again where it can be, and gives false with
// *failure; after it, they write nothing and give true.
class JournalWriter {
  public:
    JournalStart Begin(const JournalLine& runLine, FileFailure* failure);
    bool Write(const JournalLine& line, FileFailure* failure);
    // The area and skip lines of this run, built in the writer's own text.
    bool WriteArea(const JournalAreaFields& area, FileFailure* failure);
    bool WriteSkip(const JournalSkipFields& skip, FileFailure* failure);
    bool End(const JournalLine& endLine, FileFailure* failure);
    void Close();
    // Whether the journal of this run is being written.
    bool Active() const { return stream_ != nullptr && !failed_; }
    // The id of the run being journalled.
    const std::string& RunId() const { return runId_; }

  private:
    bool WriteText(FileFailure* failure);  // text_, built and ended

    DosFile* stream_ = nullptr;
    bool failed_ = false;  // a write failed: the rest of the run goes unjournalled
    std::string runId_;
    long size_ = 0;  // the journal's bytes up to the end of its last whole line
    JournalText text_;
};

// ---- Reading, for zovekcfg ------------------------------------------------

struct JournalArea {
    uint32_t sequence = 0;
    std::string tag;  // whole, as the echolist gave it
    std::string baseName;
    std::string basePath;  // DOS
    std::string baseHost;
    std::string format;  // jam, squish or none
    std::vector<BaseFileMade> files;
    bool baseMade = true;  // false: its line says the base could not be made
    size_t line = 0;       // its line number in the journal
    // The whole description as the echolist gave it; described false for a
    // line written before the journal kept it.
    std::string description{};
    bool described = false;
    bool utf8 = false;  // tag and description are UTF-8, else the board's code page
};

// A skip line: the entry's whole tag (UTF-8 with utf8, else the board's code
// page), its base name, the skip's word and its reason (the board's code page).
struct JournalSkipped {
    std::string tag;
    std::string baseName;
    std::string code;
    std::string reason;
    bool utf8 = false;
    size_t line = 0;
};

struct JournalRun {
    size_t line = 0;  // the number of its run line, from 1
    std::string id;
    std::string started;
    std::string echolist;
    std::string areasPath;  // DOS
    std::string areasHost;
    long areasSizeBefore = 0;
    std::string network;  // the zovek.ini network it went by; "": none
    std::vector<JournalArea> areas;
    bool ended = false;
    std::string how;         // with ended
    long skippedAtEnd = -1;  // ... the count of entries it skipped (-1: none given)
    int signal = 0;          // ... the signal that ended it (0: none)
    std::string reason;      // ... the failure that ended it ("": none)
    bool undone = false;
    std::vector<uint32_t> kept;  // the last undone line's: the areas it left in place
    // An undoing line after the last undone line: the plan of an undo that
    // stopped part-way, which a later undo finishes.
    bool undoing = false;
    long plannedRecords = 0;
    std::vector<uint32_t> plannedKept;
    // Its area lines, counted also when they are not held, and the sequence
    // number of the last.
    size_t areaCount = 0;
    uint32_t lastSequence = 0;
    size_t basesNotMade = 0;  // of its area lines, those whose base was not made
    size_t skipCount = 0;     // its skip lines

    // An area an undo kept (its base may hold mail) stays an area of its run
    // for every reader: the run is taken back only when none of its areas is
    // left.
    bool AreaLeft(uint32_t sequence) const;
    size_t AreasLeft() const;
    bool TakenBack() const;
};

// A line the reading left out: its number, from 1, and why.
struct JournalSkip {
    size_t line;
    std::string why;
};
// "ZOVEK.LOG line 7 is left out: ...", for a note.
std::string JournalSkipText(const JournalSkip& skip);

// A journal read line by line, as a file gives them: each line without its
// LF, and whether an LF ended it (only the file's last bytes can lack one). A
// CR before the LF is dropped and blank lines are passed over. Lines whose
// check fails, lines without a check after one that has one, lines that
// cannot be understood (a run line without a size, an area line without a
// sequence number, ...), the last bytes without an LF, and the lines of a run
// whose own line was left out are left out and named in skipped; the others
// are read.
struct JournalAreaSink;
struct JournalReading {
    std::vector<JournalRun> runs;  // in order
    std::vector<JournalSkip> skipped;
    size_t lines = 0;                    // read so far
    std::map<std::string, size_t> byId;  // each run's place in runs
    // A line with a good check was read: a later line without one is damaged.
    bool checked = false;
    // The ids of runs whose own line was left out as damaged.
    std::set<std::string> leftOutRuns;
    // Set: no area line is held, each only counted in its run, and those of
    // the sink's run are given to it.
    const JournalAreaSink* sink = nullptr;
    // The describe lines, in order, and the changes taken back.
    std::vector<JournalDescribe> describes;
    std::set<std::string> describesUndone;
};
// The next line; false only when the sink said to stop (*error says why).
bool ReadJournalLine(JournalReading* reading, std::string line, bool ended, std::string* error);

// Every run of the journal text, in order, read as ReadJournalLine reads it;
// the lines left out go into *skipped when it is given.
bool ParseJournal(const std::string& text, std::vector<JournalRun>* runs, std::string* error,
                  std::vector<JournalSkip>* skipped = nullptr);

// The longest journal line read: every line zovek and zovekcfg write is far
// shorter, and a longer one is refused rather than read whole.
inline constexpr size_t JournalLineMost = size_t{16} << 20;

// Where ReadJournal gives the area lines of the run runId, one by one, and
// those of every run, with its id, to visitAny, and the skip lines of every
// run to visitSkip; each gives false, with *error, to stop the reading.
struct JournalAreaSink {
    std::string runId;
    std::function<bool(const JournalArea& area, std::string* error)> visit;
    std::function<bool(const std::string& runId, const JournalArea& area, std::string* error)>
        visitAny;
    std::function<bool(const std::string& runId, const JournalSkipped& skip, std::string* error)>
        visitSkip;
};

// The journal in the current directory read into *reading (its sink set or
// not) as ParseJournal reads a text, line by line and never whole. False with
// *error when it cannot be read (not a regular file, a link, a read error), a
// line is longer than JournalLineMost ("line N: ..."), or the sink said to stop.
bool ReadJournal(JournalReading* reading, std::string* error);

// ---- Appending, for zovekcfg ----------------------------------------------

// Append one line to the journal in the current directory with no run being
// journalled: opened, written, flushed and closed. False, with *failure
// saying why, when it cannot be written.
bool JournalAppend(const JournalLine& line, FileFailure* failure);
