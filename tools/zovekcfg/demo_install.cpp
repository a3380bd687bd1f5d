#include "tools/zovekcfg/demo_install.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "host/host_io.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace fs = std::filesystem;

namespace {

// The areas the demo system already has: a local one and three echoes, with
// a gap in the sequence numbers where an area was removed.
struct DemoArea {
    const char* description;
    const char* baseName;
    uint32_t sequenceNumber;
};

const DemoArea DemoAreas[] = {
    {"Local chatter for callers", "GENERAL", 1},
    {"FidoNet weekly news and views", "FIDONEWS", 2},
    {"Bulletin board system adverts", "BBS_ADS", 3},
    {"Vintage computers and restoration", "RETROCOM", 5},
};

struct DemoEcho {
    const char* tag;
    const char* description;
};

// The echolist: three echoes the system carries already (FIDONEWS, BBS_ADS,
// and RETROCOMPUTING, whose base name is RETROCOM), one whose name is a DOS
// device (CON), one whose tag loses its points (COMP.DOS.MISC gives COMPDOS).
const DemoEcho DemoEchoes[] = {
    {"FIDONEWS", "FidoNet weekly news and views"},
    {"SYSOP_CHAT", "Sysops talking shop"},
    {"DOS_HELP", "MS-DOS questions and answers"},
    {"TELEGARD", "Telegard BBS software support"},
    {"BBS_ADS", "Advertisements for bulletin board systems"},
    {"ECHO_NEW", "Announcements of new echoes"},
    {"NODELIST", "Nodelist updates and discussion"},
    {"ASM_CODE", "Assembly language programming"},
    {"C_ECHO", "C programming, compilers and libraries"},
    {"PASCAL", "Turbo Pascal and its friends"},
    {"MODEMS", "Modems, init strings and line noise"},
    {"ANSI_ART", "ANSI and ASCII art, the scene and its tools"},
    {"CON", "Conventions, meetups and gatherings"},
    {"DOORGAME", "BBS door games"},
    {"TRADEWAR", "Trade Wars strategy and tips"},
    {"RETROCOMPUTING", "Vintage computers, restoration and repair"},
    {"HAM_RADIO", "Amateur radio operators"},
    {"WEATHER", "Weather watchers and storm chasers"},
    {"GARDENS", "Gardens, seeds and compost"},
    {"COOKING", "Recipes and kitchen talk"},
    {"SCIFI", "Science fiction books, films and television"},
    {"MUSIC_GEAR", "Synthesizers, trackers and MIDI"},
    {"OS2_USER", "OS/2 users helping each other"},
    {"COMP.DOS.MISC", "Miscellaneous DOS topics"},
    {"FLIGHT_SIM", "Flight simulators and virtual airlines"},
    {"CHESS", "Chess by mail and over the wire"},
    {"HUMOR", "Jokes and light reading"},
    {"PHOTO", "Cameras, darkrooms and scanners"},
    {"BIKES", "Bicycles and motorcycles"},
    {"AQUARIUM", "Fish keeping and aquariums"},
    {"FIX_IT", "Electronics repair"},
    {"SHAREWARE", "Shareware authors and registrations"},
    {"VIRUS_ALERT", "Virus alerts and system security"},
    {"GENEALOGY", "Family history research"},
    {"ASTRONOMY", "Telescopes, stars and the night sky"},
    {"BOOKS", "Books, reviews and recommendations"},
};

constexpr uint16_t DemoMaxMessages = 500;
constexpr uint32_t DemoCreationTime = 788918400;  // 1995-01-01 00:00 UTC
constexpr size_t EcholistTagColumn = 16;

template <size_t N>
void PutLengthPrefixed(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
    ToLengthPrefixed(field, N);
}

std::string AreasFileBytes() {
    std::string bytes;
    for (const DemoArea& area : DemoAreas) {
        MessageAreaRecord record{};
        PutLengthPrefixed(record.description, area.description);
        PutLengthPrefixed(record.baseDirectory, DemoBaseDirectory);
        PutLengthPrefixed(record.baseName, area.baseName);
        record.maxMessages = DemoMaxMessages;
        record.baseFormat = BaseFormatJam;
        record.setting272 = 1;
        record.setting273 = 1;
        record.creationTime = DemoCreationTime;
        record.sequenceNumber = area.sequenceNumber;
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}

std::string IndexFileBytes() {
    std::string bytes;
    for (const DemoArea& area : DemoAreas) {
        AreaIndexEntry entry{};
        const size_t length = std::min(std::strlen(area.baseName), sizeof entry.indexName);
        std::memcpy(entry.indexName, area.baseName, length);
        entry.length = static_cast<uint8_t>(length);
        bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    return bytes;
}

std::string ConfigTgBytes() {
    std::string bytes(TelegardConfigSize, '\0');
    TelegardConfig config{};
    std::strncpy(config.dataPath, DemoDataDirectory, sizeof config.dataPath - 1);
    ToLengthPrefixed(config.dataPath, sizeof config.dataPath);
    std::memcpy(bytes.data(), &config, sizeof config);
    return bytes;
}

// BACKBONE.NA: the tag, blanks up to a column, the description; DOS line ends.
std::string EcholistBytes() {
    std::string bytes;
    for (const DemoEcho& echo : DemoEchoes) {
        std::string line = echo.tag;
        line.append(line.size() < EcholistTagColumn ? EcholistTagColumn - line.size() : 1, ' ');
        bytes += line + echo.description + "\r\n";
    }
    return bytes;
}

// A new directory gets what the umask leaves of these.
constexpr mode_t NewDirectoryPermissions = 0777;

bool IsDirectory(const std::string& path, bool followLink) {
    struct stat info;
    return HostPathStatus(path.c_str(), &info, followLink) == 0 && S_ISDIR(info.st_mode);
}

// Whether the directory holds no name but "." and ".."; one that cannot be
// listed is not taken for empty.
bool IsEmptyDirectory(const std::string& path) {
    std::vector<std::string> names;
    return HostListDirectory(path.c_str(), &names) == 0 &&
           std::all_of(names.begin(), names.end(),
                       [](const std::string& name) { return name == "." || name == ".."; });
}

// The directory and every missing one above it made in turn; false with
// "PATH: reason" in error.
bool MakeDirectories(const fs::path& path, std::string* error) {
    fs::path made;
    for (const fs::path& part : path) {
        made /= part;
        const std::string name = made.string();
        if (HostMakeDirectory(name.c_str(), NewDirectoryPermissions) == 0) {
            continue;
        }
        const int reason = errno;
        if (reason == EEXIST && IsDirectory(name, true)) {
            continue;
        }
        *error = path.string() + ": " + std::strerror(reason == EEXIST ? ENOTDIR : reason);
        return false;
    }
    return true;
}

}  // namespace

bool CreateDemo(const std::string& directory, bool force, std::string* summary,
                std::string* error) {
    fs::path root(directory);
    struct stat info;
    if (HostPathStatus(directory.c_str(), &info, true) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            *error = directory + ": exists and is not a directory";
            return false;
        }
        if (!force && !IsEmptyDirectory(directory)) {
            *error = directory + ": is not empty; name a new or empty directory, or add --force";
            return false;
        }
    }
    ConfigImage image = NewConfigImage(DemoSystemDirectory, DemoBaseDirectory, BaseFormatJam);
    struct DemoFile {
        fs::path path;
        std::string bytes;
    };
    const DemoFile files[] = {
        {root / MainConfigFileName, image.main},
        {root / DefaultsConfigFileName, image.defaults},
        {root / DemoSystemDirectory / "CONFIG.TG", ConfigTgBytes()},
        {root / DemoDataDirectory / "MAREAS.DAT", AreasFileBytes()},
        {root / DemoDataDirectory / "MAREAS.IDX", IndexFileBytes()},
        {root / DemoEcholistName, EcholistBytes()},
    };
    // A directory where a file of the demo goes is found before anything is
    // written, and every file is staged before any is put in place.
    for (const DemoFile& file : files) {
        if (IsDirectory(file.path.string(), false)) {
            *error = file.path.string() + ": is a directory; the demo puts a file there";
            return false;
        }
    }
    for (const char* sub : {DemoDataDirectory, DemoBaseDirectory}) {
        if (!MakeDirectories(root / sub, error)) {
            return false;
        }
    }
    std::vector<StagedFile> staged(std::size(files));
    for (size_t i = 0; i < std::size(files); ++i) {
        if (!StageFile(files[i].path.string(), files[i].bytes, &staged[i], error)) {
            for (size_t j = 0; j < i; ++j) {
                DiscardStagedFile(&staged[j]);
            }
            return false;
        }
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!CommitStagedFile(&staged[i], error)) {
            for (size_t j = i + 1; j < staged.size(); ++j) {
                DiscardStagedFile(&staged[j]);
            }
            return false;
        }
    }
    size_t areaCount = sizeof DemoAreas / sizeof DemoAreas[0];
    size_t echoCount = sizeof DemoEchoes / sizeof DemoEchoes[0];
    const std::string shown = Utf8ForTerminal(directory);
    *summary = "Demo installation in " + shown + ":\n" +
               "  zovek.dat, default.dat  configuration (zovekcfg show)\n" +
               "  tg/CONFIG.TG            Telegard's system configuration\n" +
               "  tg/data/MAREAS.DAT      " + std::to_string(areaCount) +
               " message areas (zovekcfg areas)\n" + "  tg/data/MAREAS.IDX      their index\n" +
               "  msgbase/                the message bases\n" +
               "  BACKBONE.NA             an echolist of " + std::to_string(echoCount) +
               " echoes\n" + "Run it:  cd " + shown + " && zovek BACKBONE.NA\n";
    return true;
}
