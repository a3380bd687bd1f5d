#include "settings/settings.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "host/ascii.h"
#include "host/host_io.h"
#include "platform/dos_name.h"
#include "settings/ftn_address.h"

namespace {

constexpr size_t ChosenNameMaxLength = 8;
constexpr size_t Kibi = 1024;
constexpr char PatternBlanks[] = " \t";
constexpr char InlineCommentPrefixes[] = ";";
constexpr char StartCommentPrefixes[] = ";#";
// The characters a line end may take beyond a line's own (CR, LF) and the
// zero byte, in the parser's line buffer.
constexpr int LineEndRoom = 3;
// The parser's handler result that stops the parse at the line.
constexpr int HandlerStop = 0;
constexpr int HandlerGoOn = 1;

std::string Quoted(const char* text) {
    return std::string("\"") + text + "\"";
}

// "zovek.ini line 4: unknown key "extension" in [bases]"; line 0 names no line.
std::string ProblemText(int line, const std::string& problem) {
    std::string text = HostSettingsFileName;
    if (line > 0) {
        text += " line " + std::to_string(line);
    }
    return text + ": " + problem;
}

// The parse of one text: the text read line by line, and what the handler
// found.
struct Parse {
    const std::string& text;
    size_t next;    // where the next line starts
    int line;       // the line handed to the parser last (1-based)
    int longLine;   // a line too long for the parser's buffer, 0 when none
    int lineLimit;  // the longest line the parser takes whole
    HostSettings* settings;
    std::string problem;  // the first line that cannot be understood, as ProblemText says it
    int problemLine;      // its line
    // The [section] line of a section nobody reads that no key has followed
    // (yet), and its name: a problem of its own once the next section or the
    // end of the text comes.
    int unknownSectionLine;
    std::string unknownSection;
};

std::string UnknownSectionProblem(const std::string& name);
int Stop(Parse& parse, std::string problem);

// The characters a network's name holds beside letters and digits.
constexpr char NetworkNameMarks[] = "._-";

// What keeps a network's name from being one; empty when nothing.
std::string NetworkNameProblem(const std::string& name) {
    if (name.size() > NetworkNameMost) {
        return "is longer than " + std::to_string(NetworkNameMost) + " characters";
    }
    for (const char c : name) {
        if (!IsAsciiLetter(c) && (c < '0' || c > '9') &&
            std::strchr(NetworkNameMarks, c) == nullptr) {
            return "holds \"" + std::string(1, c) +
                   "\" (a network's name is letters, digits, '.', '_' and '-')";
        }
    }
    return "";
}

// A [network NAME] line: the network, as its header names it, once.
bool TakeNetworkHeader(Parse& parse, const std::string& name) {
    const std::string problem = NetworkNameProblem(name);
    if (!problem.empty()) {
        Stop(parse, "the network name " + Quoted(name.c_str()) + " " + problem);
        return false;
    }
    if (const NetworkSettings* given = FindNetwork(*parse.settings, name)) {
        Stop(parse, std::string("[") + SectionNetwork + " " + name +
                        "] is given twice (first on line " + std::to_string(given->line) + ")");
        return false;
    }
    NetworkSettings network;
    network.name = name;
    network.line = parse.line;
    parse.settings->networks.push_back(std::move(network));
    return true;
}

constexpr char Utf8ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t Utf8ByteOrderMarkLength = sizeof Utf8ByteOrderMark - 1;

// The section a line opens, as the parser reads it (blanks before the '[',
// the name up to the ']' or an inline comment; a byte order mark before the
// first line's); false for any other line.
bool SectionOfLine(std::string_view line, int number, std::string* name) {
    if (number == 1 && line.substr(0, Utf8ByteOrderMarkLength) == Utf8ByteOrderMark) {
        line.remove_prefix(Utf8ByteOrderMarkLength);
    }
    const size_t start = line.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos || line[start] != '[') {
        return false;
    }
    for (size_t i = start + 1; i < line.size(); ++i) {
        if (line[i] == ']') {
            *name = std::string(line.substr(start + 1, i - start - 1));
            return true;
        }
        const bool blankBefore = line[i - 1] == ' ' || line[i - 1] == '\t';
        if (blankBefore && std::strchr(InlineCommentPrefixes, line[i]) != nullptr) {
            return false;  // the parser reads no section here: its problem
        }
    }
    return false;
}

// A [section] line: one of a section nobody reads is held until a key in it
// (the key's line is then the problem, as for any key there) or the next
// section or the end of the text (its own line is).
bool NoteSectionLine(Parse& parse, std::string_view line) {
    std::string name;
    if (!SectionOfLine(line, parse.line, &name)) {
        return true;
    }
    if (parse.unknownSectionLine != 0) {
        return false;  // the section before held no key: stop there
    }
    std::string networkName;
    const SettingSection* section = FindSettingSection(SettingSections(), name, &networkName);
    if (section == nullptr && SameIgnoringCase(name, SectionNetwork)) {
        Stop(parse, std::string("[") + SectionNetwork + "] has no name: write [" + SectionNetwork +
                        " NAME]");
        return false;
    }
    if (section == nullptr) {
        parse.unknownSectionLine = parse.line;
        parse.unknownSection = name;
    } else if (section->kind == SectionKind::Named) {
        return TakeNetworkHeader(parse, networkName);
    }
    return true;
}

// The parser reads one line at a time; each call gives it one whole line, so
// its line numbers are the file's. A line longer than its buffer ends the
// text there, as a problem of its own.
char* ReadLine(char* buffer, int size, void* stream) {
    Parse& parse = *static_cast<Parse*>(stream);
    if (parse.next >= parse.text.size() || parse.longLine != 0) {
        return nullptr;
    }
    const size_t lineFeed = parse.text.find('\n', parse.next);
    const size_t end = lineFeed == std::string::npos ? parse.text.size() : lineFeed + 1;
    size_t content = end - parse.next;
    while (content > 0 && (parse.text[parse.next + content - 1] == '\n' ||
                           parse.text[parse.next + content - 1] == '\r')) {
        --content;
    }
    ++parse.line;
    parse.lineLimit = size - LineEndRoom;
    if (content > static_cast<size_t>(parse.lineLimit)) {
        parse.longLine = parse.line;
        return nullptr;
    }
    // The line's own characters and one LF: the parser drops CRs as blanks,
    // and a run of them must not overflow its buffer.
    if (!NoteSectionLine(parse, std::string_view(parse.text).substr(parse.next, content))) {
        return nullptr;
    }
    std::memcpy(buffer, parse.text.data() + parse.next, content);
    if (lineFeed != std::string::npos) {
        buffer[content++] = '\n';
    }
    buffer[content] = '\0';
    parse.next = end;
    return buffer;
}

int Stop(Parse& parse, std::string problem) {
    parse.problem = ProblemText(parse.line, problem);
    parse.problemLine = parse.line;
    return HandlerStop;
}

int TakeDrive(Parse& parse, const char* name, const char* value) {
    const char letter = AsciiUpper(name[0]);
    if (name[1] != '\0' || !IsAsciiLetter(letter)) {
        return Stop(parse,
                    Quoted(name) + " in [" + SectionDrives + "] is not a drive letter A to Z");
    }
    const int index = letter - 'A';
    const std::string drive = std::string(1, letter) + ":";
    if (parse.settings->driveLines[index] != 0) {
        return Stop(parse, "drive " + drive + " is given twice (first on line " +
                               std::to_string(parse.settings->driveLines[index]) + ")");
    }
    if (value[0] == '\0') {
        return Stop(parse, "drive " + drive + " has an empty path");
    }
    // "C: = /srv" reads as the name C and the value "= /srv".
    if (value[0] == '=') {
        return Stop(parse, "drive " + drive + " is written with its colon; write " +
                               std::string(1, letter) + " = PATH");
    }
    parse.settings->drives[static_cast<size_t>(index)] = value;
    parse.settings->driveLines[index] = parse.line;
    return HandlerGoOn;
}

// The Choice keys and where each one's word goes.
struct ChoiceStore {
    const char* key;
    int HostSettings::*line;
    void (*store)(HostSettings& settings, std::string_view word);
};
constexpr ChoiceStore ChoiceStores[] = {
    {KeyExtensions, &HostSettings::extensionsLine,
     [](HostSettings& settings, std::string_view word) {
         settings.lowerCaseExtensions = word == ExtensionsLower;
     }},
    {KeyEncoding, &HostSettings::encodingLine,
     [](HostSettings& settings, std::string_view word) {
         settings.echolistEncoding = word == EncodingCp437  ? EcholistEncoding::InCodePage
                                     : word == EncodingUtf8 ? EcholistEncoding::Utf8
                                                            : EcholistEncoding::Auto;
         settings.echolistCodePage = CodePage{};
     }},
};

// A code page's number (866, cp866) into *page: one the C library knows, of
// one byte a character with ASCII as it is. what names the key for messages.
int TakeCodePageValue(Parse& parse, const std::string& what, const char* value, CodePage* page) {
    const int number = CodePageNumberOf(value);
    if (number == 0) {
        return Stop(parse, what + " " + Quoted(value) + " is not a code page (write 866 or cp866)");
    }
    std::string problem;
    if (!OpenCodePage(number, page, &problem)) {
        return Stop(parse, what + " " + Quoted(value) + ": " + problem);
    }
    return HandlerGoOn;
}

// codepage = 866, in [board] or a network's section (named by section).
int TakeCodePage(Parse& parse, const std::string& section, const char* value, CodePage* page,
                 int* line) {
    if (*line != 0) {
        return Stop(parse, std::string(KeyCodePage) + " is given twice in " + section +
                               " (first on line " + std::to_string(*line) + ")");
    }
    const int taken = TakeCodePageValue(parse, KeyCodePage, value, page);
    *line = taken == HandlerGoOn ? parse.line : 0;
    return taken;
}

int TakeChoice(Parse& parse, const SettingKey& key, const char* value) {
    const ChoiceStore* store = nullptr;
    for (const ChoiceStore& known : ChoiceStores) {
        if (std::string_view(known.key) == key.name) {
            store = &known;
        }
    }
    const int given = parse.settings->*store->line;
    if (given != 0) {
        return Stop(parse, std::string(key.name) + " is given twice (first on line " +
                               std::to_string(given) + ")");
    }
    const SettingWord* word = FindSettingWord(key, value);
    const bool encoding = std::string_view(key.name) == KeyEncoding;
    if (word == nullptr && encoding && CodePageNumberOf(value) != 0) {
        // An echolist in a code page: its bytes are that code page's.
        const int taken =
            TakeCodePageValue(parse, KeyEncoding, value, &parse.settings->echolistCodePage);
        parse.settings->echolistEncoding = EcholistEncoding::InCodePage;
        parse.settings->*store->line = parse.line;
        return taken;
    }
    if (word == nullptr) {
        std::vector<std::string> words;
        for (const SettingWord& known : key.words) {
            words.emplace_back(known.word);
        }
        if (encoding) {
            words.emplace_back("a code page (cp866)");
        }
        return Stop(parse, std::string(key.name) + " is " + Quoted(value) + ", not " +
                               ListedWords(words, "or"));
    }
    store->store(*parse.settings, word->word);
    parse.settings->*store->line = parse.line;
    return HandlerGoOn;
}

// What keeps a chosen base name from naming a DOS file; empty when nothing.
std::string ChosenNameProblem(const std::string& name) {
    if (name.empty()) {
        return "is empty";
    }
    if (name.size() > ChosenNameMaxLength) {
        return "is longer than " + std::to_string(ChosenNameMaxLength) + " characters";
    }
    const size_t stripped = name.find_first_of(BaseNameStripSet);
    if (stripped != std::string::npos) {
        return "holds \"" + name.substr(stripped, 1) + "\", which a base name cannot hold";
    }
    if (HoldsDosRefusedByte(name.c_str())) {
        return "holds a character DOS does not allow in a file name";
    }
    std::string upper = name;
    AsciiUpperInPlace(upper.data());
    for (const char* device : ReservedDeviceNames) {
        if (upper == device) {
            return "is a DOS device name";
        }
    }
    return "";
}

// A chosen base name of tag, into names; section names where it stands for
// the messages ("[names]").
int TakeName(Parse& parse, ChosenNames& names, const std::string& section, const std::string& tag,
             const std::string& value) {
    const std::string folded = FoldedTag(tag);
    const auto given = names.find(folded);
    if (given != names.end()) {
        return Stop(parse, "the tag " + Quoted(tag.c_str()) + " is given twice in " + section +
                               " (first on line " + std::to_string(given->second.line) + ")");
    }
    const std::string problem = ChosenNameProblem(value);
    if (!problem.empty()) {
        return Stop(parse, "the name " + Quoted(value.c_str()) + " of " + Quoted(tag.c_str()) +
                               " " + problem);
    }
    names[folded] = {tag, value, parse.line};
    return HandlerGoOn;
}

int TakeNamesKey(Parse& parse, const char* tag, const char* value) {
    const std::string section = std::string("[") + SectionNames + "]";
    if (tag[0] == '\0') {
        return Stop(parse, "the name " + Quoted(value) + " in " + section +
                               " has no tag before it (write TAG = NAME)");
    }
    return TakeName(parse, parse.settings->names, section, tag, value);
}

// [select]: only = PATTERN ... and except = PATTERN ..., each on as many
// lines as the sysop likes. A pattern is printable ASCII, as tags are, so
// that it compares with them byte for byte whatever the echolist's encoding.
int TakeSelect(Parse& parse, SelectPatterns& selection, const char* name, const char* value) {
    const bool only = SameIgnoringCase(name, KeyOnly);
    const char* key = only ? KeyOnly : KeyExcept;
    PatternLine line{parse.line, !only, {}};
    const std::string text = value;
    size_t start = text.find_first_not_of(PatternBlanks);
    while (start != std::string::npos) {
        const size_t end = text.find_first_of(PatternBlanks, start);
        const std::string pattern = text.substr(start, end - start);
        for (char c : pattern) {
            if (static_cast<unsigned char>(c) > AsciiDelete || IsControlByte(c)) {
                return Stop(parse, std::string(key) + " pattern " + Quoted(pattern.c_str()) +
                                       " holds a character that is not printable ASCII");
            }
        }
        line.patterns.push_back(pattern);
        start = text.find_first_not_of(PatternBlanks, end);
    }
    if (line.patterns.empty()) {
        return Stop(parse, std::string(key) + " has no pattern");
    }
    std::vector<std::string>& patterns = only ? selection.only : selection.except;
    patterns.insert(patterns.end(), line.patterns.begin(), line.patterns.end());
    selection.lines.push_back(std::move(line));
    return HandlerGoOn;
}

// The keys of a network of one value, and where each goes.
struct NetworkValue {
    const char* key;
    SettingValue NetworkSettings::*value;
};
constexpr NetworkValue NetworkValues[] = {
    {KeyEcholist, &NetworkSettings::echolist},
    {KeyAka, &NetworkSettings::aka},
    {KeyAreafixPasswordFile, &NetworkSettings::areafixPasswordFile},
    {KeyPacketPasswordFile, &NetworkSettings::packetPasswordFile},
    {KeyDefaults, &NetworkSettings::defaults},
};

// name = TAG NAME: the tag, blanks, and the base name, which holds no blank.
int TakeNetworkName(Parse& parse, NetworkSettings& network, const std::string& section,
                    const std::string& value) {
    const size_t cut = value.find_last_of(PatternBlanks);
    const size_t tagEnd =
        cut == std::string::npos ? cut : value.find_last_not_of(PatternBlanks, cut);
    if (cut == std::string::npos || tagEnd == std::string::npos) {
        return Stop(parse, std::string(KeyName) + " " + Quoted(value.c_str()) + " in " + section +
                               " is not TAG NAME (the echo's whole tag, a blank, its base name)");
    }
    return TakeName(parse, network.names, section, value.substr(0, tagEnd + 1),
                    value.substr(cut + 1));
}

int TakeNetworkKey(Parse& parse, NetworkSettings& network, const SettingKey& key, const char* name,
                   const char* value) {
    const std::string section = std::string("[") + SectionNetwork + " " + network.name + "]";
    switch (key.value) {
        case ValueKind::Patterns:
            return TakeSelect(parse, network.selection, name, value);
        case ValueKind::TagAndName:
            return TakeNetworkName(parse, network, section, value);
        case ValueKind::CodePage:
            return TakeCodePage(parse, section, value, &network.codePage, &network.codePageLine);
        default:
            break;
    }
    if (value[0] == '\0') {
        return Stop(parse, std::string(key.name) + " in " + section + " has no value");
    }
    if (key.value == ValueKind::Address && !IsFidoAddress(value)) {
        return Stop(parse, std::string(key.name) + " " + Quoted(value) + " in " + section +
                               " is not an address ZONE:NET/NODE[.POINT]");
    }
    if (key.repeatable) {  // uplink: each once
        for (const SettingValue& uplink : network.uplinks) {
            if (uplink.value == value) {
                return Stop(parse, std::string(key.name) + " " + value + " is given twice in " +
                                       section + " (first on line " + std::to_string(uplink.line) +
                                       ")");
            }
        }
        network.uplinks.push_back({value, parse.line});
        return HandlerGoOn;
    }
    const NetworkValue* store = nullptr;
    for (const NetworkValue& known : NetworkValues) {
        store = std::string_view(known.key) == key.name ? &known : store;
    }
    SettingValue& held = network.*store->value;
    if (held.line != 0) {
        return Stop(parse, std::string(key.name) + " is given twice in " + section +
                               " (first on line " + std::to_string(held.line) + ")");
    }
    // zovek ECHOLIST finds the network by its echolist: one list, one network.
    if (store->value == &NetworkSettings::echolist) {
        for (const NetworkSettings& other : parse.settings->networks) {
            if (&other != &network && SameIgnoringCase(other.echolist.value, value)) {
                return Stop(parse, std::string(key.name) + " " + value + " is network " +
                                       other.name + "'s already (line " +
                                       std::to_string(other.echolist.line) + ")");
            }
        }
    }
    held = {value, parse.line};
    return HandlerGoOn;
}

// Words a key for a password is written with. zovek.ini is no place for a
// secret: anyone who may read the installation may read it.
constexpr const char* PasswordWords[] = {"password", "passwd", "pwd", "pktpw", "secret"};

bool LooksLikePassword(const char* key) {
    const std::string folded = AsciiLowerCopy(key);
    for (const char* word : PasswordWords) {
        if (folded.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string UnknownSectionProblem(const std::string& name) {
    return "unknown section [" + name + "] (the sections are " + SettingSectionList("and") + ")";
}

// "unknown key "all" in [select] (the keys are only and except)": the keys
// named when the section has more than one. A key that looks like a password
// is refused for what it is, its value never shown.
std::string UnknownKeyProblem(const SettingSection& section, const char* header, const char* name) {
    if (LooksLikePassword(name)) {
        return Quoted(name) + " in [" + header + "] would keep a password in " +
               HostSettingsFileName + ", which anyone who reads the installation reads: put it " +
               "in a file of its own, readable by its owner only, and name that file with " +
               KeyAreafixPasswordFile + " or " + KeyPacketPasswordFile + " in [" + SectionNetwork +
               " NAME]";
    }
    std::string problem = "unknown key " + Quoted(name) + " in [" + header + "]";
    if (section.keys.size() > 1) {
        std::vector<std::string> keys;
        for (const SettingKey& key : section.keys) {
            keys.emplace_back(key.name);
        }
        problem += " (the keys are " + ListedWords(keys, "and") + ")";
    }
    return problem;
}

int TakeSetting(void* user, const char* section, const char* name, const char* value) {
    Parse& parse = *static_cast<Parse*>(user);
    if (section[0] == '\0') {
        return Stop(
            parse, "key " + Quoted(name) + " outside a section (" + SettingSectionList("or") + ")");
    }
    std::string networkName;
    const SettingSection* known = FindSettingSection(SettingSections(), section, &networkName);
    if (known == nullptr) {
        parse.unknownSectionLine = 0;  // the key's line is the one named
        return Stop(parse, UnknownSectionProblem(section));
    }
    const SettingKey* key = FindSettingKey(*known, name);
    if (key == nullptr) {
        return Stop(parse, UnknownKeyProblem(*known, section, name));
    }
    if (known->kind == SectionKind::Named) {
        // Its header made it a network of the settings before any key came.
        for (NetworkSettings& network : parse.settings->networks) {
            if (SameIgnoringCase(network.name, networkName)) {
                return TakeNetworkKey(parse, network, *key, name, value);
            }
        }
    }
    switch (key->form) {
        case KeyForm::DriveLetter:
            return TakeDrive(parse, name, value);
        case KeyForm::EchoTag:
            return TakeNamesKey(parse, name, value);
        case KeyForm::Word:
            break;
    }
    if (key->value == ValueKind::CodePage) {
        return TakeCodePage(parse, std::string("[") + SectionBoard + "]", value,
                            &parse.settings->codePage, &parse.settings->codePageLine);
    }
    return key->value == ValueKind::Choice
               ? TakeChoice(parse, *key, value)
               : TakeSelect(parse, parse.settings->selection, name, value);
}

// What a file that is not a regular one is, for the refusal.
const char* FileKind(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

std::string TooLarge() {
    return "is larger than " + std::to_string(HostSettingsMaxSize / Kibi / Kibi) + " MiB";
}

// The parser's switches are process-wide: set to the file's rules before
// each parse.
void SetParserRules() {
    ini_allow_multiline = false;  // an indented line is no continuation
    ini_allow_bom = true;
    ini_allow_inline_comments = true;
    ini_inline_comment_prefixes = const_cast<char*>(InlineCommentPrefixes);
    ini_start_comment_prefixes = const_cast<char*>(StartCommentPrefixes);
    ini_allow_no_value = false;
    ini_stop_on_first_error = true;
}

}  // namespace

bool ParseHostSettings(const std::string& text, HostSettings* settings, std::string* problem) {
    *settings = HostSettings{};
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        int line = 1;
        for (size_t i = 0; i < zero; ++i) {
            line += text[i] == '\n' ? 1 : 0;
        }
        *problem = ProblemText(line, "holds a zero byte");
        return false;
    }
    Parse parse{text, 0, 0, 0, 0, settings, {}, 0, 0, {}};
    SetParserRules();
    const int result = ini_parse_stream(ReadLine, &parse, TakeSetting, &parse);
    const int otherLine = parse.longLine != 0      ? parse.longLine
                          : !parse.problem.empty() ? parse.problemLine
                                                   : result;
    if (parse.unknownSectionLine != 0 && (otherLine == 0 || parse.unknownSectionLine < otherLine)) {
        *problem =
            ProblemText(parse.unknownSectionLine, UnknownSectionProblem(parse.unknownSection));
    } else if (parse.longLine != 0) {
        *problem = ProblemText(parse.longLine,
                               "is longer than " + std::to_string(parse.lineLimit) + " characters");
    } else if (!parse.problem.empty()) {
        *problem = parse.problem;
    } else if (result != 0) {
        *problem = ProblemText(result, "is not a [section], a NAME = VALUE line or a comment");
    } else {
        settings->boardCodePage = settings->codePage;
        return true;
    }
    *settings = HostSettings{};
    return false;
}

bool ReadHostSettingsFile(std::string* text, bool* present, std::string* problem) {
    text->clear();
    *present = false;
    // Non-blocking, so that a FIFO without a writer does not hold the open;
    // what is not a regular file is refused before any read.
    const int fd = HostOpen(HostSettingsFileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        *problem = ProblemText(0, std::string("cannot be read: ") + std::strerror(errno));
        return false;
    }
    struct stat info {};
    std::string refusal;
    int error = 0;
    if (HostFileStatus(fd, HostSettingsFileName, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        refusal = std::string("is not a regular file but ") + FileKind(info.st_mode);
    } else if (static_cast<unsigned long long>(info.st_size) > HostSettingsMaxSize) {
        refusal = TooLarge();
    } else if (!HostReadAll(fd, HostSettingsFileName, text, HostSettingsMaxSize + 1)) {
        error = errno;
    } else if (text->size() > HostSettingsMaxSize) {
        refusal = TooLarge();  // it grew after its size was looked at
    }
    HostClose(fd, HostSettingsFileName);
    if (error != 0 || !refusal.empty()) {
        text->clear();
        *problem = ProblemText(
            0, !refusal.empty() ? refusal : std::string("cannot be read: ") + std::strerror(error));
        return false;
    }
    *present = true;
    return true;
}

bool LoadHostSettings(HostSettings* settings, std::string* problem) {
    std::string text;
    bool present = false;
    if (!ReadHostSettingsFile(&text, &present, problem)) {
        return false;
    }
    HostSettings read{};
    if (present && !ParseHostSettings(text, &read, problem)) {
        return false;
    }
    *settings = std::move(read);
    return true;
}

const NetworkSettings* FindNetwork(const HostSettings& settings, const std::string& name) {
    for (const NetworkSettings& network : settings.networks) {
        if (SameIgnoringCase(network.name, name)) {
            return &network;
        }
    }
    return nullptr;
}

const CodePage& CodePageOfNetwork(const HostSettings& settings, const std::string& network) {
    const NetworkSettings* own = network.empty() ? nullptr : FindNetwork(settings, network);
    return own != nullptr && own->codePageLine != 0 ? own->codePage : settings.boardCodePage;
}

std::string NetworkNames(const HostSettings& settings) {
    std::vector<std::string> names;
    for (const NetworkSettings& network : settings.networks) {
        names.push_back(network.name);
    }
    return ListedWords(names, "and");
}

std::string FoldedTag(const std::string& tag) {
    return AsciiUpperCopy(tag);
}
