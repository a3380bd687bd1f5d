// What a failed file operation found, as both programs report it: what was
// being done, the DOS path as the program gave it, the host path it resolved
// to and the system's error number.
#pragma once

#include <string>

struct FileFailure {
    // What was being done ("cannot open configuration file"); null when the
    // failure has not been put in the caller's words yet.
    const char* action = nullptr;
    std::string dosPath{};
    std::string hostPath{};  // absolute; empty when nothing maps the path's drive
    int error = 0;
    // The program's own reason, in place of the system's text of error
    // (null: the system's).
    const char* why = nullptr;
};

// The reason for a person: the system's text of the error, that another
// program holds the file, that the path's drive is not mapped to a host
// directory, or the program's own reason (why).
std::string FileFailureReason(const FileFailure& failure);

// How the parts of a failure's text are written out: the program's words and
// the DOS path (code page 437), and the host path and the reason (text of the
// host's own). A null form keeps the bytes as they are.
struct FailureTextForm {
    std::string (*programText)(const std::string& bytes) = nullptr;
    std::string (*hostText)(const std::string& bytes) = nullptr;
};
// The bytes written in form (as they are for a null one).
std::string FailureTextWritten(std::string (*form)(const std::string&), const std::string& bytes);

// "ACTION DOSPATH (HOSTPATH): REASON", the host path left out when it is
// empty or the DOS path itself; reason, when not empty, in place of the
// system's; each part written in its form.
std::string FileFailureText(const FileFailure& failure, const std::string& reason = {},
                            const FailureTextForm& form = {});
