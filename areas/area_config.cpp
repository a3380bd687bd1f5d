#include "areas/area_config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "areas/area_file.h"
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

constexpr uint8_t SettingAlwaysOn = 1;
constexpr size_t AreaFlagCount = 11;
constexpr uint16_t FlagWordBit = 0x0001;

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
    for (;;) {
        size_t count = DosRead(&record, 1, sizeof record, file);
        if (count == sizeof record) {
            areaTemplate = record;
            NoteAreaInFile(record);
            continue;
        }
        *tail = static_cast<long>(count);
        return count == 0;
    }
}

// A default text (length-prefixed by now) into a record field of fieldSize
// bytes: the length byte, the characters cut to the field's capacity, and a
// zero byte when there is room after a non-empty text.
void CopyDefaultText(char* field, size_t fieldSize, const char* text) {
    size_t capacity = fieldSize - 1;
    size_t length = std::min<size_t>(static_cast<unsigned char>(text[0]), capacity);
    field[0] = static_cast<char>(static_cast<unsigned char>(length));
    std::memcpy(field + 1, text + 1, length);
    if (length >= 1 && length < capacity) {
        field[length + 1] = '\0';
    }
}

uint8_t LowByte(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

uint16_t AreaFlags(const DefaultsConfig& defaults) {
    const uint16_t flags[AreaFlagCount] = {
        defaults.flag0, defaults.flag1, defaults.flag2,  defaults.flag3,
        defaults.flag4, defaults.flag5, defaults.flag6,  defaults.flag7,
        defaults.flag8, defaults.flag9, defaults.flag10,
    };
    uint16_t areaFlags = 0;
    for (size_t bit = 0; bit < AreaFlagCount; ++bit) {
        if ((flags[bit] & FlagWordBit) != 0) {
            areaFlags = static_cast<uint16_t>(areaFlags | (1u << bit));
        }
    }
    return areaFlags;
}

void BuildTemplate() {
    DefaultsConfig& d = defaultsConfig;
    ToLengthPrefixed(d.baseDirectory, sizeof d.baseDirectory);
    ToLengthPrefixed(d.text100, sizeof d.text100);
    ToLengthPrefixed(d.text141, sizeof d.text141);
    ToLengthPrefixed(d.text182, sizeof d.text182);
    ToLengthPrefixed(d.text223, sizeof d.text223);
    ToLengthPrefixed(d.text274, sizeof d.text274);

    MessageAreaRecord& t = areaTemplate;
    CopyDefaultText(t.baseDirectory, sizeof t.baseDirectory, d.baseDirectory);
    CopyDefaultText(t.text100, sizeof t.text100, d.text100);
    CopyDefaultText(t.text141, sizeof t.text141, d.text141);
    CopyDefaultText(t.text182, sizeof t.text182, d.text182);
    CopyDefaultText(t.text223, sizeof t.text223, d.text223);
    CopyDefaultText(t.text274, sizeof t.text274, d.text274);

    t.maxMessages = static_cast<uint16_t>(d.maxMessages);
    t.maxDays = d.maxDays;

    t.baseFormat = LowByte(d.baseFormat);
    t.setting325 = LowByte(d.setting325);
    t.setting326 = LowByte(d.setting326);
    t.setting327 = LowByte(d.setting327);
    t.setting328 = LowByte(d.setting328);
    t.setting329 = LowByte(d.setting329);
    t.setting330 = LowByte(d.setting330);
    t.setting339 = LowByte(d.setting339);
    t.setting271 = LowByte(d.setting271);
    t.setting272 = SettingAlwaysOn;
    t.setting273 = SettingAlwaysOn;

    t.areaFlags = AreaFlags(d);
    // New areas start with an empty text91 whatever the last record held.
    t.text91[0] = 0;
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

    BuildTemplate();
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
