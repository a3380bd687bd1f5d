// Every host file operation the program makes goes through one table of
// calls: the DOS streams, the DOS path resolution, the exclusive hold, the
// flush to stable storage and zovekcfg's file replacement. Each call gives what its POSIX call
// gives, errno included. The table in use is the host's own unless a test puts another in front of
// it (the test-only fault library, io_faults.h, does).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// The path beside a file descriptor names the file, so that a replacement
// table can tell the files apart.
struct HostIo {
    int (*open)(const char* hostPath, int flags, mode_t permissions);
    ssize_t (*read)(int fd, const char* hostPath, void* bytes, size_t length);
    ssize_t (*write)(int fd, const char* hostPath, const void* bytes, size_t length);
    off_t (*seek)(int fd, const char* hostPath, off_t offset, int whence);
    int (*fileStatus)(int fd, const char* hostPath, struct stat* info);  // fstat(2)
    int (*truncate)(int fd, const char* hostPath, off_t length);
    int (*close)(int fd, const char* hostPath);
    // stat(2), or lstat(2) when followLink is false.
    int (*pathStatus)(const char* hostPath, struct stat* info, bool followLink);
    int (*unlink)(const char* hostPath);
    int (*rename)(const char* fromPath, const char* toPath);
    int (*makeDirectory)(const char* hostPath, mode_t permissions);
    // Every name in the directory, "." and ".." included: 0, or -1 with errno.
    int (*listDirectory)(const char* hostPath, std::vector<std::string>* names);
    // realpath(3): the path with every symbolic link and "." or ".." resolved.
    int (*resolvePath)(const char* hostPath, std::string* resolved);
    // flock(2) LOCK_EX | LOCK_NB: the lock belongs to this descriptor alone.
    int (*lockExclusive)(int fd, const char* hostPath);
    // flock(2) LOCK_SH | LOCK_NB: fails with EWOULDBLOCK while another
    // descriptor holds the exclusive lock.
    int (*lockShared)(int fd, const char* hostPath);
    // syncfs(2) of the file system that fd (open on hostPath) lies on; a
    // kernel without it: sync(2), then fsync(2) of fd for a result.
    int (*flushFileSystem)(int fd, const char* hostPath);
    // sync(2): every file system; 0.
    int (*flushAllFileSystems)();
    // fsync(2): the data and metadata of the file (or directory) open on fd.
    int (*flushFile)(int fd, const char* hostPath);
    // access(2) W_OK, and X_OK for a directory (files are made in it): 0 when
    // this process may write the file or make files in the directory.
    int (*checkWritable)(const char* hostPath, bool directory);
    // fcntl(2) F_DUPFD_CLOEXEC: a second descriptor of the same open file (its
    // position, its flags and its flock lock shared), closed on exec.
    int (*duplicate)(int fd, const char* hostPath);
};

// The host's own calls.
const HostIo& PosixHostIo();
// The table every Host call below goes through; null puts the host's own back.
void SetHostIo(const HostIo* io);

int HostOpen(const char* hostPath, int flags, mode_t permissions);
ssize_t HostRead(int fd, const char* hostPath, void* bytes, size_t length);
// One write(2).
ssize_t HostWrite(int fd, const char* hostPath, const void* bytes, size_t length);
off_t HostSeek(int fd, const char* hostPath, off_t offset, int whence);
int HostFileStatus(int fd, const char* hostPath, struct stat* info);
int HostTruncate(int fd, const char* hostPath, off_t length);
int HostClose(int fd, const char* hostPath);
int HostPathStatus(const char* hostPath, struct stat* info, bool followLink);
int HostUnlink(const char* hostPath);
int HostRename(const char* fromPath, const char* toPath);
int HostMakeDirectory(const char* hostPath, mode_t permissions);
int HostListDirectory(const char* hostPath, std::vector<std::string>* names);
int HostResolvePath(const char* hostPath, std::string* resolved);
int HostLockExclusive(int fd, const char* hostPath);
int HostLockShared(int fd, const char* hostPath);
int HostFlushFileSystem(int fd, const char* hostPath);
int HostFlushAllFileSystems();
int HostFlushFile(int fd, const char* hostPath);
int HostCheckWritable(const char* hostPath, bool directory);
int HostDuplicate(int fd, const char* hostPath);

// Every byte to fd through io's write, across short writes and interrupted
// calls: true when all went; false when a write failed (errno tells) or took
// nothing (errno 0). errno is as it was when all went.
bool WriteAllThrough(const HostIo& io, int fd, const char* hostPath, const void* bytes,
                     size_t length);
// The same through the table in use.
bool HostWriteAll(int fd, const char* hostPath, const void* bytes, size_t length);
// The rest of the file open on fd appended to bytes, across interrupted calls:
// true at its end, or once limit bytes were taken; false when a read failed
// (errno tells).
bool HostReadAll(int fd, const char* hostPath, std::string* bytes,
                 size_t limit = std::numeric_limits<size_t>::max());
