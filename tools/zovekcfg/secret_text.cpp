#include "tools/zovekcfg/secret_text.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_io.h"

namespace {

constexpr const char* StandardInputName = "-";
constexpr const char* StandardInputLabel = "standard input";

}  // namespace

void WipeBytes(void* bytes, size_t length) {
    if (bytes != nullptr && length != 0) {
        explicit_bzero(bytes, length);
    }
}

CoreDumpsOff::CoreDumpsOff() : before_(prctl(PR_GET_DUMPABLE)) {
    prctl(PR_SET_DUMPABLE, 0);
}

CoreDumpsOff::~CoreDumpsOff() {
    if (before_ > 0) {
        prctl(PR_SET_DUMPABLE, before_);
    }
}

bool ReadSecretLine(const char* option, const std::string& file, size_t most, SecretText* secret,
                    std::string* error) {
    const bool standardInput = file == StandardInputName;
    const char* label = standardInput ? StandardInputLabel : file.c_str();
    const int fd = standardInput ? STDIN_FILENO : HostOpen(label, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string(option) + ": " + file + ": " + std::strerror(errno);
        return false;
    }
    // One byte a read: nothing past the line is taken from standard input,
    // and no buffer but the secret's own ever holds the line.
    SecretText line;
    line.reserve(most + 1);
    bool ended = false;
    bool failed = false;
    int reason = 0;
    char c = '\0';
    while (line.size() <= most) {
        const ssize_t got = HostRead(fd, label, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            failed = true;
            reason = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }
    WipeBytes(&c, sizeof c);
    if (!standardInput) {
        HostClose(fd, label);
    }
    if (failed) {
        *error = std::string(option) + ": " + file + ": " + std::strerror(reason);
        return false;
    }
    if (!ended && line.size() > most) {
        *error = std::string(option) + ": the first line of " + file + " is longer than " +
                 std::to_string(most) + " bytes";
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    *secret = std::move(line);
    return true;
}
