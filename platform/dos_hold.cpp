#include "platform/dos.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "host/host_clock.h"
#include "host/host_cpu.h"
#include "host/host_io.h"
#include "platform/dos_internal.h"
#include "platform/dos_path.h"
#include "platform/platform_internal.h"

namespace {

// How long a hold waits for readers, and how often it asks again. A reader
// (zovekcfg preview, areas, export and the others) holds MAREAS.DAT with a
// shared lock only for the moment it asks whether a run holds it,
// microseconds; five seconds is far beyond any such moment on a loaded host,
// yet a run behind an endless stream of readers still ends in good time
// instead of waiting for ever.
constexpr int64_t ReaderWaitNanoseconds = NanosecondsOf(5);
constexpr long ReaderRetryNanoseconds = 10 * NanosecondsPerMillisecond;

int heldFd = -1;  // the descriptor that carries DosHoldExclusive's lock
std::string heldHost;
std::string heldDos;
int heldWriteRefusal = 0;  // with Append: why the file would not open for writing, or 0

// The file at host opened for the hold: for appending when it lets this
// program write it, else for reading (a run's append stream then fails as its
// open would have, with *writeRefusal saying why). -1 with errno on failure.
int OpenForHold(const std::string& host, DosHoldAccess access, int* writeRefusal) {
    *writeRefusal = 0;
    if (access == DosHoldAccess::Append) {
        const int fd = HostOpen(host.c_str(), O_RDWR | O_APPEND | O_CLOEXEC, 0);
        if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) {
            return fd;
        }
        *writeRefusal = errno;
    }
    return HostOpen(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
}

// What a try of the hold's lock met.
enum class LockTry {
    Taken,
    HeldByWriter,   // another run or undo holds the file
    HeldByReaders,  // only readers hold it, for a moment (fd holds nothing then)
    Failed,         // errno says why
};

LockTry TryLock(int fd, const std::string& host) {
    for (;;) {
        if (HostLockExclusive(fd, host.c_str()) == 0) {
            return LockTry::Taken;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return LockTry::Failed;
        }
        // Readers take a shared lock, a run and undo an exclusive one: a
        // shared lock that can be taken now tells readers from a run.
        while (HostLockShared(fd, host.c_str()) != 0) {
            if (errno != EINTR) {
                return errno == EWOULDBLOCK ? LockTry::HeldByWriter : LockTry::Failed;
            }
        }
        return LockTry::HeldByReaders;
    }
}

}  // namespace

// flock rather than a POSIX record lock: a record lock belongs to the process
// and goes at the first close of any descriptor of the file, and the run
// opens and closes MAREAS.DAT while it holds it. A flock lock belongs to the
// open file: this descriptor, and the copies of it DosOpenHeld's streams use.
int DosHoldExclusive(const char* path, DosHoldAccess access) {
    NotePlatformWork();
    DosReleaseHold();
    lastOpenFailure = FileFailure{.dosPath = path};
    std::string host;
    if (!ResolveDosPathForUse(path, host)) {
        lastOpenFailure.error = ENOENT;
        return -1;
    }
    lastOpenFailure.hostPath = host;
    int writeRefusal = 0;
    const int fd = OpenForHold(host, access, &writeRefusal);
    if (fd < 0) {
        lastOpenFailure.error = errno;
        return -1;
    }
    if (DosLockAsHold(fd, host.c_str()) != 0) {
        lastOpenFailure.error = errno;
        HostClose(fd, host.c_str());  // a shared lock taken to ask goes with it
        return -1;
    }
    heldFd = fd;
    heldHost = host;
    heldDos = path;
    heldWriteRefusal = writeRefusal;
    return 0;
}

int DosLockAsHold(int fd, const char* hostPath) {
    const std::string host = hostPath;
    const int64_t giveUp = HostMonotonicNanoseconds() + ReaderWaitNanoseconds;
    for (;;) {
        const LockTry met = TryLock(fd, host);
        if (met == LockTry::Taken) {
            return 0;
        }
        if (met == LockTry::Failed) {
            return -1;
        }
        // The shared lock a try took to ask is given up by the next try of
        // the exclusive one, which flock makes of it.
        if (met == LockTry::HeldByWriter || HostMonotonicNanoseconds() >= giveUp) {
            errno = EWOULDBLOCK;
            return -1;
        }
        HostSleepNanoseconds(ReaderRetryNanoseconds);
    }
}

void DosReleaseHold() {
    if (heldFd >= 0) {
        CloseStreamsOnHold();
        HostClose(heldFd, heldHost.c_str());  // the lock goes with the descriptor
        heldFd = -1;
    }
}

bool HeldFile(HeldFileView* view) {
    if (heldFd < 0) {
        return false;
    }
    *view = HeldFileView{heldFd, &heldHost, &heldDos, heldWriteRefusal};
    return true;
}

int DosHeldElsewhere(const char* path) {
    NotePlatformWork();
    std::string host;
    if (!ResolveDosPathForUse(path, host)) {
        return 0;
    }
    const int fd = HostOpen(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    int result = 0;
    while (HostLockShared(fd, host.c_str()) != 0) {
        if (errno != EINTR) {
            result = errno == EWOULDBLOCK ? 1 : 0;
            break;
        }
    }
    HostClose(fd, host.c_str());  // a shared lock taken goes with the descriptor
    return result;
}
