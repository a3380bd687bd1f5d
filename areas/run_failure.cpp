/*
 * Builds the text of a failure line from its parts, passing each through the form for the
 * program's or the host's text.
 */
#include "areas/run_failure.h"

#include <cerrno>

namespace {

std::string Written(std::string (*form)(const std::string&), const std::string& bytes) {
    return form != nullptr ? form(bytes) : bytes;
}

}  // namespace

std::string FailureText(const RunFailure& failure, const FailureTextForm& form) {
    // The system's reason is asked for only when there is an action, since without one the text
    // names no file.
    const std::string reason = failure.reason.empty() && failure.action != nullptr
                                   ? DosFailureReason(failure.file)
                                   : failure.reason;
    if (failure.action == nullptr) {
        return Written(form.hostText, reason);
    }
    const DosFailure& file = failure.file;
    std::string text = Written(form.programText, std::string(failure.action) + " " + file.dosPath);
    if (!file.hostPath.empty() && file.hostPath != file.dosPath) {
        text += " (" + Written(form.hostText, file.hostPath) + ")";
    }
    text += ": " + Written(form.hostText, reason);
    // ENOENT alone is not enough: the hint also needs a DOS path that resolved to a host path.
    if (failure.hintWhenMissing != nullptr && file.error == ENOENT && !file.hostPath.empty()) {
        text += "; " + Written(form.programText, failure.hintWhenMissing);
    }
    return text;
}
