#include "journal/journal.h"

#include <cstdio>
#include <ctime>

#include "host/ascii.h"

namespace {

constexpr char FieldSeparator = '\t';
constexpr char KeyValueSeparator = '=';
constexpr char EscapeMark = '%';
constexpr char FileSeparator = ',';
constexpr char FilePartSeparator = ':';
constexpr int HashDigits = 16;
constexpr int HexBase = 16;

// The kinds of line and their keys, as the lines are built and read.
constexpr char KindRun[] = "run";
constexpr char KindArea[] = "area";
constexpr char KindEnd[] = "end";
constexpr char KindUndone[] = "undone";
constexpr char KeyId[] = "id";
constexpr char KeyStarted[] = "started";
constexpr char KeyEcholist[] = "echolist";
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
constexpr char KeyMade[] = "made";
constexpr char KeyNotMade[] = "notmade";
constexpr char BaseNotMadeValue[] = "no";
// The times of the run and undone lines, in UTC.
constexpr char TimeFormat[] = "%Y-%m-%dT%H:%M:%SZ";

struct Writer {
    DosFile* stream;
    bool failed;  // a write failed: the rest of the run goes unjournalled
    std::string runId;
};

Writer writer;

std::string Escape(const std::string& value) {
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControlByte(byte) || c == EscapeMark) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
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
        result = result * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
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
            !ParseNumber(parts[2], HexBase, &hash)) {
            return false;
        }
        files->push_back({parts[0], static_cast<uint32_t>(size), hash});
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

std::string JournalLine::Text() const {
    std::string text = kind;
    for (const auto& [name, value] : fields) {
        text += FieldSeparator + name + KeyValueSeparator + Escape(value);
    }
    return text + "\n";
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

std::string JournalFiles(const std::vector<BaseFileMade>& made) {
    std::string text;
    for (const BaseFileMade& file : made) {
        char hash[HashDigits + 1];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(file.hash));
        if (!text.empty()) {
            text += FileSeparator;
        }
        text += file.extension + FilePartSeparator + std::to_string(file.size) + FilePartSeparator +
                hash;
    }
    return text;
}

JournalLine RunStartLine(const std::string& id, int32_t started, const std::string& echolist,
                         const std::string& areasPath, const std::string& areasHost,
                         long areasSize) {
    return {KindRun,
            {{KeyId, id},
             {KeyStarted, JournalTime(started)},
             {KeyEcholist, echolist},
             {KeyAreas, areasPath},
             {KeyHost, areasHost},
             {KeySize, std::to_string(areasSize)}}};
}

JournalLine AreaAddedLine(const std::string& runId, const JournalArea& area) {
    return {KindArea,
            {{KeyRun, runId},
             {KeySequence, std::to_string(area.sequence)},
             {KeyTag, area.tag},
             {KeyBase, area.baseName},
             {KeyPath, area.basePath},
             {KeyHost, area.baseHost},
             {KeyFormat, area.format},
             {KeyFiles, JournalFiles(area.files)}}};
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

JournalLine UndoneLine(const std::string& runId, int32_t at) {
    return {KindUndone, {{KeyRun, runId}, {KeyAt, JournalTime(at)}}};
}

bool JournalBegin(const JournalLine& runLine, FileFailure* failure) {
    JournalClose();
    writer.failed = false;
    writer.runId = Field(runLine, KeyId);
    writer.stream = DosOpen(JournalFileName, "ab");
    if (writer.stream == nullptr) {
        *failure = DosLastOpenFailure();
        writer.failed = true;
        return false;
    }
    return JournalWrite(runLine, failure);
}

bool JournalWrite(const JournalLine& line, FileFailure* failure) {
    if (writer.stream == nullptr || writer.failed) {
        return true;
    }
    const std::string text = line.Text();
    if (DosWrite(text.data(), text.size(), 1, writer.stream) != 1 || DosFlush(writer.stream) != 0) {
        *failure = DosStreamFailure(writer.stream);
        writer.failed = true;
        return false;
    }
    return true;
}

void JournalClose() {
    if (writer.stream != nullptr) {
        DosClose(writer.stream);
        writer.stream = nullptr;
    }
}

bool JournalActive() {
    return writer.stream != nullptr && !writer.failed;
}

const std::string& JournalRunId() {
    return writer.runId;
}

bool JournalAppend(const JournalLine& line, FileFailure* failure) {
    DosFile* stream = DosOpen(JournalFileName, "ab");
    if (stream == nullptr) {
        *failure = DosLastOpenFailure();
        return false;
    }
    const std::string text = line.Text();
    const bool written =
        DosWrite(text.data(), text.size(), 1, stream) == 1 && DosFlush(stream) == 0;
    const bool closed = DosClose(stream) == 0;
    if (!written || !closed) {
        *failure = DosStreamFailure(stream);
        return false;
    }
    return true;
}

bool ParseJournal(const std::string& text, std::vector<JournalRun>* runs, std::string* error) {
    runs->clear();
    std::vector<std::string> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    std::map<std::string, size_t> byId;
    for (size_t number = 1; number <= lines.size(); ++number) {
        const std::string& raw = lines[number - 1];
        JournalLine line;
        auto fail = [&](const std::string& problem) {
            *error = "line " + std::to_string(number) + ": " + problem;
            return false;
        };
        if (!ParseLine(raw, &line)) {
            return fail("not a journal line");
        }
        if (line.kind == KindRun) {
            JournalRun run;
            run.id = Field(line, KeyId);
            unsigned long long size = 0;
            if (run.id.empty() || !ParseNumber(Field(line, KeySize), 10, &size)) {
                return fail("a run line needs an id and a size");
            }
            run.started = Field(line, KeyStarted);
            run.echolist = Field(line, KeyEcholist);
            run.areasPath = Field(line, KeyAreas);
            run.areasHost = Field(line, KeyHost);
            run.areasSizeBefore = static_cast<long>(size);
            byId[run.id] = runs->size();
            runs->push_back(run);
            continue;
        }
        if (line.kind != KindArea && line.kind != KindEnd && line.kind != KindUndone) {
            continue;  // a kind of a later version
        }
        const auto found = byId.find(Field(line, KeyRun));
        if (found == byId.end()) {
            return fail("names a run the journal does not have");
        }
        JournalRun& run = (*runs)[found->second];
        if (line.kind == KindArea) {
            JournalArea area;
            unsigned long long sequence = 0;
            if (!ParseNumber(Field(line, KeySequence), 10, &sequence) ||
                !ParseFiles(Field(line, KeyFiles), &area.files)) {
                return fail("an area line needs a sequence number and well-formed files");
            }
            area.sequence = static_cast<uint32_t>(sequence);
            area.tag = Field(line, KeyTag);
            area.baseName = Field(line, KeyBase);
            area.basePath = Field(line, KeyPath);
            area.baseHost = Field(line, KeyHost);
            area.format = Field(line, KeyFormat);
            area.baseMade = Field(line, KeyMade) != BaseNotMadeValue;
            run.areas.push_back(area);
        } else if (line.kind == KindEnd) {
            run.ended = true;
            run.how = Field(line, KeyHow);
        } else {
            run.undone = true;
        }
    }
    return true;
}

void ResetJournal() {
    JournalClose();
    writer = Writer{};
}
