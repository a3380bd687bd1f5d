// The echolist reader and the name derivation over arbitrary bytes. Each entry
// is compared with a plain model of the BACKBONE.NA reading (a text stream
// without CR bytes that ends at Ctrl-Z; a first word cut to 39 bytes with the
// rest of it dropped; at most 99 bytes of the rest of the line, a longer rest
// dropped; the description trimmed; a comment's line dropped after its tag),
// and every derived text is checked against
// its limit and its definition, with canary bytes around each field.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "echoes/echo_entry.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos.h"

namespace {

constexpr char EcholistName[] = "ECHOES.NA";
constexpr uint8_t Canary = 0xA5;
constexpr size_t GuardSize = 32;
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = 0x1A;

// Message base directories: none, an ordinary one, and a full 41-byte field.
const char* const Directories[] = {
    "",
    "C:\\TG\\MSGS\\",
    "C:\\ABCDEFGHIJKLMNOPQRSTUVWXYZ\\0123456789A",
};

const char* const DeviceNames[] = {"NUL",  "PRN",  "CON",  "AUX",  "COM1",  "COM2",
                                   "COM3", "COM4", "COM5", "COM6", "COM7",  "COM8",
                                   "LPT1", "LPT2", "LPT3", "LPT4", "CLOCK$"};
constexpr char StripSet[] = "./\\><|&+^%:;=[]{}*";

struct GuardedEntry {
    uint8_t before[GuardSize];
    EchoEntry entry;
    uint8_t after[GuardSize];
};

struct ModelEntry {
    std::string rawTag;    // the bytes the tag field receives, zero bytes included
    std::string tag;       // as a C string
    std::string wholeTag;  // the C string and the word's bytes past the tag field
    std::string description;
};

bool IsWhitespace(char c) {
    return (c >= 0x09 && c <= 0x0D) || c == ' ';
}

std::string CText(const std::string& bytes) {
    return std::string(bytes.c_str());
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (end > begin && IsWhitespace(text[end - 1])) {
        --end;
    }
    while (begin < end && IsWhitespace(text[begin])) {
        ++begin;
    }
    return text.substr(begin, end - begin);
}

char Fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Folded(std::string text) {
    for (char& c : text) {
        c = Fold(c);
    }
    return text;
}

// What a text-mode open delivers: CR bytes dropped, nothing from Ctrl-Z on.
std::string TextStream(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == CtrlZ) {
            break;
        }
        if (c != CarriageReturn) {
            text += c;
        }
    }
    return text;
}

std::vector<ModelEntry> ModelEntries(const std::string& text) {
    std::vector<ModelEntry> entries;
    size_t at = 0;
    const size_t end = text.size();
    for (;;) {
        while (at < end && IsWhitespace(text[at])) {
            ++at;
        }
        if (at == end) {
            return entries;
        }
        const size_t wordStart = at;
        while (at < end && !IsWhitespace(text[at])) {
            ++at;
        }
        ModelEntry entry;
        entry.rawTag = text.substr(wordStart, std::min(at - wordStart, TagMaxLength));
        entry.tag = CText(entry.rawTag);
        entry.wholeTag = entry.tag;
        if (at - wordStart > TagMaxLength) {
            entry.wholeTag += text.substr(wordStart + TagMaxLength, at - wordStart - TagMaxLength);
        }
        if (entry.tag[0] == CommentMark) {
            // A comment line: the rest of it is dropped, whatever its length.
            while (at < end && text[at++] != LineFeed) {
            }
            entries.push_back(entry);
            continue;
        }
        std::string rest;
        while (rest.size() < LineRestMaxLength && at < end) {
            const char c = text[at++];
            rest += c;
            if (c == LineFeed) {
                break;
            }
        }
        if (rest.size() == LineRestMaxLength && rest.back() != LineFeed) {
            while (at < end && text[at++] != LineFeed) {
            }
        }
        entry.description = Trimmed(CText(rest)).substr(0, DescriptionMaxLength);
        entries.push_back(entry);
    }
}

// The field holds a terminated text of at most maxLength characters, and no
// byte after its first written bytes (text and terminator) was touched.
void CheckField(const char* field, size_t fieldSize, size_t maxLength, size_t writtenBytes,
                const char* property) {
    FuzzCheck(std::memchr(field, '\0', maxLength + 1) != nullptr, property);
    for (size_t i = writtenBytes; i < fieldSize; ++i) {
        FuzzCheck(static_cast<uint8_t>(field[i]) == Canary, property);
    }
    FuzzCheck(std::strchr(field, CarriageReturn) == nullptr, "no CR in any text");
}

template <size_t N>
void CheckText(const char (&field)[N], size_t maxLength, const char* property) {
    const size_t length = strnlen(field, N);
    CheckField(field, N, maxLength, length + 1, property);
}

// The guards and every byte of the entry's text fields set to the canary,
// so that a byte a field did not write shows.
void FillWithCanary(GuardedEntry& guarded) {
    std::memset(guarded.before, Canary, sizeof guarded.before);
    std::memset(guarded.after, Canary, sizeof guarded.after);
    EchoEntry& entry = guarded.entry;
    std::memset(entry.tag, Canary, sizeof entry.tag);
    std::memset(entry.description, Canary, sizeof entry.description);
    std::memset(entry.displayText, Canary, sizeof entry.displayText);
    std::memset(entry.recordDescription, Canary, sizeof entry.recordDescription);
    std::memset(entry.baseName, Canary, sizeof entry.baseName);
    std::memset(entry.basePath, Canary, sizeof entry.basePath);
}

void CheckGuards(const GuardedEntry& guarded) {
    for (size_t i = 0; i < GuardSize; ++i) {
        FuzzCheck(guarded.before[i] == Canary && guarded.after[i] == Canary,
                  "nothing written outside the entry");
    }
}

void CheckEntry(const EchoEntry& entry, const ModelEntry& model, const std::string& directory) {
    CheckField(entry.tag, sizeof entry.tag, TagMaxLength, model.rawTag.size() + 1,
               "tag within 39 characters, nothing written past it");
    FuzzCheck(entry.tag == model.tag, "tag as the model reads it");
    FuzzCheck(entry.wholeTag == model.wholeTag, "whole tag as the model reads it");
    CheckText(entry.description, DescriptionMaxLength, "description within 98 characters");
    FuzzCheck(entry.description == model.description, "description as the model reads it");

    CheckText(entry.displayText, DisplayTextMaxLength, "displayText within 70 characters");
    FuzzCheck(entry.displayText == (model.tag + ": " + model.description).substr(0, 70),
              "displayText is tag: description cut to 70");
    CheckText(entry.recordDescription, RecordDescriptionMaxLength,
              "recordDescription within 38 characters");
    FuzzCheck(entry.recordDescription == model.description.substr(0, RecordDescriptionMaxLength),
              "recordDescription is the description cut to 38");

    std::string baseName;
    for (char c : model.tag.substr(0, BaseNameMaxLength)) {
        if (std::strchr(StripSet, c) == nullptr) {
            baseName += c;
        }
    }
    // The cut to 8 wrote its characters and a zero; the strip-set removal
    // moves them within those bytes.
    const size_t cutLength = std::min(model.tag.size(), BaseNameMaxLength);
    CheckField(entry.baseName, sizeof entry.baseName, BaseNameMaxLength, cutLength + 1,
               "baseName within 8 characters");
    FuzzCheck(entry.baseName == baseName, "baseName is the tag's first 8 less the strip set");
    FuzzCheck(std::strpbrk(entry.baseName, StripSet) == nullptr, "baseName free of the strip set");
    CheckText(entry.basePath, BasePathMaxLength, "basePath within its buffer");
    FuzzCheck(entry.basePath == directory + baseName, "basePath is directory and base name");
}

void CheckDeviceName(EchoEntry& entry) {
    const std::string before = entry.baseName;
    const std::string folded = Folded(before);
    bool device = false;
    for (const char* name : DeviceNames) {
        device = device || folded == name;
    }
    UpperCaseBaseName(entry);
    FuzzCheck(entry.baseName == folded, "upper-cased baseName is its input folded a-z");
    const std::string upper = entry.baseName;
    const bool result = IsReservedDeviceName(entry.baseName);
    FuzzCheck(entry.baseName == upper, "the device name check leaves the base name as it is");
    FuzzCheck(result == device, "device name check agrees with the device list");
    FuzzCheck(std::memchr(entry.baseName, '\0', sizeof entry.baseName) != nullptr,
              "baseName still within 8 characters");
}

// The same bytes read as UTF-8: no model, but every field within its limit,
// nothing written outside the entry.
void CheckUtf8Reading(const std::string& path, const std::string& directory) {
    DosFile* echolist = DosOpen(path.c_str(), "rt");
    FuzzCheck(echolist != nullptr, "echolist opens again");
    Echolist reading(echolist, EcholistText::Utf8);
    static GuardedEntry guarded;
    for (;;) {
        FillWithCanary(guarded);
        if (!ReadEchoEntry(reading, guarded.entry)) {
            break;
        }
        CheckGuards(guarded);
        FuzzCheck(std::memchr(guarded.entry.tag, '\0', TagMaxLength + 1) != nullptr,
                  "UTF-8: tag within 39 characters");
        FuzzCheck(std::memchr(guarded.entry.description, '\0', DescriptionMaxLength + 1) != nullptr,
                  "UTF-8: description within 98 characters");
        DeriveEntryNames(guarded.entry, directory.c_str(), {});
        CheckGuards(guarded);
    }
    FuzzCheck(DosClose(echolist) == 0, "echolist closes again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteScratchFile(EcholistName, data, size);
    const std::string directory = Directories[size % std::size(Directories)];
    const std::vector<ModelEntry> model = ModelEntries(TextStream(data, size));

    const std::string path = FuzzScratchDirectory() + EcholistName;
    DosFile* echolist = DosOpen(path.c_str(), "rt");
    FuzzCheck(echolist != nullptr, "echolist opens");
    Echolist reading(echolist, EcholistText::Cp437);
    static GuardedEntry guarded;
    size_t count = 0;
    for (;;) {
        FillWithCanary(guarded);
        if (!ReadEchoEntry(reading, guarded.entry)) {
            break;
        }
        FuzzCheck(count < model.size(), "no more entries than the model reads");
        DeriveEntryNames(guarded.entry, directory.c_str(), {});
        CheckGuards(guarded);
        CheckEntry(guarded.entry, model[count], directory);
        CheckDeviceName(guarded.entry);
        CheckGuards(guarded);
        ++count;
    }
    FuzzCheck(count == model.size(), "as many entries as the model reads");
    FuzzCheck(!ReadEchoEntry(reading, guarded.entry), "the end of the echolist stays the end");
    FuzzCheck(DosClose(echolist) == 0, "echolist closes");
    CheckUtf8Reading(path, directory);
    return 0;
}
