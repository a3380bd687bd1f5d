// Where the terminal bridge attaches to the emulated PC, below both: the
// emulated PC (platform/) calls these hooks at the moments a real PC screen and
// keyboard would matter, and the terminal (terminal/) sets them; with no hooks
// set (no terminal) nothing is drawn and no key is read.
#pragma once

#include <cstddef>
#include <cstdint>

// Console, StandardOutput and StandardError carry the program's text (code
// page 437); HostStandardError carries a line of the host's own for standard
// error that is host text already and is written as it is.
enum class LineChannel { Console, StandardOutput, StandardError, HostStandardError };

struct HostDisplayHooks {
    // A keyboard check or a time-slice release: take waiting terminal keys into
    // the BIOS keyboard buffer, redraw when due.
    void (*idle)();
    // INT 16h function 00h found the buffer empty: wait for a key. Returns at
    // once when no key can ever come.
    void (*waitForKey)();
    // A wait is about to start (a pause, or a read that may block): the screen
    // as it is now must be visible, and the next keyboard check must look at
    // the terminal however soon after the wait it comes.
    void (*beforeWait)();
    // The console screen was cleared: the full-screen display goes up.
    void (*screenCleared)();
    // Console auto-scrolling was switched on or off.
    void (*autoScrollChanged)(bool on);
    // Line-mode text for the host: bytes as the program wrote them (code page
    // 437), with the console text attribute for the console channel. Returns
    // true when the bridge took the text; false sends it the default way.
    bool (*lineOutput)(LineChannel channel, const char* bytes, size_t length, uint8_t attribute);
    // Every way out of the program: give the terminal back.
    void (*shutdown)();
};

void SetHostDisplayHooks(const HostDisplayHooks* hooks);  // null: none
const HostDisplayHooks* GetHostDisplayHooks();

// Calls the hook when one is set (CallDisplayHook(&HostDisplayHooks::idle)):
// what it gives, or with no hook Result{} (for lineOutput: false, the text
// goes the default way).
template <typename Result, typename... Parameters, typename... Arguments>
Result CallDisplayHook(Result (*HostDisplayHooks::*hook)(Parameters...), Arguments... arguments) {
    const HostDisplayHooks* hooks = GetHostDisplayHooks();
    if (hooks == nullptr || hooks->*hook == nullptr) {
        return Result();
    }
    return (hooks->*hook)(arguments...);
}
