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

// The run's program-start state of what the preview reads and notes.
void ResetRunState() {
    ResetConfiguration();
    ResetAreaFile();
}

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

PreviewEntry Preview(const JudgedEntry& judged, const RunPreview& preview,
                     const BaseHostPaths& hosts, PreviewNotes notes, ExtensionCase extensions) {
    const EchoEntry& entry = judged.entry;
    PreviewEntry shown{};
    shown.verdict = judged.verdict;
    shown.tag = entry.wholeTag;
    shown.description = entry.recordDescription;
    shown.baseName = entry.baseName;
    shown.basePath = entry.basePath;
    shown.baseHost = hosts.Of(entry.basePath);
    shown.sequenceNumber = judged.sequenceNumber;
    if (notes == PreviewNotes::Without) {
        return shown;
    }
    if (judged.verdict == EntryVerdict::Add) {
        if (preview.baseFormat != nullptr) {
            shown.existingFiles =
                ExistingBaseFiles(BaseFileNames(*preview.baseFormat, entry.basePath, extensions));
        }
    } else {
        const NameHolder holder = HolderOfName(entry, judged.verdict);
        shown.reason = SkipReasonText(judged.verdict, holder);
        if (IsNameTaken(judged.verdict)) {
            shown.holder = std::make_shared<const NameHolder>(holder);
        }
    }
    return shown;
}

// The entries, judged as the run judges them; an added area's name is noted
// as the append notes it, so a later entry of the same name is skipped.
void JudgeEntries(const LoadedInstallation& installation, Echolist& echolist, DosFile* index,
                  RunPreview* preview, const std::function<void(const JudgedEntry&)>& visit) {
    EchoEntry entry{};
    uint32_t sequence = areaTemplate.sequenceNumber;
    const char* const baseDirectory = MessageBaseDirectory();
    while (ReadEchoEntry(echolist, entry)) {
        const EntryVerdict verdict = JudgeEntry(index, entry, baseDirectory, installation);
        if (verdict == EntryVerdict::Comment) {
            ++preview->comments;
            continue;
        }
        uint32_t sequenceNumber = 0;
        if (verdict == EntryVerdict::Add) {
            NoteAreaAdded(entry.baseName);
            NoteAddedTag(entry.baseName, entry.wholeTag);
            sequenceNumber = ++sequence;
            ++preview->added;
        } else {
            ++preview->skipped;
            preview->notSelected += verdict == EntryVerdict::SkipNotSelected ? 1 : 0;
        }
        visit({entry, verdict, sequenceNumber});
    }
}

}  // namespace

bool PreviewRun(const LoadedInstallation& installation, const char* echolistPath,
                RunPreview* preview, const WhileLoaded& whileLoaded) {
    return PreviewEach(
        installation, echolistPath, preview,
        [preview](const PreviewEntry& entry) { preview->entries.push_back(entry); }, whileLoaded);
}

bool PreviewEach(const LoadedInstallation& installation, const char* echolistPath,
                 RunPreview* preview, const std::function<void(const PreviewEntry&)>& each,
                 const WhileLoaded& whileLoaded, PreviewNotes notes) {
    const BaseHostPaths hosts;
    const ExtensionCase extensions = BaseExtensions(installation.settings);
    return PreviewJudged(
        installation, echolistPath, preview,
        [&](const JudgedEntry& judged) {
            each(Preview(judged, *preview, hosts, notes, extensions));
        },
        whileLoaded);
}

bool PreviewJudged(const LoadedInstallation& installation, const char* echolistPath,
                   RunPreview* preview, const std::function<void(const JudgedEntry&)>& visit,
                   const WhileLoaded& whileLoaded) {
    *preview = RunPreview{};
    ResetRunState();
    preview->echolist = EcholistName(echolistPath);
    const std::string echolistLookup = EcholistLookupPath(echolistPath);
    preview->echolistHost = DosHostPath(echolistLookup.c_str());

    if (const auto failure = LoadRunConfiguration(nullptr, AreasFileUse::ReadOnly)) {
        preview->problems.push_back(*failure);
        ResetRunState();
        return false;
    }
    preview->configured = true;
    preview->runAddingAreas = AreasFileBeingAdded();
    preview->areasFile = AreasFilePath();
    preview->areasHost = DosHostPath(AreasFilePath());
    preview->areaIndex = AreaIndexPath();
    preview->indexHost = DosHostPath(AreaIndexPath());
    preview->baseDirectory = MessageBaseDirectory();
    preview->baseDirectoryHost = DosHostPath(MessageBaseDirectory());
    preview->baseFormat = CreatedBaseFormat();
    preview->createBases = mainConfig.createBases;
    preview->configuredFormat = defaultsConfig.baseFormat;

    // The run checks the message base directory, then opens the echolist,
    // MAREAS.DAT for appending (which a preview only checks) and MAREAS.IDX.
    if (const auto directory = CheckBaseDirectory()) {
        preview->problems.push_back(*directory);
    }
    const OpenedEcholist echolist =
        OpenEcholist(echolistLookup, installation.settings.echolistEncoding);
    if (echolist.stream == nullptr) {
        preview->problems.push_back(echolist.failure);
    }
    if (const auto areasFile = CheckAreasFileWritable()) {
        preview->problems.push_back(*areasFile);
    }
    const OpenedStream index = OpenAreaIndex();
    if (index.stream == nullptr) {
        preview->problems.push_back(index.failure);
    }
    if (preview->problems.empty()) {
        Echolist reading(echolist.stream, echolist.text);
        JudgeEntries(installation, reading, index.stream, preview, visit);
        if (reading.lineTooLong) {
            preview->problems.push_back(EcholistNotTextFailure(preview->echolist));
        }
        if (whileLoaded) {
            DosFile* const indexStream = index.stream;
            whileLoaded(*preview, [indexStream](const char* baseName) {
                return TakenBy(indexStream, baseName) != NameTaken::No;
            });
        }
    }
    if (echolist.stream != nullptr) {
        DosClose(echolist.stream);
    }
    if (index.stream != nullptr) {
        DosClose(index.stream);
    }
    ResetRunState();
    return preview->problems.empty();
}
