#include "echoes/echo_entry.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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

// The characters of a line of an echolist, one at a time, decoded from the
// line's bytes: a character is its byte, or GlyphMark with the board's byte
// of a character beyond ASCII of a UTF-8 list or of a list in another code
// page (never a blank or a line end, whatever its byte), or Unrepresentable.
// EndOfLine after the last (the LF, when the line has one).
constexpr int EndOfLine = -1;
constexpr int GlyphMark = 0x100;
constexpr int Unrepresentable = 0x200;
constexpr char StandIn = '?';
constexpr uint8_t ByteOrderMark[] = {0xEF, 0xBB, 0xBF};
constexpr uint8_t FirstBeyondAscii = 0x80;
constexpr int ByteBits = 0xFF;

// A list read as bytes of another code page than the board's.
bool ReadsAcrossCodePages(const Echolist& echolist) {
    return echolist.text != EcholistText::Utf8 &&
           CodePageNumber(echolist.list) != CodePageNumber(echolist.board);
}

// Bytes of a list in another code page than the board's, as UTF-8 (its
// listTag and listDescription are kept so); '?' for a byte it leaves
// unassigned.
std::string ListBytesInUtf8(const CodePage& list, std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        char utf8[4];
        text.append(utf8, CodePageToUtf8(list, static_cast<uint8_t>(c), utf8));
    }
    return text;
}

class LineCharacters {
  public:
    LineCharacters(const char* bytes, size_t length, size_t from, const Echolist& echolist)
        : bytes_(bytes),
          length_(length),
          at_(from),
          start_(from),
          echolist_(&echolist),
          asBytes_(echolist.text != EcholistText::Utf8 && !ReadsAcrossCodePages(echolist)) {}

    // The one byte of a list in the board's own code page, and of ASCII in
    // any text, inline; the rest in the decoding step.
    int Next() {
        start_ = at_;
        if (at_ == length_) {
            return EndOfLine;
        }
        const auto byte = static_cast<uint8_t>(bytes_[at_]);
        if (byte < FirstBeyondAscii || asBytes_) {
            ++at_;
            return byte;
        }
        return echolist_->text == EcholistText::Utf8 ? Decode() : ListByte(byte);
    }

    // Where the character Next gave last begins in the line, and its bytes.
    size_t Start() const { return start_; }
    std::string_view Raw() const { return {bytes_ + start_, at_ - start_}; }

  private:
    // The decoding step, for a byte beyond ASCII of a UTF-8 text: the
    // character its bytes make, as the board's byte. a sequence that breaks off (the byte that
    // breaks it starts afresh) or that the line's end cuts, and an invalid byte, are one character
    // the code page lacks.
    int Decode() {
        Utf8Decoder decoder{};
        char32_t character = 0;
        Utf8Step step = Utf8Feed(decoder, static_cast<uint8_t>(bytes_[at_++]), &character);
        while (step == Utf8Step::More && at_ < length_) {
            step = Utf8Feed(decoder, static_cast<uint8_t>(bytes_[at_]), &character);
            if (step != Utf8Step::Broken) {
                ++at_;
            }
        }
        if (step != Utf8Step::Character) {
            return Unrepresentable;
        }
        return BoardByte(character);
    }
    // A byte beyond ASCII of a list in another code page: its character as
    // the board's byte.
    int ListByte(uint8_t byte) {
        ++at_;
        const char32_t character = CodePageCharacter(echolist_->list, byte);
        return character == 0 ? Unrepresentable : BoardByte(character);
    }
    int BoardByte(char32_t character) const {
        const int byteOf = CodePageByte(echolist_->board, character);
        return byteOf < 0 ? Unrepresentable : GlyphMark | byteOf;
    }

    const char* bytes_;
    size_t length_;
    size_t at_;
    size_t start_;
    const Echolist* echolist_;
    bool asBytes_;
};

// The next line of the echolist whole into its buffer, with its LF when it
// has one; false at the end of the text, and at a line of more than
// EcholistLineMaxLength bytes before its LF (lineTooLong), which is read no
// further.
bool ReadEcholistLine(Echolist& echolist) {
    constexpr size_t FirstCapacity = 256;
    constexpr size_t MostCapacity = EcholistLineMaxLength + 2;  // the LF and the zero byte
    std::vector<char>& line = echolist.line;
    if (line.empty()) {
        line.resize(FirstCapacity);
    }
    size_t length = 0;
    for (;;) {
        length += DosReadLineLength(line.data() + length, line.size() - length, echolist.stream);
        if (length > 0 && line[length - 1] == LineFeed) {
            break;
        }
        if (length > EcholistLineMaxLength) {
            echolist.lineTooLong = true;
            return false;
        }
        if (length + 1 < line.size()) {
            break;  // the text ended
        }
        line.resize(std::min(line.size() * 2, MostCapacity));
    }
    echolist.lineLength = length;
    return length > 0;
}

bool IsBlank(int character) {
    return character >= 0 && character < GlyphMark &&
           IsTextWhitespace(static_cast<unsigned char>(character));
}

char ByteOf(int character) {
    return character == Unrepresentable ? StandIn : static_cast<char>(character & ByteBits);
}

// The rest of the line as its own bytes: up to its first zero byte, the
// blanks at both ends trimmed (a blank is ASCII in either text).
std::string_view TrimmedListText(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    size_t end = text.size();
    while (end > 0 && IsTextWhitespace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    size_t start = 0;
    while (start < end && IsTextWhitespace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    return text.substr(start, end - start);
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
    const bool across = ReadsAcrossCodePages(echolist);
    entry.listText = across ? EcholistText::Utf8 : echolist.text;
    // The entry is on the next line that holds more than blanks.
    const char* bytes = nullptr;
    size_t lineLength = 0;
    LineCharacters line(bytes, 0, 0, echolist);
    int c = EndOfLine;
    while (c == EndOfLine) {
        const bool first = !echolist.begun;
        if (!ReadEcholistLine(echolist)) {
            return false;
        }
        echolist.begun = true;
        bytes = echolist.line.data();
        lineLength = echolist.lineLength;
        // A UTF-8 byte order mark that begins the text is no character of it.
        const bool marked = first && echolist.text == EcholistText::Utf8 &&
                            lineLength >= sizeof ByteOrderMark &&
                            std::memcmp(bytes, ByteOrderMark, sizeof ByteOrderMark) == 0;
        line = LineCharacters(bytes, lineLength, marked ? sizeof ByteOrderMark : 0, echolist);
        c = line.Next();
        while (IsBlank(c)) {
            c = line.Next();
        }
    }
    // The tag: its word up to the blank that ends it, the part past
    // TagMaxLength kept in the whole tag only (a zero byte inside the word
    // can make the kept part look short; the whole tag goes on from the tag
    // as its text reads).
    size_t length = 0;
    bool zeroInTag = false;
    for (; c != EndOfLine && !IsBlank(c); c = line.Next()) {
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
            entry.listTag += line.Raw();
        }
    }
    entry.tag[length] = 0;
    if (across) {
        entry.listTag = ListBytesInUtf8(echolist.list, entry.listTag);
    }
    if (IsCommentEntry(entry)) {
        return true;  // the rest of its line is dropped
    }
    // The rest of the line, from the blank that ended the tag, up to and
    // including its line feed: its first LineRestMaxLength characters for the
    // record, all of its bytes but the LF for the journal. A last line
    // without a line end still counts. Only the blanks of the text are
    // trimmed.
    const size_t restStart = line.Start();
    const size_t restEnd =
        lineLength > restStart && bytes[lineLength - 1] == LineFeed ? lineLength - 1 : lineLength;
    const std::string_view listed =
        TrimmedListText(std::string_view(bytes + restStart, restEnd - restStart));
    if (across) {
        entry.listDescription = ListBytesInUtf8(echolist.list, listed);
    } else {
        entry.listDescription.assign(listed.data(), listed.size());
    }
    char rest[LineRestMaxLength + 1];
    bool blank[LineRestMaxLength];
    size_t restLength = 0;
    for (; c != EndOfLine && restLength < LineRestMaxLength; c = line.Next()) {
        rest[restLength] = ByteOf(c);
        blank[restLength] = IsBlank(c);
        ++restLength;
        if (c == LineFeed) {
            break;
        }
    }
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
