#include "platform/file_failure.h"

#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_path.h"

std::string FileFailureReason(const FileFailure& failure) {
    if (failure.hostPath.empty()) {
        const ResolvedDosPath resolved = ResolveDosPath(failure.dosPath.c_str());
        if (!resolved.mapped) {
            return UnmappedDriveText(resolved.drive);
        }
    }
    if (failure.why != nullptr) {
        return failure.why;
    }
    if (failure.error == EWOULDBLOCK) {
        return DosHeldElsewhereReason;
    }
    return std::strerror(failure.error != 0 ? failure.error : EIO);
}

std::string FailureTextWritten(std::string (*form)(const std::string&), const std::string& bytes) {
    return form != nullptr ? form(bytes) : bytes;
}

std::string FileFailureText(const FileFailure& failure, const std::string& reason,
                            const FailureTextForm& form) {
    std::string text = FailureTextWritten(
        form.programText,
        std::string(failure.action != nullptr ? failure.action : "") + " " + failure.dosPath);
    if (!failure.hostPath.empty() && failure.hostPath != failure.dosPath) {
        text += " (" + FailureTextWritten(form.hostText, failure.hostPath) + ")";
    }
    return text + ": " +
           FailureTextWritten(form.hostText, reason.empty() ? FileFailureReason(failure) : reason);
}
