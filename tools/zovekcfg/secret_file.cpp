#include "tools/zovekcfg/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "host/host_io.h"

namespace {

// The file holds the passwords: its owner alone reads it.
constexpr mode_t SecretPermissions = 0600;
constexpr int WriteFlags = O_WRONLY | O_CLOEXEC;
// How many packet names to try before giving up on a directory that holds
// them.
constexpr int PacketNameTries = 16;

// The answers of open(2) that say the file system or the kernel makes no
// unnamed files: then a temporary name it is.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

HeldSignals::HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&held, signal);
    }
    sigprocmask(SIG_BLOCK, &held, &before_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &fileSizeBefore_);
}

HeldSignals::~HeldSignals() {
    sigaction(SIGXFSZ, &fileSizeBefore_, nullptr);
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

SecretFile::~SecretFile() {
    Discard();
}

bool SecretFile::Create(const std::string& directory) {
    const std::string base =
        directory.empty() || directory.back() == '/' ? directory : directory + "/";
    std::random_device random;
    Discard();
    label_ = base + "." + std::to_string(getpid()) + "-" + std::to_string(random()) + ".pkt.tmp";
    std::string where = directory.empty() ? "." : directory;
    while (where.size() > 1 && where.back() == '/') {
        where.pop_back();
    }
    fd_ = HostOpen(where.c_str(), WriteFlags | O_TMPFILE, SecretPermissions);
    if (fd_ < 0 && NoUnnamedFiles(errno)) {
        fd_ = HostOpen(label_.c_str(), WriteFlags | O_CREAT | O_EXCL, SecretPermissions);
        if (fd_ >= 0) {
            temporary_ = label_;
        }
    }
    return fd_ >= 0;
}

bool SecretFile::Write(const SecretText& bytes) {
    bool ok = HostWriteAll(fd_, label_.c_str(), bytes.data(), bytes.size()) &&
              HostFlushFile(fd_, label_.c_str()) == 0;
    // A named file is closed now, and its close checked; an unnamed one
    // stays open until it has a name, its bytes already on disk.
    if (ok && !temporary_.empty()) {
        ok = HostClose(fd_, label_.c_str()) == 0;
        fd_ = -1;
    }
    if (!ok) {
        const int reason = errno;
        Discard();
        errno = reason;
    }
    return ok;
}

bool SecretFile::Name(const std::string& path) {
    if (temporary_.empty()) {
        return HostLinkOpenFile(fd_, label_.c_str(), path.c_str()) == 0;
    }
    if (HostRenameNoReplace(temporary_.c_str(), path.c_str()) != 0) {
        return false;
    }
    temporary_.clear();
    return true;
}

bool SecretFile::NameNewPacket(const std::string& directory, std::string* path) {
    const std::string base =
        directory.empty() || directory.back() == '/' ? directory : directory + "/";
    std::random_device random;
    for (int attempt = 0; attempt < PacketNameTries; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(random()));
        if (Name(base + name)) {
            *path = base + name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

bool SecretFile::Replace(const std::string& path) {
    // An unnamed file has no name to rename from: it gets its temporary one
    // first, for the moment of the rename.
    if (temporary_.empty()) {
        if (HostLinkOpenFile(fd_, label_.c_str(), label_.c_str()) != 0) {
            return false;
        }
        temporary_ = label_;
    }
    if (HostRename(temporary_.c_str(), path.c_str()) != 0) {
        return false;
    }
    temporary_.clear();
    return true;
}

void SecretFile::Discard() {
    if (fd_ >= 0) {
        HostClose(fd_, label_.c_str());
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        HostUnlink(temporary_.c_str());
        temporary_.clear();
    }
}
