// One reset of all the program's state for tests: every layer's own reset, in
// one place, so that a fixture starts from program start by one call.
#pragma once

// Closes every stream; the emulated PC, the console, the DOS path lookups,
// the host settings (zovek.ini), the screen library, the configuration, the
// area file and the case of new base files' extensions back to program
// start; no injected I/O fault and the operation counts cleared; the host's
// clock and pause.
void ResetProgramState();
