// A failure the run reports: the program's own message for where it shows it
// (line mode or the display), and what the "zovek: " line on standard error
// says: what was being done, to which file (its DOS path and the host path it
// resolved to), and why.
#pragma once

#include <string>

#include "platform/dos.h"

struct RunFailure {
    // The program's words; null when nothing failed, or when a failure of the
    // host's own (zovek.ini) has no words of the program's.
    const char* message;
    // "cannot open configuration file"; null when reason says it all.
    const char* action;
    DosFailure file;
    std::string reason;  // empty: the system's reason for file
    const char* hintWhenMissing;  // a closing clause for a file that is not there, or null
};

// A failure to open the file the last DosOpen gave up on.
inline RunFailure OpenFailure(const char* message, const char* action,
                              const char* hint = nullptr) {
    return RunFailure{message, action, DosLastOpenFailure(), std::string(), hint};
}

// How the parts of a failure's text are written out: the program's words and
// the DOS path (code page 437), and the host path and the reason (text of the
// host's own). A null form keeps the bytes as they are.
struct FailureTextForm {
    std::string (*programText)(const std::string& bytes);
    std::string (*hostText)(const std::string& bytes);
};

// What the failure line says after its program's prefix, without a line end:
// what was being done, the file as the configuration names it, the host path
// it resolved to, and why.
std::string FailureText(const RunFailure& failure, const FailureTextForm& form = {});
