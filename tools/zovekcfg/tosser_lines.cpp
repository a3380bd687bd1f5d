#include "tools/zovekcfg/tosser_lines.h"

#include <cctype>
#include <iterator>

#include "host/ascii.h"
#include "msgbase/base_formats.h"

namespace {

// The word a tosser's configuration gives each message base format.
struct FormatWords {
    const char* jam;
    const char* squish;
};

bool IsBlank(char c) {
    return c == ' ' || IsControlByte(c);
}

// A field of a configuration line that separates its fields by blanks and
// has no quoting: refused when it holds a blank or a control byte, one of
// the bytes in special, or starts with one of startSpecial. what names the
// field in the reason.
bool PlainField(const std::string& value, const char* what, const char* special,
                const char* startSpecial, std::string* reason) {
    if (value.empty()) {
        *reason = std::string("its ") + what + " is empty";
        return false;
    }
    for (const char c : value) {
        if (IsBlank(c)) {
            *reason = std::string("its ") + what + " holds a blank or a control character, which " +
                      "this file cannot quote";
            return false;
        }
        for (const char* s = special; *s != '\0'; ++s) {
            if (c == *s) {
                *reason = std::string("its ") + what + " holds '" + c +
                          "', which this file reads " + "as more than a character";
                return false;
            }
        }
    }
    for (const char* s = startSpecial; *s != '\0'; ++s) {
        if (value[0] == *s) {
            *reason = std::string("its ") + what + " starts with '" + *s + "', which this file " +
                      "reads as more than a character";
            return false;
        }
    }
    return true;
}

// "JAM", "Squish", or the journal's name of another format.
std::string FormatTitle(const TosserArea& area) {
    const BaseFormatInfo* format = FindBaseFormat(area.format);
    const uint16_t code = format != nullptr ? format->code : BaseFormatNone;
    return code == BaseFormatJam ? "JAM" : code == BaseFormatSquish ? "Squish" : area.format;
}

bool FormatCode(const TosserArea& area, uint16_t* code) {
    const BaseFormatInfo* format = FindBaseFormat(area.format);
    if (format == nullptr) {
        return false;
    }
    *code = format->code;
    return true;
}

// A quoted string of crashmail's configuration: a backslash escapes the
// quote and itself.
bool CrashmailQuoted(const std::string& value, const char* what, std::string* quoted,
                     std::string* reason) {
    quoted->assign(1, '"');
    for (const char c : value) {
        if (IsControlByte(c)) {
            *reason = std::string("its ") + what + " holds a control character";
            return false;
        }
        if (c == '"' || c == '\\') {
            *quoted += '\\';
        }
        *quoted += c;
    }
    *quoted += '"';
    return true;
}

// A field longer than the tosser keeps: false with the limit in reason.
bool WithinLimit(const std::string& value, size_t most, const char* what, const char* tosser,
                 std::string* reason) {
    if (most == 0 || value.size() <= most) {
        return true;
    }
    *reason = std::string("its ") + what + " has " + std::to_string(value.size()) +
              " characters, and " + tosser + " keeps " + std::to_string(most) +
              " (it would cut the rest off)";
    return false;
}

// Appends the uplinks to a line, each after a blank and a prefix ("%" marks
// crashmail's feed); nothing when there are none. Built by appending: GCC 12
// takes " " + a temporary string for an overlapping copy (-Wrestrict) when
// it inlines it at -O3.
void AddLinks(std::string* line, const TosserSetting& setting, const char* prefix) {
    for (const std::string& uplink : setting.uplinks) {
        *line += ' ';
        *line += prefix;
        *line += uplink;
    }
}

// crashmail.prefs (keywords as its example.prefs documents them):
//   AREA "TAG" AKA JAM "PATH"
//   EXPORT %UPLINK ...     the uplinks, each marked as a feed of the area
//   DESCRIPTION "TEXT"
//   KEEPNUM N / KEEPDAYS N  what crashmaint keeps; left out for no limit
// crashmail keeps JAM and *.MSG bases only.
bool CrashmailLines(const TosserArea& area, const TosserSetting& setting, TosserLines* lines,
                    std::string* reason) {
    uint16_t code = BaseFormatNone;
    if (!FormatCode(area, &code) || code != BaseFormatJam) {
        *reason = "crashmail keeps JAM and *.MSG bases only, and this base is " + FormatTitle(area);
        return false;
    }
    std::string tag;
    std::string path;
    if (!CrashmailQuoted(area.tag, "tag", &tag, reason) ||
        !CrashmailQuoted(area.basePath, "path", &path, reason)) {
        return false;
    }
    lines->text = "AREA " + tag + " " + setting.address + " JAM " + path + "\n";
    if (!setting.uplinks.empty()) {
        lines->text += "EXPORT";
        AddLinks(&lines->text, setting, "%");
        lines->text += "\n";
    }
    if (!area.description.empty()) {
        std::string description;
        std::string why;
        if (CrashmailQuoted(area.description, "description", &description, &why)) {
            lines->text += "DESCRIPTION " + description + "\n";
        } else {
            lines->leftOut = why;
        }
    }
    if (area.maxMessages != 0) {
        lines->text += "KEEPNUM " + std::to_string(area.maxMessages) + "\n";
    }
    if (area.maxDays != 0) {
        lines->text += "KEEPDAYS " + std::to_string(area.maxDays) + "\n";
    }
    return true;
}

// AREAS.BBS: PATH TAG [UPLINK ...], the path marked with the conventional
// prefix of its format ('!' JAM, '$' Squish). The file has no quoting, ';'
// starts a comment, and it has no place for a description or limits.
bool AreasBbsLines(const TosserArea& area, const TosserSetting& setting, TosserLines* lines,
                   std::string* reason) {
    uint16_t code = BaseFormatNone;
    if (!FormatCode(area, &code)) {
        *reason = "its base format " + area.format + " has no AREAS.BBS mark";
        return false;
    }
    if (!PlainField(area.basePath, "path", "", ";", reason) ||
        !PlainField(area.tag, "tag", "", ";", reason)) {
        return false;
    }
    lines->text = std::string(code == BaseFormatJam ? "!" : "$") + area.basePath + " " + area.tag;
    AddLinks(&lines->text, setting, "");
    lines->text += "\n";
    return true;
}

// squish.cfg: EchoArea TAG PATH -$ [-pAKA] [-$mN] [-$dN] [UPLINK ...]: -$m
// and -$d are the most messages and days Squish keeps; the nodes the area
// goes to end the line. Squish keeps Squish and *.MSG bases only; ';'
// starts a comment; the line has no place for a description.
bool SquishLines(const TosserArea& area, const TosserSetting& setting, TosserLines* lines,
                 std::string* reason) {
    uint16_t code = BaseFormatNone;
    if (!FormatCode(area, &code) || code != BaseFormatSquish) {
        *reason = "Squish keeps Squish and *.MSG bases only, and this base is " + FormatTitle(area);
        return false;
    }
    if (!PlainField(area.tag, "tag", "", ";", reason) ||
        !PlainField(area.basePath, "path", "", ";", reason)) {
        return false;
    }
    lines->text = "EchoArea " + area.tag + " " + area.basePath + " -$";
    if (!setting.address.empty()) {
        lines->text += " -p" + setting.address;
    }
    if (area.maxMessages != 0) {
        lines->text += " -$m" + std::to_string(area.maxMessages);
    }
    if (area.maxDays != 0) {
        lines->text += " -$d" + std::to_string(area.maxDays);
    }
    AddLinks(&lines->text, setting, "");
    lines->text += "\n";
    return true;
}

// A description fidoconfig reads back as it was written inside -d "...": it
// splits its lines at blanks and joins the words of a quoted text with one
// blank (so a single blank at either end stays, the quote beside it being a
// word of its own, and a run of blanks becomes one), has no escape for a
// quote, expands [name] and `command`, and takes a '#' after a blank for a
// comment.
bool FidoconfigDescription(const std::string& text, std::string* reason) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsControlByte(c)) {
            *reason = "it holds a control character";
            return false;
        }
        if (c == '"' || c == '[' || c == '`' || c == '#') {
            *reason = std::string("it holds '") + c + "', which fidoconfig reads as more than a " +
                      "character";
            return false;
        }
        if (c == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
            *reason = "fidoconfig would read its doubled blanks as one";
            return false;
        }
    }
    return true;
}

// Husky's fidoconfig (its manual's echoArea): EchoArea TAG PATH -b Jam|Squish
// [-a AKA] [-d "TEXT"] [-$m N] [-p N] [UPLINK ...]: -$m is the most messages
// kept, -p the days after which messages are purged, the links end the line.
// The file has no quoting for the tag and path, expands [name] and
// `command`, and reads a lone '#' as a comment.
bool FidoconfigLines(const TosserArea& area, const TosserSetting& setting, TosserLines* lines,
                     std::string* reason) {
    uint16_t code = BaseFormatNone;
    if (!FormatCode(area, &code)) {
        *reason = "its base format " + area.format + " has no fidoconfig name";
        return false;
    }
    constexpr const char* Expanded = "\"[`";
    if (!PlainField(area.tag, "tag", Expanded, "#", reason) ||
        !PlainField(area.basePath, "path", Expanded, "#", reason)) {
        return false;
    }
    lines->text = "EchoArea " + area.tag + " " + area.basePath + " -b " +
                  (code == BaseFormatJam ? "Jam" : "Squish");
    if (!setting.address.empty()) {
        lines->text += " -a " + setting.address;
    }
    if (!area.description.empty()) {
        std::string why;
        if (FidoconfigDescription(area.description, &why)) {
            lines->text += " -d \"" + area.description + "\"";
        } else {
            lines->leftOut = "its description: " + why;
        }
    }
    if (area.maxMessages != 0) {
        lines->text += " -$m " + std::to_string(area.maxMessages);
    }
    if (area.maxDays != 0) {
        lines->text += " -p " + std::to_string(area.maxDays);
    }
    AddLinks(&lines->text, setting, "");
    lines->text += "\n";
    return true;
}

// crashmail reads each field of a line into a buffer of 80 bytes and keeps
// 79 characters of it, cutting the rest without a word (config.h: Tagname,
// Path and Description are uchar[80]; misc.c's jbstrcpy copies maxlen - 1),
// so two long paths that differ after the 79th character name one base.
constexpr size_t CrashmailFieldMost = 79;
// fidoconfig, AREAS.BBS and squish.cfg have no limit of their own on these
// fields; a DOS path has its own (see the export's --paths dos).
constexpr TosserLimits NoLimits = {0, 0, 0};

const Tosser Tossers[] = {
    {.name = "crashmail",
     .file = "crashmail.prefs",
     .address = TosserAddressRequired,
     .lowerCaseExtensions = true,
     .limits = {CrashmailFieldMost, CrashmailFieldMost, CrashmailFieldMost},
     .describes = true,
     .uplinkNeeds = "a NODE line for each uplink in crashmail.prefs",
     .lines = CrashmailLines},
    {.name = "areasbbs",
     .file = "AREAS.BBS",
     .address = TosserAddressNone,
     .lowerCaseExtensions = false,
     .limits = NoLimits,
     .describes = false,
     .uplinkNeeds = "each uplink known to the tosser that reads AREAS.BBS",
     .lines = AreasBbsLines},
    {.name = "squish",
     .file = "squish.cfg",
     .address = TosserAddressOptional,
     .lowerCaseExtensions = false,
     .limits = NoLimits,
     .describes = true,
     .uplinkNeeds = "each uplink known to Squish (its packer and password)",
     .lines = SquishLines},
    {.name = "fidoconfig",
     .file = "fidoconfig",
     .address = TosserAddressOptional,
     .lowerCaseExtensions = true,
     .limits = NoLimits,
     .describes = true,
     .uplinkNeeds = "a link definition for each uplink in fidoconfig",
     .lines = FidoconfigLines},
};

}  // namespace

const Tosser* FindTosser(const std::string& name) {
    for (const Tosser& tosser : Tossers) {
        if (name == tosser.name) {
            return &tosser;
        }
    }
    return nullptr;
}

std::string TosserNames() {
    std::string names;
    for (const Tosser& tosser : Tossers) {
        if (!names.empty()) {
            names += '|';
        }
        names += tosser.name;
    }
    return names;
}

bool DeclareArea(const Tosser& tosser, const TosserArea& area, const TosserSetting& setting,
                 TosserLines* lines, std::string* reason) {
    if (!WithinLimit(area.tag, tosser.limits.tag, "tag", tosser.name, reason) ||
        !WithinLimit(area.basePath, tosser.limits.path, "path", tosser.name, reason)) {
        return false;
    }
    TosserArea kept = area;
    kept.description =
        CutDescription(area.description, tosser.limits.description, area.descriptionUtf8);
    *lines = TosserLines{};
    return tosser.lines(kept, setting, lines, reason);
}

std::string CutDescription(const std::string& text, size_t most, bool utf8) {
    constexpr unsigned char ContinuationMask = 0xC0;
    constexpr unsigned char Continuation = 0x80;
    size_t end = text.size();
    if (most != 0 && end > most) {
        end = most;
        // A UTF-8 character the cut would split goes whole.
        while (utf8 && end > 0 &&
               (static_cast<unsigned char>(text[end]) & ContinuationMask) == Continuation) {
            --end;
        }
    }
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.substr(0, end);
}
