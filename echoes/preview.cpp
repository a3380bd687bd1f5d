#include "echoes/preview.h"

#include <utility>

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "echoes/echo_entry.h"
#include "echoes/opening.h"
#include "host/host_process.h"
#include "msgbase/message_base.h"
#include "platform/dos.h"
#include "platform/dos_path.h"

namespace {

// The host paths of the bases, as DosHostPath gives each, for a whole list:
// the current directory asked once, and the base directory's listing taken
// as a recent one (looked at again after a moment) rather than once a base.
class BaseHostPaths {
  public:
    BaseHostPaths() : currentDirectory_(HostCurrentDirectory()) {}
    std::string Of(const char* basePath) const {
        const ResolvedDosPath resolved = ResolveDosPath(basePath, DosLookup::Recent);
        if (!resolved.mapped || resolved.host.empty() || resolved.host[0] == '/' ||
            currentDirectory_.empty()) {
            return resolved.host;
        }
        return currentDirectory_ + "/" + resolved.host;
    }

  private:
    std::string currentDirectory_;
};

// What a preview makes of each entry beyond its verdict.
struct PreviewSetting {
    const LoadedInstallation& installation;
    const BaseHostPaths& hosts;
    PreviewNotes notes;
    ExtensionCase extensions;
    const EarlierTagLookup& earlierTags;
};

PreviewEntry Preview(const JudgedEntry& judged, const RunPreview& preview,
                     const PreviewSetting& setting) {
    const EchoEntry& entry = judged.entry;
    PreviewEntry shown{};
    shown.verdict = judged.verdict;
    shown.tag = entry.wholeTag;
    shown.description = entry.recordDescription;
    shown.baseName = entry.baseName;
    shown.basePath = entry.basePath;
    shown.baseHost = setting.hosts.Of(entry.basePath);
    shown.sequenceNumber = judged.sequenceNumber;
    if (setting.notes == PreviewNotes::Without) {
        return shown;
    }
    if (judged.verdict == EntryVerdict::Add) {
        if (preview.baseFormat != nullptr) {
            shown.existingFiles = ExistingBaseFiles(
                BaseFileNames(*preview.baseFormat, entry.basePath, setting.extensions));
        }
    } else {
        const NameHolder holder =
            HolderOfName(setting.installation, entry, judged.verdict, setting.earlierTags);
        shown.reason = SkipReasonText(judged.verdict, holder);
        if (IsNameTaken(judged.verdict) || judged.verdict == EntryVerdict::SkipOtherNetwork) {
            shown.holder = std::make_shared<const NameHolder>(holder);
        }
    }
    return shown;
}

// The entries, judged as the run judges them; an added area's name is noted
// as the append notes it, so a later entry of the same name is skipped.
void JudgeEntries(LoadedInstallation& installation, Echolist& echolist, DosFile* index,
                  RunPreview* preview, const std::function<void(const JudgedEntry&)>& visit) {
    EchoEntry entry{};
    AreaFile& file = installation.config.areaFile;
    uint32_t sequence = installation.config.areaTemplate.sequenceNumber;
    JudgeEachEntry(installation, echolist, index, entry, [&](EntryVerdict verdict) {
        if (verdict == EntryVerdict::Comment) {
            ++preview->comments;
            return true;
        }
        uint32_t sequenceNumber = 0;
        if (verdict == EntryVerdict::Add) {
            NoteAreaAdded(file, entry.baseName);
            NoteAddedTag(file, entry.baseName, entry.wholeTag);
            sequenceNumber = ++sequence;
            ++preview->added;
        } else {
            ++preview->skipped;
            preview->notSelected += verdict == EntryVerdict::SkipNotSelected ? 1 : 0;
        }
        visit({entry, verdict, sequenceNumber});
        return true;
    });
}

}  // namespace

bool PreviewRun(LoadedInstallation& installation, const char* echolistPath, RunPreview* preview,
                const WhileLoaded& whileLoaded, const EarlierTagLookup& earlierTags) {
    return PreviewEach(
        installation, echolistPath, preview,
        [preview](const PreviewEntry& entry) { preview->entries.push_back(entry); }, whileLoaded,
        PreviewNotes::With, earlierTags);
}

bool PreviewEach(LoadedInstallation& installation, const char* echolistPath, RunPreview* preview,
                 const std::function<void(const PreviewEntry&)>& each,
                 const WhileLoaded& whileLoaded, PreviewNotes notes,
                 const EarlierTagLookup& earlierTags) {
    const BaseHostPaths hosts;
    const PreviewSetting setting{installation, hosts, notes, BaseExtensions(installation.settings),
                                 earlierTags};
    return PreviewJudged(
        installation, echolistPath, preview,
        [&](const JudgedEntry& judged) { each(Preview(judged, *preview, setting)); }, whileLoaded);
}

bool PreviewJudged(LoadedInstallation& installation, const char* echolistPath, RunPreview* preview,
                   const std::function<void(const JudgedEntry&)>& visit,
                   const WhileLoaded& whileLoaded) {
    *preview = RunPreview{};
    Configuration& config = installation.config;
    ClearConfiguration(config);
    preview->echolist = EcholistName(echolistPath);
    const std::string echolistLookup = EcholistLookupPath(echolistPath);
    preview->echolistHost = DosHostPath(echolistLookup.c_str());

    if (const auto failure = LoadRunConfiguration(installation, nullptr, AreasFileUse::ReadOnly)) {
        preview->problems.push_back(*failure);
        return false;
    }
    preview->configured = true;
    preview->runAddingAreas = config.areasFileBeingAdded;
    preview->areasFile = config.areasFilePath;
    preview->areasHost = DosHostPath(config.areasFilePath.c_str());
    preview->areaIndex = config.areaIndexPath;
    preview->indexHost = DosHostPath(config.areaIndexPath.c_str());
    preview->baseDirectory = config.messageBaseDirectory;
    preview->baseDirectoryHost = DosHostPath(config.messageBaseDirectory);
    preview->baseFormat = CreatedBaseFormat(config);
    preview->createBases = config.mainConfig.createBases;
    preview->configuredFormat = config.defaultsConfig.baseFormat;

    // The run checks the message base directory, then opens the echolist,
    // MAREAS.DAT for appending (which a preview only checks) and MAREAS.IDX.
    if (const auto directory = CheckBaseDirectory(config)) {
        preview->problems.push_back(*directory);
    }
    const OpenedEcholist echolist =
        OpenEcholist(echolistLookup, installation.settings.echolistEncoding);
    if (echolist.stream == nullptr) {
        preview->problems.push_back(echolist.failure);
    }
    if (const auto areasFile = CheckAreasFileWritable(config)) {
        preview->problems.push_back(*areasFile);
    }
    const OpenedStream index = OpenAreaIndex(config);
    if (index.stream == nullptr) {
        preview->problems.push_back(index.failure);
    }
    if (preview->problems.empty()) {
        Echolist reading(echolist.stream, echolist.text, installation.settings);
        JudgeEntries(installation, reading, index.stream, preview, visit);
        if (reading.lineTooLong) {
            preview->problems.push_back(EcholistNotTextFailure(preview->echolist));
        }
        if (whileLoaded) {
            DosFile* const indexStream = index.stream;
            whileLoaded(*preview, [&config, indexStream](const char* baseName) {
                return TakenBy(config.areaFile, indexStream, baseName) != NameTaken::No;
            });
        }
    }
    if (echolist.stream != nullptr) {
        DosClose(echolist.stream);
    }
    if (index.stream != nullptr) {
        DosClose(index.stream);
    }
    return preview->problems.empty();
}
