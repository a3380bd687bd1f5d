#include "tools/zovekcfg/tosser_lines.h"

#include <cctype>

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

// crashmail.prefs: AREA "TAG" AKA JAM "PATH". crashmail keeps JAM and *.MSG
// bases only.
bool CrashmailLine(const TosserArea& area, const std::string& address, std::string* line,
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
    *line = "AREA " + tag + " " + address + " JAM " + path;
    return true;
}

// AREAS.BBS: PATH TAG, the path marked with the conventional prefix of its
// format ('!' JAM, '$' Squish). The file has no quoting and ';' starts a
// comment.
bool AreasBbsLine(const TosserArea& area, const std::string& /*address*/, std::string* line,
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
    *line = std::string(code == BaseFormatJam ? "!" : "$") + area.basePath + " " + area.tag;
    return true;
}

// squish.cfg: EchoArea TAG PATH -$ [-pAKA]. Squish keeps Squish and *.MSG
// bases only; ';' starts a comment.
bool SquishLine(const TosserArea& area, const std::string& address, std::string* line,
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
    *line = "EchoArea " + area.tag + " " + area.basePath + " -$";
    if (!address.empty()) {
        *line += " -p" + address;
    }
    return true;
}

// Husky's fidoconfig: EchoArea TAG PATH -b Jam|Squish [-a AKA]. The file
// has no quoting for these fields, expands [name] and `command`, and
// reads a lone '#' as a comment.
bool FidoconfigLine(const TosserArea& area, const std::string& address, std::string* line,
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
    *line = "EchoArea " + area.tag + " " + area.basePath + " -b " +
            (code == BaseFormatJam ? "Jam" : "Squish");
    if (!address.empty()) {
        *line += " -a " + address;
    }
    return true;
}

const Tosser Tossers[] = {
    {.name = "crashmail",
     .file = "crashmail.prefs",
     .address = TosserAddressRequired,
     .lowerCaseExtensions = true,
     .line = CrashmailLine},
    {.name = "areasbbs",
     .file = "AREAS.BBS",
     .address = TosserAddressNone,
     .lowerCaseExtensions = false,
     .line = AreasBbsLine},
    {.name = "squish",
     .file = "squish.cfg",
     .address = TosserAddressOptional,
     .lowerCaseExtensions = false,
     .line = SquishLine},
    {.name = "fidoconfig",
     .file = "fidoconfig",
     .address = TosserAddressOptional,
     .lowerCaseExtensions = true,
     .line = FidoconfigLine},
};

// A decimal number of at most five digits (FidoNet address parts are 16-bit).
constexpr size_t AddressPartDigitsMost = 5;
constexpr unsigned long AddressPartMost = 65535;

// Reads a number at text[*at] up to the byte end (or the end of the text when
// end is '\0').
bool AddressPart(const std::string& text, size_t* at, char end) {
    const size_t start = *at;
    unsigned long value = 0;
    while (*at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at]))) {
        value = value * 10 + static_cast<unsigned long>(text[*at] - '0');
        ++*at;
        if (*at - start > AddressPartDigitsMost) {
            return false;
        }
    }
    if (*at == start || value > AddressPartMost) {
        return false;
    }
    if (end == '\0') {
        return *at == text.size();
    }
    if (*at >= text.size() || text[*at] != end) {
        return false;
    }
    ++*at;
    return true;
}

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

bool IsFidoAddress(const std::string& text) {
    size_t at = 0;
    if (!AddressPart(text, &at, ':') || !AddressPart(text, &at, '/')) {
        return false;
    }
    const size_t point = text.find('.', at);
    if (point == std::string::npos) {
        return AddressPart(text, &at, '\0');
    }
    return AddressPart(text, &at, '.') && AddressPart(text, &at, '\0');
}
