#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"
#include "platform/platform_internal.h"

namespace {

inline constexpr int StandardOutputFd = 1;
inline constexpr int StandardErrorFd = 2;
inline constexpr uint8_t FirstPrintable = 0x20;
inline constexpr uint8_t LastPrintable = 0x7E;

// For a terminal: lines end with LF (a CR right before it is dropped), every
// other byte outside 20h-7Eh, a CR alone included, becomes its code page 437
// glyph, so no control byte or escape sequence of the program's text, nor a
// CR inside a path it prints, ever reaches the terminal.
std::string TerminalText(const char* bytes, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (byte == '\n') {
            out += '\n';
        } else if (byte == '\r' && i + 1 < length && bytes[i + 1] == '\n') {
            continue;
        } else if (byte < FirstPrintable || byte > LastPrintable) {
            char glyph[4];
            out.append(glyph, Cp437ToUtf8(byte, glyph));
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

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
    if (isatty(fd)) {
        const std::string shown = TerminalText(bytes, length);
        WriteWholeToFd(fd, shown.data(), shown.size());
    } else {
        WriteWholeToFd(fd, bytes, length);
    }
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
