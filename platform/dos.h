// DOS services on the host: buffered file streams opened by DOS path names,
// the calendar clock, a pause, the standard output channels and the exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_failure.h"

struct DosFile;  // an open stream

inline constexpr int DosEndOfFile = -1;
inline constexpr char DosCtrlZ = 0x1A;

// Open a DOS path ("C:\TG\DATA\MAREAS.DAT", "zovek.dat", or a host path) in a
// mode: "rt" (text: every CR byte dropped, a Ctrl-Z byte ends the file),
// "rb" (read), "ab" (write, every write at the end), "wb" (create, emptying a
// file that exists), "wbx" (create a file that must not exist yet, never
// following a symbolic link); "n" after any of them (a link under the name
// is never followed and only a regular file opens: "rbn", "a+bn"). Gives null
// when the file cannot be opened.
// A path on a drive that neither ZOVEK_DRIVE_X nor zovek.ini maps does not
// open, and the program's unmapped-drive handler hears of the drive
// (dos_path.h). Also accepted: "r", "w", "a" with "+", and "t" for text ("wt"
// writes each LF as CR LF). A directory does not open. At most 40 streams are
// open at once (FILES=40).
DosFile* DosOpen(const char* path, const char* mode);
// The same with the DOS sharing mode deny-none (on the host, an ordinary open).
DosFile* DosOpenShared(const char* path, const char* mode);

// The last DosOpen that gave null: which file, and why.
FileFailure DosLastOpenFailure();
// Why an "n" open refused what stands under the name.
inline constexpr char DosSymbolicLinkReason[] = "it is a symbolic link, which is not followed";
inline constexpr char DosNotRegularFileReason[] = "it is not a regular file";
// The stream's file and the reason of its last failed read, write, flush,
// truncate or close (0 when none failed). Still answers after DosClose.
FileFailure DosStreamFailure(DosFile* file);

// Read count blocks of size bytes; gives the number of whole blocks read. A
// read that meets the end of the file sets the end-of-file indicator. When a
// read of the file fails, the error indicator is set and, for every way of
// reading, the stream ends there until it is rewound.
size_t DosRead(void* buffer, size_t size, size_t count, DosFile* file);
// Write count blocks of size bytes into the stream. A block that does not fit
// in what is left of the stream's buffer flushes the buffer first, so one
// block reaches the file in one piece. Gives the number of blocks taken.
size_t DosWrite(const void* buffer, size_t size, size_t count, DosFile* file);
// Send buffered output to the file: 0, or -1 when a write failed or fell short
// (the error indicator is then set).
int DosFlush(DosFile* file);
int DosEof(DosFile* file);
int DosError(DosFile* file);
int DosGetc(DosFile* file);  // the next byte, or DosEndOfFile
// Push one byte back (clears the end-of-file indicator); a second one before
// it is read again is refused with DosEndOfFile.
int DosUngetc(int byte, DosFile* file);
// "%s" with a width of capacity - 1: skip whitespace (09h-0Dh, 20h), take bytes
// up to the next whitespace byte, which stays unread, or until the width is
// reached, leaving the rest of the word unread. Gives 1 when a word was read,
// 0 when the end of the file came first.
int DosScanWord(DosFile* file, char* word, size_t capacity);
// fgets: at most size - 1 bytes, up to and including LF; null when the end of
// the file came before any byte.
char* DosReadLine(char* buffer, int size, DosFile* file);
// The same reading, giving how many bytes were read (zero bytes among them
// count); the buffer is terminated after them whenever size is at least 1.
size_t DosReadLineLength(char* buffer, size_t size, DosFile* file);
// The bytes a reading stream holds read ahead and has not delivered yet,
// reading one block (up to 4 KiB, or what a pipe has ready) when it holds
// none; nothing is consumed, and later reads deliver them as ever. The bytes
// are the file's own (a text stream's CRs and Ctrl-Z included). Gives their
// number (0 at the end of the file or after a failed read) and sets *bytes.
size_t DosPeek(DosFile* file, const uint8_t** bytes);
// From now on the text stream gives each CR byte as a line end (an LF) where
// it drops it otherwise: for a text whose lines end in CR alone, which DOS's
// text streams know nothing of (its reader tells such a text).
void DosTextCrEndsLines(DosFile* file);
// 1 when the stream reads from a pipe, a FIFO or a device (it cannot be read
// twice, and a read may wait for its writer); 0 for a regular file.
int DosStreamMayBlock(DosFile* file);
// Position 0 from the start; clears the end-of-file indicator. 0 or -1.
int DosRewind(DosFile* file);
// The same at offset bytes from the start (for reading: an append stream
// still writes at the end).
int DosSeek(DosFile* file, long offset);
// The stream's position (for an append stream, the file size after a flush).
long DosTell(DosFile* file);
// Flush, then cut the file to length bytes (an append stream keeps appending
// at the new end). 0 or -1.
int DosTruncate(DosFile* file, long length);
// Size and modification time (nanoseconds since 1970) of the open file, after
// a flush of its buffered output.
int DosFileStamp(DosFile* file, long* size, int64_t* modified);
int DosClose(DosFile* file);  // 0, or -1 when the final flush or the close failed
// Send buffered output to the file, then the file's data and size to stable
// storage (fsync); a file the stream created has its directory entry flushed
// too. 0, or -1 with the error indicator set.
int DosSyncFile(DosFile* file);
// Close every stream the program opened; the standard streams stay open.
void DosCloseAll();
// Flush to stable storage what the streams wrote: every file system on which
// a file was created, written or cut since the last commit is flushed once,
// file data and directory entries alike (on DOS, closing a file did this).
// Streams still open send their buffered output first. 0 when all of it is
// on disk (or nothing was written), -1 when a flush failed (errno says why).
int DosCommitWrites();

// Hold the file at path against every other program that asks to hold it,
// as DOS's default sharing mode keeps a second opener out: an exclusive
// advisory lock on the whole file that stays until DosReleaseHold and that
// the kernel drops with the process however it ends. A reader's shared lock
// (DosHeldElsewhere's, held for a moment) is waited for, at most 5 seconds;
// another hold is not: the hold fails at once. Gives 0, or -1 with
// DosLastOpenFailure saying why (EWOULDBLOCK: another program holds it). One
// hold at a time. With Append the hold's open file can also take the appends
// (DosOpenHeld), so nothing is written to another file that comes to stand
// under the name meanwhile.
enum class DosHoldAccess { ReadOnly, Append };
int DosHoldExclusive(const char* path, DosHoldAccess access = DosHoldAccess::ReadOnly);
void DosReleaseHold();
// A stream on the file the hold holds, through the hold's own open file
// (whatever name stands at its path now): "rb" reads it from its start, "ab"
// appends to it (a hold taken with Append only). Closing the stream keeps the
// hold; DosReleaseHold closes it first. Null, with DosLastOpenFailure saying
// why, when there is no hold or the file does not let this program write it.
DosFile* DosOpenHeld(const char* mode);
// 1 when another program holds the file at path as DosHoldExclusive holds it,
// 0 when none does or the file cannot be opened. It asks with a shared lock,
// taken without waiting and given back at once: readers that ask at the same
// moment do not see each other.
int DosHeldElsewhere(const char* path);
// The hold's lock taken on a file this program has open on fd (hostPath names
// it for the I/O table), for a holder that reads and writes the file through
// that descriptor itself: readers are waited for as DosHoldExclusive waits
// for them, another hold is not. 0, or -1 with errno (EWOULDBLOCK: another
// program holds it). The lock stays until fd is closed.
int DosLockAsHold(int fd, const char* hostPath);
// The reason FileFailureReason gives for a file another program holds.
inline constexpr char DosHeldElsewhereReason[] = "another program holds the file";

// 1 when a directory entry of that name exists (matched as opens match).
int DosFileExists(const char* path);
// 1 when any of count paths names an existing entry; meant for the files of
// one base, in one directory, whose listing is looked at once for all.
int DosAnyFileExists(const char* const* paths, size_t count);
int DosRemove(const char* path);  // 0 or -1

// What a writable check of a path expects to find there.
enum class DosEntryKind { File, Directory };
// How a failure names the current directory, which an empty directory is.
inline constexpr char DosCurrentDirectoryName[] = ".";
// Whether this program could write the file at path now (append to it) or,
// for a directory, make files in it (an empty directory path is the current
// directory): 0, or -1 with *failure naming the path and why (ENOENT
// missing, ENOTDIR no directory, EISDIR a directory, or the system's reason
// it may not be written); its action stays as it is. Nothing is opened or
// written.
int DosCheckWritable(const char* path, DosEntryKind kind, FileFailure* failure);

// Calendar time in whole seconds since 1970-01-01 00:00 UTC (or the test clock).
int32_t DosTime();
// The host's calendar clock in nanoseconds since 1970, never the test clock:
// what tells one run from the next.
int64_t HostClockNanoseconds();
// The absolute host path a DOS path resolves to now (empty on a drive nothing
// maps; the current directory for an empty path).
std::string DosHostPath(const char* dosPath);
// Pause a whole number of seconds (the display is shown first); signals that
// interrupt the sleep do not shorten it.
void DosPause(unsigned seconds);

// Formatted output to standard output and standard error. The text also goes
// into the emulated screen as a DOS text stream on CON puts it (each LF as
// CR LF, teletype at the BIOS cursor, cell attributes kept, tabs to the next
// multiple of 8, scrolling at the bottom). On a terminal, code page 437 bytes appear as their
// glyphs and no control byte but the line end reaches it; redirected, the bytes go out as they are,
// at once and in order with the console's output.
void DosPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DosErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line of the host's own about the run ("zovek: ..."), for standard error
// only: it is no DOS output and never reaches the emulated screen. It is host
// text already (host_text.h) and goes out as it is. On a
// terminal it follows the display's way out.
void HostErrorLine(const std::string& line);

// End the program: closes every stream, gives the terminal back, exits.
[[noreturn]] void DosExit(int code);
