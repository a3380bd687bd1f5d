#include "areas/area_config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dos.h"

MainConfig mainConfig;
DefaultsConfig defaultsConfig;
TelegardConfig telegardConfig;
MessageAreaRecord areaTemplate;

namespace {

constexpr char MainConfigFileName[] = "zovek.dat";
constexpr char DefaultsConfigFileName[] = "default.dat";
constexpr char TelegardConfigFileName[] = "CONFIG.TG";
constexpr char AreasFileName[] = "MAREAS.DAT";

constexpr char ProgressMainConfig[] = "   \xC3 Main configuration";
constexpr char ProgressDefaultsConfig[] = "   \xC3 Defaults configuration";
constexpr char ProgressTelegardConfig[] = "   \xC3 Telegard configuration";
constexpr char ProgressTelegardAreas[] = "   \xC0 Telegard areas";

constexpr char FatalMainConfig[] = "Error opening configuration!\n";
constexpr char FatalDefaultsConfig[] = "Error opening defaults configuration!\n";
constexpr char FatalTelegardConfig[] = "Error opening Telegard configuration!\n";
constexpr char FatalAreasFile[] = "Error opening Telegard areas file!\n";
constexpr char FatalAreasFileDamaged[] = "Error: Telegard areas file is damaged!\n";

constexpr uint8_t SettingAlwaysOn = 1;
constexpr size_t AreaFlagCount = 11;
constexpr uint16_t FlagWordBit = 0x0001;

// A copy of the defaults' baseDirectory; a field without a zero byte is taken
// whole, so the buffer has room for all of it and the zero byte.
char messageBaseDirectory[DirectoryFieldSize + 1];
std::string areasFilePath;

// The text of a zero-terminated field: up to its first zero byte, or the
// whole field when it has none.
std::string FieldText(const char* field, size_t fieldSize) {
    const void* zero = std::memchr(field, '\0', fieldSize);
    size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : fieldSize;
    return std::string(field, length);
}

void Progress(const ConfigReporter& reporter, const char* line) {
    if (reporter.progress != nullptr) {
        reporter.progress(line);
    }
}

// One read of the whole record; a shorter file leaves the rest as it was (zero).
void ReadRecord(DosFile* file, void* record, size_t size) {
    DosRead(record, 1, size, file);
}

// Reads MAREAS.DAT to its last record into areaTemplate. Gives false when the
// file does not consist of whole records.
bool ReadLastAreaRecord(DosFile* file) {
    MessageAreaRecord record;
    for (;;) {
        size_t count = DosRead(&record, 1, sizeof record, file);
        if (count == sizeof record) {
            areaTemplate = record;
            continue;
        }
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

void LoadConfiguration(const ConfigReporter& reporter) {
    DosFile* file = DosOpen(MainConfigFileName, "rb");
    if (file == nullptr) {
        reporter.fatal(FatalMainConfig);
        return;
    }
    ReadRecord(file, &mainConfig, sizeof mainConfig);
    DosClose(file);
    Progress(reporter, ProgressMainConfig);

    file = DosOpen(DefaultsConfigFileName, "rb");
    if (file == nullptr) {
        reporter.fatal(FatalDefaultsConfig);
        return;
    }
    ReadRecord(file, &defaultsConfig, sizeof defaultsConfig);
    DosClose(file);
    Progress(reporter, ProgressDefaultsConfig);

    std::string configPath =
        FieldText(mainConfig.systemDirectory, sizeof mainConfig.systemDirectory) +
        TelegardConfigFileName;
    file = DosOpenShared(configPath.c_str(), "rb");
    if (file == nullptr) {
        reporter.fatal(FatalTelegardConfig);
        return;
    }
    ReadRecord(file, &telegardConfig, sizeof telegardConfig);
    DosClose(file);
    Progress(reporter, ProgressTelegardConfig);
    ToZeroTerminated(telegardConfig.dataPath, sizeof telegardConfig.dataPath);
    areasFilePath = std::string(DataPath()) + AreasFileName;

    file = DosOpenShared(areasFilePath.c_str(), "rb");
    if (file == nullptr) {
        reporter.fatal(FatalAreasFile);
        return;
    }
    bool whole = ReadLastAreaRecord(file);
    DosClose(file);
    if (!whole) {
        reporter.fatal(FatalAreasFileDamaged);
        return;
    }
    Progress(reporter, ProgressTelegardAreas);

    std::string baseDirectory =
        FieldText(defaultsConfig.baseDirectory, sizeof defaultsConfig.baseDirectory);
    std::memcpy(messageBaseDirectory, baseDirectory.c_str(), baseDirectory.size() + 1);

    BuildTemplate();
}

void ResetConfiguration() {
    std::memset(&mainConfig, 0, sizeof mainConfig);
    std::memset(&defaultsConfig, 0, sizeof defaultsConfig);
    std::memset(&telegardConfig, 0, sizeof telegardConfig);
    std::memset(&areaTemplate, 0, sizeof areaTemplate);
    std::memset(messageBaseDirectory, 0, sizeof messageBaseDirectory);
    areasFilePath.clear();
}
