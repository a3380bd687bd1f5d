#include "areas/area_config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "areas/area_file.h"
#include "areas/area_reader.h"
#include "areas/area_template.h"
#include "areas/path_chain.h"
#include "platform/dos.h"

MainConfig mainConfig;
DefaultsConfig defaultsConfig;
TelegardConfig telegardConfig;
MessageAreaRecord areaTemplate;

namespace {

constexpr char ProgressMainConfig[] = "   \xC3 Main configuration";
constexpr char ProgressDefaultsConfig[] = "   \xC3 Defaults configuration";
constexpr char ProgressTelegardConfig[] = "   \xC3 Telegard configuration";
constexpr char ProgressTelegardAreas[] = "   \xC0 Telegard areas";

// A copy of the defaults' baseDirectory; a field without a zero byte is taken
// whole, so the buffer has room for all of it and the zero byte.
char messageBaseDirectory[DirectoryFieldSize + 1];
std::string areasFilePath;
std::string areaIndexPath;
bool areasFileBeingAdded;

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
bool ReadLastAreaRecord(DosFile* file, long* tail) {
    MessageAreaRecord record;
    ForgetAreasInFile();
    AreaRecordReader reader = AreaRecordReader::OnStream(file);
    while (reader.Next(&record)) {
        areaTemplate = record;
        NoteAreaInFile(record);
    }
    *tail = static_cast<long>(reader.TailBytes());
    return reader.TailBytes() == 0;
}

}  // namespace

const char* MessageBaseDirectory() {
    return messageBaseDirectory;
}
const char* DataPath() {
    return telegardConfig.dataPath;
}
const char* AreasFilePath() {
    return areasFilePath.c_str();
}

const char* AreaIndexPath() {
    return areaIndexPath.c_str();
}

bool AreasFileBeingAdded() {
    return areasFileBeingAdded;
}

bool LoadConfiguration(void (*progress)(const char* line), ConfigFailure* failure,
                       AreasFileUse use) {
    if (!ReadMainConfig(&mainConfig, failure)) {
        return false;
    }
    Progress(progress, ProgressMainConfig);
    if (!ReadDefaultsConfig(&defaultsConfig, failure)) {
        return false;
    }
    Progress(progress, ProgressDefaultsConfig);
    if (!ReadTelegardConfig(mainConfig, &telegardConfig, failure)) {
        return false;
    }
    Progress(progress, ProgressTelegardConfig);
    areasFilePath = AreasFilePathIn(DataPath());
    areaIndexPath = AreaIndexPathIn(DataPath());

    // One run at a time: from its first open until the run has closed its
    // appends, MAREAS.DAT is held, so no other run appends in between; the
    // run reads it and appends to it through the hold, so both go to the file
    // held whatever comes to stand under its name. A reader that appends
    // nothing does not wait for a run, and keeps one out only for the moment
    // it asks.
    const bool append = use == AreasFileUse::Append;
    if (append && DosHoldExclusive(areasFilePath.c_str(), DosHoldAccess::Append) != 0) {
        *failure = ConfigFailure{ConfigStep::AreasFile, DosLastOpenFailure()};
        return false;
    }
    // A reader asks before and, on a partial record, after the reading, so a
    // run that starts in between is seen too.
    const bool reader = use == AreasFileUse::ReadOnly;
    areasFileBeingAdded = reader && DosHeldElsewhere(areasFilePath.c_str()) == 1;
    DosFile* file = append ? DosOpenHeld("rb") : DosOpenShared(areasFilePath.c_str(), "rb");
    if (file == nullptr) {
        *failure = ConfigFailure{ConfigStep::AreasFile, DosLastOpenFailure()};
        return false;
    }
    long tail = 0;
    bool whole = ReadLastAreaRecord(file, &tail);
    DosClose(file);
    if (!whole && reader && !areasFileBeingAdded) {
        areasFileBeingAdded = DosHeldElsewhere(areasFilePath.c_str()) == 1;
    }
    if (!whole && !areasFileBeingAdded) {
        *failure = ConfigFailure{ConfigStep::AreasFileDamaged, DosStreamFailure(file),
                                 DamagedReason(tail)};
        return false;
    }
    Progress(progress, ProgressTelegardAreas);

    std::string baseDirectory =
        ZeroTerminatedField(defaultsConfig.baseDirectory, sizeof defaultsConfig.baseDirectory);
    std::memcpy(messageBaseDirectory, baseDirectory.c_str(), baseDirectory.size() + 1);

    BuildAreaTemplate(defaultsConfig, areaTemplate);
    return true;
}

void ResetConfiguration() {
    std::memset(&mainConfig, 0, sizeof mainConfig);
    std::memset(&defaultsConfig, 0, sizeof defaultsConfig);
    std::memset(&telegardConfig, 0, sizeof telegardConfig);
    std::memset(&areaTemplate, 0, sizeof areaTemplate);
    std::memset(messageBaseDirectory, 0, sizeof messageBaseDirectory);
    areasFilePath.clear();
    areaIndexPath.clear();
    areasFileBeingAdded = false;
}
