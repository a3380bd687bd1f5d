/*
 * Copies the values of one message area record into an in-memory image of default.dat, and words
 * what was taken and what has no place there. FindNamedArea locates the areas file, checks it and
 * fills a NamedArea, which the later steps take as their input. TakeAreaIntoDefaults changes the
 * caller's image, while PrintArea fills a scratch image just to show it; both get their values
 * through TakeAreaFields, which is driven by the CarriedFields table. UncarriedFields supplies the
 * remainder of the record for both outputs.
 */
#include "tools/zovekcfg/area_like.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "areas/path_chain.h"
#include "echoes/run_failure.h"
#include "host/ascii.h"
#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

// How a default.dat field's value sits in the record.
enum class Carry {
    Text,  // a length-prefixed string
    Byte,  // the low byte of the default
    Word,  // all 16 bits
    Bit,   // bit 0 of the default is a bit of areaFlags
};

struct CarriedField {
    const char* name;  // the default.dat field
    size_t offset;     // in the record
    // Used by Text alone; Byte and Word read a fixed width at offset, whatever stands here.
    size_t size;
    Carry carry;
    int bit;  // with Bit
};

// The member name doubles as the default.dat field name through #name, so a record member renamed
// on its own would no longer match its field.
#define FROM(name, carry)                                                                   \
    CarriedField {                                                                          \
#name, offsetof(MessageAreaRecord, name), sizeof(MessageAreaRecord::name), carry, 0 \
    }
// FLAG_FROM(3) yields the name "flag3" and bit 3; the offset is that of the whole areaFlags word
// for each flag.
#define FLAG_FROM(n)                                                                       \
    CarriedField {                                                                         \
        "flag" #n, offsetof(MessageAreaRecord, areaFlags), sizeof(uint16_t), Carry::Bit, n \
    }

// Each name must be one FindConfigField knows, because TakeAreaFields dereferences the result
// directly. The carry must suit the member's width: Word reads two bytes at the offset, Byte one.
constexpr CarriedField CarriedFields[] = {
    FROM(baseFormat, Carry::Byte),
    FROM(setting271, Carry::Byte),
    FROM(setting330, Carry::Byte),
    FROM(setting329, Carry::Byte),
    FROM(setting325, Carry::Byte),
    FROM(setting326, Carry::Byte),
    FROM(setting339, Carry::Byte),
    FROM(setting327, Carry::Byte),
    FROM(setting328, Carry::Byte),
    FROM(maxMessages, Carry::Word),
    FROM(maxDays, Carry::Word),
    FLAG_FROM(0),
    FLAG_FROM(1),
    FLAG_FROM(2),
    FLAG_FROM(3),
    FLAG_FROM(4),
    FLAG_FROM(5),
    FLAG_FROM(6),
    FLAG_FROM(7),
    FLAG_FROM(8),
    FLAG_FROM(9),
    FLAG_FROM(10),
    FROM(baseDirectory, Carry::Text),
    FROM(text100, Carry::Text),
    FROM(text141, Carry::Text),
    FROM(text182, Carry::Text),
    FROM(text223, Carry::Text),
    FROM(text274, Carry::Text),
};

#undef FROM
#undef FLAG_FROM

constexpr char BaseDirectoryField[] = "baseDirectory";

// The bits of areaFlags that new records get as zero, and what new records
// get in the bytes the template sets itself.
constexpr int FirstUncarriedFlag = 11;
// The first uncarried flag must stay one past the highest FLAG_FROM row. Otherwise a flag would be
// listed both as carried and as uncarried, or be left out of the uncarried list.
constexpr int LastFlagBit = 15;
// Kept as text because FieldLine prints them as they stand; "empty" is a word for the reader, not
// a stored value.
constexpr char NewAreasZero[] = "0";
constexpr char NewAreasOne[] = "1";
constexpr char NewAreasEmpty[] = "empty";

const uint8_t* RecordBytes(const MessageAreaRecord& record) {
    return reinterpret_cast<const uint8_t*>(&record);
}

// The characters of a length-prefixed field, cut to its capacity.
std::string PrefixedText(const uint8_t* field, size_t size) {
    // As large as a whole record, so a field of any size within one fits.
    char copy[MessageAreaRecordSize];
    // The record is const and the conversion works in place, so it is done on a copy.
    std::memcpy(copy, field, size);
    ToZeroTerminated(copy, size);
    return std::string(copy);
}

// Copying the bytes avoids a misaligned read; the value comes out in the host's byte order.
uint16_t Word(const uint8_t* field) {
    uint16_t value = 0;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// True only if the whole string is decimal digits that fit size_t: "7" and "007" both give 7. A
// value too large returns false and leaves number as it was.
bool IsRecordNumber(const std::string& area, size_t* number) {
    const char* last = area.data() + area.size();
    const auto [end, status] = std::from_chars(area.data(), last, *number);
    return !area.empty() && status == std::errc() && end == last;
}

bool AreasFileOf(const MainConfig* main, std::string* hostPath, std::string* error) {
    if (main == nullptr) {
        return FindAreasFile(hostPath, error);
    }
    if (!LoadDriveMappings(error)) {
        return false;
    }
    TelegardConfig config{};
    ConfigFailure failure{};
    // This reader reports a ConfigFailure rather than text, so the message is made here; the other
    // calls are handed error directly.
    if (!ReadTelegardConfig(*main, &config, &failure)) {
        *error = DosProblemText(ConfigRunFailure(failure));
        return false;
    }
    return ResolveHostPath(AreasFilePathIn(config.dataPath), hostPath, error);
}

}  // namespace

// On failure found may already hold areasFile; number and record are set only once a record has
// been chosen.
bool FindNamedArea(const std::string& area, const MainConfig* main, NamedArea* found,
                   std::string* error) {
    std::string bytes;
    if (!AreasFileOf(main, &found->areasFile, error) ||
        !ReadHostFile(found->areasFile, &bytes, error)) {
        return false;
    }
    const AreaListing listing = ListAreas(bytes);
    // For example, 1000 bytes are two records of 380 and 240 left over, so the file is refused
    // before any record is looked up.
    if (listing.fragmentBytes != 0) {
        *error = found->areasFile + " is damaged: its " + std::to_string(bytes.size()) +
                 " bytes are not a whole number of 380-byte records";
        return false;
    }
    size_t number = 0;
    // Digits are tried as a record number first, so an area whose base name is itself a number has
    // to be named by its record number.
    if (IsRecordNumber(area, &number)) {
        // Numbers start at 1; turning 0 away here keeps the number - 1 below from wrapping round.
        if (number == 0 || number > listing.rows.size()) {
            *error = found->areasFile + " has " + std::to_string(listing.rows.size()) +
                     " records; there is no record " + area + " (zovekcfg areas lists them)";
            return false;
        }
    } else {
        std::string holders;
        for (const AreaRow& row : listing.rows) {
            if (SameIgnoringCase(row.baseName, area)) {
                holders += (number == 0 ? "" : ", ") + std::to_string(row.number);
                number = number == 0 ? row.number : number;
            }
        }
        if (number == 0) {
            *error = "no record of " + found->areasFile + " has the base name " + Quoted(area) +
                     " (zovekcfg areas lists them)";
            return false;
        }
        if (holders.find(',') != std::string::npos) {
            *error = "records " + holders + " of " + found->areasFile + " all have the base name " +
                     Quoted(area) + "; name one by its number";
            return false;
        }
    }
    found->number = number;
    // Record 3 starts at byte 2 * 380 = 760.
    std::memcpy(&found->record, bytes.data() + (number - 1) * MessageAreaRecordSize,
                sizeof found->record);
    return true;
}

// Values pass through the StoreField calls one field at a time, so the record and default.dat need
// not share a layout.
void TakeAreaFields(const MessageAreaRecord& record, ConfigImage* image) {
    const uint8_t* bytes = RecordBytes(record);
    for (const CarriedField& carried : CarriedFields) {
        const ConfigField& field = *FindConfigField(carried.name);
        const uint8_t* place = bytes + carried.offset;
        switch (carried.carry) {
            case Carry::Text:
                StoreFieldText(image, field, PrefixedText(place, carried.size));
                break;
            case Carry::Byte:
                StoreFieldNumber(image, field, *place);
                break;
            case Carry::Word:
                StoreFieldNumber(image, field, Word(place));
                break;
            case Carry::Bit:
                // With areaFlags 0x0405, flag0, flag2 and flag10 are stored as 1 and the other
                // carried flags as 0.
                StoreFieldNumber(image, field, (Word(place) >> carried.bit) & 1);
                break;
        }
    }
}

// Chosen by file, not from CarriedFields: a default.dat field without a row in that table is still
// listed, with whatever value the image already had.
std::vector<const ConfigField*> AreaCarriedFields() {
    std::vector<const ConfigField*> fields;
    for (size_t i = 0; i < ConfigFieldCount; ++i) {
        if (ConfigFields[i].file == ConfigDefaults) {
            fields.push_back(&ConfigFields[i]);
        }
    }
    return fields;
}

// A null newAreas marks a value that belongs to the area itself. PrintArea shows these too, while
// TakeAreaIntoDefaults leaves them out of its report.
std::vector<UncarriedField> UncarriedFields(const MessageAreaRecord& record) {
    auto text = [](const char* field, size_t size) {
        return Cp437ForTerminal(PrefixedText(reinterpret_cast<const uint8_t*>(field), size));
    };
    std::vector<UncarriedField> fields = {
        {"description", text(record.description, sizeof record.description), nullptr},
        {"baseName", text(record.baseName, sizeof record.baseName), nullptr},
        {"text91", text(record.text91, sizeof record.text91), NewAreasEmpty},
        {"setting272", std::to_string(record.setting272), NewAreasOne},
        {"setting273", std::to_string(record.setting273), NewAreasOne},
    };
    // areaFlags 0x0800 gives "1" for flag11 and "0" for flag12 to flag15.
    for (int bit = FirstUncarriedFlag; bit <= LastFlagBit; ++bit) {
        fields.push_back({"flag" + std::to_string(bit),
                          std::to_string((record.areaFlags >> bit) & 1), NewAreasZero});
    }
    fields.push_back({"creationTime", std::to_string(record.creationTime), nullptr});
    fields.push_back({"sequenceNumber", std::to_string(record.sequenceNumber), nullptr});
    return fields;
}

namespace {

// The base name is CP437 text from the record and the path is UTF-8 from the host, hence two
// conversions.
std::string AreaName(const NamedArea& area) {
    return "record " + std::to_string(area.number) + " (" +
           Cp437ForTerminal(PrefixedText(reinterpret_cast<const uint8_t*>(area.record.baseName),
                                         sizeof area.record.baseName)) +
           ") of " + Utf8ForTerminal(area.areasFile);
}

// Gives, for example, "  setting272 = 3  (new areas get 1)"; a null newAreas drops the bracketed
// part.
std::string FieldLine(const std::string& name, const std::string& value, const char* newAreas) {
    std::string line = "  " + name + " = " + value;
    if (newAreas != nullptr) {
        line += std::string("  (new areas get ") + newAreas + ")";
    }
    return line + "\n";
}

}  // namespace

std::string TakeAreaIntoDefaults(const NamedArea& area, const std::vector<std::string>& kept,
                                 ConfigImage* image, const char* command) {
    // Must be copied before TakeAreaFields runs, as restore takes the old bytes from it.
    const ConfigImage before = *image;
    std::vector<const ConfigField*> restored;
    // Puts back the field's raw bytes, same offset and size, so the image keeps its length. The
    // source is the defaults part of before, so field has to belong to default.dat.
    auto restore = [&](const ConfigField& field) {
        ConfigBytes(image, field.file)
            .replace(field.offset, field.size, before.defaults, field.offset, field.size);
        restored.push_back(&field);
    };
    TakeAreaFields(area.record, image);
    // Everything is taken first and the kept fields are then put back, so TakeAreaFields needs no
    // notion of exceptions. Each name must be a known field.
    for (const std::string& name : kept) {
        restore(*FindConfigField(name));
    }
    const ConfigField& directoryField = *FindConfigField(BaseDirectoryField);
    std::string reason;
    // Checked after the kept fields are back, so it judges the directory the image now holds.
    if (!CheckDirectory(
            ZeroTerminatedText(image->defaults, directoryField.offset, directoryField.size),
            &reason)) {
        restore(directoryField);
        // Printed after the restore, so the value quoted is the one that stays. It goes to
        // standard error, apart from the report returned to the caller.
        std::fprintf(stderr,
                     "zovekcfg: %s: note: baseDirectory is not taken: %s; default.dat keeps %s\n",
                     command, Utf8ForTerminal(reason).c_str(),
                     Quoted(FieldValueText(*image, directoryField)).c_str());
    }
    std::string report = "default.dat took from " + AreaName(area) + ":\n";
    for (const ConfigField* field : AreaCarriedFields()) {
        // Compared by address, which relies on FindConfigField returning pointers into
        // ConfigFields, as AreaCarriedFields does.
        if (std::find(restored.begin(), restored.end(), field) == restored.end()) {
            report += FieldLine(field->name, FieldValueText(*image, *field), nullptr);
        }
    }
    report += "default.dat cannot carry:\n";
    for (const UncarriedField& field : UncarriedFields(area.record)) {
        if (field.newAreas != nullptr) {
            report += FieldLine(field.name, field.value, field.newAreas);
        }
    }
    return report;
}

void PrintArea(const NamedArea& area) {
    // A scratch image lets FieldValueText format the values just as it does for
    // TakeAreaIntoDefaults; the caller's configuration is not involved.
    ConfigImage image = NewConfigImage("", "", BaseFormatNone);
    TakeAreaFields(area.record, &image);
    std::printf("The fields of %s, under default.dat's names:\n", AreaName(area).c_str());
    for (const ConfigField* field : AreaCarriedFields()) {
        std::fputs(FieldLine(field->name, FieldValueText(image, *field), nullptr).c_str(), stdout);
    }
    std::printf("Not in default.dat:\n");
    for (const UncarriedField& field : UncarriedFields(area.record)) {
        std::fputs(FieldLine(field.name, field.value, field.newAreas).c_str(), stdout);
    }
}
