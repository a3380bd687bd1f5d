#include "tools/zovekcfg/config_fields.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "areas/area_records.h"
#include "host/ascii.h"
#include "host/utf8.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr long ByteMaximum = 255;
constexpr long WordMaximum = 65535;
constexpr long SignedMinimum = -32768;
constexpr long SignedMaximum = 32767;
constexpr size_t TextMaxLength = 40;
constexpr size_t RecordText274MaxLength = 50;  // the area record's field holds 50
constexpr int16_t NewAreaMaxMessages = 500;

#define MAIN_FIELD(name, kind, minimum, maximum, length)                                        \
    ConfigField {                                                                               \
#name, ConfigMain, offsetof(MainConfig, name), sizeof(MainConfig::name), kind, minimum, \
            maximum, length                                                                     \
    }
#define DEFAULTS_FIELD(name, kind, minimum, maximum, length)                                       \
    ConfigField {                                                                                  \
#name, ConfigDefaults, offsetof(DefaultsConfig, name), sizeof(DefaultsConfig::name), kind, \
            minimum, maximum, length                                                               \
    }
#define SETTING(name) DEFAULTS_FIELD(name, FieldNumber, 0, ByteMaximum, 0)
#define FLAG(name) DEFAULTS_FIELD(name, FieldSwitch, 0, 1, 0)
#define TEXT(name, length) DEFAULTS_FIELD(name, FieldText, 0, 0, length)

}  // namespace

const ConfigField ConfigFields[] = {
    MAIN_FIELD(systemDirectory, FieldDirectory, 0, 0, DirectoryMaxLength),
    MAIN_FIELD(createBases, FieldSwitch, 0, 1, 0),
    DEFAULTS_FIELD(baseFormat, FieldFormat, 0, ByteMaximum, 0),
    SETTING(setting271),
    SETTING(setting330),
    SETTING(setting329),
    SETTING(setting325),
    SETTING(setting326),
    SETTING(setting339),
    SETTING(setting327),
    SETTING(setting328),
    DEFAULTS_FIELD(maxMessages, FieldSigned, SignedMinimum, SignedMaximum, 0),
    DEFAULTS_FIELD(maxDays, FieldNumber, 0, WordMaximum, 0),
    FLAG(flag0),
    FLAG(flag1),
    FLAG(flag2),
    FLAG(flag3),
    FLAG(flag4),
    FLAG(flag5),
    FLAG(flag6),
    FLAG(flag7),
    FLAG(flag8),
    FLAG(flag9),
    FLAG(flag10),
    DEFAULTS_FIELD(baseDirectory, FieldDirectory, 0, 0, DirectoryMaxLength),
    TEXT(text100, TextMaxLength),
    TEXT(text141, TextMaxLength),
    TEXT(text182, TextMaxLength),
    TEXT(text223, TextMaxLength),
    TEXT(text274, RecordText274MaxLength),
};
const size_t ConfigFieldCount = sizeof ConfigFields / sizeof ConfigFields[0];

#undef MAIN_FIELD
#undef DEFAULTS_FIELD
#undef SETTING
#undef FLAG
#undef TEXT

namespace {

long ReadInteger(const std::string& bytes, const ConfigField& field) {
    if (field.kind == FieldSigned) {
        int16_t value = 0;
        std::memcpy(&value, bytes.data() + field.offset, sizeof value);
        return value;
    }
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + field.offset, sizeof value);
    return value;
}

void WriteInteger(std::string* bytes, const ConfigField& field, long value) {
    if (field.kind == FieldSigned) {
        auto stored = static_cast<int16_t>(value);
        std::memcpy(bytes->data() + field.offset, &stored, sizeof stored);
        return;
    }
    auto stored = static_cast<uint16_t>(value);
    std::memcpy(bytes->data() + field.offset, &stored, sizeof stored);
}

void WriteText(std::string* bytes, const ConfigField& field, const std::string& text) {
    char* place = bytes->data() + field.offset;
    std::memset(place, 0, field.size);
    std::memcpy(place, text.data(), std::min(text.size(), field.size - 1));
}

bool ParseInteger(const ConfigField& field, const std::string& value, long* number,
                  std::string* error) {
    uint16_t code = 0;
    if (field.kind == FieldFormat && ParseFormatName(value, &code)) {
        *number = code;
        return true;
    }
    const char* first = value.data();
    const char* last = first + value.size();
    auto [end, status] = std::from_chars(first, last, *number);
    bool whole = !value.empty() && status == std::errc() && end == last;
    if (!whole && status != std::errc::result_out_of_range) {
        *error = Quoted(Utf8ForTerminal(value)) + " is not a whole number";
        if (field.kind == FieldFormat) {
            *error += " (nor " + FormatChoices() + ")";
        }
        return false;
    }
    if (!whole || *number < field.minimum || *number > field.maximum) {
        if (field.kind == FieldSwitch) {
            *error = Quoted(Utf8ForTerminal(value)) + " must be 0 or 1";
        } else {
            *error = Quoted(Utf8ForTerminal(value)) + " is out of range (" +
                     std::to_string(field.minimum) + " to " + std::to_string(field.maximum) + ")";
        }
        return false;
    }
    return true;
}

}  // namespace

bool ParseFormatName(const std::string& word, uint16_t* code) {
    if (SameIgnoringCase(word, BaseFormatNoneName)) {
        *code = BaseFormatNone;
        return true;
    }
    for (const BaseFormatInfo& format : BaseFormats) {
        if (SameIgnoringCase(word, format.name)) {
            *code = format.code;
            return true;
        }
    }
    return false;
}

std::string FormatChoices() {
    std::string choices;
    for (const BaseFormatInfo& format : BaseFormats) {
        choices += std::string(format.name) + ", ";
    }
    choices.erase(choices.size() - 2);
    return choices + " or " + BaseFormatNoneName;
}

const ConfigField* FindConfigField(const std::string& name) {
    for (size_t i = 0; i < ConfigFieldCount; ++i) {
        if (name == ConfigFields[i].name) {
            return &ConfigFields[i];
        }
    }
    return nullptr;
}

std::string& ConfigBytes(ConfigImage* image, ConfigFileId file) {
    return file == ConfigMain ? image->main : image->defaults;
}

const char* ConfigFileName(ConfigFileId file) {
    return file == ConfigMain ? MainConfigFileName : DefaultsConfigFileName;
}

size_t ConfigRecordSize(ConfigFileId file) {
    return file == ConfigMain ? MainConfigSize : DefaultsConfigSize;
}

ConfigImage NewConfigImage(const std::string& systemDirectory, const std::string& baseDirectory,
                           uint16_t format) {
    MainConfig mainRecord{};
    DefaultsConfig defaultsRecord{};
    std::strncpy(mainRecord.systemDirectory, systemDirectory.c_str(),
                 sizeof mainRecord.systemDirectory - 1);
    mainRecord.createBases = format == BaseFormatNone ? 0 : 1;
    // Without message base files the records still name a format Telegard
    // knows; JAM is the common one.
    defaultsRecord.baseFormat =
        static_cast<uint16_t>(format == BaseFormatNone ? BaseFormatJam : format);
    defaultsRecord.maxMessages = NewAreaMaxMessages;
    std::strncpy(defaultsRecord.baseDirectory, baseDirectory.c_str(),
                 sizeof defaultsRecord.baseDirectory - 1);
    ConfigImage image;
    image.main.assign(reinterpret_cast<const char*>(&mainRecord), sizeof mainRecord);
    image.defaults.assign(reinterpret_cast<const char*>(&defaultsRecord), sizeof defaultsRecord);
    return image;
}

std::string ZeroTerminatedText(const std::string& bytes, size_t offset, size_t size) {
    const char* place = bytes.data() + offset;
    const void* zero = std::memchr(place, '\0', size);
    size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - place) : size;
    return std::string(place, length);
}

std::string FieldValueText(const ConfigImage& image, const ConfigField& field) {
    const std::string& bytes = field.file == ConfigMain ? image.main : image.defaults;
    if (field.kind == FieldText) {
        return BoardTextForTerminal(ZeroTerminatedText(bytes, field.offset, field.size),
                                    image.codePage);
    }
    if (field.kind == FieldDirectory) {  // a DOS path, in code page 437: see SetFieldValue
        return Cp437ForTerminal(ZeroTerminatedText(bytes, field.offset, field.size));
    }
    return std::to_string(ReadInteger(bytes, field));
}

void StoreFieldNumber(ConfigImage* image, const ConfigField& field, long value) {
    WriteInteger(&ConfigBytes(image, field.file), field, value);
}

void StoreFieldText(ConfigImage* image, const ConfigField& field, const std::string& text) {
    WriteText(&ConfigBytes(image, field.file), field, text);
}

bool CheckDirectory(const std::string& directory, std::string* error) {
    if (directory.size() > DirectoryMaxLength) {
        *error = Quoted(Cp437ForTerminal(directory)) + " has " + std::to_string(directory.size()) +
                 " characters; a directory holds at most " + std::to_string(DirectoryMaxLength);
        return false;
    }
    if (!directory.empty() && directory.back() != '\\' && directory.back() != '/') {
        *error = Quoted(Cp437ForTerminal(directory)) +
                 " must end with its separator (\\ or /), since file names are put directly "
                 "after it";
        return false;
    }
    return true;
}

bool SetFieldValue(ConfigImage* image, const ConfigField& field, const std::string& value,
                   std::string* error) {
    std::string& bytes = ConfigBytes(image, field.file);
    if (field.kind == FieldDirectory || field.kind == FieldText) {
        std::string text;
        std::string reason;
        // A directory is a DOS path, which the drive map turns into a host
        // path by code page 437 whatever the board's text is in; the other
        // texts become the texts of new records, in the board's code page.
        const bool converted = field.kind == FieldDirectory
                                   ? Utf8ToCp437(value, &text, &reason)
                                   : Utf8ToBoardText(value, image->codePage, &text, &reason);
        if (!converted) {
            *error = Quoted(Utf8ForTerminal(value)) + " " + reason;
            return false;
        }
        if (field.kind == FieldDirectory) {
            if (!CheckDirectory(text, error)) {
                return false;
            }
        } else if (text.size() > field.maxLength) {
            *error = Quoted(Utf8ForTerminal(value)) + " has " + std::to_string(Utf8Width(value)) +
                     " characters; this text holds at most " + std::to_string(field.maxLength);
            return false;
        }
        WriteText(&bytes, field, text);
        return true;
    }
    long number = 0;
    if (!ParseInteger(field, value, &number, error)) {
        return false;
    }
    WriteInteger(&bytes, field, number);
    return true;
}
