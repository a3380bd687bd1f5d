#include "areas/path_chain.h"

#include <cstring>

#include "platform/dos.h"

namespace {

// One read of the whole record; a shorter file leaves the rest as it was.
bool ReadRecordFile(DosFile* file, void* record, size_t size) {
    if (file == nullptr) {
        return false;
    }
    DosRead(record, 1, size, file);
    DosClose(file);
    return true;
}

}  // namespace

std::string ZeroTerminatedField(const char* field, size_t fieldSize) {
    const void* zero = std::memchr(field, '\0', fieldSize);
    size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : fieldSize;
    return std::string(field, length);
}

std::string TelegardConfigPath(const MainConfig& main) {
    return ZeroTerminatedField(main.systemDirectory, sizeof main.systemDirectory) +
           TelegardConfigFileName;
}

std::string AreasFilePathIn(const char* dataPath) {
    return std::string(dataPath) + AreasFileName;
}

std::string AreaIndexPathIn(const char* dataPath) {
    return std::string(dataPath) + AreaIndexFileName;
}

bool ReadMainConfig(MainConfig* record, ConfigFailure* failure) {
    if (!ReadRecordFile(DosOpen(MainConfigFileName, "rb"), record, sizeof *record)) {
        *failure = ConfigFailure{ConfigStep::MainConfig, DosLastOpenFailure()};
        return false;
    }
    return true;
}

bool ReadDefaultsConfig(DefaultsConfig* record, ConfigFailure* failure, const char* path) {
    if (!ReadRecordFile(DosOpen(path, "rb"), record, sizeof *record)) {
        *failure = ConfigFailure{ConfigStep::DefaultsConfig, DosLastOpenFailure()};
        return false;
    }
    return true;
}

bool ReadTelegardConfig(const MainConfig& main, TelegardConfig* record, ConfigFailure* failure) {
    const std::string path = TelegardConfigPath(main);
    if (!ReadRecordFile(DosOpenShared(path.c_str(), "rb"), record, sizeof *record)) {
        *failure = ConfigFailure{ConfigStep::TelegardConfig, DosLastOpenFailure()};
        return false;
    }
    ToZeroTerminated(record->dataPath, sizeof record->dataPath);
    return true;
}

bool FindTelegardPaths(TelegardPaths* paths, ConfigFailure* failure) {
    MainConfig main{};
    TelegardConfig config{};
    if (!ReadMainConfig(&main, failure) || !ReadTelegardConfig(main, &config, failure)) {
        return false;
    }
    paths->telegardConfig = TelegardConfigPath(main);
    paths->dataPath = config.dataPath;
    paths->areasFile = AreasFilePathIn(config.dataPath);
    paths->areaIndex = AreaIndexPathIn(config.dataPath);
    return true;
}
