#include "tools/zovekcfg/area_listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "areas/area_records.h"
#include "areas/path_chain.h"
#include "msgbase/base_formats.h"
#include "platform/dos_path.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* ColumnGap = "  ";

template <size_t N>
std::string LengthPrefixedText(const char (&field)[N]) {
    char copy[N];
    std::memcpy(copy, field, N);
    ToZeroTerminated(copy, N);
    return std::string(copy);
}

std::string PadRight(const std::string& text, size_t width) {
    size_t shown = Utf8Width(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

bool FindAreasFile(std::string* hostPath, std::string* error) {
    if (!LoadDriveMappings(error)) {
        return false;
    }
    TelegardPaths paths;
    ConfigFailure failure{};
    if (!FindTelegardPaths(&paths, &failure)) {
        *error = DosProblemText(ConfigRunFailure(failure));
        if (failure.step == ConfigStep::MainConfig) {
            *error += " (run zovekcfg areas in the directory of zovek.dat, or name the file)";
        }
        return false;
    }
    return ResolveHostPath(paths.areasFile, hostPath, error);
}

bool FindBaseDirectory(std::string* dosDirectory, std::string* error) {
    std::string bytes;
    if (!ReadHostFile(DefaultsConfigFileName, &bytes, error)) {
        return false;
    }
    // A short file holds zero bytes past its end, as zovek reads it.
    bytes.resize(std::max(bytes.size(), DefaultsConfigSize), '\0');
    *dosDirectory = ZeroTerminatedText(bytes, offsetof(DefaultsConfig, baseDirectory),
                                       sizeof(DefaultsConfig::baseDirectory));
    return true;
}

AreaListing ListAreas(const std::string& fileBytes) {
    AreaListing listing{{}, fileBytes.size() % MessageAreaRecordSize};
    size_t count = fileBytes.size() / MessageAreaRecordSize;
    for (size_t i = 0; i < count; ++i) {
        MessageAreaRecord record;
        std::memcpy(&record, fileBytes.data() + i * MessageAreaRecordSize, sizeof record);
        listing.rows.push_back({i + 1, record.sequenceNumber, record.baseFormat,
                                LengthPrefixedText(record.baseName),
                                LengthPrefixedText(record.description)});
    }
    return listing;
}

std::string RunAddingNote(const std::string& host) {
    return "a run is adding areas now: " + host +
           " is held, and only the records it holds whole are read";
}

std::string FormatName(uint8_t baseFormat) {
    const BaseFormatInfo* format = FindBaseFormat(baseFormat);
    return format != nullptr ? format->title : "other (" + std::to_string(baseFormat) + ")";
}

std::string AreaTable(const AreaListing& listing) {
    struct Cells {
        std::string number, sequence, baseName, format, description;
    };
    std::vector<Cells> lines = {{"#", "Seq", "Base", "Format", "Description"}};
    for (const AreaRow& row : listing.rows) {
        lines.push_back({std::to_string(row.number), std::to_string(row.sequenceNumber),
                         Cp437ForTerminal(row.baseName), FormatName(row.baseFormat),
                         Cp437ForTerminal(row.description)});
    }
    size_t numberWidth = 0;
    size_t sequenceWidth = 0;
    size_t baseNameWidth = 0;
    size_t formatWidth = 0;
    for (const Cells& cells : lines) {
        numberWidth = std::max(numberWidth, cells.number.size());
        sequenceWidth = std::max(sequenceWidth, cells.sequence.size());
        baseNameWidth = std::max(baseNameWidth, Utf8Width(cells.baseName));
        formatWidth = std::max(formatWidth, cells.format.size());
    }
    std::string table;
    for (const Cells& cells : lines) {
        std::string line = PadLeft(cells.number, numberWidth) + ColumnGap +
                           PadLeft(cells.sequence, sequenceWidth) + ColumnGap +
                           PadRight(cells.baseName, baseNameWidth) + ColumnGap +
                           PadRight(cells.format, formatWidth) + ColumnGap + cells.description;
        if (cells.description.empty()) {
            line.erase(line.find_last_not_of(' ') + 1);
        }
        table += line + "\n";
    }
    return table;
}

JsonDocument AreaJson(const std::string& path, const AreaListing& listing) {
    JsonDocument areas = JsonDocument::array();
    for (const AreaRow& row : listing.rows) {
        areas.push_back({
            {"number", row.number},
            {"sequenceNumber", row.sequenceNumber},
            {"baseName", Cp437ToUtf8Text(row.baseName)},
            {"baseFormat", row.baseFormat},
            {"format", FormatName(row.baseFormat)},
            {"description", Cp437ToUtf8Text(row.description)},
        });
    }
    JsonDocument listed = {
        {"file", HostTextToUtf8(path)},
        {"areas", areas},
        {"fragmentBytes", listing.fragmentBytes},
    };
    if (listing.runAddingAreas) {
        listed["runAddingAreas"] = true;  // only then: the fragment is no damage
    }
    return listed;
}
