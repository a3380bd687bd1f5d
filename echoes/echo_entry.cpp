#include "echoes/echo_entry.h"

#include <cstring>

#include "host/ascii.h"
#include "platform/dos.h"
#include "platform/host_settings.h"

namespace {

constexpr int LineFeed = '\n';
constexpr char DisplaySeparator[] = ": ";
constexpr size_t ByteValues = 256;

// Which byte values a set of characters holds.
struct ByteMarks {
    bool marked[ByteValues];
};

constexpr ByteMarks MarkedBytes(const char* set) {
    ByteMarks marks{};
    for (const char* c = set; *c != 0; ++c) {
        marks.marked[static_cast<unsigned char>(*c)] = true;
    }
    return marks;
}

// The strip set's marks, made once at compile time for DeriveEntryNames.
constexpr ByteMarks BaseNameStripMarks = MarkedBytes(BaseNameStripSet);

// Removes in place every byte of text that is marked.
void RemoveMarked(char* text, const bool* marked) {
    char* out = text;
    for (const char* in = text; *in != 0; ++in) {
        if (!marked[static_cast<unsigned char>(*in)]) {
            *out++ = *in;
        }
    }
    *out = 0;
}

// Appends source up to its zero byte to destination[length, maxLength),
// giving the new length; the caller terminates.
size_t AppendCut(char* destination, size_t length, const char* source, size_t maxLength) {
    const size_t taken = strnlen(source, maxLength - length);
    memcpy(destination + length, source, taken);
    return length + taken;
}

// Bounded copy of at most maxLength characters, always terminated.
void CopyCut(char* destination, const char* source, size_t maxLength) {
    size_t length = strnlen(source, maxLength);
    memcpy(destination, source, length);
    destination[length] = 0;
}

// Reads the rest of a word that did not fit its buffer onto wholeTag, as much
// as WholeTagMaxLength leaves room for; the whitespace byte that ends it
// stays unread.
void ReadRestOfWord(DosFile* echolist, std::string& wholeTag) {
    for (;;) {
        int c = DosGetc(echolist);
        if (c == DosEndOfFile) {
            return;
        }
        if (IsTextWhitespace(static_cast<unsigned char>(c))) {
            DosUngetc(c, echolist);
            return;
        }
        if (wholeTag.size() < WholeTagMaxLength) {
            wholeTag += static_cast<char>(c);
        }
    }
}

void SkipRestOfLine(DosFile* echolist) {
    for (;;) {
        int c = DosGetc(echolist);
        if (c == DosEndOfFile || c == LineFeed) {
            return;
        }
    }
}

}  // namespace

bool IsTextWhitespace(unsigned char byte) {
    return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20;
}

char* TrimRight(char* text) {
    if (text == nullptr) {
        return text;
    }
    size_t length = strlen(text);
    while (length > 0 && IsTextWhitespace(static_cast<unsigned char>(text[length - 1]))) {
        --length;
    }
    text[length] = 0;
    return text;
}

char* TrimLeft(char* text) {
    if (text == nullptr) {
        return text;
    }
    size_t start = 0;
    while (text[start] != 0 && IsTextWhitespace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    if (start > 0) {
        memmove(text, text + start, strlen(text + start) + 1);
    }
    return text;
}

void RemoveCharacters(char* text, const char* set) {
    if (text == nullptr || set == nullptr) {
        return;
    }
    RemoveMarked(text, MarkedBytes(set).marked);
}

bool ReadEchoEntry(DosFile* echolist, EchoEntry& entry) {
    entry.tag[0] = 0;
    entry.description[0] = 0;
    entry.wholeTag.clear();
    if (DosScanWord(echolist, entry.tag, sizeof entry.tag) != 1) {
        return false;
    }
    // A word longer than the tag goes on in the whole tag only (a zero byte
    // inside the word can make the kept part look short, so the check is by
    // the stream).
    entry.wholeTag.assign(entry.tag, strnlen(entry.tag, TagMaxLength));
    ReadRestOfWord(echolist, entry.wholeTag);
    if (IsCommentEntry(entry)) {
        SkipRestOfLine(echolist);
        return true;
    }
    // The rest of the line, from the whitespace byte that ended the tag, up
    // to and including its line feed. A last line without a line end still
    // counts; a rest too long for the buffer loses its remainder.
    char rest[LineRestMaxLength + 1];
    const size_t length = DosReadLineLength(rest, sizeof rest, echolist);
    if (length == LineRestMaxLength && rest[length - 1] != LineFeed) {
        SkipRestOfLine(echolist);
    }
    TrimLeft(TrimRight(rest));
    CopyCut(entry.description, rest, DescriptionMaxLength);
    return true;
}

bool IsCommentEntry(const EchoEntry& entry) {
    return entry.tag[0] == CommentMark;
}

// The texts are joined by hand, as "%s: %s" and "%s%s" would join them, cut at
// their fields: this runs for every echo.
void DeriveEntryNames(EchoEntry& entry, const char* messageBaseDirectory) {
    size_t length = AppendCut(entry.displayText, 0, entry.tag, DisplayTextMaxLength);
    length = AppendCut(entry.displayText, length, DisplaySeparator, DisplayTextMaxLength);
    length = AppendCut(entry.displayText, length, entry.description, DisplayTextMaxLength);
    entry.displayText[length] = 0;
    const std::string* chosen = ChosenBaseName(entry.wholeTag);
    CopyCut(entry.baseName, chosen != nullptr ? chosen->c_str() : entry.tag, BaseNameMaxLength);
    CopyCut(entry.recordDescription, entry.description, RecordDescriptionMaxLength);
    RemoveMarked(entry.baseName, BaseNameStripMarks.marked);  // RemoveCharacters with the strip set
    length = AppendCut(entry.basePath, 0, messageBaseDirectory, BasePathMaxLength);
    length = AppendCut(entry.basePath, length, entry.baseName, BasePathMaxLength);
    entry.basePath[length] = 0;
}

void UpperCaseBaseName(EchoEntry& entry) {
    AsciiUpperInPlace(entry.baseName);
}

bool IsReservedDeviceName(const char* baseName) {
    for (const char* name : ReservedDeviceNames) {
        if (baseName[0] == name[0] && strcmp(baseName, name) == 0) {
            return true;
        }
    }
    return false;
}
