#include "platform/dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/host_io.h"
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

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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

std::string Folded(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) {
        c = AsciiUpper(c);
    }
    return folded;
}

// A directory's names by their folded form, each folded form giving the
// smallest name in byte order. Kept while the directory's stamp is unchanged,
// and updated for the entries this program creates, so that creating many
// files in one large directory does not read it again for every file.
struct DirectoryListing {
    dev_t device;
    ino_t inode;
    timespec modified;
    off_t size;
    std::map<std::string, std::string> byFoldedName;
};
inline constexpr size_t ListingCacheLimit = 64;
std::map<std::string, DirectoryListing> listings;

bool SameStamp(const DirectoryListing& listing, const struct stat& info) {
    return listing.device == info.st_dev && listing.inode == info.st_ino &&
           listing.modified.tv_sec == info.st_mtim.tv_sec &&
           listing.modified.tv_nsec == info.st_mtim.tv_nsec && listing.size == info.st_size;
}

void TakeStamp(DirectoryListing& listing, const struct stat& info) {
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    listing.modified = info.st_mtim;
    listing.size = info.st_size;
}

const char* DirectoryName(const std::string& directory) {
    return directory.empty() ? "." : directory.c_str();
}

const DirectoryListing* Listing(const std::string& directory) {
    struct stat info;
    if (HostPathStatus(DirectoryName(directory), &info, true) != 0 || !S_ISDIR(info.st_mode)) {
        return nullptr;
    }
    const auto cached = listings.find(directory);
    if (cached != listings.end() && SameStamp(cached->second, info)) {
        return &cached->second;
    }
    std::vector<std::string> names;
    if (HostListDirectory(DirectoryName(directory), &names) != 0) {
        return nullptr;
    }
    if (cached == listings.end() && listings.size() >= ListingCacheLimit) {
        listings.clear();
    }
    DirectoryListing& listing = listings[directory];
    listing.byFoldedName.clear();
    TakeStamp(listing, info);
    for (std::string& name : names) {
        auto [slot, added] = listing.byFoldedName.emplace(Folded(name), name);
        if (!added && name < slot->second) {
            slot->second = std::move(name);
        }
    }
    return &listing;
}

// The entry of directory that names component: itself when it exists as
// given, else the first case-blind match in byte order; empty when none.
std::string FindEntry(const std::string& directory, const std::string& component) {
    struct stat info;
    if (HostPathStatus(Join(directory, component).c_str(), &info, false) == 0) {
        return component;
    }
    const DirectoryListing* listing = Listing(directory);
    if (listing == nullptr) {
        return {};
    }
    const auto match = listing->byFoldedName.find(Folded(component));
    return match == listing->byFoldedName.end() ? std::string() : match->second;
}

void SplitHostPath(const std::string& host, std::string& directory, std::string& name) {
    const size_t slash = host.rfind(HostSeparator);
    if (slash == std::string::npos) {
        directory.clear();
        name = host;
    } else {
        directory = host.substr(0, slash == 0 ? 1 : slash);
        name = host.substr(slash + 1);
    }
}

}  // namespace

ResolvedDosPath ResolveDosPath(const char* dosPath) {
    ResolvedDosPath result{true, 0, {}, false};
    const char* rest = dosPath;
    std::string base;
    if (rest[0] == HostSeparator) {
        base = "/";
    } else {
        if (IsAsciiLetter(rest[0]) && rest[1] == DriveSeparator) {
            result.drive = AsciiUpper(rest[0]);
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
            while (base.size() > 1 && base.back() == HostSeparator) {
                base.pop_back();
            }
        }
    }
    // On a drive, "." and ".." are taken by name as DOS takes them, and ".." at
    // the drive's root stays there: no path leaves the directory a drive maps.
    const bool onDrive = result.drive != 0;
    std::vector<std::string> names;  // the components below base
    size_t existing = 0;             // how many leading names are existing entries
    auto hostOf = [&base, &names]() {
        std::string joined = base;
        for (const std::string& name : names) {
            joined = Join(joined, name);
        }
        return joined;
    };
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
        i = end;
        const bool dots = component == "." || component == "..";
        if (onDrive && dots) {
            if (component == ".." && !names.empty()) {
                names.pop_back();
                existing = std::min(existing, names.size());
            }
            continue;
        }
        const bool allExist = existing == names.size();
        std::string name = component;
        if (allExist && !dots) {
            name = FindEntry(hostOf(), component);
        }
        if (name.empty()) {
            name = component;
        } else if (allExist) {
            ++existing;
        }
        names.push_back(name);
    }
    std::string host = hostOf();
    const bool exists = existing == names.size();
    if (length > 0 && IsSeparator(rest[length - 1]) && !host.empty() &&
        host.back() != HostSeparator) {
        host += HostSeparator;
    }
    result.host = host;
    result.exists = exists;
    return result;
}

bool ResolveDosPathForUse(const char* dosPath, std::string& host, bool* exists) {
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
    if (exists != nullptr) {
        *exists = resolved.exists;
    }
    return !host.empty();
}

void ResetDosPathHints() {
    for (bool& given : hintGiven) {
        given = false;
    }
}

void ResetDosPaths() {
    ResetDosPathHints();
    listings.clear();
}

void NoteDosPathCreated(const std::string& host) {
    std::string directory;
    std::string name;
    SplitHostPath(host, directory, name);
    const auto cached = listings.find(directory);
    struct stat info;
    if (cached == listings.end()) {
        return;
    }
    if (HostPathStatus(DirectoryName(directory), &info, true) != 0) {
        listings.erase(cached);
        return;
    }
    TakeStamp(cached->second, info);
    auto [slot, added] = cached->second.byFoldedName.emplace(Folded(name), name);
    if (!added && name < slot->second) {
        slot->second = name;
    }
}

void NoteDosPathRemoved(const std::string& host) {
    std::string directory;
    std::string name;
    SplitHostPath(host, directory, name);
    listings.erase(directory);
}
