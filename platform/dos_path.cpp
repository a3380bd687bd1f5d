#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform_internal.h"

namespace {

inline constexpr char DriveSeparator = ':';
inline constexpr char HostSeparator = '/';
inline constexpr char DosSeparator = '\\';
inline constexpr char DefaultDrive = 'C';
inline constexpr char DriveVariablePrefix[] = "ZOVEK_DRIVE_";
inline constexpr int DriveCount = 26;

bool hintGiven[DriveCount];

bool IsSeparator(char c) {
    return c == DosSeparator || c == HostSeparator;
}

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool EqualCaseBlind(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return a[i] == '\0' && i == b.size();
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) {
        return name;
    }
    if (base.back() == HostSeparator) {
        return base + name;
    }
    return base + HostSeparator + name;
}

// The entry of directory that names component: itself when it exists as
// given, else the first case-blind match in byte order; empty when none.
std::string FindEntry(const std::string& directory, const std::string& component) {
    struct stat info;
    if (lstat(Join(directory, component).c_str(), &info) == 0) {
        return component;
    }
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return {};
    }
    std::string best;
    while (const dirent* entry = readdir(listing)) {
        if (EqualCaseBlind(entry->d_name, component) &&
            (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0)) {
            best = entry->d_name;
        }
    }
    closedir(listing);
    return best;
}

}  // namespace

ResolvedDosPath ResolveDosPath(const char* dosPath) {
    ResolvedDosPath result{true, 0, {}};
    const char* rest = dosPath;
    std::string base;
    if (rest[0] == HostSeparator) {
        base = "/";
    } else {
        if (IsAsciiLetter(rest[0]) && rest[1] == DriveSeparator) {
            result.drive = FoldAscii(rest[0]);
            rest += 2;
        } else if (rest[0] == DosSeparator) {
            result.drive = DefaultDrive;
        }
        if (result.drive != 0) {
            const std::string variable = std::string(DriveVariablePrefix) + result.drive;
            const char* mapped = std::getenv(variable.c_str());
            if (mapped == nullptr || mapped[0] == '\0') {
                result.mapped = false;
                return result;
            }
            base = mapped;
        }
    }
    std::string host = base;
    bool exists = true;  // every component so far names an existing entry
    size_t i = 0;
    const size_t length = std::strlen(rest);
    while (i < length) {
        if (IsSeparator(rest[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < length && !IsSeparator(rest[end])) {
            ++end;
        }
        const std::string component(rest + i, end - i);
        std::string name = component;
        if (exists && component != "." && component != "..") {
            name = FindEntry(host, component);
            if (name.empty()) {
                exists = false;
                name = component;
            }
        }
        host = Join(host, name);
        i = end;
    }
    if (length > 0 && IsSeparator(rest[length - 1]) && !host.empty() &&
        host.back() != HostSeparator) {
        host += HostSeparator;
    }
    result.host = host;
    return result;
}

bool ResolveDosPathForUse(const char* dosPath, std::string& host) {
    const ResolvedDosPath resolved = ResolveDosPath(dosPath);
    if (!resolved.mapped) {
        const int index = resolved.drive - 'A';
        if (!hintGiven[index]) {
            hintGiven[index] = true;
            char hint[96];
            const int length = std::snprintf(
                hint, sizeof hint, "zovek: drive %c: is not mapped to a host directory; set %s%c\n",
                resolved.drive, DriveVariablePrefix, resolved.drive);
            HostLineOutput(LineChannel::StandardError, hint, static_cast<size_t>(length), 0);
        }
        return false;
    }
    host = resolved.host;
    return !host.empty();
}

void ResetDosPathHints() {
    for (bool& given : hintGiven) {
        given = false;
    }
}
