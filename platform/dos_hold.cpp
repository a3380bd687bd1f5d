#include "platform/dos.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "host/host_io.h"
#include "platform/dos_internal.h"
#include "platform/dos_path.h"
#include "platform/platform_internal.h"

namespace {

int heldFd = -1;  // the descriptor that carries DosHoldExclusive's lock
std::string heldHost;

}  // namespace

// flock rather than a POSIX record lock: a record lock belongs to the process
// and goes at the first close of any descriptor of the file, and the run
// opens and closes MAREAS.DAT while it holds it. A flock lock belongs to this
// one descriptor alone.
int DosHoldExclusive(const char* path) {
    NotePlatformWork();
    DosReleaseHold();
    lastOpenFailure = FileFailure{.dosPath = path};
    std::string host;
    if (!ResolveDosPathForUse(path, host)) {
        lastOpenFailure.error = ENOENT;
        return -1;
    }
    lastOpenFailure.hostPath = host;
    const int fd = HostOpen(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        lastOpenFailure.error = errno;
        return -1;
    }
    while (HostLockExclusive(fd, host.c_str()) != 0) {
        if (errno == EINTR) {
            continue;
        }
        lastOpenFailure.error = errno;
        HostClose(fd, host.c_str());
        return -1;
    }
    heldFd = fd;
    heldHost = host;
    return 0;
}

void DosReleaseHold() {
    if (heldFd >= 0) {
        HostClose(heldFd, heldHost.c_str());  // the lock goes with the descriptor
        heldFd = -1;
    }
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
