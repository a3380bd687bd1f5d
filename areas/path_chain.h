// The path chain from zovek.dat to Telegard's area files: zovek.dat's
// systemDirectory holds CONFIG.TG, whose data directory holds MAREAS.DAT and
// MAREAS.IDX. The run and zovekcfg follow it through these alone.
#pragma once

#include <cstddef>
#include <string>

#include "areas/area_records.h"
#include "platform/file_failure.h"

inline constexpr char MainConfigFileName[] = "zovek.dat";
inline constexpr char DefaultsConfigFileName[] = "default.dat";
inline constexpr char TelegardConfigFileName[] = "CONFIG.TG";
inline constexpr char AreasFileName[] = "MAREAS.DAT";
inline constexpr char AreaIndexFileName[] = "MAREAS.IDX";

// The steps of reading the configuration that can fail: each file opened,
// and MAREAS.DAT read to its last record.
enum class ConfigStep { MainConfig, DefaultsConfig, TelegardConfig, AreasFile, AreasFileDamaged };

// Which step could not be done, the file it was done on and why; a damaged
// file's problem says what it holds (empty: the file's failure says why).
struct ConfigFailure {
    ConfigStep step = ConfigStep::MainConfig;
    FileFailure file{};
    std::string problem{};
};

// The text of a zero-terminated field: up to its first zero byte, or the
// whole field when it has none.
std::string ZeroTerminatedField(const char* field, size_t fieldSize);

// CONFIG.TG in zovek.dat's systemDirectory, glued on as "%sCONFIG.TG".
std::string TelegardConfigPath(const MainConfig& main);
// MAREAS.DAT and MAREAS.IDX in Telegard's (zero-terminated) data directory.
std::string AreasFilePathIn(const char* dataPath);
std::string AreaIndexPathIn(const char* dataPath);

// Each reads its file with one read of the whole record (a shorter file
// leaves the rest as it was) and closes it; false, with the step and its file
// in *failure, when the file cannot be opened. zovek.dat and default.dat are
// opened the ordinary way from the current directory, CONFIG.TG shared from
// the system directory; its dataPath is then zero-terminated.
bool ReadMainConfig(MainConfig* record, ConfigFailure* failure);
// default.dat is the installation's defaults file; a network may have one of
// its own, named as zovek.ini names it.
bool ReadDefaultsConfig(DefaultsConfig* record, ConfigFailure* failure,
                        const char* path = DefaultsConfigFileName);
bool ReadTelegardConfig(const MainConfig& main, TelegardConfig* record, ConfigFailure* failure);

// The whole chain for a reader that needs only the paths: zovek.dat and
// CONFIG.TG read, and the DOS paths they lead to.
struct TelegardPaths {
    std::string telegardConfig;
    std::string dataPath;
    std::string areasFile;
    std::string areaIndex;
};
bool FindTelegardPaths(TelegardPaths* paths, ConfigFailure* failure);
