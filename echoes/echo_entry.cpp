#include "echoes/echo_entry.h"

#include <algorithm>
#include <cstring>

#include "host/ascii.h"
#include "host/utf8.h"
#include "platform/dos.h"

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

// The characters of an echolist, one at a time, as one ReadEchoEntry takes
// them: a character is its byte, or GlyphMark with the code page 437 byte of a
// UTF-8 character beyond ASCII (never a blank or a line end, whatever its
// byte), or Unrepresentable. Counts the bytes of the line in hand and ends the
// text at one longer than EcholistLineMaxLength.
constexpr int EndOfText = -1;
constexpr int GlyphMark = 0x100;
constexpr int Unrepresentable = 0x200;
constexpr char StandIn = '?';
constexpr char32_t ByteOrderMark = 0xFEFF;
constexpr int FirstBeyondAscii = 0x80;
constexpr int ByteBits = 0xFF;

// A list read as bytes of another code page than the board's.
bool ReadsAcrossCodePages(const Echolist& echolist) {
    return echolist.text != EcholistText::Utf8 &&
           CodePageNumber(echolist.list) != CodePageNumber(echolist.board);
}

class CharacterReader {
  public:
    explicit CharacterReader(Echolist& echolist)
        : echolist_(echolist), transcoded_(ReadsAcrossCodePages(echolist)) {}

    int Next() {
        raw_.clear();
        if (echolist_.lineTooLong) {
            return EndOfText;
        }
        const int character = echolist_.text == EcholistText::Utf8 ? NextUtf8()
                              : transcoded_                        ? NextListByte()
                                                                   : NextByte();
        if (character == LineFeed) {
            lineLength_ = 0;
        } else if (lineLength_ > EcholistLineMaxLength) {
            echolist_.lineTooLong = true;
            raw_.clear();
            return EndOfText;
        }
        return character;
    }

    // The bytes the echolist holds for the character Next gave last.
    const std::string& Raw() const { return raw_; }

  private:
    int NextByte() {
        const int byte = DosGetc(echolist_.stream);
        if (byte == DosEndOfFile) {
            return EndOfText;
        }
        ++lineLength_;
        raw_ += static_cast<char>(byte);
        return byte;
    }
    int NextUtf8() {
        for (;;) {
            raw_.clear();
            const int byte = NextByte();
            if (byte == EndOfText || byte < FirstBeyondAscii) {
                echolist_.begun = true;
                return byte;
            }
            Utf8Decoder decoder{};
            char32_t character = 0;
            Utf8Step step = Utf8Feed(decoder, static_cast<uint8_t>(byte), &character);
            while (step == Utf8Step::More) {
                const int next = NextByte();
                if (next == EndOfText) {
                    return Unrepresentable;  // cut by the end of the file
                }
                step = Utf8Feed(decoder, static_cast<uint8_t>(next), &character);
                if (step == Utf8Step::Broken) {
                    DosUngetc(next, echolist_.stream);
                    --lineLength_;
                    raw_.pop_back();
                }
            }
            const bool first = !echolist_.begun;
            echolist_.begun = true;
            if (step != Utf8Step::Character) {
                return Unrepresentable;
            }
            if (first && character == ByteOrderMark) {
                continue;
            }
            return BoardByte(character);
        }
    }
    // A byte of a list in another code page than the board's: its character,
    // in UTF-8 for the list's own text, as the board's byte.
    int NextListByte() {
        const int byte = NextByte();
        if (byte == EndOfText || byte < FirstBeyondAscii) {
            return byte;
        }
        const char32_t character = CodePageCharacter(echolist_.list, static_cast<uint8_t>(byte));
        if (character == 0) {
            return Unrepresentable;
        }
        char utf8[4];
        raw_.assign(utf8, Utf8Encode(character, utf8));
        return BoardByte(character);
    }
    int BoardByte(char32_t character) const {
        const int byteOf = CodePageByte(echolist_.board, character);
        return byteOf < 0 ? Unrepresentable : GlyphMark | byteOf;
    }

    Echolist& echolist_;
    const bool transcoded_;
    size_t lineLength_ = 0;
    std::string raw_;
};

bool IsBlank(int character) {
    return character >= 0 && character < GlyphMark &&
           IsTextWhitespace(static_cast<unsigned char>(character));
}

char ByteOf(int character) {
    return character == Unrepresentable ? StandIn : static_cast<char>(character & ByteBits);
}

void SkipRestOfLine(CharacterReader& reader) {
    for (int c = reader.Next(); c != EndOfText && c != LineFeed; c = reader.Next()) {
    }
}

// The rest of the line as its own bytes: up to its first zero byte, the
// blanks at both ends trimmed (a blank is ASCII in either text).
void TrimListText(std::string* text) {
    text->resize(std::min(text->size(), text->find('\0')));
    size_t end = text->size();
    while (end > 0 && IsTextWhitespace(static_cast<unsigned char>((*text)[end - 1]))) {
        --end;
    }
    size_t start = 0;
    while (start < end && IsTextWhitespace(static_cast<unsigned char>((*text)[start]))) {
        ++start;
    }
    *text = text->substr(start, end - start);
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

bool ReadEchoEntry(Echolist& echolist, EchoEntry& entry) {
    entry.tag[0] = 0;
    entry.description[0] = 0;
    entry.tagOutsideCodePage = false;
    entry.wholeTag.clear();
    entry.listTag.clear();
    entry.listDescription.clear();
    entry.listText = ReadsAcrossCodePages(echolist) ? EcholistText::Utf8 : echolist.text;
    CharacterReader reader(echolist);
    int c = reader.Next();
    while (IsBlank(c)) {
        c = reader.Next();
    }
    if (c == EndOfText) {
        return false;
    }
    // The tag: its word up to the blank that ends it, the part past
    // TagMaxLength kept in the whole tag only (a zero byte inside the word
    // can make the kept part look short; the whole tag goes on from the tag
    // as its text reads).
    size_t length = 0;
    bool zeroInTag = false;
    for (; c != EndOfText && !IsBlank(c); c = reader.Next()) {
        entry.tagOutsideCodePage = entry.tagOutsideCodePage || c == Unrepresentable;
        const char byte = ByteOf(c);
        if (length < TagMaxLength) {
            entry.tag[length++] = byte;
            zeroInTag = zeroInTag || byte == '\0';
            if (zeroInTag) {
                continue;
            }
        }
        if (entry.wholeTag.size() < WholeTagMaxLength) {
            entry.wholeTag += byte;
            entry.listTag += reader.Raw();
        }
    }
    entry.tag[length] = 0;
    if (IsCommentEntry(entry) && c != LineFeed) {
        SkipRestOfLine(reader);
    }
    if (echolist.lineTooLong) {
        return false;
    }
    if (IsCommentEntry(entry)) {
        return true;
    }
    // The rest of the line, from the blank that ended the tag, up to and
    // including its line feed. A last line without a line end still counts; a
    // rest too long for the buffer loses its remainder. Only the blanks of the
    // text are trimmed.
    char rest[LineRestMaxLength + 1];
    bool blank[LineRestMaxLength];
    size_t restLength = 0;
    bool lineEnded = false;
    while (c != EndOfText) {
        rest[restLength] = ByteOf(c);
        blank[restLength] = IsBlank(c);
        ++restLength;
        lineEnded = c == LineFeed;
        if (lineEnded) {
            break;
        }
        entry.listDescription += reader.Raw();
        if (restLength == LineRestMaxLength) {
            break;
        }
        c = reader.Next();
    }
    if (!lineEnded && restLength == LineRestMaxLength) {
        // The record keeps what the buffer holds; the journal the whole line.
        for (c = reader.Next(); c != EndOfText && c != LineFeed; c = reader.Next()) {
            entry.listDescription += reader.Raw();
        }
    }
    if (echolist.lineTooLong) {
        return false;
    }
    TrimListText(&entry.listDescription);
    size_t end = strnlen(rest, restLength);
    while (end > 0 && blank[end - 1]) {
        --end;
    }
    size_t start = 0;
    while (start < end && blank[start]) {
        ++start;
    }
    CopyCut(entry.description, rest + start, std::min(end - start, DescriptionMaxLength));
    return true;
}

bool IsCommentEntry(const EchoEntry& entry) {
    return entry.tag[0] == CommentMark;
}

const std::string& NamesKeyTag(const EchoEntry& entry) {
    return entry.tagOutsideCodePage ? entry.listTag : entry.wholeTag;
}

// The texts are joined by hand, as "%s: %s" and "%s%s" would join them, cut at
// their fields: this runs for every echo.
const std::string* ChosenBaseName(const ChosenNames& names, const std::string& tag) {
    if (names.empty()) {
        return nullptr;
    }
    const auto found = names.find(FoldedTag(tag));
    return found != names.end() ? &found->second.name : nullptr;
}

void DeriveEntryNames(EchoEntry& entry, const char* messageBaseDirectory,
                      const ChosenNames& names) {
    size_t length = AppendCut(entry.displayText, 0, entry.tag, DisplayTextMaxLength);
    length = AppendCut(entry.displayText, length, DisplaySeparator, DisplayTextMaxLength);
    length = AppendCut(entry.displayText, length, entry.description, DisplayTextMaxLength);
    entry.displayText[length] = 0;
    const std::string* chosen = ChosenBaseName(names, NamesKeyTag(entry));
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
