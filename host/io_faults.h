// I/O fault injection for the project's own tests, in the test-only library
// zovek_io_faults: the program itself is built without it. The first call of
// any of these puts a counting table in front of the host's calls (host_io.h).
#pragma once

enum class IoOperation {
    Open,
    Read,
    Write,
    Seek,
    FileStatus,
    Truncate,
    Close,
    PathStatus,
    Unlink,
    Rename,  // matched on the new name
    MakeDirectory,
    ListDirectory,
    ResolvePath,
    LockExclusive,
    FlushFile,
    CheckWritable,
    LockShared,
    Duplicate,
    LockRecord,
    Link,  // an open file linked under a name; matched on the name
};
inline constexpr int IoOperationKinds = static_cast<int>(IoOperation::Link) + 1;
// "open", "read", ... for test messages.
const char* IoOperationName(IoOperation operation);

// A rename that never replaces a file counts as a rename. A call on a name in
// an open directory counts as the call on the path
// (openat as open, fstatat as stat, renameat as rename, unlinkat as unlink,
// the listing of an open directory as a directory listing), its file the
// directory's path and the name.
// Make the nth (1-based) operation of that kind on a file whose host name ends
// with fileName (ASCII case ignored) fail with errno value error; the fault
// fires once. For a write, partialBytes bytes reach the file and then the
// write fails (a disk filling part-way): the stream sees a failed write.
// Operations are counted from the first call of any of these three.
void InjectIoFault(IoOperation operation, const char* fileName, int nth, int error,
                   int partialBytes = 0);
void ClearIoFaults();
// How many operations of that kind were made on such files since the last clear.
int IoOperationCount(IoOperation operation, const char* fileName);

// The file-system flushes of DosCommitWrites (the host table's flush of one
// file system or of all). Make the nth (1-based) flush counted from the last
// clear fail with errno value error; set a hook that runs just before each
// flush (null: none); read how many were made. The clear zeroes the count,
// drops the fault and the hook, and takes every file system written so far as
// flushed.
void InjectFlushFault(int nth, int error);
void SetFlushHook(void (*hook)());
int FileSystemFlushCount();
void ClearFlushFaults();
