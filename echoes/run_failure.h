// A failure the run reports: the program's own message for where it shows it
// (line mode or the display), and what the "zovek: " line on standard error
// says: what was being done, to which file (its DOS path and the host path it
// resolved to), and why.
#pragma once

#include <string>

#include "areas/path_chain.h"
#include "platform/dos.h"

struct RunFailure {
    // The program's words; null when nothing failed, or when a failure of the
    // host's own (zovek.ini) has no words of the program's.
    const char* message = nullptr;
    // The file and what was being done with it; with no action, problem says
    // it all.
    FileFailure file{};
    // What the file holds that cannot be used (a line of zovek.ini, a partial
    // record); empty: the system's reason for file.
    std::string problem{};
    const char* hintWhenMissing =
        nullptr;  // a closing clause for a file that is not there, or null
};

// A failure to open the file the last DosOpen gave up on.
inline RunFailure OpenFailure(const char* message, const char* action, const char* hint = nullptr) {
    FileFailure file = DosLastOpenFailure();
    file.action = action;
    return RunFailure{.message = message, .file = file, .hintWhenMissing = hint};
}

// A step of reading the configuration that failed, in the run's words: its
// message, what its "zovek: " line says was being done, and for zovek.dat and
// default.dat that are not there, that zovekcfg init makes them.
RunFailure ConfigRunFailure(const ConfigFailure& failure);

// What the failure line says after its program's prefix, without a line end:
// what was being done, the file as the configuration names it, the host path
// it resolved to, and why; each part written in its form.
std::string FailureText(const RunFailure& failure, const FailureTextForm& form = {});
