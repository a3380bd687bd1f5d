/*
 * Looks up one record of MAREAS.DAT and carries its values over to default.dat's layout.
 * FindNamedArea finds the file, scans it for a record number or base name and fills a NamedArea,
 * which TakeAreaIntoDefaults and PrintArea take as input. Both pass the record through
 * TakeAreaFields into a ConfigImage in memory; writing that image to disk is left to the caller.
 * The source of each entry in RecordFields() decides where it goes: Defaults fields enter the
 * image, the others are listed by UncarriedFields.
 */
#include "tools/zovekcfg/area_like.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "areas/area_reader.h"
#include "areas/area_template.h"
#include "areas/path_chain.h"
#include "echoes/run_failure.h"
#include "host/ascii.h"
#include "host/host_io.h"
#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr char BaseDirectoryField[] = "baseDirectory";
constexpr char NewAreasEmpty[] = "empty";
// MAREAS.DAT is read this many records at a time.
constexpr size_t RecordsPerRead = 1024;

// True only if the whole text is a decimal number that fits size_t: from_chars accepts no sign or
// leading space, and end has to reach the last character. "12" and "012" both give 12. "12ab" is
// refused, but from_chars has stored 12 in number by then, so the value means nothing after false.
bool IsRecordNumber(const std::string& area, size_t* number) {
    const char* last = area.data() + area.size();
    const auto [end, status] = std::from_chars(area.data(), last, *number);
    return !area.empty() && status == std::errc() && end == last;
}

// A given main replaces the search for one: its CONFIG.TG is read here and the path is built from
// dataPath. FindAreasFile loads the drive mappings itself, so only the second way has to do it
// before ResolveHostPath.
bool AreasFileOf(const MainConfig* main, std::string* hostPath, std::string* error) {
    if (main == nullptr) {
        return FindAreasFile(hostPath, error);
    }
    if (!LoadDriveMappings(error)) {
        return false;
    }
    TelegardConfig config{};
    ConfigFailure failure{};
    if (!ReadTelegardConfig(*main, &config, &failure)) {
        *error = DosProblemText(ConfigRunFailure(failure));
        return false;
    }
    return ResolveHostPath(AreasFilePathIn(config.dataPath), hostPath, error);
}

// The records of the file in turn, read through one reader: the number of
// the one record area names (a record number, or the one base name); false
// with the reason, as FindNamedArea gives it.
bool FindNumber(const std::string& area, AreaRecordReader* reader, size_t* number,
                std::string* error) {
    const std::string& path = reader->Path();
    const bool byNumber = IsRecordNumber(area, number);
    if (!byNumber) {
        *number = 0;  // a base name that begins with digits is no number
    }
    std::string holders;
    MessageAreaRecord record;
    // Runs to the end of the file even when a number was given or a match is found: the final
    // count is needed for the range check, the tail shows a damaged file, and a later match shows
    // a duplicate name.
    while (reader->Next(&record)) {
        // number keeps the first match while holders collects them all, as in "3, 7". A comma in
        // holders is what later tells that the name is not unique.
        if (!byNumber && SameIgnoringCase(LengthPrefixedText(record.baseName), area)) {
            holders += (holders.empty() ? "" : ", ") + std::to_string(reader->Number());
            *number = *number == 0 ? reader->Number() : *number;
        }
    }
    if (reader->Stop() == RecordStop::ReadFailed) {
        *error = path + ": read error";
        return false;
    }
    // After the loop Number() stands at the count of whole records. Two records and 100 bytes over
    // give 2 * 380 + 100, the 860 bytes the message names.
    const size_t count = reader->Number();
    if (reader->TailBytes() != 0) {
        *error = path + " is damaged: its " +
                 std::to_string(count * MessageAreaRecordSize + reader->TailBytes()) +
                 " bytes are not a whole number of 380-byte records";
        return false;
    }
    // The number is still as the user typed it, so 0 and anything past count have to be turned
    // down before FindNamedArea passes it to At.
    if (byNumber) {
        if (*number == 0 || *number > count) {
            *error = path + " has " + std::to_string(count) + " records; there is no record " +
                     area + " (zovekcfg areas lists them)";
            return false;
        }
    } else {
        if (*number == 0) {
            *error = "no record of " + path + " has the base name " + Quoted(area) +
                     " (zovekcfg areas lists them)";
            return false;
        }
        if (holders.find(',') != std::string::npos) {
            *error = "records " + holders + " of " + path + " all have the base name " +
                     Quoted(area) + "; name one by its number";
            return false;
        }
    }
    return true;
}

}  // namespace

// Once the file is open, failures are carried in read instead of returning early, so the
// descriptor is closed on each path. found is filled step by step: after false it may hold a path
// and a number with no matching record, so use it only after true.
bool FindNamedArea(const std::string& area, const MainConfig* main, NamedArea* found,
                   std::string* error) {
    if (!AreasFileOf(main, &found->areasFile, error)) {
        return false;
    }
    const char* path = found->areasFile.c_str();
    const int fd = HostOpen(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        *error = found->areasFile + ": " + std::strerror(errno);
        return false;
    }
    AreaRecordReader reader = AreaRecordReader::OnDescriptor(fd, found->areasFile, RecordsPerRead);
    size_t number = 0;
    bool read = FindNumber(area, &reader, &number, error);
    // The scan has run past the wanted record to the end of the file, so the record is fetched
    // again by its number.
    if (read && !reader.At(number, &found->record)) {
        *error = found->areasFile + ": read error";
        read = false;
    }
    HostClose(fd, path);
    found->number = number;
    return read;
}

// The two layouts are joined by name alone: each Defaults entry of RecordFields() needs a config
// field of the same name, as the pointer from FindConfigField is used without a test.
void TakeAreaFields(const MessageAreaRecord& record, ConfigImage* image) {
    for (const RecordField& carried : RecordFields()) {
        if (carried.source != RecordFieldSource::Defaults) {
            continue;
        }
        const ConfigField& field = *FindConfigField(carried.name);
        if (carried.kind == RecordFieldKind::Text) {
            StoreFieldText(image, field, RecordFieldText(record, carried));
        } else {
            StoreFieldNumber(image, field, static_cast<long>(RecordFieldNumber(record, carried)));
        }
    }
}

// The pointers lead into the ConfigFields table itself, not to copies, which lets
// TakeAreaIntoDefaults compare fields by address.
std::vector<const ConfigField*> AreaCarriedFields() {
    std::vector<const ConfigField*> fields;
    for (size_t i = 0; i < ConfigFieldCount; ++i) {
        if (ConfigFields[i].file == ConfigDefaults) {
            fields.push_back(&ConfigFields[i]);
        }
    }
    return fields;
}

std::vector<UncarriedField> UncarriedFields(const MessageAreaRecord& record, const CodePage& page) {
    std::vector<UncarriedField> fields;
    for (const RecordField& field : RecordFields()) {
        if (field.source == RecordFieldSource::Defaults) {
            continue;
        }
        const bool text = field.kind == RecordFieldKind::Text;
        std::string value = text ? BoardTextForTerminal(RecordFieldText(record, field), page)
                                 : std::to_string(RecordFieldNumber(record, field));
        const char* newAreas = nullptr;
        // Template fields get a fixed value in new areas: texts are empty, and a number shows as
        // "1" for any nonzero value, else "0". Other sources leave newAreas null. The pointers are
        // to constants, so they stay valid after the list is gone.
        if (field.source == RecordFieldSource::Template) {
            newAreas = text ? NewAreasEmpty : field.value != 0 ? "1" : "0";
        }
        fields.push_back({field.name, std::move(value), newAreas});
    }
    return fields;
}

namespace {

std::string AreaName(const NamedArea& area, const CodePage& page) {
    return "record " + std::to_string(area.number) + " (" +
           BoardTextForTerminal(LengthPrefixedText(area.record.baseName), page) + ") of " +
           Utf8ForTerminal(area.areasFile);
}

// For flag11 with the value 1 and newAreas "0" the line is "  flag11 = 1  (new areas get 0)"; a
// null newAreas leaves out the part in brackets.
std::string FieldLine(const std::string& name, const std::string& value, const char* newAreas) {
    std::string line = "  " + name + " = " + value;
    if (newAreas != nullptr) {
        line += std::string("  (new areas get ") + newAreas + ")";
    }
    return line + "\n";
}

}  // namespace

// Takes every carried field first, then puts some back from before, which therefore has to be
// copied ahead of any change. Names in kept must be known to FindConfigField, since its result is
// used without a test.
std::string TakeAreaIntoDefaults(const NamedArea& area, const std::vector<std::string>& kept,
                                 ConfigImage* image, const char* command) {
    const ConfigImage before = *image;
    std::vector<const ConfigField*> restored;
    // Puts back just the field's own bytes; old and new range have the same size, so the offsets
    // of later fields do not move. Noting the field in restored keeps it out of the report of what
    // was taken.
    auto restore = [&](const ConfigField& field) {
        ConfigBytes(image, field.file)
            .replace(field.offset, field.size, before.defaults, field.offset, field.size);
        restored.push_back(&field);
    };
    TakeAreaFields(area.record, image);
    for (const std::string& name : kept) {
        restore(*FindConfigField(name));
    }
    const ConfigField& directoryField = *FindConfigField(BaseDirectoryField);
    std::string reason;
    // The directory is tested where it lies in the image. A refusal does not fail the call: the
    // old bytes return and the reason goes to standard error, apart from the report.
    if (!CheckDirectory(
            ZeroTerminatedText(image->defaults, directoryField.offset, directoryField.size),
            &reason)) {
        // Has to come before the note, which reads the value that stays from the image.
        restore(directoryField);
        std::fprintf(stderr,
                     "zovekcfg: %s: note: baseDirectory is not taken: %s; default.dat keeps %s\n",
                     command, Utf8ForTerminal(reason).c_str(),
                     Quoted(FieldValueText(*image, directoryField)).c_str());
    }
    std::string report = "default.dat took from " + AreaName(area, image->codePage) + ":\n";
    for (const ConfigField* field : AreaCarriedFields()) {
        if (std::find(restored.begin(), restored.end(), field) == restored.end()) {
            report += FieldLine(field->name, FieldValueText(*image, *field), nullptr);
        }
    }
    report += "default.dat cannot carry:\n";
    for (const UncarriedField& field : UncarriedFields(area.record, image->codePage)) {
        // Fields with a null newAreas hold the area's own values and are left out here; PrintArea
        // lists them as well.
        if (field.newAreas != nullptr) {
            report += FieldLine(field.name, field.value, field.newAreas);
        }
    }
    return report;
}

// Fills a scratch image, dropped on return, so that the values go through the same FieldValueText
// as those of a real default.dat. The image needs the page set before the lines are built, as
// FieldValueText is given no page of its own.
void PrintArea(const NamedArea& area, const CodePage& page) {
    ConfigImage image = NewConfigImage("", "", BaseFormatNone);
    image.codePage = page;
    TakeAreaFields(area.record, &image);
    std::printf("The fields of %s, under default.dat's names:\n", AreaName(area, page).c_str());
    for (const ConfigField* field : AreaCarriedFields()) {
        std::fputs(FieldLine(field->name, FieldValueText(image, *field), nullptr).c_str(), stdout);
    }
    std::printf("Not in default.dat:\n");
    for (const UncarriedField& field : UncarriedFields(area.record, page)) {
        std::fputs(FieldLine(field.name, field.value, field.newAreas).c_str(), stdout);
    }
}
