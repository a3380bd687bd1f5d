// The new-area template and the record of MAREAS.DAT, field by field, in one
// table: which fields default.dat gives (and how its value sits in the
// record), which the template sets itself the same for every new area, and
// which the run stamps into each area's record. The template is built from
// it (default.dat into the last record), --like reads it backwards (a record
// into default.dat), and undo compares records by it (all but the stamped
// fields). A record's bytes that no field names (reserved340, and the bytes
// of a text field after its text) are the last record's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "areas/area_records.h"

// Where a record field's value comes from.
enum class RecordFieldSource {
    Defaults,  // default.dat's field of the same name
    Template,  // the template's own value, the same for every new area
    Stamp,     // the run's, for each area
};

// How the value sits in the record.
enum class RecordFieldKind {
    Text,    // length-prefixed characters
    Byte,    // one byte (from default.dat: the low byte of its 16 bits)
    Word,    // 16 bits
    Bit,     // one bit of the 16-bit areaFlags (from default.dat: bit 0 of its flag)
    Number,  // 32 bits
};

struct RecordField {
    const char* name;  // the record's (flagN for bit N of areaFlags) and default.dat's
    size_t offset;     // in the record
    size_t size;
    RecordFieldKind kind;
    int bit;  // with Bit
    RecordFieldSource source;
    size_t defaultsOffset;  // with Defaults: default.dat's field
    size_t defaultsSize;
    uint8_t value;  // with Template: a byte's or bit's value; a text is empty
};

// Every field of the record the template or the run sets: the stamped ones
// and the template's own first (in the order show --area lists them), then
// default.dat's in its file order.
std::span<const RecordField> RecordFields();

// The template from the defaults as read and the last record of MAREAS.DAT
// (all zero without one), in place: each default.dat field into its record
// field (the defaults' six texts made length-prefixed in place first), then
// the template's own values. A text is copied with its length byte, cut to
// the record field's capacity, and a zero byte after it where there is room.
void BuildAreaTemplate(DefaultsConfig& defaults, MessageAreaRecord& areaTemplate);

// An area's record from the template: the description and the base name
// (zero-terminated, cut to their fields, then length-prefixed), the next
// sequence number and the time.
void StampAreaRecord(MessageAreaRecord& record, const char* description, const char* baseName,
                     uint32_t creationTime);

// The two records hold the same bytes but in the stamped fields.
bool SameTemplate(const MessageAreaRecord& a, const MessageAreaRecord& b);

// A field's value in the record as a number (Byte, Word, Bit, Number) or as
// its characters (Text, to its length and its first zero byte).
unsigned long RecordFieldNumber(const MessageAreaRecord& record, const RecordField& field);
std::string RecordFieldText(const MessageAreaRecord& record, const RecordField& field);
