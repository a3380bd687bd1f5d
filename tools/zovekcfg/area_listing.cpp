/*
 * Finds MAREAS.DAT and the base directory, reads the area records and turns them into table lines
 * or JSON. ForEachAreaRow hands each record to a callback as an AreaRow, whose texts are still in
 * the board's code page; they are converted only when AreaTable or AreaRowJson puts them out. A
 * table takes two passes: Widen for each row first, then Header and Line, since both use the
 * widths gathered so far.
 */
#include "tools/zovekcfg/area_listing.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "areas/area_reader.h"
#include "areas/area_records.h"
#include "areas/path_chain.h"
#include "host/host_io.h"
#include "host/utf8.h"
#include "msgbase/base_formats.h"
#include "platform/dos_path.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* ColumnGap = "  ";
// How many records one read of MAREAS.DAT takes.
constexpr size_t RecordsPerRead = 1024;

// Pads by shown width, not bytes, because a UTF-8 letter can take several bytes for one column.
// Text that is already too wide is returned whole, never cut.
std::string PadRight(const std::string& text, size_t width) {
    size_t shown = Utf8Width(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

// Counts bytes, which is enough for the digits and the "#" and "Seq" headings it is given.
std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

// dosPath may be null. It is set before the host path is resolved, so a caller can have the DOS
// path even when the result is false.
bool FindAreasFile(std::string* hostPath, std::string* error, std::string* dosPath) {
    if (!LoadDriveMappings(error)) {
        return false;
    }
    TelegardPaths paths;
    ConfigFailure failure{};
    if (!FindTelegardPaths(&paths, &failure)) {
        *error = DosProblemText(ConfigRunFailure(failure));
        // The hint is added only when the main config was the step that failed, as a change of
        // directory would not help with a later step.
        if (failure.step == ConfigStep::MainConfig) {
            *error += " (run zovekcfg areas in the directory of zovek.dat, or name the file)";
        }
        return false;
    }
    if (dosPath != nullptr) {
        *dosPath = paths.areasFile;
    }
    return ResolveHostPath(paths.areasFile, hostPath, error);
}

bool FindBaseDirectory(std::string* dosDirectory, std::string* error,
                       const std::string& defaultsFile) {
    std::string bytes;
    if (!ReadHostFile(defaultsFile, &bytes, error)) {
        return false;
    }
    // A short file holds zero bytes past its end, as zovek reads it.
    DefaultsConfig defaults{};
    // Copies no more than the smaller of file and struct: a longer file has its extra bytes
    // ignored, and a shorter one leaves the rest of defaults zero.
    std::memcpy(&defaults, bytes.data(), std::min(bytes.size(), sizeof defaults));
    *dosDirectory = ZeroTerminatedField(defaults.baseDirectory, sizeof defaults.baseDirectory);
    return true;
}

namespace {}  // namespace

AreaRow RowOf(const MessageAreaRecord& record, size_t number) {
    return {number, record.sequenceNumber, record.baseFormat, LengthPrefixedText(record.baseName),
            LengthPrefixedText(record.description)};
}

// Rows reach visit while the file is being read, so some may have been visited before a read error
// gives false. scan is reset first and filled in before that error is reported, so it then tells
// how far the reading came.
bool ForEachAreaRow(const std::string& path, size_t limit,
                    const std::function<void(const AreaRow&)>& visit, AreaFileScan* scan,
                    std::string* error) {
    *scan = AreaFileScan{};
    const int fd = HostOpen(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    AreaRecordReader reader = AreaRecordReader::OnDescriptor(fd, path, RecordsPerRead);
    reader.Limit(limit);
    MessageAreaRecord record;
    while (reader.Next(&record)) {
        visit(RowOf(record, reader.Number()));
    }
    scan->records = reader.Number();
    // Three whole records of 380 bytes and a tail of 20 give 1160, so a caller can see from the
    // two figures that the file does not end on a record.
    scan->bytes = scan->records * MessageAreaRecordSize + reader.TailBytes();
    // Closed ahead of the error check so that both returns below leave no descriptor open.
    HostClose(fd, path.c_str());
    if (reader.Stop() == RecordStop::ReadFailed) {
        *error = path + ": read error";
        return false;
    }
    return true;
}

std::string RunAddingNote(const std::string& host) {
    return "a run is adding areas now: " + host +
           " is held, and only the records it holds whole are read";
}

// A format without an entry still shows its number: code n gives "other (n)".
std::string FormatName(uint8_t baseFormat) {
    const BaseFormatInfo* format = FindBaseFormat(baseFormat);
    return format != nullptr ? format->title : "other (" + std::to_string(baseFormat) + ")";
}

// The page is asked for row by row. Widen and Line both come through here, so pageOf_ has to give
// the same page for a row each time or the columns shift.
AreaTable::Cells AreaTable::CellsOf(const AreaRow& row) const {
    const CodePage& page = pageOf_(row);
    return {std::to_string(row.number), std::to_string(row.sequenceNumber),
            BoardTextForTerminal(row.baseName, page), FormatName(row.baseFormat),
            BoardTextForTerminal(row.description, page)};
}

// Widths only grow. Call it for all rows before the first line is printed, or a later, wider row
// breaks the alignment.
void AreaTable::Widen(const AreaRow& row) {
    const Cells cells = CellsOf(row);
    numberWidth_ = std::max(numberWidth_, cells.number.size());
    sequenceWidth_ = std::max(sequenceWidth_, cells.sequence.size());
    baseNameWidth_ = std::max(baseNameWidth_, Utf8Width(cells.baseName));
    formatWidth_ = std::max(formatWidth_, cells.format.size());
}

std::string AreaTable::LineOf(const Cells& cells) const {
    // The header's cells count too.
    const Cells header = {"#", "Seq", "Base", "Format", "Description"};
    // With numberWidth_ at 3, record 7 is set as "  7". Description comes last and is not padded,
    // so its width is not tracked.
    std::string line =
        PadLeft(cells.number, std::max(numberWidth_, header.number.size())) + ColumnGap +
        PadLeft(cells.sequence, std::max(sequenceWidth_, header.sequence.size())) + ColumnGap +
        PadRight(cells.baseName, std::max(baseNameWidth_, header.baseName.size())) + ColumnGap +
        PadRight(cells.format, std::max(formatWidth_, header.format.size())) + ColumnGap +
        cells.description;
    // Without a description the line would end in the gap and the padding of Format; these are cut
    // off.
    if (cells.description.empty()) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    return line + "\n";
}

std::string AreaTable::Header() const {
    return LineOf({"#", "Seq", "Base", "Format", "Description"});
}

std::string AreaTable::Line(const AreaRow& row) const {
    return LineOf(CellsOf(row));
}

// Gives the format both as its code and as its name, so that a program can go by the code while
// the name is for reading. Texts are converted with BoardTextToUtf8 here, not with the terminal
// form the table uses.
JsonDocument AreaRowJson(const AreaRow& row, const CodePage& page) {
    return {
        {"number", row.number},
        {"sequenceNumber", row.sequenceNumber},
        {"baseName", BoardTextToUtf8(row.baseName, page)},
        {"baseFormat", row.baseFormat},
        {"format", FormatName(row.baseFormat)},
        {"description", BoardTextToUtf8(row.description, page)},
    };
}
