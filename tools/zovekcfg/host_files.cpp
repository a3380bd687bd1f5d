#include "tools/zovekcfg/host_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/dos_path.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* DriveVariablePrefix = "ZOVEK_DRIVE_";

std::string Reason() {
    return std::strerror(errno);
}

}  // namespace

bool ResolveHostPath(const std::string& dosPath, std::string* hostPath, std::string* error) {
    ResolvedDosPath resolved = ResolveDosPath(dosPath.c_str());
    if (!resolved.mapped) {
        std::string variable = std::string(DriveVariablePrefix) + resolved.drive;
        *error = std::string("drive ") + resolved.drive + ": of '" + dosPath +
                 "' is not mapped; set " + variable +
                 " to the host directory that holds that drive";
        return false;
    }
    *hostPath = resolved.host.empty() ? std::string(".") : resolved.host;
    return true;
}

bool ReadHostFile(const std::string& path, std::string* bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = path + ": " + Reason();
        return false;
    }
    bytes->clear();
    char block[4096];
    size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes->append(block, count);
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = path + ": read error";
        return false;
    }
    return true;
}

bool StageFile(const std::string& target, const std::string& bytes, StagedFile* staged,
               std::string* error) {
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(random()));
    staged->target = target;
    staged->temporary = target + suffix;
    // "x": the temporary name must be new, never an existing file or link.
    std::FILE* file = std::fopen(staged->temporary.c_str(), "wbx");
    if (file == nullptr) {
        *error = target + ": cannot create a temporary file beside it: " + Reason();
        staged->temporary.clear();
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        *error = target + ": write error: " + Reason();
        DiscardStagedFile(staged);
        return false;
    }
    return true;
}

bool CommitStagedFile(StagedFile* staged, std::string* error) {
    std::error_code ec;
    fs::rename(staged->temporary, staged->target, ec);
    if (ec) {
        *error = staged->target + ": " + ec.message();
        DiscardStagedFile(staged);
        return false;
    }
    staged->temporary.clear();
    return true;
}

void DiscardStagedFile(StagedFile* staged) {
    if (!staged->temporary.empty()) {
        std::error_code ec;
        fs::remove(staged->temporary, ec);
        staged->temporary.clear();
    }
}
