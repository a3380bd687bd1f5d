#include "platform/dos_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "host/ascii.h"
#include "host/host_io.h"
#include "host/host_process.h"
#include "platform/dos_timer.h"
#include "platform/name_listing.h"
#include "platform/platform_internal.h"

namespace {

inline constexpr char DriveSeparator = ':';
inline constexpr char HostSeparator = '/';
inline constexpr char DosSeparator = '\\';
inline constexpr char DefaultDrive = 'C';
inline constexpr int DriveCount = DriveLetterCount;
// How long a checked listing answers a DosLookup::Recent look-up by itself.
inline constexpr int64_t RecentListingMilliseconds = 100;

// The drive map given, and the unmapped drives met: each once per run, those
// not taken yet in pendingDrives.
DriveMap driveMap;
bool driveMapGiven;
bool driveMet[DriveCount];
std::string pendingDrives;

bool IsSeparator(char c) {
    return c == DosSeparator || c == HostSeparator;
}

bool IsDots(const std::string& component) {
    return component == "." || component == "..";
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

// ---- Directory listings ---------------------------------------------------

// A directory's names, found by their folded form. Kept while the
// directory's stamp is unchanged, and updated for the entries this program
// creates and removes, so that creating many files in one large directory
// does not read it again for every file.
//
// An entry this program creates is added to the listing without a look at
// the directory: the stamp it changed is taken at the next look, as this
// program's own change, when that look comes within the interval of a
// Recent look-up after the entry was made (an exclusive create, the host
// refusing a name that appeared meanwhile). A later look reads the
// directory again.
struct DirectoryListing {
    dev_t device;
    ino_t inode;
    timespec modified;
    off_t size;
    int64_t checkedAt;        // DosTimerMilliseconds when the stamp was last compared
    bool ownChangeUnstamped;  // an entry was created since the stamp was taken
    int64_t ownChangeAt;      // DosTimerMilliseconds when the last such entry was
    NameListing names;
};
inline constexpr size_t ListingCacheLimit = 64;
std::unordered_map<std::string, DirectoryListing> listings;

// The resolved components of each directory whose components all exist, by
// the base it starts from and its components as given.
inline constexpr size_t DirectoryCacheLimit = 256;
std::unordered_map<std::string, std::vector<std::string>> directories;

void ForgetInChild() {
    ForgetDosPaths();
}

// A forked process may change its directory before it resolves anything: it
// starts without what its parent kept.
void ForgetOnFork() {
    static const bool registered = (HostOnForkInChild(ForgetInChild), true);
    static_cast<void>(registered);
}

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
    listing.checkedAt = DosTimerMilliseconds();
    listing.ownChangeUnstamped = false;
}

// Whether the stamp the directory has now may be taken as that of the
// entries this program created since the listing's stamp.
bool OwnChangeOnly(const DirectoryListing& listing, const struct stat& info) {
    return listing.ownChangeUnstamped && listing.device == info.st_dev &&
           listing.inode == info.st_ino &&
           DosTimerMilliseconds() - listing.ownChangeAt < RecentListingMilliseconds;
}

const char* DirectoryName(const std::string& directory) {
    return directory.empty() ? "." : directory.c_str();
}

// The listing of directory, checked against it as lookup asks; null when it
// cannot be read, with missing set when the directory is not there at all.
const DirectoryListing* Listing(const std::string& directory, DosLookup lookup, bool& missing) {
    ForgetOnFork();
    const auto cached = listings.find(directory);
    if (cached != listings.end() && lookup == DosLookup::Recent &&
        DosTimerMilliseconds() - cached->second.checkedAt < RecentListingMilliseconds) {
        return &cached->second;
    }
    struct stat info;
    if (HostPathStatus(DirectoryName(directory), &info, true) != 0 || !S_ISDIR(info.st_mode)) {
        if (cached != listings.end()) {
            listings.erase(cached);
        }
        missing = true;
        return nullptr;
    }
    if (cached != listings.end() && SameStamp(cached->second, info)) {
        cached->second.checkedAt = DosTimerMilliseconds();
        return &cached->second;
    }
    if (cached != listings.end() && OwnChangeOnly(cached->second, info)) {
        TakeStamp(cached->second, info);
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
    listing.names.Clear();
    TakeStamp(listing, info);
    for (const std::string& name : names) {
        if (!listing.names.Add(name)) {
            listings.erase(directory);  // too many names to keep: none is kept
            return nullptr;
        }
    }
    return &listing;
}

// The entry of directory that names component: itself when it exists as
// given, else the first case-blind match in byte order; empty when none.
// Checked asks the directory for the name as given first, unless the last
// component is looked up in a kept listing (whose stamp is then compared);
// Recent answers from a listing checked just before.
std::string FindEntry(const std::string& directory, const std::string& component, DosLookup lookup,
                      bool last, bool& missing) {
    bool asked = false;
    if (lookup == DosLookup::Checked && !(last && listings.count(directory) != 0)) {
        struct stat info;
        if (HostPathStatus(Join(directory, component).c_str(), &info, false) == 0) {
            return component;
        }
        asked = true;
    }
    const DirectoryListing* listing = Listing(directory, lookup, missing);
    if (listing == nullptr) {
        struct stat info;
        const bool exact = !missing && !asked &&
                           HostPathStatus(Join(directory, component).c_str(), &info, false) == 0;
        return exact ? component : std::string();
    }
    return listing->names.Pick(component);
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

// ---- Resolution -------------------------------------------------------------

// A DOS path taken apart: where it starts on the host and its components.
struct ParsedDosPath {
    bool mapped;
    char drive;
    std::string base;  // the host directory the components start from ("" for the current one)
    std::vector<std::string> components;
    bool trailingSeparator;
};

ParsedDosPath Parse(const char* dosPath) {
    ParsedDosPath parsed{true, 0, {}, {}, false};
    const char* rest = dosPath;
    if (rest[0] == HostSeparator) {
        parsed.base.assign(1, HostSeparator);
    } else {
        if (IsAsciiLetter(rest[0]) && rest[1] == DriveSeparator) {
            parsed.drive = AsciiUpper(rest[0]);
            rest += 2;
        } else if (rest[0] == DosSeparator) {
            parsed.drive = DefaultDrive;
        }
        if (parsed.drive != 0) {
            const char* mapped = DriveHostDirectory(parsed.drive);
            if (mapped == nullptr) {
                parsed.mapped = false;
                return parsed;
            }
            parsed.base = mapped;
            while (parsed.base.size() > 1 && parsed.base.back() == HostSeparator) {
                parsed.base.pop_back();
            }
        }
    }
    const size_t length = std::strlen(rest);
    size_t i = 0;
    while (i < length) {
        if (IsSeparator(rest[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < length && !IsSeparator(rest[end])) {
            ++end;
        }
        parsed.components.emplace_back(rest + i, end - i);
        i = end;
    }
    parsed.trailingSeparator = length > 0 && IsSeparator(rest[length - 1]);
    return parsed;
}

// The key of the directory that holds the path's last component.
std::string DirectoryKey(const ParsedDosPath& parsed) {
    std::string key = parsed.base;
    key += '\0';
    key += parsed.drive;
    for (size_t i = 0; i + 1 < parsed.components.size(); ++i) {
        key += DosSeparator;
        key += parsed.components[i];
    }
    return key;
}

// The components below base as they are found, and how many leading ones
// name existing entries.
struct Walk {
    const std::string& base;
    bool onDrive;
    std::vector<std::string> names;
    size_t existing = 0;
    bool directoryMissing = false;

    std::string Host() const {
        std::string joined = base;
        for (const std::string& name : names) {
            joined = Join(joined, name);
        }
        return joined;
    }

    // On a drive, "." and ".." are taken by name as DOS takes them, and ".."
    // at the drive's root stays there: no path leaves the directory a drive maps.
    void Step(const std::string& component, DosLookup lookup, bool last) {
        const bool dots = IsDots(component);
        if (onDrive && dots) {
            if (component == ".." && !names.empty()) {
                names.pop_back();
                existing = std::min(existing, names.size());
            }
            return;
        }
        const bool allExist = existing == names.size();
        std::string name = component;
        if (allExist && !dots) {
            name = FindEntry(Host(), component, lookup, last, directoryMissing);
        }
        if (name.empty()) {
            name = component;
        } else if (allExist) {
            ++existing;
        }
        names.push_back(name);
    }
};

ResolvedDosPath Resolve(const ParsedDosPath& parsed, DosLookup lookup, bool useKnown) {
    ResolvedDosPath result{parsed.mapped, parsed.drive, {}, false};
    if (!parsed.mapped) {
        return result;
    }
    Walk walk{parsed.base, parsed.drive != 0, {}};
    const size_t directoryCount = parsed.components.empty() ? 0 : parsed.components.size() - 1;
    const std::string key = DirectoryKey(parsed);
    const auto known = useKnown ? directories.find(key) : directories.end();
    const bool fromKnown = known != directories.end();
    if (fromKnown) {
        walk.names = known->second;
        walk.existing = walk.names.size();
    } else {
        for (size_t i = 0; i < directoryCount; ++i) {
            walk.Step(parsed.components[i], DosLookup::Checked, false);
        }
        if (walk.existing == walk.names.size()) {
            ForgetOnFork();
            if (directories.size() >= DirectoryCacheLimit) {
                directories.clear();
            }
            directories[key] = walk.names;
        }
    }
    if (directoryCount < parsed.components.size()) {
        walk.Step(parsed.components.back(), lookup, true);
    }
    if (fromKnown && walk.directoryMissing) {
        // The directory has gone since it was resolved: resolve it afresh.
        directories.erase(key);
        return Resolve(parsed, lookup, false);
    }
    std::string host = walk.Host();
    if (parsed.trailingSeparator && !host.empty() && host.back() != HostSeparator) {
        host += HostSeparator;
    }
    result.host = host;
    result.exists = walk.existing == walk.names.size();
    return result;
}

}  // namespace

ResolvedDosPath ResolveDosPath(const char* dosPath, DosLookup lookup) {
    return Resolve(Parse(dosPath), lookup, true);
}

bool ResolveDosPathForUse(const char* dosPath, std::string& host, bool* exists, DosLookup lookup) {
    const ResolvedDosPath resolved = ResolveDosPath(dosPath, lookup);
    if (!resolved.mapped) {
        const int index = resolved.drive - 'A';
        if (!driveMet[index]) {
            driveMet[index] = true;
            pendingDrives += resolved.drive;
        }
        return false;
    }
    host = resolved.host;
    if (exists != nullptr) {
        *exists = resolved.exists;
    }
    return !host.empty();
}

bool ForgetDosPathDirectory(const char* dosPath) {
    const ParsedDosPath parsed = Parse(dosPath);
    return parsed.mapped && directories.erase(DirectoryKey(parsed)) != 0;
}

void ResetDosPaths() {
    driveMap = DriveMap{};
    driveMapGiven = false;
    std::fill(std::begin(driveMet), std::end(driveMet), false);
    pendingDrives.clear();
    ForgetDosPaths();
}

bool NoteDosPathCreated(const std::string& host, dev_t* device) {
    std::string directory;
    std::string name;
    SplitHostPath(host, directory, name);
    const auto cached = listings.find(directory);
    if (cached == listings.end()) {
        return false;
    }
    DirectoryListing& listing = cached->second;
    if (device != nullptr) {
        *device = listing.device;
    }
    if (!listing.names.Add(name)) {
        listings.erase(cached);  // too many names to keep: read it again when asked
        return true;
    }
    listing.ownChangeUnstamped = true;
    listing.ownChangeAt = DosTimerMilliseconds();
    return true;
}

void NoteDosPathRemoved(const std::string& host) {
    std::string directory;
    std::string name;
    SplitHostPath(host, directory, name);
    const auto cached = listings.find(directory);
    if (cached == listings.end()) {
        return;
    }
    struct stat info;
    if (HostPathStatus(DirectoryName(directory), &info, true) != 0) {
        listings.erase(cached);
        return;
    }
    TakeStamp(cached->second, info);
    cached->second.names.Remove(name);
}

void ForgetDosPaths() {
    listings.clear();
    directories.clear();
}

std::string TakeUnmappedDrives() {
    std::string drives;
    drives.swap(pendingDrives);
    return drives;
}

void SetDriveMap(const DriveMap& map) {
    driveMap = map;
    driveMapGiven = true;
}

bool DriveMapGiven() {
    return driveMapGiven;
}

const char* DriveVariableValue(char drive) {
    char variable[sizeof DriveVariablePrefix + 1];
    std::memcpy(variable, DriveVariablePrefix, sizeof DriveVariablePrefix - 1);
    variable[sizeof DriveVariablePrefix - 1] = drive;
    variable[sizeof DriveVariablePrefix] = '\0';
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

const char* DriveHostDirectory(char drive) {
    const char* variable = DriveVariableValue(drive);
    if (variable != nullptr || drive < 'A' || drive > 'Z') {
        return variable;
    }
    const std::string& mapped = driveMap[static_cast<size_t>(drive - 'A')];
    return mapped.empty() ? nullptr : mapped.c_str();
}

std::string UnmappedDriveText(char drive) {
    return std::string("drive ") + drive + ": is not mapped to a host directory";
}

std::string DriveVariableHint(char drive) {
    return std::string("set ") + DriveVariablePrefix + drive;
}
