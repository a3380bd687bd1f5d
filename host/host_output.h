// Text for the host's own output channels: line-mode text as the program
// writes it, the default writing of text to a descriptor, and a whole write
// that signal handlers may use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_display.h"

// Line-mode text for the host: the bridge's lineOutput hook when it takes it,
// else written to the channel's fd at once, as the host text encoder gives it
// (LF line ends, code page 437 bytes as the locale shows them, no control byte).
void HostLineOutput(LineChannel channel, const char* bytes, size_t length, uint8_t attribute);
// Every byte to fd, across short writes and EINTR; only write(2), so signal
// handlers may call it. A failure has nowhere to be reported and ends it.
void WriteWholeToFd(int fd, const char* bytes, size_t length);
// The default host writing of text to fd, as HostLineOutput does it.
void WriteHostText(int fd, const char* bytes, size_t length);
