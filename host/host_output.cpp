#include "host/host_output.h"

#include <string>

#include "host/host_io.h"
#include "host/host_text.h"

namespace {

inline constexpr int StandardOutputFd = 1;
inline constexpr int StandardErrorFd = 2;

}  // namespace

// The host's own write(2): the program's lines reach the person whatever file
// table a test puts in front of the files.
void WriteWholeToFd(int fd, const char* bytes, size_t length) {
    WriteAllThrough(PosixHostIo(), fd, "", bytes, length);
}

void WriteHostText(int fd, const char* bytes, size_t length) {
    if (length == 0) {
        return;
    }
    // On a terminal, in a pipe or in a file alike: a log reads as the terminal
    // would show it, and no control byte of a path the program prints gets in.
    std::string shown;
    shown.reserve(length);
    AppendHostText(shown, bytes, length, TextLayout::Lines);
    WriteWholeToFd(fd, shown.data(), shown.size());
}

void HostLineOutput(LineChannel channel, const char* bytes, size_t length, uint8_t attribute) {
    if (CallDisplayHook(&HostDisplayHooks::lineOutput, channel, bytes, length, attribute)) {
        return;
    }
    if (channel == LineChannel::HostStandardError) {
        WriteWholeToFd(StandardErrorFd, bytes, length);
        return;
    }
    WriteHostText(channel == LineChannel::StandardError ? StandardErrorFd : StandardOutputFd, bytes,
                  length);
}
