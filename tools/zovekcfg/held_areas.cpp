#include "tools/zovekcfg/held_areas.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "host/host_io.h"
#include "platform/dos.h"
#include "platform/file_failure.h"

bool HoldAreasFile(const std::string& host, bool readOnly, int* fd, std::string* why) {
    *fd = HostOpen(host.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
    if (*fd >= 0 && DosLockAsHold(*fd, host.c_str()) == 0) {
        return true;
    }
    const FileFailure failure{.dosPath = host, .hostPath = host, .error = errno};
    if (*fd >= 0) {
        HostClose(*fd, host.c_str());
        *fd = -1;
    }
    *why = "cannot hold Telegard areas file " + host + ": " + FileFailureReason(failure) +
           (failure.error == EWOULDBLOCK ? " (is zovek running?)" : "");
    return false;
}

bool WriteHeldRecord(int fd, const std::string& host, size_t position,
                     const MessageAreaRecord& record, std::string* why) {
    const off_t offset = static_cast<off_t>((position - 1) * sizeof record);
    if (HostSeek(fd, host.c_str(), offset, SEEK_SET) != offset ||
        !HostWriteAll(fd, host.c_str(), &record, sizeof record) ||
        HostFlushFile(fd, host.c_str()) != 0) {
        *why = "cannot write record " + std::to_string(position) + " of " + host + ": " +
               std::strerror(errno);
        return false;
    }
    return true;
}
