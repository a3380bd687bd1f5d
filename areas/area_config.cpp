#include "areas/area_config.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "areas/area_file.h"
#include "areas/area_reader.h"
#include "areas/area_template.h"
#include "areas/path_chain.h"
#include "platform/dos.h"

namespace {

constexpr char ProgressMainConfig[] = "   \xC3 Main configuration";
constexpr char ProgressDefaultsConfig[] = "   \xC3 Defaults configuration";
constexpr char ProgressTelegardConfig[] = "   \xC3 Telegard configuration";
constexpr char ProgressTelegardAreas[] = "   \xC0 Telegard areas";

void Progress(void (*progress)(const char* line), const char* line) {
    if (progress != nullptr) {
        progress(line);
    }
}

std::string DamagedReason(long tail) {
    return "it ends in a partial area record of " + std::to_string(tail) + " of " +
           std::to_string(MessageAreaRecordSize) + " bytes";
}

// Reads MAREAS.DAT to its last record into areaTemplate; every record's base
// name is taken, as if the index listed it. Gives false, with the length of
// the fragment in *tail, when the file does not consist of whole records.
bool ReadLastAreaRecord(Configuration& config, DosFile* file, long* tail) {
    MessageAreaRecord record;
    ForgetAreasInFile(config.areaFile);
    AreaRecordReader reader = AreaRecordReader::OnStream(file);
    while (reader.Next(&record)) {
        config.areaTemplate = record;
        NoteAreaInFile(config.areaFile, record);
    }
    *tail = static_cast<long>(reader.TailBytes());
    return reader.TailBytes() == 0;
}

}  // namespace

bool LoadConfiguration(Configuration& config, void (*progress)(const char* line),
                       ConfigFailure* failure, AreasFileUse use, const char* defaultsFile) {
    if (!ReadMainConfig(&config.mainConfig, failure)) {
        return false;
    }
    Progress(progress, ProgressMainConfig);
    if (!ReadDefaultsConfig(&config.defaultsConfig, failure, defaultsFile)) {
        return false;
    }
    Progress(progress, ProgressDefaultsConfig);
    if (!ReadTelegardConfig(config.mainConfig, &config.telegardConfig, failure)) {
        return false;
    }
    Progress(progress, ProgressTelegardConfig);
    const char* dataPath = config.telegardConfig.dataPath;
    config.areasFilePath = AreasFilePathIn(dataPath);
    config.areaIndexPath = AreaIndexPathIn(dataPath);
    const char* areasFilePath = config.areasFilePath.c_str();

    // One run at a time: from its first open until the run has closed its
    // appends, MAREAS.DAT is held, so no other run appends in between; the
    // run reads it and appends to it through the hold, so both go to the file
    // held whatever comes to stand under its name. A reader that appends
    // nothing does not wait for a run, and keeps one out only for the moment
    // it asks.
    const bool append = use == AreasFileUse::Append;
    if (append && DosHoldExclusive(areasFilePath, DosHoldAccess::Append) != 0) {
        *failure = ConfigFailure{ConfigStep::AreasFile, DosLastOpenFailure()};
        return false;
    }
    // A reader asks before and, on a partial record, after the reading, so a
    // run that starts in between is seen too.
    const bool reader = use == AreasFileUse::ReadOnly;
    config.areasFileBeingAdded = reader && DosHeldElsewhere(areasFilePath) == 1;
    DosFile* file = append ? DosOpenHeld("rb") : DosOpenShared(areasFilePath, "rb");
    if (file == nullptr) {
        *failure = ConfigFailure{ConfigStep::AreasFile, DosLastOpenFailure()};
        return false;
    }
    long tail = 0;
    bool whole = ReadLastAreaRecord(config, file, &tail);
    DosClose(file);
    if (!whole && reader && !config.areasFileBeingAdded) {
        config.areasFileBeingAdded = DosHeldElsewhere(areasFilePath) == 1;
    }
    if (!whole && !config.areasFileBeingAdded) {
        *failure = ConfigFailure{ConfigStep::AreasFileDamaged, DosStreamFailure(file),
                                 DamagedReason(tail)};
        return false;
    }
    Progress(progress, ProgressTelegardAreas);

    const DefaultsConfig& defaults = config.defaultsConfig;
    std::string baseDirectory =
        ZeroTerminatedField(defaults.baseDirectory, sizeof defaults.baseDirectory);
    std::memcpy(config.messageBaseDirectory, baseDirectory.c_str(), baseDirectory.size() + 1);

    BuildAreaTemplate(config.defaultsConfig, config.areaTemplate);
    return true;
}

void ClearConfiguration(Configuration& config) {
    AreaFile areaFile = std::move(config.areaFile);
    areaFile.names.Forget();
    areaFile.indexCache = AreaFile::IndexCache{};
    areaFile.fileDescriptions.Clear();
    areaFile.addedTags.Clear();
    areaFile.appendStream = nullptr;
    areaFile.appendSize = -1;
    config = Configuration{};
    config.areaFile = std::move(areaFile);
}
