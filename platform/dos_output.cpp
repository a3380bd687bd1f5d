/*
 * Prints formatted text, tells the time, pauses and ends the program. Both print calls format
 * through one helper, which sends the result to the screen and to a host output channel. Time and
 * pauses come from the host unless a replacement function is set, and a replacement stays in force
 * until the next set call.
 */
#include "platform/dos.h"

#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/host_clock.h"
#include "host/host_display.h"
#include "host/host_process.h"
#include "platform/dos_internal.h"
#include "platform/platform_internal.h"
#include "platform/test_seams.h"

namespace {

// Null means the host's own clock or sleep is used, so setting null restores it.
int32_t (*clockOverride)();
void (*pauseOverride)(unsigned seconds);

__attribute__((format(printf, 2, 0))) void PrintTo(LineChannel channel, const char* format,
                                                   va_list arguments) {
    std::string text;
    FormatText(text, format, arguments);
    // The standard streams are text streams: on the screen each LF arrives as
    // CR LF, so every line starts in column 1.
    std::string shown;
    // Only a lower bound, since each LF adds a byte: "a\nb" is 3 bytes here and 4 on the screen.
    shown.reserve(text.size());
    for (const char c : text) {
        if (c == LineFeed) {
            shown += CarriageReturn;
        }
        shown += c;
    }
    TeletypeWrite(shown.data(), shown.size(), TeletypeStyle::DosConsole, 0, true);
    // The channel gets the text as formatted, without the added CRs.
    HostLineOutput(channel, text.data(), text.size(), 0);
}

}  // namespace

int32_t DosTime() {
    if (clockOverride != nullptr) {
        return clockOverride();
    }
    return static_cast<int32_t>(std::time(nullptr));
}

int64_t HostClockNanoseconds() {
    // Not affected by the clock override.
    return HostRealtimeNanoseconds();
}

void DosPause(unsigned seconds) {
    // Runs ahead of the override check, so a replaced pause still triggers the hook.
    CallDisplayHook(&HostDisplayHooks::beforeWait);
    if (pauseOverride != nullptr) {
        pauseOverride(seconds);
        return;
    }
    HostSleepSeconds(seconds);
}

void DosPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintTo(LineChannel::StandardOutput, format, arguments);
    va_end(arguments);
}

void DosErrorPrintf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintTo(LineChannel::StandardError, format, arguments);
    va_end(arguments);
}

void HostErrorLine(const std::string& line) {
    HostLineOutput(LineChannel::HostStandardError, line.data(), line.size(), 0);
}

void DosExit(int code) {
    CallDisplayHook(&HostDisplayHooks::shutdown);
    // Stream buffers are this program's own, so pending bytes must be written out before the
    // process ends.
    DosCloseAll();
    std::exit(code);
}

void SetClockOverride(int32_t (*clock)()) {
    clockOverride = clock;
}

void SetPauseOverride(void (*pause)(unsigned seconds)) {
    pauseOverride = pause;
}
