#include "tools/zovekcfg/list_changes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "areas/area_reader.h"
#include "echoes/preview.h"
#include "host/ascii.h"
#include "host/host_io.h"
#include "journal/journal.h"
#include "journal/journal_tags.h"
#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/run_choice.h"

namespace {

// MAREAS.DAT is read this many records at a time.
constexpr size_t RecordsPerRead = 256;

// Tags and base names are matched a-z folded, as a tosser and DOS match them.
std::string Key(const std::string& text) {
    return AsciiUpperCopy(text);
}

// Every whole record of the file at host, by folded base name (the first
// record of a name holds it, as the run's name check finds it) and by
// sequence number.
struct Records {
    std::vector<ListRecord> all;
    std::unordered_map<std::string, size_t> byName;
    std::unordered_map<uint32_t, std::vector<size_t>> bySequence;

    bool Read(const std::string& host, std::string* why) {
        const int fd = HostOpen(host.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) {
            *why = host + ": " + std::strerror(errno);
            return false;
        }
        AreaRecordReader reader = AreaRecordReader::OnDescriptor(fd, host, RecordsPerRead);
        MessageAreaRecord record;
        while (reader.Next(&record)) {
            ListRecord row;
            row.position = reader.Number();
            row.sequence = record.sequenceNumber;
            row.baseFormat = record.baseFormat;
            row.maxMessages = record.maxMessages;
            row.maxDays = record.maxDays;
            row.baseName = LengthPrefixedText(record.baseName);
            row.baseDirectory = LengthPrefixedText(record.baseDirectory);
            row.field.assign(record.description, sizeof record.description);
            byName.emplace(Key(row.baseName), all.size());
            bySequence[row.sequence].push_back(all.size());
            all.push_back(std::move(row));
        }
        const bool read = reader.Stop() == RecordStop::End;
        HostClose(fd, host.c_str());
        if (!read) {
            *why = host + ": read error";
        }
        return read;
    }

    const ListRecord* Named(const std::string& baseName) const {
        const auto found = byName.find(Key(baseName));
        return found == byName.end() ? nullptr : &all[found->second];
    }
    // The last record with the area's sequence number and base name.
    const ListRecord* Of(uint32_t sequence, const std::string& baseName) const {
        const auto found = bySequence.find(sequence);
        if (found == bySequence.end()) {
            return nullptr;
        }
        for (auto at = found->second.rbegin(); at != found->second.rend(); ++at) {
            if (Key(all[*at].baseName) == Key(baseName)) {
                return &all[*at];
            }
        }
        return nullptr;
    }
};

// An area a run of the network added, as its area line has it.
struct RunArea {
    JournalArea area;
    bool listed = false;
};

// The areas left of the network's runs, in journal order, each tag once (the
// last run's area for it).
bool NetworkAreas(const std::string& network, std::vector<RunArea>* areas,
                  std::unordered_map<std::string, size_t>* byTag, std::string* error) {
    struct stat info;
    if (HostPathStatus(JournalFileName, &info, true) != 0) {
        return true;  // no run yet
    }
    JournalReading reading;
    if (!ReadJournalRunsHere(&reading, error)) {
        return false;
    }
    for (size_t i = 0; i < reading.runs.size(); ++i) {
        const JournalRun& run = reading.runs[i];
        if (run.TakenBack() || !SameIgnoringCase(run.network, network)) {
            continue;
        }
        if (!ForEachAreaLeft(
                reading.runs, i,
                [&](const JournalArea& area, std::string*) {
                    const std::string key = Key(area.tag);
                    if (const auto found = byTag->find(key); found != byTag->end()) {
                        (*areas)[found->second].area = area;
                    } else {
                        (*byTag)[key] = areas->size();
                        areas->push_back({area, false});
                    }
                    return true;
                },
                error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ListRecord::Description() const {
    return LengthPrefixedText(field.data(), field.size());
}

std::string DescriptionField(const std::string& text) {
    char field[sizeof MessageAreaRecord::description] = {};
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
    ToLengthPrefixed(field, sizeof field);
    return std::string(field, sizeof field);
}

bool CompareList(const char* command, const NetworkRequest& request, std::string echolist,
                 ListChanges* changes, int* status) {
    LoadedInstallation installation;
    JournalTags earlierRuns;
    if (!PutListNetworkInForce(command, request, installation, earlierRuns, &echolist, status)) {
        return false;
    }
    if (echolist.empty()) {
        *status = UsageError(command, "needs the echolist to compare (or --network NAME)");
        return false;
    }
    changes->network = installation.network;
    changes->page = installation.settings.codePage;
    std::vector<RunArea> runAreas;
    std::unordered_map<std::string, size_t> runByTag;
    std::string error;
    if (!NetworkAreas(installation.network, &runAreas, &runByTag, &error)) {
        *status = Failure(command, error);
        return false;
    }
    Records records;
    if (!FindAreasFile(&changes->areasHost, &error, &changes->areasPath) ||
        !records.Read(changes->areasHost, &error)) {
        *status = Failure(command, error);
        return false;
    }
    RunPreview preview;
    std::unordered_set<std::string> listed;
    const bool through =
        PreviewJudged(installation, echolist.c_str(), &preview, [&](const JudgedEntry& judged) {
            const EchoEntry& entry = judged.entry;
            if (judged.verdict == EntryVerdict::Comment) {
                return;
            }
            const std::string key = Key(entry.listTag);
            if (!listed.insert(key).second) {
                return;  // the list names the echo twice: its first line counts
            }
            ListEcho echo;
            echo.tag = entry.listTag;
            echo.utf8 = entry.listText == EcholistText::Utf8;
            echo.baseName = entry.baseName;
            echo.description = entry.listDescription;
            echo.recordDescription = entry.recordDescription;
            if (const auto found = runByTag.find(key); found != runByTag.end()) {
                RunArea& run = runAreas[found->second];
                run.listed = true;
                echo.fromRun = true;
                echo.baseName = run.area.baseName;
                const ListRecord* record = records.Of(run.area.sequence, run.area.baseName);
                // The list changed the description when it is not the one the
                // run was given; a record given the new one already is as it
                // should be, and one the sysop edited keeps the sysop's text.
                const bool listChanged = !run.area.described ||
                                         run.area.description != entry.listDescription ||
                                         run.area.utf8 != echo.utf8;
                if (record != nullptr && listChanged &&
                    record->Description() != echo.recordDescription) {
                    echo.record = *record;
                    changes->described.push_back(echo);
                }
                return;
            }
            if (judged.verdict == EntryVerdict::Add) {
                changes->added.push_back(echo);
                return;
            }
            if (judged.verdict != EntryVerdict::SkipIndexed &&
                judged.verdict != EntryVerdict::SkipInAreasFile) {
                return;
            }
            // Held by its own base name: the echo's area, unless the journal
            // says a run added that base for another echo.
            std::string journalTag;
            bool journalUtf8 = false;
            if (earlierRuns.TagOfBase(entry.baseName, &journalTag, &journalUtf8) &&
                Key(journalTag) != key) {
                return;
            }
            const ListRecord* record = records.Named(entry.baseName);
            if (record == nullptr) {
                return;  // in MAREAS.IDX alone: no record to carry it
            }
            echo.record = *record;
            changes->carriedBefore.push_back(echo);
            if (record->Description() != echo.recordDescription) {
                changes->described.push_back(echo);
            }
        });
    changes->echolist = preview.echolist;
    if (!through) {
        std::string why = "the echolist cannot be read as the run reads it";
        if (!preview.problems.empty() && preview.problems.front().message != nullptr) {
            why = preview.problems.front().message;
            while (!why.empty() && why.back() == '\n') {
                why.pop_back();
            }
        }
        *status = Failure(command, why);
        return false;
    }
    for (const RunArea& run : runAreas) {
        if (run.listed) {
            continue;
        }
        ListEcho echo;
        echo.tag = run.area.tag;
        echo.utf8 = run.area.utf8;
        echo.baseName = run.area.baseName;
        echo.description = run.area.description;
        echo.fromRun = true;
        if (const ListRecord* record = records.Of(run.area.sequence, run.area.baseName)) {
            echo.record = *record;
        }
        changes->gone.push_back(echo);
    }
    return true;
}

bool CompareRunList(const char* command, const NetworkRequest& request, const JournalRun& run,
                    const std::string& echolist, ListChanges* changes, int* status) {
    if (!echolist.empty()) {
        return CompareList(command, request, echolist, changes, status);
    }
    NetworkRequest network = request;
    if (!network.given && !run.network.empty()) {
        network = {true, run.network};
    }
    return CompareList(command, network, network.given ? std::string() : run.echolist, changes,
                       status);
}
