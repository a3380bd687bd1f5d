/*
 * Wraps open, write, close and ftruncate so that a test can make a chosen call on a chosen file
 * fail with a chosen errno. Each wrapper first asks NoteOperation, which counts the call and looks
 * for a fault due on it; with none due, the real call goes through unchanged. InjectIoFault fills
 * the shared fault table, ClearIoFaults disables its entries and drops the counts, and nothing is
 * counted until one of the test functions has armed the seam.
 */
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/ascii.h"
#include "platform/host_io.h"
#include "platform/test_seams.h"

namespace {

inline constexpr int OperationKinds = 4;
inline constexpr int FaultCapacity = 16;

// A fault fires once: seen counts the matching calls and must equal nth, which starts at 1. With
// nth 2 the first call passes, the second fails and the third passes again. A fired fault keeps
// its slot until ClearIoFaults.
struct IoFault {
    bool active;
    IoOperation operation;
    std::string fileName;
    int nth;
    int seen;
    int error;
    int partialBytes;
};

IoFault faults[FaultCapacity];
// Operation counts per host file, kept only once a test has used the seam, so
// an ordinary run keeps no record of its files.
bool seamArmed;
std::map<std::string, std::array<int, OperationKinds>> operationCounts;

// Compares only the end of the path, so "a.dat" matches "/x/A.DAT" and also "/x/BA.DAT". An empty
// tail matches every path.
bool EndsWithCaseBlind(const char* hostPath, const std::string& tail) {
    const size_t length = std::strlen(hostPath);
    if (tail.size() > length) {
        return false;
    }
    const char* start = hostPath + (length - tail.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        if (AsciiUpper(start[i]) != AsciiUpper(tail[i])) {
            return false;
        }
    }
    return true;
}

// Counts the operation and gives the fault that fires on it, or null.
const IoFault* NoteOperation(IoOperation operation, const char* hostPath) {
    if (!seamArmed) {
        return nullptr;
    }
    ++operationCounts[hostPath][static_cast<size_t>(operation)];
    const IoFault* firing = nullptr;
    // The loop goes on after a hit so that every matching fault counts this call. When two fire
    // together, the later slot wins.
    for (IoFault& fault : faults) {
        if (fault.active && fault.operation == operation &&
            EndsWithCaseBlind(hostPath, fault.fileName) && ++fault.seen == fault.nth) {
            firing = &fault;
        }
    }
    return firing;
}

}  // namespace

void InjectIoFault(IoOperation operation, const char* fileName, int nth, int error,
                   int partialBytes) {
    seamArmed = true;
    for (IoFault& fault : faults) {
        if (!fault.active) {
            fault = {true, operation, fileName, nth, 0, error, partialBytes};
            return;
        }
    }
}

void ClearIoFaults() {
    seamArmed = true;
    for (IoFault& fault : faults) {
        fault.active = false;
    }
    operationCounts.clear();
}

// Sums over every path with this ending, and calls that were made to fail count too.
int IoOperationCount(IoOperation operation, const char* fileName) {
    seamArmed = true;
    int count = 0;
    for (const auto& [path, counts] : operationCounts) {
        if (EndsWithCaseBlind(path.c_str(), fileName)) {
            count += counts[static_cast<size_t>(operation)];
        }
    }
    return count;
}

int HostOpen(const char* hostPath, int flags, mode_t permissions) {
    if (const IoFault* fault = NoteOperation(IoOperation::Open, hostPath)) {
        errno = fault->error;
        return -1;
    }
    return open(hostPath, flags, permissions);
}

ssize_t HostWrite(int fd, const char* hostPath, const void* bytes, size_t length) {
    if (const IoFault* fault = NoteOperation(IoOperation::Write, hostPath)) {
        // The first partialBytes may land before the failure, as when a disk
        // fills part-way through a write.
        const size_t partial =
            fault->partialBytes > 0 ? static_cast<size_t>(fault->partialBytes) : 0;
        if (partial > 0) {
            // A partialBytes beyond the request is cut to it: 100 with a length of 40 writes 40.
            // The result is dropped because the caller is told of a failure either way.
            const ssize_t ignored = write(fd, bytes, partial < length ? partial : length);
            static_cast<void>(ignored);
        }
        errno = fault->error;
        return -1;
    }
    return write(fd, bytes, length);
}

int HostClose(int fd, const char* hostPath) {
    if (const IoFault* fault = NoteOperation(IoOperation::Close, hostPath)) {
        close(fd);  // the descriptor is gone either way, as after a failed close(2)
        errno = fault->error;
        return -1;
    }
    return close(fd);
}

int HostTruncate(int fd, const char* hostPath, off_t length) {
    if (const IoFault* fault = NoteOperation(IoOperation::Truncate, hostPath)) {
        errno = fault->error;
        return -1;
    }
    return ftruncate(fd, length);
}
