// The check of the run's bases: each under its tossers' lock, its files
// compared with what the run made, and one listing of the base directory for
// the other files of each base's name and the other names of its files.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <unordered_map>
#include <utility>

#include "host/ascii.h"
#include "host/host_io.h"
#include "tools/zovekcfg/undo_base.h"
#include "tools/zovekcfg/undo_plan.h"

namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

bool Refuse(UndoError* error, const std::string& what) {
    *error = UndoError{UndoStep::Check, what, false};
    return false;
}

// A file of the run found in the directory: its status, or where it is not.
bool LookAt(UndoPlan* plan, const UndoArea& area, UndoFile* file, struct stat* info,
            UndoError* error) {
    const std::string name = UndoFileName(area, *file);
    std::string at = name;
    if (UndoStatus(*plan, name, info) != 0) {
        const int reason = errno;
        if (reason == ENOENT && UndoStatus(*plan, UndoAsideName(*plan, name), info) == 0) {
            file->state = UndoFileState::Aside;
            at = UndoAsideName(*plan, name);
        } else if (reason == ENOENT && plan->resumed) {
            file->state = UndoFileState::Gone;
            file->goneBefore = true;
            return true;
        } else {
            *error = UndoError{UndoStep::Check,
                               UndoPath(*plan, name) + ", a file of base " + area.baseName +
                                   " the run made, " +
                                   (reason == ENOENT ? std::string("is gone")
                                                     : "cannot be read: " + Reason(reason)),
                               reason != ENOENT};
            return false;
        }
    }
    if (!S_ISREG(info->st_mode)) {
        return Refuse(error, UndoPath(*plan, at) + ", a file of base " + area.baseName +
                                 " the run made, is not a regular file now");
    }
    return true;
}

// A file's identity, for the other names of those with more than one.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// What the checks of the bases found, for the look at the directory.
struct BaseCheck {
    struct timespec start;  // when the check of the bases began
    size_t room = 0;        // for locks held on to the removal
    // The files with other names: where each lies in plan.files.
    std::unordered_map<ino_t, std::vector<size_t>> byInode;
    std::vector<FileIdentity> identities;  // by place in plan.files; device 0 with one name
    std::vector<nlink_t> names;            // by place in plan.files
};

void Keep(UndoPlan* plan, UndoArea* area, UndoKeep keep, const std::string& why) {
    if (area->keep == UndoKeep::No) {
        area->keep = keep;
        plan->keptWhy[area->sequence] = why;
    }
}

// Each base under its tossers' lock: where its files are, and whether each
// is as the run made it.
bool CheckBase(UndoPlan* plan, size_t index, BaseCheck* check, UndoError* error) {
    UndoArea* area = &plan->areas[index];
    std::vector<struct stat> infos(area->fileCount);
    for (size_t i = 0; i < area->fileCount; ++i) {
        UndoFile& file = plan->files[area->firstFile + i];
        if (!LookAt(plan, *area, &file, &infos[i], error)) {
            return false;
        }
        if (file.state != UndoFileState::Gone && infos[i].st_nlink > 1) {
            const size_t at = area->firstFile + i;
            check->identities[at] = FileIdentity{infos[i].st_dev, infos[i].st_ino};
            check->names[at] = infos[i].st_nlink;
            check->byInode[infos[i].st_ino].push_back(at);
        }
    }
    if (area->keep != UndoKeep::No) {
        return true;
    }
    UndoBaseLock lock;
    std::string lockAt;
    const size_t lockFile = UndoLockFile(*plan, *area);
    if (lockFile < area->fileCount &&
        plan->files[area->firstFile + lockFile].state != UndoFileState::Gone) {
        const UndoFile& file = plan->files[area->firstFile + lockFile];
        const std::string name = UndoFileName(*area, file);
        lockAt = file.state == UndoFileState::Aside ? UndoAsideName(*plan, name) : name;
        std::string why;
        const UndoLock taken = LockBase(*plan, lockAt, &lock, &why);
        if (taken != UndoLock::Taken) {
            Keep(plan, area, UndoKeep::Locked,
                 UndoLockedText(*plan, name, taken, why, area->baseName));
            return true;
        }
    }
    bool read = true;
    for (size_t i = 0; i < area->fileCount && read && area->keep == UndoKeep::No; ++i) {
        const UndoFile& file = plan->files[area->firstFile + i];
        if (file.state == UndoFileState::Gone) {
            continue;
        }
        const std::string name = UndoFileName(*area, file);
        const std::string at =
            file.state == UndoFileState::Aside ? UndoAsideName(*plan, name) : name;
        std::string difference;
        std::string why;
        read =
            UndoCompare(*plan, at, i == lockFile ? lock.fd : -1, infos[i], file, &difference, &why);
        if (!read) {
            *error = UndoError{UndoStep::Check, why, true};
        } else if (!difference.empty()) {
            Keep(plan, area, UndoKeep::Changed,
                 UndoChangedText(UndoPath(*plan, name), difference, area->baseName));
        } else {
            plan->seen[area->firstFile + i] = UndoSeenAs(infos[i], check->start);
        }
    }
    if (read && area->keep == UndoKeep::No && lock.fd >= 0 && check->room > 0) {
        --check->room;
        std::swap(plan->locks[index], lock);
    }
    UnlockBase(*plan, lockAt, &lock);
    return read;
}

// The other files in the directory of each base's name, and the other names
// of its files, from one listing: a file of a base's name and one of its
// format's extensions that is not the run's keeps the area (a tosser may have
// made a base of its own beside it and tossed into it); another name of a
// file the run made goes with it. The files of an area the journal does not
// list, named and left in place, come from the same listing.
bool LookAround(UndoPlan* plan, const BaseCheck& check, UndoError* error) {
    std::unordered_map<std::string, size_t> byBase;  // folded base name -> area
    for (size_t i = 0; i < plan->areas.size(); ++i) {
        if (plan->areas[i].format != nullptr) {
            byBase.emplace(AsciiUpperCopy(plan->areas[i].baseName), i);
        }
    }
    const std::string extra =
        plan->unjournalled ? AsciiUpperCopy(plan->unjournalled->baseName) : std::string();
    if (byBase.empty() && extra.empty()) {
        return true;
    }
    if (plan->directory.fd < 0) {
        return true;  // the unjournalled area's files cannot be looked for
    }
    std::vector<std::pair<size_t, std::string>> beside;  // (area, name)
    std::vector<std::string> linked;
    std::vector<std::string> extraNames;
    const int listed = HostListDirectoryAt(
        plan->directory.fd, plan->baseDirectory.c_str(), [&](const char* entry, ino_t inode) {
            const std::string_view name = entry;
            const size_t dot = name.rfind('.');
            if (dot != std::string_view::npos && dot != 0) {
                const std::string stem = AsciiUpperCopy(name.substr(0, dot));
                const std::string_view extension = name.substr(dot);
                const auto area = byBase.find(stem);
                if (area != byBase.end()) {
                    const BaseFormatInfo& format = *plan->areas[area->second].format;
                    for (size_t i = 0; i < format.fileCount; ++i) {
                        if (SameIgnoringCase(format.files[i].extension, extension)) {
                            beside.emplace_back(area->second, std::string(name));
                            return;
                        }
                    }
                }
                if (!extra.empty() && stem == extra) {
                    extraNames.emplace_back(name);
                }
            }
            if (check.byInode.count(inode) != 0) {
                linked.emplace_back(name);
            }
        });
    if (listed != 0) {
        *error = UndoError{
            UndoStep::Check,
            "cannot list the message base directory " + plan->baseDirectory + ": " + Reason(errno),
            true};
        return false;
    }
    // A name that is one of the area's files is another name of it; any
    // other keeps the area, unless an undo that stopped began removing it.
    auto fileNamed = [&](const struct stat& info) -> size_t {
        const auto files = check.byInode.find(info.st_ino);
        if (files != check.byInode.end()) {
            for (const size_t at : files->second) {
                if (check.identities[at] == FileIdentity{info.st_dev, info.st_ino}) {
                    return at;
                }
            }
        }
        return plan->files.size();
    };
    auto addLink = [&](size_t at, const std::string& name) {
        const auto area =
            std::upper_bound(plan->areas.begin(), plan->areas.end(), at,
                             [](size_t wanted, const UndoArea& a) { return wanted < a.firstFile; });
        const UndoArea& owner = *(area - 1);
        const UndoFile& file = plan->files[at];
        const std::string own = UndoFileName(owner, file);
        if (name == own || name == UndoAsideName(*plan, own)) {
            return;
        }
        UndoLinks& links =
            plan->links[{owner.sequence, static_cast<uint8_t>(at - owner.firstFile)}];
        if (std::find(links.names.begin(), links.names.end(), name) == links.names.end()) {
            links.names.push_back(name);
        }
    };
    for (const auto& [index, name] : beside) {
        UndoArea& area = plan->areas[index];
        bool own = false;
        bool partlyRemoved = false;
        for (size_t i = 0; i < area.fileCount; ++i) {
            const UndoFile& file = plan->files[area.firstFile + i];
            const std::string fileName = UndoFileName(area, file);
            own = own || name == fileName || name == UndoAsideName(*plan, fileName);
            partlyRemoved = partlyRemoved || file.state != UndoFileState::Present;
        }
        if (own) {
            continue;
        }
        // With one name each, the area's files cannot be this one.
        struct stat info;
        size_t at = plan->files.size();
        if (!check.byInode.empty()) {
            if (UndoStatus(*plan, name, &info) != 0) {
                continue;  // gone since the listing
            }
            at = fileNamed(info);
        }
        if (at < area.firstFile + area.fileCount && at >= area.firstFile) {
            addLink(at, name);
        } else if (!partlyRemoved) {
            Keep(plan, &area, UndoKeep::OtherFiles,
                 UndoPath(*plan, name) + " is a file of base " + area.baseName +
                     " that the run did not make (a tosser may have made a base of its own "
                     "there, and tossed into it)");
        }
    }
    for (const std::string& name : linked) {
        struct stat info;
        if (UndoStatus(*plan, name, &info) == 0) {
            const size_t at = fileNamed(info);
            if (at < plan->files.size()) {
                addLink(at, name);
            }
        }
    }
    for (auto& [file, links] : plan->links) {
        std::sort(links.names.begin(), links.names.end());  // not the directory's order
    }
    for (size_t at = 0; at < check.names.size(); ++at) {
        if (check.names[at] <= 1) {
            continue;
        }
        const auto area =
            std::upper_bound(plan->areas.begin(), plan->areas.end(), at,
                             [](size_t wanted, const UndoArea& a) { return wanted < a.firstFile; });
        const UndoArea& owner = *(area - 1);
        UndoLinks& links =
            plan->links[{owner.sequence, static_cast<uint8_t>(at - owner.firstFile)}];
        const nlink_t here = 1 + static_cast<nlink_t>(links.names.size());
        links.elsewhere = check.names[at] > here ? check.names[at] - here : 0;
    }
    if (!extra.empty()) {
        std::set<std::string> seen;
        for (const BaseFormatInfo& format : BaseFormats) {
            for (size_t i = 0; i < format.fileCount; ++i) {
                const std::string name = CaseBlindPick(
                    extraNames, plan->unjournalled->baseName + format.files[i].extension);
                if (!name.empty() && seen.insert(name).second) {
                    plan->leftInPlace.push_back(UndoPath(*plan, name));
                }
            }
        }
    }
    return true;
}

// How many locks of bases the check may hold on to: the descriptors this
// process may have open (its limit raised as far as it may be, to one for
// each base and those it needs besides) but those.
constexpr rlim_t DescriptorsBesides = 128;
size_t LockRoom(size_t bases) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    const rlim_t wanted = static_cast<rlim_t>(bases) + DescriptorsBesides;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted &&
        limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return bases;
    }
    return limit.rlim_cur > DescriptorsBesides
               ? std::min(bases, static_cast<size_t>(limit.rlim_cur - DescriptorsBesides))
               : 0;
}

}  // namespace

bool CheckBases(UndoPlan* plan, UndoError* error) {
    BaseCheck check;
    timespec_get(&check.start, TIME_UTC);
    check.identities.resize(plan->files.size(), FileIdentity{0, 0});
    check.names.resize(plan->files.size(), 1);
    plan->seen.assign(plan->files.size(), UndoSeen{});
    if (plan->holdLocks) {
        plan->locks.assign(plan->areas.size(), UndoBaseLock{});
        check.room = LockRoom(plan->areas.size());
    }
    for (size_t i = 0; i < plan->areas.size(); ++i) {
        UndoArea& area = plan->areas[i];
        if (area.format == nullptr) {
            continue;
        }
        if (plan->resumed && std::find(plan->run.plannedKept.begin(), plan->run.plannedKept.end(),
                                       area.sequence) != plan->run.plannedKept.end()) {
            Keep(plan, &area, UndoKeep::Planned,
                 "the undo that stopped part-way kept it, as its base may hold mail");
        }
        if (!CheckBase(plan, i, &check, error)) {
            return false;
        }
    }
    const bool looked = LookAround(plan, check, error);
    for (size_t i = 0; i < plan->areas.size(); ++i) {
        if (plan->areas[i].keep != UndoKeep::No) {
            LetGoOfHeldLock(plan, i);  // kept for a file beside it
        }
    }
    return looked;
}
