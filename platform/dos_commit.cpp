#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/host_display.h"
#include "host/host_io.h"
#include "platform/dos_internal.h"
#include "platform/platform_internal.h"
#include "platform/test_seams.h"

// ---- Stable storage -------------------------------------------------------
//
// Every stream opened for writing on a regular file notes the file system the
// file lies on (its st_dev) and a directory on it; a creation, a write or a
// cut marks that file system as holding unflushed changes. DosCommitWrites
// flushes each such file system once with syncfs(2), which writes out its
// whole state, metadata included: the directory entries of the files made
// and the new size of a file appended to become durable with the data, so no
// directory needs an fsync of its own. The directory is opened, never the
// file, so no lock held on a file is touched. Every call goes through the
// host I/O table.

namespace {

inline constexpr size_t NoFileSystem = static_cast<size_t>(-1);

struct WrittenFileSystem {
    dev_t device;
    std::string directory;  // a directory on that file system; empty: none known
    bool unflushed;
};

std::vector<WrittenFileSystem> writtenFileSystems;
size_t streamFileSystem[DosStreamCapacity];  // per stream slot, or NoFileSystem

bool IsOnDevice(const std::string& path, dev_t device) {
    struct stat info;
    return HostPathStatus(path.c_str(), &info, true) == 0 && S_ISDIR(info.st_mode) &&
           info.st_dev == device;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A directory on the file's own file system: the one its name is in, or, for
// a symbolic link to another file system, the one the link leads to.
std::string DirectoryOnDevice(const std::string& hostPath, dev_t device) {
    std::string directory = DirectoryOf(hostPath);
    if (IsOnDevice(directory, device)) {
        return directory;
    }
    std::string real;
    if (HostResolvePath(hostPath.c_str(), &real) == 0) {
        directory = DirectoryOf(real);
        if (IsOnDevice(directory, device)) {
            return directory;
        }
    }
    return std::string();
}

}  // namespace

void RememberWrittenFileSystem(const DosFile* file, const struct stat& info, bool changed) {
    size_t& slot = streamFileSystem[file - streams];
    slot = NoFileSystem;
    if (!file->writable || !S_ISREG(info.st_mode)) {
        return;  // a device or a pipe keeps nothing that a flush would save
    }
    for (size_t i = 0; i < writtenFileSystems.size(); ++i) {
        if (writtenFileSystems[i].device == info.st_dev) {
            slot = i;
            break;
        }
    }
    if (slot == NoFileSystem) {
        slot = writtenFileSystems.size();
        writtenFileSystems.push_back({info.st_dev, std::string(), false});
    }
    WrittenFileSystem& fileSystem = writtenFileSystems[slot];
    if (!fileSystem.unflushed) {
        // The first file since the last commit names the directory to flush by,
        // so a directory removed since then is not looked for.
        fileSystem.directory = DirectoryOnDevice(file->hostPath, info.st_dev);
    }
    fileSystem.unflushed = fileSystem.unflushed || changed;
}

void NoteStreamWritten(const DosFile* file) {
    const size_t slot = streamFileSystem[file - streams];
    if (slot != NoFileSystem) {
        writtenFileSystems[slot].unflushed = true;
    }
}

namespace {

// One file system to stable storage: 0, or -1 with errno set.
int FlushFileSystem(const WrittenFileSystem& fileSystem) {
    const char* directory = fileSystem.directory.c_str();
    const int fd = fileSystem.directory.empty()
                       ? -1
                       : HostOpen(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    struct stat info;
    if (fd < 0 || HostFileStatus(fd, directory, &info) != 0 || info.st_dev != fileSystem.device) {
        // No directory known on this file system any more (it was removed, or
        // something else is mounted there): flush every file system instead.
        if (fd >= 0) {
            HostClose(fd, directory);
        }
        return HostFlushAllFileSystems();
    }
    const int result = HostFlushFileSystem(fd, directory);
    const int error = errno;
    HostClose(fd, directory);
    errno = error;
    return result;
}

}  // namespace

int DosCommitWrites() {
    NotePlatformWork();
    int result = 0;
    int firstError = 0;
    for (DosFile& file : streams) {
        if (file.inUse && FlushPending(&file) != 0 && result == 0) {
            result = -1;
            firstError = errno;
        }
    }
    bool any = false;
    for (const WrittenFileSystem& fileSystem : writtenFileSystems) {
        any = any || fileSystem.unflushed;
    }
    if (!any) {
        errno = firstError;
        return result;
    }
    // A flush can take a while: what the screen shows must be visible meanwhile.
    CallDisplayHook(&HostDisplayHooks::beforeWait);
    for (WrittenFileSystem& fileSystem : writtenFileSystems) {
        if (!fileSystem.unflushed) {
            continue;
        }
        if (FlushFileSystem(fileSystem) == 0) {
            fileSystem.unflushed = false;
        } else if (result == 0) {
            result = -1;
            firstError = errno;
        }
    }
    errno = firstError;
    return result;
}

int DosSyncFile(DosFile* file) {
    NotePlatformWork();
    if (FlushPending(file) != 0) {
        return -1;
    }
    const char* host = file->hostPath.c_str();
    int result = HostFlushFile(file->fd, host);
    if (result == 0 && file->created) {
        // A new file's name lives in its directory, which fsync of the file
        // leaves alone.
        const std::string directory = DirectoryOf(file->hostPath);
        const int fd = HostOpen(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        result = fd < 0 ? -1 : HostFlushFile(fd, directory.c_str());
        if (fd >= 0) {
            const int error = errno;
            HostClose(fd, directory.c_str());
            errno = error;
        }
        file->created = result != 0;
    }
    if (result != 0) {
        file->failed = true;
        file->error = errno != 0 ? errno : EIO;
    }
    return result;
}

void TakeWrittenFileSystemsAsFlushed() {
    for (WrittenFileSystem& fileSystem : writtenFileSystems) {
        fileSystem.unflushed = false;
    }
}
