// Every host file operation the program makes goes through one table of
// calls: the DOS streams, the DOS path resolution, the exclusive hold, the
// flush to stable storage, and zovekcfg's file replacement and the naming of
// its packets. Each call gives what its POSIX call gives, errno included. The
// table in use is the host's own unless a test puts another in front of it
// (the test-only fault library, io_faults.h, does).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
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
    // renameat2(2) with RENAME_NOREPLACE: never over another file, failing
    // with EEXIST when toPath is there (a file system without it: link(2),
    // which refuses a name that is taken too, then unlink(2) of fromPath).
    int (*renameNoReplace)(const char* fromPath, const char* toPath);
    // linkat(2) of the file open on fd, an unnamed one (O_TMPFILE) that
    // hostPath names for a replacement table, under toPath: fails with EEXIST
    // when a file has that name. AT_EMPTY_PATH needs a privilege most users
    // lack; without it /proc/self/fd names the open file.
    int (*linkOpenFile)(int fd, const char* hostPath, const char* toPath);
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
    // fchmod(2): the permission bits of the file open on fd.
    int (*changeMode)(int fd, const char* hostPath, mode_t permissions);
    // access(2) W_OK, and X_OK for a directory (files are made in it): 0 when
    // this process may write the file or make files in the directory.
    int (*checkWritable)(const char* hostPath, bool directory);
    // fcntl(2) F_DUPFD_CLOEXEC: a second descriptor of the same open file (its
    // position, its flags and its flock lock shared), closed on exec.
    int (*duplicate)(int fd, const char* hostPath);

    // The calls on a name in a directory open on dirFd (dirPath names it for
    // a replacement table): the name is looked up there, and a symbolic link
    // under it is never followed, so that a directory renamed or replaced by a
    // link meanwhile does not lead them elsewhere.
    // openat(2) with O_NOFOLLOW added to flags.
    int (*openAt)(int dirFd, const char* dirPath, const char* name, int flags, mode_t permissions);
    // fstatat(2) with AT_SYMLINK_NOFOLLOW.
    int (*statAt)(int dirFd, const char* dirPath, const char* name, struct stat* info);
    // renameat2(2) within the directory, never over another file: fails with
    // EEXIST when toName is there (a file system without RENAME_NOREPLACE:
    // looked for first).
    int (*renameAt)(int dirFd, const char* dirPath, const char* fromName, const char* toName);
    // unlinkat(2) of a file.
    int (*unlinkAt)(int dirFd, const char* dirPath, const char* name);
    // Each name in the directory, "." and ".." included, with the inode number
    // the directory gives it, in the directory's order: 0, or -1 with errno.
    int (*listDirectoryAt)(int dirFd, const char* dirPath,
                           const std::function<void(const char* name, ino_t inode)>& visit);
    // fcntl(2) F_OFD_SETLK of an F_WRLCK over length bytes from start, on a
    // descriptor open for writing: an open file description lock, which stays
    // until that descriptor is closed (closing another descriptor of the file
    // keeps it) and conflicts with the POSIX record locks (F_SETLK) and the
    // open file description locks of every other descriptor. Fails with EAGAIN
    // or EACCES while such a lock is held elsewhere.
    int (*lockRecord)(int fd, const char* hostPath, off_t start, off_t length);
    // fcntl(2) F_SETLEASE of a write lease, on a descriptor open for writing:
    // fails with EAGAIN while any other descriptor has the file open. Once
    // taken, another program's open of the file waits until fd is closed
    // (SIGIO, which tells of it, is ignored).
    int (*takeLease)(int fd, const char* hostPath);
    // fcntl(2) F_GETLEASE: F_WRLCK while the lease stands as taken; another
    // type once another open waits for it.
    int (*leaseType)(int fd, const char* hostPath);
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
int HostRenameNoReplace(const char* fromPath, const char* toPath);
int HostLinkOpenFile(int fd, const char* hostPath, const char* toPath);
int HostMakeDirectory(const char* hostPath, mode_t permissions);
int HostListDirectory(const char* hostPath, std::vector<std::string>* names);
int HostResolvePath(const char* hostPath, std::string* resolved);
int HostLockExclusive(int fd, const char* hostPath);
int HostLockShared(int fd, const char* hostPath);
int HostFlushFileSystem(int fd, const char* hostPath);
int HostFlushAllFileSystems();
int HostFlushFile(int fd, const char* hostPath);
int HostChangeMode(int fd, const char* hostPath, mode_t permissions);
int HostCheckWritable(const char* hostPath, bool directory);
int HostDuplicate(int fd, const char* hostPath);
int HostOpenAt(int dirFd, const char* dirPath, const char* name, int flags, mode_t permissions);
int HostStatAt(int dirFd, const char* dirPath, const char* name, struct stat* info);
int HostRenameAt(int dirFd, const char* dirPath, const char* fromName, const char* toName);
int HostUnlinkAt(int dirFd, const char* dirPath, const char* name);
int HostListDirectoryAt(int dirFd, const char* dirPath,
                        const std::function<void(const char* name, ino_t inode)>& visit);
int HostLockRecord(int fd, const char* hostPath, off_t start, off_t length);
int HostTakeLease(int fd, const char* hostPath);
int HostLeaseType(int fd, const char* hostPath);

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
