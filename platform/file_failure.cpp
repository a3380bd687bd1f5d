#include "platform/file_failure.h"

std::string FileFailureText(const FileFailure& failure, const std::string& reason) {
    std::string text = std::string(failure.action != nullptr ? failure.action : "") + " " +
                       failure.dosPath;
    if (!failure.hostPath.empty() && failure.hostPath != failure.dosPath) {
        text += " (" + failure.hostPath + ")";
    }
    return text + ": " + (reason.empty() ? FileFailureReason(failure) : reason);
}
