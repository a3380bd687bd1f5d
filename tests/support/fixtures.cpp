#include "tests/support/fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

constexpr size_t TempLabelMaxLength = 8;
constexpr size_t TelegardPathMaxLength = 255;
constexpr char EcholistFileName[] = "ECHOES.NA";

std::string SafeLabel(const std::string& label) {
    std::string safe;
    for (char c : label) {
        if (safe.size() == TempLabelMaxLength) {
            break;
        }
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        safe += plain ? c : '_';
    }
    return safe;
}

void MakeDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        ADD_FAILURE() << "cannot create directory " << path << ": " << error.message();
    }
}

}  // namespace

std::string MakeTempDir(const std::string& label) {
    // Under TMPDIR when it is set, as the host's programs put their scratch
    // files; /tmp otherwise.
    std::error_code error;
    std::string root = std::filesystem::temp_directory_path(error).string();
    if (error || root.empty()) {
        root = "/tmp";
    }
    if (root.back() != '/') {
        root += '/';
    }
    std::string pattern = root + "zvk-" + SafeLabel(label) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return pattern + "/";
    }
    return std::string(buffer.data()) + "/";
}

void RemoveTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

std::string ChangeDirectory(const std::string& path) {
    std::error_code error;
    std::string previous = std::filesystem::current_path(error).string();
    std::filesystem::current_path(path, error);
    if (error) {
        ADD_FAILURE() << "cannot change to " << path << ": " << error.message();
    }
    return previous;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void SetZeroTerminated(char* field, size_t fieldSize, const std::string& text) {
    std::memset(field, 0, fieldSize);
    std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

MainConfig MakeMainConfig(const std::string& systemDirectory, uint16_t createBases) {
    MainConfig config;
    std::memset(&config, 0, sizeof config);
    SetZeroTerminated(config.systemDirectory, systemDirectory);
    config.createBases = createBases;
    return config;
}

DefaultsConfig MakeDefaultsConfig(const std::string& baseDirectory, uint16_t baseFormat) {
    DefaultsConfig config;
    std::memset(&config, 0, sizeof config);
    config.baseFormat = baseFormat;
    SetZeroTerminated(config.baseDirectory, baseDirectory);
    return config;
}

std::string ConfigTgBytes(const std::string& dataPath) {
    TelegardConfig config;
    std::memset(&config, 0, sizeof config);
    size_t length = std::min(dataPath.size(), TelegardPathMaxLength);
    config.dataPath[0] = static_cast<char>(length);
    std::memcpy(config.dataPath + 1, dataPath.data(), length);
    return RecordBytes(config);
}

void SetLengthPrefixed(char* field, size_t fieldSize, const std::string& text) {
    size_t length = std::min(text.size(), fieldSize - 1);
    field[0] = static_cast<char>(length);
    std::memcpy(field + 1, text.data(), length);
}

MessageAreaRecord MakeAreaRecord(const std::string& description, const std::string& baseName,
                                 uint32_t sequenceNumber) {
    MessageAreaRecord record;
    std::memset(&record, 0, sizeof record);
    SetLengthPrefixed(record.description, description);
    SetLengthPrefixed(record.baseName, baseName);
    record.sequenceNumber = sequenceNumber;
    return record;
}

std::string AreaFileBytes(const std::vector<MessageAreaRecord>& records) {
    std::string bytes;
    for (const MessageAreaRecord& record : records) {
        bytes += RecordBytes(record);
    }
    return bytes;
}

std::vector<MessageAreaRecord> AreaRecordsFromBytes(const std::string& bytes) {
    std::vector<MessageAreaRecord> records;
    for (size_t offset = 0; offset + MessageAreaRecordSize <= bytes.size();
         offset += MessageAreaRecordSize) {
        records.push_back(RecordFromBytes<MessageAreaRecord>(bytes, offset));
    }
    return records;
}

std::string IndexEntryBytes(uint8_t length, const std::string& characters) {
    std::string entry(AreaIndexEntrySize, '\0');
    entry[0] = static_cast<char>(length);
    entry.replace(1, std::min(characters.size(), IndexNameMaxLength),
                  characters.substr(0, IndexNameMaxLength));
    entry.resize(AreaIndexEntrySize, '\0');
    return entry;
}

std::string IndexBytes(const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& name : names) {
        size_t length = std::min(name.size(), IndexNameMaxLength);
        bytes += IndexEntryBytes(static_cast<uint8_t>(length), name);
    }
    return bytes;
}

std::string EcholistBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string bytes;
    for (const auto& [tag, description] : entries) {
        bytes += tag;
        if (!description.empty()) {
            bytes += "   " + description;
        }
        bytes += "\n";
    }
    return bytes;
}

Installation MakeInstallation(const std::string& label, const InstallationOptions& options) {
    Installation installation;
    installation.root = MakeTempDir(label);
    installation.systemDirectory = installation.root + "tg/";
    installation.dataDirectory = installation.systemDirectory + "data/";
    installation.baseDirectory = installation.root + "msgbase/";
    installation.areasFile = installation.dataDirectory + "MAREAS.DAT";
    installation.indexFile = installation.dataDirectory + "MAREAS.IDX";
    installation.echolistPath = installation.root + EcholistFileName;
    MakeDirectory(installation.dataDirectory);
    MakeDirectory(installation.baseDirectory);

    std::string systemInFile = installation.systemDirectory;
    std::string dataInFile = installation.dataDirectory;
    std::string basesInFile = installation.baseDirectory;
    if (options.relativeDirectories) {
        systemInFile = "tg/";
        dataInFile = "tg/data/";
        basesInFile = "msgbase/";
    }
    EXPECT_LE(basesInFile.size(), DirectoryMaxLength) << "base directory too long for default.dat";

    if (options.writeMainConfig) {
        WriteFile(installation.root + "zovek.dat",
                  RecordBytes(MakeMainConfig(systemInFile, options.createBases)));
    }
    if (options.writeDefaults) {
        DefaultsConfig defaults = options.defaults.has_value()
                                      ? *options.defaults
                                      : MakeDefaultsConfig(basesInFile, options.baseFormat);
        WriteFile(installation.root + "default.dat", RecordBytes(defaults));
    }
    if (options.writeTelegardConfig) {
        WriteFile(installation.systemDirectory + "CONFIG.TG", ConfigTgBytes(dataInFile));
    }
    if (options.writeAreaFile) {
        WriteFile(installation.areasFile, options.areaFileBytes.has_value()
                                              ? *options.areaFileBytes
                                              : AreaFileBytes(options.records));
    }
    if (options.writeIndex) {
        WriteFile(installation.indexFile, options.indexFileBytes.has_value()
                                              ? *options.indexFileBytes
                                              : IndexBytes(options.indexNames));
    }
    if (options.hostSettings.has_value()) {
        WriteFile(installation.root + "zovek.ini", *options.hostSettings);
    }
    if (options.echolist.has_value()) {
        WriteFile(installation.echolistPath, *options.echolist);
    }
    return installation;
}
