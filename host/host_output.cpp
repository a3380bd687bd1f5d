#include "host/host_output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/host_text.h"

namespace {

inline constexpr int StandardOutputFd = 1;
inline constexpr int StandardErrorFd = 2;

}  // namespace

void WriteWholeToFd(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        length -= static_cast<size_t>(written);
    }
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
    const HostDisplayHooks* hooks = GetHostDisplayHooks();
    if (hooks != nullptr && hooks->lineOutput != nullptr &&
        hooks->lineOutput(channel, bytes, length, attribute)) {
        return;
    }
    WriteHostText(channel == LineChannel::StandardError ? StandardErrorFd : StandardOutputFd, bytes,
                  length);
}
