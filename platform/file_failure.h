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
};

// The reason for a person: the system's text of the error, that another
// program holds the file, or that the path's drive is not mapped to a host
// directory.
std::string FileFailureReason(const FileFailure& failure);

// "ACTION DOSPATH (HOSTPATH): REASON", the host path left out when it is
// empty or the DOS path itself; reason, when not empty, in place of the
// system's.
std::string FileFailureText(const FileFailure& failure, const std::string& reason = {});
