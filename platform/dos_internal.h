// Shared by the DOS services' own files only (streams, the hold, stable
// storage, output): the stream table, what the last open or hold reports, and
// the calls from one of them into another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos.h"

struct stat;

inline constexpr size_t DosStreamCapacity = 40;  // as FILES=40 in CONFIG.SYS
inline constexpr size_t DosStreamBufferSize = 4096;
inline constexpr char CarriageReturn = '\r';
inline constexpr char LineFeed = '\n';
inline constexpr int NoByte = -1;

enum class StreamState { Idle, Reading, Writing };

struct DosFile {
    bool inUse;
    int fd;
    bool text;
    bool readable;
    bool writable;
    bool append;
    bool endOfFile;
    bool failed;
    bool readFailed;  // a read of the file failed: nothing more is read until a rewind
    bool ctrlZSeen;   // text: a Ctrl-Z ended the file, nothing after it is read
    bool crLineEnds;  // text: each CR byte is given as a line end, not dropped
    bool mayBlock;    // a pipe or a device: a read can wait for its writer
    bool created;     // the open made the file: its directory entry is new
    bool onHold;      // DosOpenHeld's: fd shares the hold's open file, and goes with the hold
    int pushedBack;   // DosUngetc's byte, or NoByte
    StreamState state;
    size_t readBegin;  // Reading: raw bytes [readBegin, readEnd) of buffer wait
    size_t readEnd;
    size_t pending;  // Writing: bytes [0, pending) of buffer wait for the file
    std::string hostPath;
    std::string dosPath;  // as the program named it
    int error;            // the system's reason for the last failure, or 0
    uint8_t buffer[DosStreamBufferSize];
};

extern DosFile streams[DosStreamCapacity];
// What the last open or hold reports when it failed; its host path as
// resolved, made absolute (a getcwd) only when the failure is asked for.
extern FileFailure lastOpenFailure;

// The file DosHoldExclusive holds: its descriptor, its host and DOS paths,
// and why it would not open for writing (0: it did, or the hold is ReadOnly).
struct HeldFileView {
    int fd;
    const std::string* host;
    const std::string* dos;
    int writeRefusal;
};
// False when nothing is held.
bool HeldFile(HeldFileView* view);
// Every stream DosOpenHeld made closed, before the hold goes: their
// descriptors share its lock.
void CloseStreamsOnHold();

// A host path as a person can find it again: relative ones from the current
// directory.
std::string AbsoluteHostPath(const std::string& host);

// The bytes a writing stream holds back, to the file: 0, or -1 when the
// stream failed.
int FlushPending(DosFile* file);

// Stable storage: the file systems the streams wrote to.
void RememberWrittenFileSystem(const DosFile* file, const struct stat& info, bool changed);
void NoteStreamWritten(const DosFile* file);
