// The configuration load over arbitrary bytes as zovek.dat, default.dat,
// CONFIG.TG, MAREAS.DAT and MAREAS.IDX, with the template built. The input
// starts with five 16-bit little-endian lengths, one per file in that order;
// the files' bytes follow one after the other, and what remains holds extra
// names (separated by zero bytes) for the duplicate check.
//
// When zovek.dat and CONFIG.TG name no directory, every file is the one
// written here, and the loaded records, the paths and the whole template are
// compared with what is computed from the bytes alone. The duplicate check is
// compared with a plain scan of the index bytes for every name.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "areas/area_records.h"
#include "echoes/run_failure.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos.h"

namespace {

constexpr size_t FileCount = 5;
constexpr size_t LengthBytes = 2;
constexpr size_t MostQueries = 64;
constexpr size_t QueryMaxLength = 12;

const char* const FileNames[FileCount] = {"zovek.dat", "default.dat", "CONFIG.TG", "MAREAS.DAT",
                                          "MAREAS.IDX"};
enum FileIndex { FileMain, FileDefaults, FileTelegard, FileAreas, FileIndexNames };

const char* const ProgressLines[] = {
    "   \xC3 Main configuration",
    "   \xC3 Defaults configuration",
    "   \xC3 Telegard configuration",
    "   \xC0 Telegard areas",
};
const char* const FatalMessages[] = {
    "Error opening configuration!\n",           "Error opening defaults configuration!\n",
    "Error opening Telegard configuration!\n",  "Error opening Telegard areas file!\n",
    "Error: Telegard areas file is damaged!\n",
};
constexpr size_t FatalDamaged = 4;

// A default text and the record field it is copied to.
struct TextCopy {
    size_t defaultsOffset;
    size_t defaultsSize;
    size_t recordOffset;
    size_t recordSize;
};
constexpr TextCopy TextCopies[] = {
    {44, 41, 41, 41},   {85, 41, 100, 41},  {126, 41, 141, 41},
    {167, 41, 182, 41}, {208, 41, 223, 41}, {249, 81, 274, 51},
};
// Low bytes of default words and the record bytes they go to.
struct ByteCopy {
    size_t defaultsOffset;
    size_t recordOffset;
};
constexpr ByteCopy ByteCopies[] = {
    {0, 270}, {2, 271}, {4, 330}, {6, 329}, {8, 325}, {10, 326}, {12, 339}, {14, 327}, {16, 328},
};
constexpr size_t MaxMessagesDefaults = 18;
constexpr size_t MaxMessagesRecord = 264;
constexpr size_t MaxDaysDefaults = 20;
constexpr size_t MaxDaysRecord = 266;
constexpr size_t FlagsDefaults = 22;
constexpr size_t FlagsRecord = 268;
constexpr size_t FlagCount = 11;
constexpr size_t AlwaysOnRecord[] = {272, 273};
// text91's length byte: new areas start with it empty, whatever the last
// record held.
constexpr size_t EmptiedRecord = 91;
constexpr size_t DataPathOffset = 2;
constexpr size_t SystemDirectorySize = 41;

std::vector<std::string> progressSeen;
std::vector<std::string> fatalSeen;

void RecordProgress(const char* line) {
    progressSeen.emplace_back(line);
}
void RecordFatal(const char* message) {
    fatalSeen.emplace_back(message);
}

// The record image of a file: its first size bytes, zero where it is shorter.
std::string Padded(const std::string& bytes, size_t size) {
    std::string padded = bytes.substr(0, size);
    padded.resize(size, '\0');
    return padded;
}

std::string FieldText(const std::string& record, size_t offset, size_t size) {
    const std::string field = record.substr(offset, size);
    return field.substr(0, field.find('\0'));
}

uint8_t Byte(const std::string& bytes, size_t offset) {
    return static_cast<uint8_t>(bytes[offset]);
}

// The template as the defaults and the last record give it, from bytes alone.
std::string ExpectedTemplate(const std::string& defaultsFile, const std::string& areasFile) {
    const std::string defaults = Padded(defaultsFile, DefaultsConfigSize);
    std::string record(MessageAreaRecordSize, '\0');
    if (areasFile.size() >= MessageAreaRecordSize) {
        record = areasFile.substr(areasFile.size() - MessageAreaRecordSize);
    }
    for (const TextCopy& copy : TextCopies) {
        std::string text = FieldText(defaults, copy.defaultsOffset, copy.defaultsSize);
        text = text.substr(0, std::min(copy.defaultsSize, copy.recordSize) - 1);
        record[copy.recordOffset] = static_cast<char>(text.size());
        record.replace(copy.recordOffset + 1, text.size(), text);
        if (!text.empty() && text.size() < copy.recordSize - 1) {
            record[copy.recordOffset + 1 + text.size()] = '\0';
        }
    }
    record.replace(MaxMessagesRecord, 2, defaults.substr(MaxMessagesDefaults, 2));
    record.replace(MaxDaysRecord, 2, defaults.substr(MaxDaysDefaults, 2));
    uint16_t flags = 0;
    for (size_t bit = 0; bit < FlagCount; ++bit) {
        if ((Byte(defaults, FlagsDefaults + 2 * bit) & 1) != 0) {
            flags = static_cast<uint16_t>(flags | (1u << bit));
        }
    }
    record[FlagsRecord] = static_cast<char>(flags & 0xFF);
    record[FlagsRecord + 1] = static_cast<char>(flags >> 8);
    for (const ByteCopy& copy : ByteCopies) {
        record[copy.recordOffset] = defaults[copy.defaultsOffset];
    }
    for (size_t offset : AlwaysOnRecord) {
        record[offset] = 1;
    }
    record[EmptiedRecord] = 0;
    return record;
}

char Fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameFolded(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Fold(x) == Fold(y); });
}

// The index entries' names; an entry whose length byte exceeds 10 names
// nothing, and a trailing fragment is no entry.
std::vector<std::string> IndexNames(const std::string& index) {
    std::vector<std::string> names;
    for (size_t at = 0; at + AreaIndexEntrySize <= index.size(); at += AreaIndexEntrySize) {
        const uint8_t length = Byte(index, at);
        if (length <= IndexNameMaxLength) {
            const std::string name = index.substr(at + 1, length);
            names.push_back(name.substr(0, name.find('\0')));
        }
    }
    return names;
}

bool ScanFinds(const std::vector<std::string>& names, const std::string& query) {
    return std::any_of(names.begin(), names.end(),
                       [&query](const std::string& name) { return SameFolded(name, query); });
}

std::string SwappedCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

void CheckDuplicateCheck(const std::string& index, const std::string& extra) {
    const std::vector<std::string> names = IndexNames(index);
    std::vector<std::string> queries = {"", "FIDONET"};
    for (const std::string& name : names) {
        queries.push_back(name);
        queries.push_back(SwappedCase(name));
        queries.push_back(name.substr(0, name.size() / 2));
    }
    for (size_t at = 0; at < extra.size();) {
        const size_t zero = std::min(extra.find('\0', at), extra.size());
        queries.push_back(extra.substr(at, std::min(zero - at, QueryMaxLength)));
        at = zero + 1;
    }
    if (queries.size() > MostQueries) {
        queries.resize(MostQueries);
    }
    AreaFile file;
    DosFile* stream = DosOpenShared(FileNames[FileIndexNames], "rb");
    FuzzCheck(stream != nullptr, "index opens");
    for (const std::string& query : queries) {
        const bool found = IsIndexed(file, stream, query.c_str()) != 0;
        FuzzCheck(found == ScanFinds(names, std::string(query.c_str())),
                  "IsIndexed agrees with a plain scan of the index");
    }
    DosClose(stream);
}

void CheckLengthBytes(const MessageAreaRecord& areaTemplate) {
    const char* record = reinterpret_cast<const char*>(&areaTemplate);
    for (const TextCopy& copy : TextCopies) {
        FuzzCheck(static_cast<uint8_t>(record[copy.recordOffset]) <= copy.recordSize - 1,
                  "template length bytes within their capacity");
    }
    FuzzCheck(areaTemplate.setting272 == 1 && areaTemplate.setting273 == 1,
              "settings 272 and 273 are 1");
    FuzzCheck((areaTemplate.areaFlags & 0xF800) == 0, "areaFlags bits 11-15 are zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterScratchDirectory();
    std::string files[FileCount];
    size_t at = FileCount * LengthBytes;
    for (size_t i = 0; i < FileCount; ++i) {
        size_t length = 0;
        if (size >= (i + 1) * LengthBytes) {
            length = static_cast<size_t>(data[i * LengthBytes] | data[i * LengthBytes + 1] << 8);
        }
        const size_t available = size > at ? size - at : 0;
        length = std::min(length, available);
        files[i].assign(reinterpret_cast<const char*>(data) + std::min(at, size), length);
        WriteScratchFile(FileNames[i], data + std::min(at, size), length);
        at += length;
    }
    const std::string extra =
        size > at ? std::string(reinterpret_cast<const char*>(data) + at, size - at) : "";

    // The configuration as a run holds it, zero at its start.
    static Configuration config;
    config = Configuration{};
    progressSeen.clear();
    fatalSeen.clear();
    ConfigFailure failure{};
    if (!LoadConfiguration(config, RecordProgress, &failure)) {
        RecordFatal(ConfigRunFailure(failure).message);
    }

    FuzzCheck(fatalSeen.size() <= 1, "at most one fatal message");
    if (!fatalSeen.empty()) {
        const auto known =
            std::find(std::begin(FatalMessages), std::end(FatalMessages), fatalSeen.front());
        FuzzCheck(known != std::end(FatalMessages), "a fatal message of the load");
        FuzzCheck(progressSeen.size() < std::size(ProgressLines), "no progress line after a fatal");
    } else {
        FuzzCheck(progressSeen.size() == std::size(ProgressLines), "all four progress lines");
        CheckLengthBytes(config.areaTemplate);
    }
    for (size_t i = 0; i < progressSeen.size(); ++i) {
        FuzzCheck(progressSeen[i] == ProgressLines[i], "progress lines in order");
    }

    const std::string mainImage = Padded(files[FileMain], MainConfigSize);
    const std::string telegardImage = Padded(files[FileTelegard], TelegardConfigSize);
    const std::string dataPathText =
        telegardImage.substr(DataPathOffset + 1, Byte(telegardImage, DataPathOffset));
    const std::string dataPath = dataPathText.substr(0, dataPathText.find('\0'));
    const bool ownFiles = FieldText(mainImage, 0, SystemDirectorySize).empty() && dataPath.empty();
    if (FieldText(mainImage, 0, SystemDirectorySize).empty() && progressSeen.size() >= 3) {
        FuzzCheck(std::string(config.telegardConfig.dataPath) == dataPath &&
                      config.areasFilePath == dataPath + "MAREAS.DAT",
                  "dataPath and areasFilePath as CONFIG.TG gives them");
    }
    if (ownFiles) {
        const bool damaged = files[FileAreas].size() % MessageAreaRecordSize != 0;
        FuzzCheck(fatalSeen.empty() == !damaged, "only a damaged areas file stops the load");
        FuzzCheck(!damaged || fatalSeen.front() == FatalMessages[FatalDamaged],
                  "a damaged areas file is reported as damaged");
        FuzzCheck(std::memcmp(&config.mainConfig, mainImage.data(), MainConfigSize) == 0,
                  "zovek.dat loaded, zero past its end");
        if (!damaged) {
            const std::string defaults = Padded(files[FileDefaults], DefaultsConfigSize);
            FuzzCheck(std::string(config.messageBaseDirectory) ==
                          FieldText(defaults, TextCopies[0].defaultsOffset, DirectoryFieldSize),
                      "messageBaseDirectory is the defaults' baseDirectory");
            FuzzCheck(std::string(config.telegardConfig.dataPath).empty() &&
                          config.areasFilePath == "MAREAS.DAT",
                      "empty dataPath gives the bare file name");
            const std::string expected = ExpectedTemplate(files[FileDefaults], files[FileAreas]);
            FuzzCheck(
                std::memcmp(&config.areaTemplate, expected.data(), MessageAreaRecordSize) == 0,
                "template byte for byte as the defaults and the last record give it");
        }
    }
    CheckDuplicateCheck(files[FileIndexNames], extra);
    return 0;
}
