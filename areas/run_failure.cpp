#include "areas/run_failure.h"

#include <cerrno>

std::string FailureText(const RunFailure& failure) {
    if (failure.action == nullptr) {
        return failure.reason;
    }
    const DosFailure& file = failure.file;
    std::string text = std::string(failure.action) + " " + file.dosPath;
    if (!file.hostPath.empty() && file.hostPath != file.dosPath) {
        text += " (" + file.hostPath + ")";
    }
    text += ": " + (failure.reason.empty() ? DosFailureReason(file) : failure.reason);
    if (failure.hintWhenMissing != nullptr && file.error == ENOENT && !file.hostPath.empty()) {
        text += std::string("; ") + failure.hintWhenMissing;
    }
    return text;
}
