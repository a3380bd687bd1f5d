#include "areas/run_failure.h"

#include <cerrno>

std::string FailureText(const RunFailure& failure) {
    const FileFailure& file = failure.file;
    if (file.action == nullptr) {
        return failure.problem;
    }
    std::string text = FileFailureText(file, failure.problem);
    if (failure.hintWhenMissing != nullptr && file.error == ENOENT && !file.hostPath.empty()) {
        text += std::string("; ") + failure.hintWhenMissing;
    }
    return text;
}
