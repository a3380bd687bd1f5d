#include "journal/journal.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <string_view>

#include "host/ascii.h"

namespace {

constexpr char FieldSeparator = '\t';
constexpr char KeyValueSeparator = '=';
constexpr char EscapeMark = '%';
constexpr char FileSeparator = ',';
constexpr char FilePartSeparator = ':';
constexpr size_t HashDigits = 16;
constexpr int HexBase = 16;
constexpr char LineEnd = '\n';
constexpr char CarriageReturn = '\r';
// Every line's last field: its check, the CRC-32 of the bytes before it.
constexpr char CheckField[] = "\tcrc=";
constexpr size_t CheckFieldLength = sizeof CheckField - 1;
constexpr size_t CheckDigits = 8;
// How much of the journal's end is read at a time when looking for its last LF.
constexpr long TailChunk = 4096;

// The kinds of line and their keys, as the lines are built and read.
constexpr char KindRun[] = "run";
constexpr char KindArea[] = "area";
constexpr char KindEnd[] = "end";
constexpr char KindUndone[] = "undone";
constexpr char KindUndoing[] = "undoing";
constexpr char KindSkip[] = "skip";
constexpr char KindDescribe[] = "describe";
constexpr char KeyChange[] = "change";
constexpr char KeyOld[] = "old";
constexpr char KeyNew[] = "new";
constexpr char KeySkip[] = "skip";
constexpr char KeyId[] = "id";
constexpr char KeyStarted[] = "started";
constexpr char KeyEcholist[] = "echolist";
constexpr char KeyNetwork[] = "network";
constexpr char KeyAreas[] = "areas";
constexpr char KeyHost[] = "host";
constexpr char KeySize[] = "size";
constexpr char KeyRun[] = "run";
constexpr char KeySequence[] = "seq";
constexpr char KeyTag[] = "tag";
constexpr char KeyBase[] = "base";
constexpr char KeyPath[] = "path";
constexpr char KeyFormat[] = "format";
constexpr char KeyFiles[] = "files";
constexpr char KeyHow[] = "how";
constexpr char KeyAdded[] = "added";
constexpr char KeySkipped[] = "skipped";
constexpr char KeySignal[] = "signal";
constexpr char KeyReason[] = "reason";
constexpr char KeyAt[] = "at";
constexpr char KeyRecords[] = "records";
constexpr char KeyKeep[] = "keep";
constexpr char SequenceSeparator = ',';
constexpr char KeyDescription[] = "desc";
// The tag and description of a line with text=utf-8 are the UTF-8 of the
// echolist that gave them; of one without it, code page 437 bytes.
constexpr char KeyText[] = "text";
constexpr char Utf8TextValue[] = "utf-8";
constexpr char KeyMade[] = "made";
constexpr char KeyNotMade[] = "notmade";
constexpr char BaseNotMadeValue[] = "no";
// The times of the run and undone lines, in UTC.
constexpr char TimeFormat[] = "%Y-%m-%dT%H:%M:%SZ";

// What the reading says of the lines it leaves out.
constexpr char SkipNoLineEnd[] =
    "it has no line end (it was cut short, or a run is writing it now)";
constexpr char SkipCheckFails[] = "its check does not match: the line is damaged";
constexpr char SkipCheckMissing[] =
    "it has no check, where a line before it has one: the line is damaged";
constexpr char SkipRunLeftOut[] = "it belongs to a run whose own line is left out";
constexpr char SkipUnknownRun[] = "it names a run the journal does not have";

uint32_t LineCheck(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The bytes a value holds as %XX: the control bytes and the mark itself.
bool NeedsEscape(char c) {
    return IsControlByte(c) || c == EscapeMark;
}

constexpr char UpperHexDigits[] = "0123456789ABCDEF";
constexpr char LowerHexDigits[] = "0123456789abcdef";
constexpr unsigned NibbleBits = 4;
constexpr unsigned NibbleMask = 0xF;

// value as hexadecimal digits, digits of them (leading zeros kept), at out.
void PutHex(char* out, unsigned long long value, size_t digits) {
    for (size_t i = digits; i > 0; --i) {
        out[i - 1] = LowerHexDigits[value & NibbleMask];
        value >>= NibbleBits;
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool Unescape(const std::string& value, std::string* out) {
    out->clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != EscapeMark) {
            *out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) {
            return false;
        }
        const int high = HexValue(value[i + 1]);
        const int low = HexValue(value[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        *out += static_cast<char>(high * HexBase + low);
        i += 2;
    }
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

bool ParseNumber(const std::string& text, int base, unsigned long long* value) {
    if (text.empty()) {
        return false;
    }
    unsigned long long result = 0;
    for (const char c : text) {
        const int digit = HexValue(c);
        if (digit < 0 || digit >= base) {
            return false;
        }
        const auto next = static_cast<unsigned long long>(digit);
        if (result >
            (std::numeric_limits<unsigned long long>::max() - next) / static_cast<unsigned>(base)) {
            return false;  // more than 64 bits: a damaged number
        }
        result = result * static_cast<unsigned>(base) + next;
    }
    *value = result;
    return true;
}

bool ParseFiles(const std::string& text, std::vector<BaseFileMade>* files) {
    files->clear();
    if (text.empty()) {
        return true;
    }
    for (const std::string& item : Split(text, FileSeparator)) {
        const std::vector<std::string> parts = Split(item, FilePartSeparator);
        unsigned long long size = 0;
        unsigned long long hash = 0;
        if (parts.size() != 3 || parts[0].empty() || !ParseNumber(parts[1], 10, &size) ||
            size > std::numeric_limits<uint32_t>::max() || !ParseNumber(parts[2], HexBase, &hash)) {
            return false;
        }
        files->push_back({parts[0], static_cast<uint32_t>(size), hash});
    }
    return true;
}

std::string SequenceList(const std::vector<uint32_t>& sequences) {
    std::string text;
    for (const uint32_t sequence : sequences) {
        text += (text.empty() ? "" : std::string(1, SequenceSeparator)) + std::to_string(sequence);
    }
    return text;
}

bool ParseSequence(const std::string& text, uint32_t* sequence) {
    unsigned long long value = 0;
    if (!ParseNumber(text, 10, &value) || value > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    *sequence = static_cast<uint32_t>(value);
    return true;
}

bool ParseSequenceList(const std::string& text, std::vector<uint32_t>* sequences) {
    sequences->clear();
    if (text.empty()) {
        return true;
    }
    for (const std::string& item : Split(text, SequenceSeparator)) {
        uint32_t sequence = 0;
        if (!ParseSequence(item, &sequence)) {
            return false;
        }
        sequences->push_back(sequence);
    }
    return true;
}

bool ParseLine(const std::string& text, JournalLine* line) {
    const std::vector<std::string> parts = Split(text, FieldSeparator);
    line->kind = parts[0];
    line->fields.clear();
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t equals = parts[i].find(KeyValueSeparator);
        if (equals == std::string::npos || equals == 0) {
            return false;
        }
        std::string value;
        if (!Unescape(parts[i].substr(equals + 1), &value)) {
            return false;
        }
        line->fields.emplace_back(parts[i].substr(0, equals), value);
    }
    return !line->kind.empty();
}

enum class Check { None, Good, Bad };

// Whether line ends with a check, and whether it holds; *body is the line
// without it.
Check CheckOf(const std::string& line, std::string* body) {
    const size_t at = line.rfind(CheckField);
    if (at == std::string::npos) {
        *body = line;
        return Check::None;
    }
    *body = line.substr(0, at);
    const std::string digits = line.substr(at + CheckFieldLength);
    unsigned long long check = 0;
    const bool good = digits.size() == CheckDigits && ParseNumber(digits, HexBase, &check) &&
                      check == LineCheck(*body);
    return good ? Check::Good : Check::Bad;
}

// The failure of a stream operation, with errno when the stream kept none
// (a seek or a position).
FileFailure StreamFailureOf(DosFile* stream) {
    FileFailure failure = DosStreamFailure(stream);
    if (failure.error == 0) {
        failure.error = errno != 0 ? errno : EIO;
    }
    return failure;
}

// Cut a last line without an LF off the journal open on stream, so the next
// line starts on a line of its own; *size is then the journal's length.
bool CutBackTornLine(DosFile* stream, long* size) {
    errno = 0;
    const long length = DosTell(stream);
    if (length < 0) {
        return false;
    }
    long end = length;
    char chunk[TailChunk];
    while (end > 0) {
        const long start = std::max(0L, end - TailChunk);
        const size_t wanted = static_cast<size_t>(end - start);
        if (DosSeek(stream, start) != 0 || DosRead(chunk, 1, wanted, stream) != wanted) {
            return false;
        }
        const size_t lineEnd = std::string_view(chunk, wanted).rfind(LineEnd);
        if (lineEnd != std::string_view::npos) {
            end = start + static_cast<long>(lineEnd) + 1;
            break;
        }
        end = start;
    }
    *size = end;
    return end == length || DosTruncate(stream, end) == 0;
}

// Open the journal in the current directory for appending, its torn last
// line cut off; null with *failure and *start saying what failed.
DosFile* OpenJournal(long* size, FileFailure* failure, JournalStart* start) {
    // Never through a link, and only a regular file: a torn line is cut off
    // this very file, and nothing else is written.
    DosFile* stream = DosOpen(JournalFileName, "a+bn");
    if (stream == nullptr) {
        *failure = DosLastOpenFailure();
        *start = JournalStart::CannotWrite;
        return nullptr;
    }
    if (!CutBackTornLine(stream, size)) {
        *failure = StreamFailureOf(stream);
        *start = JournalStart::CannotCutBack;
        DosClose(stream);
        return nullptr;
    }
    return stream;
}

// One line to the stream at the journal's end *size, flushed (with toDisk, to
// stable storage). A line that does not get there whole is cut off again
// where the file lets it be.
bool WriteLine(DosFile* stream, const std::string& text, bool toDisk, long* size,
               FileFailure* failure) {
    if (DosWrite(text.data(), text.size(), 1, stream) == 1 && DosFlush(stream) == 0 &&
        (!toDisk || DosSyncFile(stream) == 0)) {
        *size += static_cast<long>(text.size());
        return true;
    }
    *failure = StreamFailureOf(stream);
    DosTruncate(stream, *size);  // left as it is when it fails: the next opening cuts it
    return false;
}

std::string Field(const JournalLine& line, const char* key) {
    const std::string* value = line.Find(key);
    return value != nullptr ? *value : std::string();
}

}  // namespace

const std::string* JournalLine::Find(const std::string& key) const {
    for (const auto& [name, value] : fields) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

// A line's text in t.
void BuildLine(JournalText* text, const JournalLine& line) {
    text->Begin(line.kind);
    for (const auto& [name, value] : line.fields) {
        text->Add(name, value);
    }
    text->End();
}

// The line whose text is built in text (it reads back as it was built).
JournalLine LineOf(const JournalText& text) {
    const std::string& bytes = text.Text();
    JournalLine line;
    ParseLine(bytes.substr(0, bytes.rfind(CheckField)), &line);
    return line;
}

}  // namespace

std::string JournalLine::Text() const {
    JournalText text;
    BuildLine(&text, *this);
    return text.Text();
}

std::string WithJournalCheck(const std::string& body) {
    char check[CheckDigits];
    PutHex(check, LineCheck(body), CheckDigits);
    std::string line;
    line.reserve(body.size() + CheckFieldLength + CheckDigits + 1);
    line.append(body).append(CheckField).append(check, CheckDigits) += LineEnd;
    return line;
}

void JournalText::Begin(std::string_view kind) {
    text_.assign(kind);
}

namespace {

// Eight bytes at a time: a word with every byte b, and whether a word holds
// a byte below b (b at most 80h) or a byte equal to b, each test exact.
constexpr uint64_t EveryByte(uint8_t b) {
    return 0x0101010101010101ULL * b;
}
constexpr uint64_t HighBits = EveryByte(0x80);
constexpr bool HasByteBelow(uint64_t word, uint8_t b) {
    return ((word - EveryByte(b)) & ~word & HighBits) != 0;
}
constexpr bool HasByte(uint64_t word, uint8_t b) {
    return HasByteBelow(word ^ EveryByte(b), 1);
}
constexpr uint8_t FirstPrintable = 0x20;
constexpr uint8_t DeleteByte = 0x7F;
static_assert(HasByteBelow(0x4141414141411F41ULL, FirstPrintable) &&
              !HasByteBelow(0xFF80414141412041ULL, FirstPrintable) &&
              HasByte(0x41414141417F4141ULL, DeleteByte) && !HasByte(0x4141414141414141ULL, '%'));

// The place of the first byte of value at or after from that stands as %XX,
// value's size when none does. The words without one are passed over whole.
size_t NextToEscape(std::string_view value, size_t from) {
    uint64_t word = 0;
    while (from + sizeof word <= value.size()) {
        std::memcpy(&word, value.data() + from, sizeof word);
        if (HasByteBelow(word, FirstPrintable) || HasByte(word, DeleteByte) ||
            HasByte(word, static_cast<uint8_t>(EscapeMark))) {
            break;
        }
        from += sizeof word;
    }
    while (from < value.size() && !NeedsEscape(value[from])) {
        ++from;
    }
    return from;
}

}  // namespace

void JournalText::AppendEscaped(std::string_view value) {
    // The bytes that stand as they are go in runs, each escaped one on its own.
    size_t start = 0;
    for (size_t i = NextToEscape(value, 0); i < value.size(); i = NextToEscape(value, i + 1)) {
        const auto byte = static_cast<unsigned char>(value[i]);
        const char escaped[] = {EscapeMark, UpperHexDigits[byte >> NibbleBits],
                                UpperHexDigits[byte & NibbleMask]};
        text_.append(value.data() + start, i - start).append(escaped, sizeof escaped);
        start = i + 1;
    }
    text_.append(value.data() + start, value.size() - start);
}

void JournalText::Add(std::string_view key, std::string_view value) {
    text_ += FieldSeparator;
    text_.append(key) += KeyValueSeparator;
    AppendEscaped(value);
}

void JournalText::AddJoined(std::string_view key, std::string_view first, std::string_view second) {
    Add(key, first);
    AppendEscaped(second);
}

void JournalText::AddNumber(std::string_view key, unsigned long long value) {
    char digits[std::numeric_limits<unsigned long long>::digits10 + 1];
    const auto converted = std::to_chars(std::begin(digits), std::end(digits), value);
    Add(key, std::string_view(digits, static_cast<size_t>(converted.ptr - digits)));
}

void JournalText::AddFiles(std::string_view key, const std::vector<BaseFileMade>& made) {
    text_ += FieldSeparator;
    text_.append(key) += KeyValueSeparator;
    for (size_t i = 0; i < made.size(); ++i) {
        const BaseFileMade& file = made[i];
        if (i > 0) {
            text_ += FileSeparator;
        }
        AppendEscaped(file.extension);
        char size[std::numeric_limits<uint32_t>::digits10 + 1];
        const auto converted = std::to_chars(std::begin(size), std::end(size), file.size);
        char hash[HashDigits];
        PutHex(hash, file.hash, HashDigits);
        (text_ += FilePartSeparator).append(size, converted.ptr) += FilePartSeparator;
        text_.append(hash, HashDigits);
    }
}

void JournalText::End() {
    char check[CheckDigits];
    PutHex(check, LineCheck(text_), CheckDigits);
    text_.append(CheckField).append(check, CheckDigits) += LineEnd;
}

std::string JournalTime(int32_t seconds) {
    const std::time_t time = seconds;
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, TimeFormat, &utc);
    return text;
}

bool JournalTimeSeconds(const std::string& text, int64_t* seconds) {
    std::tm utc{};
    const char* end = strptime(text.c_str(), TimeFormat, &utc);
    if (end == nullptr || *end != '\0') {
        return false;
    }
    *seconds = static_cast<int64_t>(timegm(&utc));
    return true;
}

JournalLine RunStartLine(const std::string& id, int32_t started, const std::string& echolist,
                         const std::string& areasPath, const std::string& areasHost, long areasSize,
                         const std::string& network) {
    JournalLine line = {KindRun,
                        {{KeyId, id},
                         {KeyStarted, JournalTime(started)},
                         {KeyEcholist, echolist},
                         {KeyAreas, areasPath},
                         {KeyHost, areasHost},
                         {KeySize, std::to_string(areasSize)}}};
    if (!network.empty()) {
        line.fields.emplace_back(KeyNetwork, network);
    }
    return line;
}

void BuildAreaLine(JournalText* text, std::string_view runId, const JournalAreaFields& area) {
    text->Begin(KindArea);
    text->Add(KeyRun, runId);
    text->AddNumber(KeySequence, area.sequence);
    text->Add(KeyTag, area.tag);
    text->Add(KeyBase, area.baseName);
    text->Add(KeyPath, area.basePath);
    text->AddJoined(KeyHost, area.baseHostDirectory, area.baseHostName);
    text->Add(KeyFormat, area.format);
    text->AddFiles(KeyFiles, area.files != nullptr ? *area.files : std::vector<BaseFileMade>{});
    if (area.described) {
        text->Add(KeyDescription, area.description);
    }
    if (area.utf8) {
        text->Add(KeyText, Utf8TextValue);
    }
    if (!area.baseMade) {
        text->Add(KeyMade, BaseNotMadeValue);
    }
    text->End();
}

JournalLine AreaAddedLine(const std::string& runId, const JournalArea& area) {
    JournalText text;
    BuildAreaLine(&text, runId,
                  {.sequence = area.sequence,
                   .tag = area.tag,
                   .baseName = area.baseName,
                   .basePath = area.basePath,
                   .baseHostDirectory = area.baseHost,
                   .baseHostName = {},
                   .format = area.format,
                   .files = &area.files,
                   .described = area.described,
                   .description = area.description,
                   .utf8 = area.utf8,
                   .baseMade = true});
    return LineOf(text);
}

void BuildSkipLine(JournalText* text, std::string_view runId, const JournalSkipFields& skip) {
    text->Begin(KindSkip);
    text->Add(KeyRun, runId);
    text->Add(KeyTag, skip.tag);
    text->Add(KeyBase, skip.baseName);
    text->Add(KeySkip, skip.code);
    text->Add(KeyReason, skip.reason);
    if (skip.utf8) {
        text->Add(KeyText, Utf8TextValue);
    }
    text->End();
}

JournalLine SkipLine(const std::string& runId, const std::string& tag, const std::string& baseName,
                     const std::string& code, const std::string& reason, bool utf8) {
    JournalText text;
    BuildSkipLine(&text, runId, {tag, baseName, code, reason, utf8});
    return LineOf(text);
}

void MarkBaseNotMade(JournalLine& areaLine) {
    areaLine.fields.emplace_back(KeyMade, BaseNotMadeValue);
}

JournalLine RunEndLine(const std::string& runId, const char* how, long added, long skipped,
                       int signal, const char* reason) {
    JournalLine line = {KindEnd,
                        {{KeyRun, runId},
                         {KeyHow, how},
                         {KeyAdded, std::to_string(added)},
                         {KeySkipped, std::to_string(skipped)}}};
    if (signal != 0) {
        line.fields.emplace_back(KeySignal, std::to_string(signal));
    }
    if (reason != nullptr) {
        line.fields.emplace_back(KeyReason, reason);
    }
    return line;
}

void NoteBasesNotMade(JournalLine& endLine, long count) {
    if (count > 0) {
        endLine.fields.emplace_back(KeyNotMade, std::to_string(count));
    }
}

JournalLine UndoneLine(const std::string& runId, int32_t at, const std::vector<uint32_t>& kept) {
    JournalLine line = {KindUndone, {{KeyRun, runId}, {KeyAt, JournalTime(at)}}};
    if (!kept.empty()) {
        line.fields.emplace_back(KeyKeep, SequenceList(kept));
    }
    return line;
}

JournalLine UndoingLine(const std::string& runId, long records, const std::vector<uint32_t>& kept) {
    return {
        KindUndoing,
        {{KeyRun, runId}, {KeyRecords, std::to_string(records)}, {KeyKeep, SequenceList(kept)}}};
}

JournalLine DescribeLine(const JournalDescribe& describe) {
    JournalLine line = {KindDescribe,
                        {{KeyChange, describe.change},
                         {KeySequence, std::to_string(describe.sequence)},
                         {KeyAt, std::to_string(describe.position)},
                         {KeyOld, describe.before},
                         {KeyNew, describe.after}}};
    if (!describe.network.empty()) {
        line.fields.emplace_back(KeyNetwork, describe.network);
    }
    if (!describe.areasHost.empty()) {
        line.fields.emplace_back(KeyAreas, describe.areasPath);
        line.fields.emplace_back(KeyHost, describe.areasHost);
    }
    return line;
}

JournalLine DescribeUndoneLine(const std::string& change, int32_t at) {
    return {KindUndone, {{KeyChange, change}, {KeyAt, JournalTime(at)}}};
}

JournalStart JournalWriter::Begin(const JournalLine& runLine, FileFailure* failure) {
    Close();
    runId_ = Field(runLine, KeyId);
    failed_ = false;
    size_ = 0;
    JournalStart start = JournalStart::Begun;
    stream_ = OpenJournal(&size_, failure, &start);
    if (stream_ == nullptr) {
        failed_ = true;
        return start;
    }
    BuildLine(&text_, runLine);
    if (!WriteLine(stream_, text_.Text(), true, &size_, failure)) {
        failed_ = true;
        return JournalStart::CannotWrite;
    }
    return JournalStart::Begun;
}

bool JournalWriter::Write(const JournalLine& line, FileFailure* failure) {
    if (stream_ == nullptr || failed_) {
        return true;
    }
    BuildLine(&text_, line);
    return WriteText(failure);
}

bool JournalWriter::WriteArea(const JournalAreaFields& area, FileFailure* failure) {
    if (stream_ == nullptr || failed_) {
        return true;
    }
    BuildAreaLine(&text_, runId_, area);
    return WriteText(failure);
}

bool JournalWriter::WriteSkip(const JournalSkipFields& skip, FileFailure* failure) {
    if (stream_ == nullptr || failed_) {
        return true;
    }
    BuildSkipLine(&text_, runId_, skip);
    return WriteText(failure);
}

bool JournalWriter::WriteText(FileFailure* failure) {
    failed_ = !WriteLine(stream_, text_.Text(), false, &size_, failure);
    return !failed_;
}

bool JournalWriter::End(const JournalLine& endLine, FileFailure* failure) {
    bool written = true;
    if (stream_ != nullptr && !failed_) {
        BuildLine(&text_, endLine);
        written = WriteLine(stream_, text_.Text(), true, &size_, failure);
        failed_ = !written;
    }
    Close();
    return written;
}

void JournalWriter::Close() {
    if (stream_ != nullptr) {
        DosClose(stream_);
        stream_ = nullptr;
    }
}

bool JournalAppend(const JournalLine& line, FileFailure* failure) {
    long size = 0;
    JournalStart start = JournalStart::Begun;
    DosFile* stream = OpenJournal(&size, failure, &start);
    if (stream == nullptr) {
        return false;
    }
    const bool written = WriteLine(stream, line.Text(), false, &size, failure);
    const bool closed = DosClose(stream) == 0;
    if (written && !closed) {
        *failure = DosStreamFailure(stream);
    }
    return written && closed;
}

bool JournalRun::AreaLeft(uint32_t sequence) const {
    return !undone || std::find(kept.begin(), kept.end(), sequence) != kept.end();
}

size_t JournalRun::AreasLeft() const {
    return undone ? std::min(kept.size(), areaCount) : areaCount;
}

bool JournalRun::TakenBack() const {
    return AreasLeft() == 0 && undone;
}

std::string JournalSkipText(const JournalSkip& skip) {
    return std::string(JournalFileName) + " line " + std::to_string(skip.line) +
           " is left out: " + skip.why;
}

bool ReadJournalLine(JournalReading* reading, std::string raw, bool ended, std::string* error) {
    const size_t number = ++reading->lines;
    std::vector<JournalRun>& runs = reading->runs;
    const std::vector<JournalSkip>& skipped = reading->skipped;
    auto leaveOut = [&](const std::string& why) {
        reading->skipped.push_back({number, why});
        return true;
    };
    if (!ended) {
        return raw.empty() || leaveOut(SkipNoLineEnd);
    }
    if (!raw.empty() && raw.back() == CarriageReturn) {
        raw.pop_back();  // an editor's CR LF
    }
    if (raw.empty()) {
        return true;
    }
    std::string body;
    const Check check = CheckOf(raw, &body);
    if (check == Check::Bad) {
        return leaveOut(SkipCheckFails);
    }
    // Lines before there were checks have none; once a line has one, every
    // later line has one too, so a line without is one whose check field
    // itself was damaged.
    if (check == Check::None && reading->checked) {
        return leaveOut(SkipCheckMissing);
    }
    reading->checked = reading->checked || check == Check::Good;
    // A line that cannot be understood is left out as a damaged one, and so
    // are the lines of a run whose own line it was; the rest is read.
    JournalLine line;
    if (!ParseLine(body, &line)) {
        return leaveOut("it is not a journal line");
    }
    if (line.kind == KindRun) {
        JournalRun run;
        run.line = number;
        run.id = Field(line, KeyId);
        unsigned long long size = 0;
        const bool sized = ParseNumber(Field(line, KeySize), 10, &size);
        const char* problem = nullptr;
        if (run.id.empty() || !sized) {
            problem = "a run line needs an id and a size";
        } else if (size > static_cast<unsigned long long>(std::numeric_limits<long>::max())) {
            problem = "a run line's size is out of range";
        }
        if (problem != nullptr) {
            if (!run.id.empty()) {
                reading->leftOutRuns.insert(run.id);
            }
            return leaveOut(problem);
        }
        run.started = Field(line, KeyStarted);
        run.echolist = Field(line, KeyEcholist);
        run.areasPath = Field(line, KeyAreas);
        run.areasHost = Field(line, KeyHost);
        run.areasSizeBefore = static_cast<long>(size);
        run.network = Field(line, KeyNetwork);
        reading->byId[run.id] = runs.size();
        runs.push_back(run);
        return true;
    }
    if (line.kind == KindDescribe) {
        JournalDescribe describe;
        unsigned long long position = 0;
        describe.change = Field(line, KeyChange);
        const std::string* before = line.Find(KeyOld);
        const std::string* after = line.Find(KeyNew);
        if (describe.change.empty() ||
            !ParseSequence(Field(line, KeySequence), &describe.sequence) ||
            !ParseNumber(Field(line, KeyAt), 10, &position) || position == 0 || before == nullptr ||
            after == nullptr) {
            return leaveOut(
                "a describe line needs a change, a sequence number, a position and "
                "the old and new bytes");
        }
        describe.position = static_cast<size_t>(position);
        describe.before = *before;
        describe.after = *after;
        describe.network = Field(line, KeyNetwork);
        describe.areasPath = Field(line, KeyAreas);
        describe.areasHost = Field(line, KeyHost);
        describe.line = number;
        reading->describes.push_back(describe);
        return true;
    }
    if (line.kind == KindUndone && line.Find(KeyChange) != nullptr) {
        reading->describesUndone.insert(Field(line, KeyChange));
        return true;
    }
    if (line.kind != KindArea && line.kind != KindSkip && line.kind != KindEnd &&
        line.kind != KindUndone && line.kind != KindUndoing) {
        return true;  // a kind of a later version
    }
    const std::string runId = Field(line, KeyRun);
    const auto found = reading->byId.find(runId);
    if (found == reading->byId.end()) {
        // With a line left out before it, that may have been its run's.
        const bool runLeftOut = reading->leftOutRuns.count(runId) != 0 || !skipped.empty();
        return leaveOut(runLeftOut ? SkipRunLeftOut : SkipUnknownRun);
    }
    JournalRun& run = runs[found->second];
    if (line.kind == KindArea) {
        JournalArea area;
        if (!ParseSequence(Field(line, KeySequence), &area.sequence) ||
            !ParseFiles(Field(line, KeyFiles), &area.files)) {
            return leaveOut("an area line needs a sequence number and well-formed files");
        }
        area.line = number;
        area.tag = Field(line, KeyTag);
        area.baseName = Field(line, KeyBase);
        area.basePath = Field(line, KeyPath);
        area.baseHost = Field(line, KeyHost);
        area.format = Field(line, KeyFormat);
        area.baseMade = Field(line, KeyMade) != BaseNotMadeValue;
        const std::string* description = line.Find(KeyDescription);
        area.described = description != nullptr;
        area.description = area.described ? *description : std::string();
        area.utf8 = Field(line, KeyText) == Utf8TextValue;
        ++run.areaCount;
        run.basesNotMade += area.baseMade ? 0 : 1;
        run.lastSequence = area.sequence;
        const JournalAreaSink* sink = reading->sink;
        if (sink == nullptr) {
            run.areas.push_back(area);
        } else if (sink->visit && run.id == sink->runId) {
            return sink->visit(area, error);
        } else if (sink->visitAny) {
            return sink->visitAny(run.id, area, error);
        }
    } else if (line.kind == KindSkip) {
        ++run.skipCount;
        const JournalAreaSink* sink = reading->sink;
        if (sink != nullptr && sink->visitSkip) {
            const JournalSkipped skip = {Field(line, KeyTag),
                                         Field(line, KeyBase),
                                         Field(line, KeySkip),
                                         Field(line, KeyReason),
                                         Field(line, KeyText) == Utf8TextValue,
                                         number};
            return sink->visitSkip(run.id, skip, error);
        }
    } else if (line.kind == KindEnd) {
        run.ended = true;
        run.how = Field(line, KeyHow);
        unsigned long long signal = 0;
        run.signal =
            ParseNumber(Field(line, KeySignal), 10, &signal) &&
                    signal <= static_cast<unsigned long long>(std::numeric_limits<int>::max())
                ? static_cast<int>(signal)
                : 0;
        run.reason = Field(line, KeyReason);
        unsigned long long skippedAtEnd = 0;
        if (ParseNumber(Field(line, KeySkipped), 10, &skippedAtEnd) &&
            skippedAtEnd <= static_cast<unsigned long long>(std::numeric_limits<long>::max())) {
            run.skippedAtEnd = static_cast<long>(skippedAtEnd);
        }
    } else if (line.kind == KindUndoing) {
        unsigned long long records = 0;
        std::vector<uint32_t> kept;
        if (!ParseNumber(Field(line, KeyRecords), 10, &records) ||
            records > static_cast<unsigned long long>(std::numeric_limits<int32_t>::max()) ||
            !ParseSequenceList(Field(line, KeyKeep), &kept)) {
            return leaveOut("an undoing line needs a count of records and well-formed keep");
        }
        run.plannedKept = kept;
        run.undoing = true;
        run.plannedRecords = static_cast<long>(records);
    } else {
        std::vector<uint32_t> kept;
        if (!ParseSequenceList(Field(line, KeyKeep), &kept)) {
            return leaveOut("an undone line's keep is not a list of sequence numbers");
        }
        run.kept = kept;
        run.undone = true;
        run.undoing = false;  // that plan is carried out
    }
    return true;
}

bool ParseJournal(const std::string& text, std::vector<JournalRun>* runs, std::string* error,
                  std::vector<JournalSkip>* skipped) {
    JournalReading reading;
    size_t start = 0;
    bool read = true;
    while (read && start < text.size()) {
        const size_t end = text.find(LineEnd, start);
        const bool ended = end != std::string::npos;
        const size_t length = ended ? end - start : std::string::npos;
        read = ReadJournalLine(&reading, text.substr(start, length), ended, error);
        start = ended ? end + 1 : text.size();
    }
    *runs = std::move(reading.runs);
    if (skipped != nullptr) {
        *skipped = std::move(reading.skipped);
    }
    return read;
}

namespace {

constexpr size_t ReadChunk = size_t{64} << 10;
constexpr int MebibyteShift = 20;

bool TooLong(const std::string& line, size_t number, std::string* error) {
    if (line.size() <= JournalLineMost) {
        return false;
    }
    *error = "line " + std::to_string(number) + ": longer than " +
             std::to_string(JournalLineMost >> MebibyteShift) + " MiB, not a journal line";
    return true;
}

}  // namespace

bool ReadJournal(JournalReading* reading, std::string* error) {
    DosFile* stream = DosOpen(JournalFileName, "rbn");
    if (stream == nullptr) {
        *error = FileFailureReason(DosLastOpenFailure());
        return false;
    }
    std::string pending;
    std::vector<char> chunk(ReadChunk);
    bool good = true;
    for (;;) {
        const size_t got = DosRead(chunk.data(), 1, chunk.size(), stream);
        size_t start = 0;
        for (size_t i = 0; i < got && good; ++i) {
            if (chunk[i] != LineEnd) {
                continue;
            }
            pending.append(chunk.data() + start, i - start);
            start = i + 1;
            good = !TooLong(pending, reading->lines + 1, error) &&
                   ReadJournalLine(reading, std::move(pending), true, error);
            pending.clear();
        }
        if (!good) {
            break;
        }
        pending.append(chunk.data() + start, got - start);
        if (TooLong(pending, reading->lines + 1, error)) {
            good = false;
            break;
        }
        if (got < chunk.size()) {
            break;
        }
    }
    if (good && DosError(stream)) {
        *error = FileFailureReason(DosStreamFailure(stream));
        good = false;
    }
    if (good && !pending.empty()) {
        good = ReadJournalLine(reading, std::move(pending), false, error);
    }
    DosClose(stream);
    return good;
}
