#include "tools/zovekcfg/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "host/host_io.h"
#include "platform/dos_path.h"
#include "settings/settings.h"

namespace {

constexpr mode_t NewFilePermissions = 0666;
// What a replaced file keeps of its mode: the read, write and execute bits
// (never a set-user-ID or set-group-ID bit).
constexpr mode_t KeptModeBits = 0777;
// A new file only: never an existing file or link.
constexpr int CreateNewFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;

std::string Reason() {
    return std::strerror(errno);
}

std::string MappingHint(char drive) {
    return DriveVariableHint(drive) +
           " to the host directory that holds that drive, or map it in " + HostSettingsFileName +
           " with zovekcfg drive " + drive + ": DIR";
}

}  // namespace

bool LoadDriveMappings(std::string* error) {
    if (DriveMapGiven()) {
        return true;
    }
    HostSettings settings{};
    if (!LoadHostSettings(&settings, error)) {
        return false;
    }
    SetDriveMap(settings.drives);
    return true;
}

bool ResolveHostPath(const std::string& dosPath, std::string* hostPath, std::string* error) {
    if (!LoadDriveMappings(error)) {
        return false;
    }
    ResolvedDosPath resolved = ResolveDosPath(dosPath.c_str());
    if (!resolved.mapped) {
        *error = std::string("drive ") + resolved.drive + ": of '" + dosPath + "' is not mapped; " +
                 MappingHint(resolved.drive);
        return false;
    }
    *hostPath = resolved.host.empty() ? std::string(".") : resolved.host;
    return true;
}

std::string DosProblemText(const RunFailure& failure) {
    std::string text = FailureText(failure);
    if (failure.file.hostPath.empty()) {
        const ResolvedDosPath resolved = ResolveDosPath(failure.file.dosPath.c_str());
        if (!resolved.mapped) {
            text += "; " + MappingHint(resolved.drive);
        }
    }
    return text;
}

bool ReadHostFile(const std::string& path, std::string* bytes, std::string* error) {
    const int fd = HostOpen(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        *error = path + ": " + Reason();
        return false;
    }
    bytes->clear();
    const bool failed = !HostReadAll(fd, path.c_str(), bytes);
    HostClose(fd, path.c_str());
    if (failed) {
        *error = path + ": read error";
        return false;
    }
    return true;
}

bool PathExists(const std::string& path) {
    struct stat info;
    return HostPathStatus(path.c_str(), &info, true) == 0;
}

bool ResolveExistingPart(const std::string& path, std::string* resolved) {
    std::filesystem::path head(path);
    std::filesystem::path tail;
    while (!head.empty()) {
        std::string real;
        if (HostResolvePath(head.c_str(), &real) == 0) {
            *resolved = tail.empty()
                            ? real
                            : (std::filesystem::path(real) / tail).lexically_normal().string();
            return true;
        }
        if ((errno != ENOENT && errno != ENOTDIR) || head == head.parent_path()) {
            return false;
        }
        tail = tail.empty() ? head.filename() : head.filename() / tail;
        head = head.parent_path();
    }
    return false;
}

bool ReadJournalHere(JournalReading* reading, std::string* error) {
    std::string path;
    if (!ResolveHostPath(JournalFileName, &path, error)) {
        return false;
    }
    if (!PathExists(path)) {
        *error = std::string("no run journal ") + JournalFileName +
                 " in the current directory (zovek writes it beside zovek.dat when it runs)";
        return false;
    }
    if (!ReadJournal(reading, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool ReadJournalRunsHere(JournalReading* reading, std::string* error) {
    const JournalAreaSink countOnly;
    reading->sink = &countOnly;
    const bool read = ReadJournalHere(reading, error);
    reading->sink = nullptr;
    return read;
}

bool ReadJournalRunsNoted(const char* command, JournalReading* reading, std::string* error) {
    if (!ReadJournalRunsHere(reading, error)) {
        return false;
    }
    // The notes are the reader's own words and line numbers: plain ASCII.
    for (const JournalSkip& skip : reading->skipped) {
        std::fprintf(stderr, "zovekcfg: %s: note: %s\n", command, JournalSkipText(skip).c_str());
    }
    return true;
}

bool StageFile(const std::string& target, const std::string& bytes, StagedFile* staged,
               std::string* error) {
    // A file replaced keeps its permission bits (one the sysop keeps to
    // himself, 0600, stays so); a new one gets what the umask leaves.
    struct stat now {};
    const bool replacing = HostPathStatus(target.c_str(), &now, true) == 0 && S_ISREG(now.st_mode);
    const mode_t kept = now.st_mode & KeptModeBits;
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
    staged->target = target;
    staged->temporary = target + suffix;
    const char* temporary = staged->temporary.c_str();
    const int fd = HostOpen(temporary, CreateNewFlags, replacing ? kept : NewFilePermissions);
    if (fd < 0) {
        *error = target + ": cannot create a temporary file beside it: " + Reason();
        staged->temporary.clear();
        return false;
    }
    std::string problem;
    if (replacing && HostChangeMode(fd, temporary, kept) != 0) {
        problem = ": cannot give the new file the mode of the old: " + Reason();
    } else if (!HostWriteAll(fd, temporary, bytes.data(), bytes.size())) {
        problem = ": write error: " + Reason();
    } else if (HostFlushFile(fd, temporary) != 0) {
        // On disk before the rename puts it in place: a crash leaves the old
        // file or the whole new one, never an empty one.
        problem = ": cannot flush the new file to disk: " + Reason();
    }
    if (HostClose(fd, temporary) != 0 && problem.empty()) {
        problem = ": write error: " + Reason();
    }
    if (!problem.empty()) {
        *error = target + problem;
        DiscardStagedFile(staged);
        return false;
    }
    return true;
}

bool CommitStagedFile(StagedFile* staged, std::string* error) {
    if (HostRename(staged->temporary.c_str(), staged->target.c_str()) != 0) {
        *error = staged->target + ": " + Reason();
        DiscardStagedFile(staged);
        return false;
    }
    staged->temporary.clear();
    // The rename itself reaches the disk with its directory.
    const std::string directory = std::filesystem::path(staged->target).parent_path().string();
    const char* directoryPath = directory.empty() ? "." : directory.c_str();
    const int fd = HostOpen(directoryPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    const bool flushed = fd >= 0 && HostFlushFile(fd, directoryPath) == 0;
    const int reason = errno;
    if (fd >= 0) {
        HostClose(fd, directoryPath);
    }
    if (!flushed) {
        *error = staged->target +
                 ": written, but its directory cannot be flushed to disk: " + std::strerror(reason);
        return false;
    }
    return true;
}

void DiscardStagedFile(StagedFile* staged) {
    if (!staged->temporary.empty()) {
        HostUnlink(staged->temporary.c_str());
        staged->temporary.clear();
    }
}
