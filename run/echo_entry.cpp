#include "run/echo_entry.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii.h"
#include "platform/dos.h"

namespace {

constexpr int LineFeed = '\n';

// Bounded copy of at most maxLength characters, always terminated.
void CopyCut(char* destination, const char* source, size_t maxLength) {
    size_t length = strnlen(source, maxLength);
    memcpy(destination, source, length);
    destination[length] = 0;
}

// Drops the rest of a word that did not fit its buffer; the whitespace byte
// that ends it stays unread.
void SkipRestOfWord(DosFile* echolist) {
    for (;;) {
        int c = DosGetc(echolist);
        if (c == DosEndOfFile) {
            return;
        }
        if (IsTextWhitespace(static_cast<unsigned char>(c))) {
            DosUngetc(c, echolist);
            return;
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
    char* out = text;
    for (const char* in = text; *in != 0; ++in) {
        if (strchr(set, *in) == nullptr) {
            *out++ = *in;
        }
    }
    *out = 0;
}

bool ReadEchoEntry(DosFile* echolist, EchoEntry& entry) {
    entry.tag[0] = 0;
    entry.description[0] = 0;
    if (DosScanWord(echolist, entry.tag, sizeof entry.tag) != 1) {
        return false;
    }
    // A word longer than the tag loses its remainder (a zero byte inside the
    // word can make the kept part look short, so the check is by the stream).
    SkipRestOfWord(echolist);
    if (IsCommentEntry(entry)) {
        SkipRestOfLine(echolist);
        return true;
    }
    // The rest of the line, from the whitespace byte that ended the tag, up
    // to and including its line feed. A last line without a line end still
    // counts; a rest too long for the buffer loses its remainder.
    char rest[LineRestMaxLength + 1];
    size_t length = 0;
    for (;;) {
        if (length == LineRestMaxLength) {
            SkipRestOfLine(echolist);
            break;
        }
        int c = DosGetc(echolist);
        if (c == DosEndOfFile) {
            break;
        }
        rest[length++] = static_cast<char>(c);
        if (c == LineFeed) {
            break;
        }
    }
    rest[length] = 0;
    TrimLeft(TrimRight(rest));
    CopyCut(entry.description, rest, DescriptionMaxLength);
    return true;
}

bool IsCommentEntry(const EchoEntry& entry) {
    return entry.tag[0] == CommentMark;
}

void DeriveEntryNames(EchoEntry& entry, const char* messageBaseDirectory) {
    char display[sizeof entry.tag + 2 + sizeof entry.description];
    snprintf(display, sizeof display, "%s: %s", entry.tag, entry.description);
    CopyCut(entry.displayText, display, DisplayTextMaxLength);
    CopyCut(entry.baseName, entry.tag, BaseNameMaxLength);
    CopyCut(entry.recordDescription, entry.description, RecordDescriptionMaxLength);
    RemoveCharacters(entry.baseName, BaseNameStripSet);
    snprintf(entry.basePath, sizeof entry.basePath, "%s%s", messageBaseDirectory, entry.baseName);
}

int IsReservedDeviceName(char* baseName) {
    AsciiUpperInPlace(baseName);
    for (const char* name : ReservedDeviceNames) {
        if (strcmp(baseName, name) == 0) {
            return 1;
        }
    }
    return 0;
}
