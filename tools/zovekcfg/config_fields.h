// The fields of zovek.dat and default.dat by name: their place in the
// records, how their values are shown, and what a new value must satisfy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "areas/path_chain.h"
#include "host/code_page.h"
#include "msgbase/base_formats.h"

enum ConfigFileId { ConfigMain, ConfigDefaults };

enum FieldKind {
    FieldNumber,     // unsigned 16-bit, limited to minimum..maximum
    FieldSigned,     // signed 16-bit
    FieldSwitch,     // 0 or 1
    FieldFormat,     // a number, or jam, squish, none
    FieldDirectory,  // a text ending with its separator, or empty
    FieldText,
};

struct ConfigField {
    const char* name;
    ConfigFileId file;
    size_t offset;
    size_t size;
    FieldKind kind;
    long minimum;
    long maximum;
    size_t maxLength;  // characters, for texts
};

extern const ConfigField ConfigFields[];
extern const size_t ConfigFieldCount;

const ConfigField* FindConfigField(const std::string& name);

// Both files as bytes; each holds at least its record (a shorter file reads
// as if padded with zeros) and keeps the bytes of a longer one.
struct ConfigImage {
    std::string main;
    std::string defaults;
    // The file the defaults record is read from and written to: default.dat,
    // or a network's own defaults file.
    std::string defaultsFile = DefaultsConfigFileName;
    // The code page of the defaults' texts (text100 ... text274), which
    // become the texts of new records: the board's, or the network's whose
    // defaults file this is. Zero-initialised: code page 437.
    CodePage codePage{};
};

// A format as the sysop types it, letters in either case: a name of the
// formats table or none. False for any other word.
bool ParseFormatName(const std::string& word, uint16_t* code);
// The words ParseFormatName takes, for messages: "jam, squish or none".
std::string FormatChoices();

// The files zovekcfg init writes: createBases 1 unless format is none.
ConfigImage NewConfigImage(const std::string& systemDirectory, const std::string& baseDirectory,
                           uint16_t format);

std::string& ConfigBytes(ConfigImage* image, ConfigFileId file);
const char* ConfigFileName(ConfigFileId file);
size_t ConfigRecordSize(ConfigFileId file);

// The value for show: a number, or the text with control bytes escaped (a
// text field in the image's code page, a directory in code page 437).
std::string FieldValueText(const ConfigImage& image, const ConfigField& field);

// The zero-terminated text of a field, bounded by the field.
std::string ZeroTerminatedText(const std::string& bytes, size_t offset, size_t size);

// Checks value (UTF-8, as typed) against the field and stores it: a text in
// the image's code page, a directory in code page 437. Gives false,
// with what is wrong in error, and leaves the image as it was.
bool SetFieldValue(ConfigImage* image, const ConfigField& field, const std::string& value,
                   std::string* error);

// Stores a value as it is, with no check: a number in the field's 16 bits,
// a text of the board's bytes cut to the field's characters. For values
// that come from a file of the installation, not from the sysop's typing.
void StoreFieldNumber(ConfigImage* image, const ConfigField& field, long value);
void StoreFieldText(ConfigImage* image, const ConfigField& field, const std::string& text);

// Checks a directory in code page 437: at most 40 characters, and empty or
// ending with '\' or '/'.
bool CheckDirectory(const std::string& directory, std::string* error);
