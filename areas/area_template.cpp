#include "areas/area_template.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t SettingAlwaysOn = 1;
constexpr uint16_t FlagWordBit = 0x0001;
constexpr uint16_t LowByteMask = 0xFF;

#define STAMPED(name, kind)                                                                 \
    RecordField {                                                                           \
#name, offsetof(MessageAreaRecord, name), sizeof(MessageAreaRecord::name), kind, 0, \
            RecordFieldSource::Stamp, 0, 0, 0                                               \
    }
#define OWN(name, kind, value)                                                              \
    RecordField {                                                                           \
#name, offsetof(MessageAreaRecord, name), sizeof(MessageAreaRecord::name), kind, 0, \
            RecordFieldSource::Template, 0, 0, value                                        \
    }
#define OWN_FLAG(n)                                                                                \
    RecordField {                                                                                  \
        "flag" #n, offsetof(MessageAreaRecord, areaFlags), sizeof(uint16_t), RecordFieldKind::Bit, \
            n, RecordFieldSource::Template, 0, 0, 0                                                \
    }
#define FROM(name, kind)                                                                    \
    RecordField {                                                                           \
#name, offsetof(MessageAreaRecord, name), sizeof(MessageAreaRecord::name), kind, 0, \
            RecordFieldSource::Defaults, offsetof(DefaultsConfig, name),                    \
            sizeof(DefaultsConfig::name), 0                                                 \
    }
#define FLAG_FROM(n)                                                                               \
    RecordField {                                                                                  \
        "flag" #n, offsetof(MessageAreaRecord, areaFlags), sizeof(uint16_t), RecordFieldKind::Bit, \
            n, RecordFieldSource::Defaults, offsetof(DefaultsConfig, flag##n),                     \
            sizeof(DefaultsConfig::flag##n), 0                                                     \
    }

constexpr RecordField Fields[] = {
    STAMPED(description, RecordFieldKind::Text),
    STAMPED(baseName, RecordFieldKind::Text),
    // New areas start with an empty text91 whatever the last record held.
    OWN(text91, RecordFieldKind::Text, 0),
    OWN(setting272, RecordFieldKind::Byte, SettingAlwaysOn),
    OWN(setting273, RecordFieldKind::Byte, SettingAlwaysOn),
    OWN_FLAG(11),
    OWN_FLAG(12),
    OWN_FLAG(13),
    OWN_FLAG(14),
    OWN_FLAG(15),
    STAMPED(creationTime, RecordFieldKind::Number),
    STAMPED(sequenceNumber, RecordFieldKind::Number),
    FROM(baseFormat, RecordFieldKind::Byte),
    FROM(setting271, RecordFieldKind::Byte),
    FROM(setting330, RecordFieldKind::Byte),
    FROM(setting329, RecordFieldKind::Byte),
    FROM(setting325, RecordFieldKind::Byte),
    FROM(setting326, RecordFieldKind::Byte),
    FROM(setting339, RecordFieldKind::Byte),
    FROM(setting327, RecordFieldKind::Byte),
    FROM(setting328, RecordFieldKind::Byte),
    FROM(maxMessages, RecordFieldKind::Word),
    FROM(maxDays, RecordFieldKind::Word),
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
    FROM(baseDirectory, RecordFieldKind::Text),
    FROM(text100, RecordFieldKind::Text),
    FROM(text141, RecordFieldKind::Text),
    FROM(text182, RecordFieldKind::Text),
    FROM(text223, RecordFieldKind::Text),
    FROM(text274, RecordFieldKind::Text),
};

#undef STAMPED
#undef OWN
#undef OWN_FLAG
#undef FROM
#undef FLAG_FROM

// Every field of default.dat is carried, and the two kinds of flags make up
// the 16 bits of areaFlags.
constexpr size_t CountOf(RecordFieldSource source, RecordFieldKind kind) {
    size_t count = 0;
    for (const RecordField& field : Fields) {
        count += field.source == source && field.kind == kind ? 1 : 0;
    }
    return count;
}
static_assert(CountOf(RecordFieldSource::Defaults, RecordFieldKind::Bit) +
                  CountOf(RecordFieldSource::Template, RecordFieldKind::Bit) ==
              sizeof(MessageAreaRecord::areaFlags) * 8);
constexpr size_t DefaultsBytes() {
    size_t bytes = 0;
    for (const RecordField& field : Fields) {
        bytes += field.source == RecordFieldSource::Defaults ? field.defaultsSize : 0;
    }
    return bytes;
}
static_assert(DefaultsBytes() == DefaultsConfigSize);

uint8_t* Bytes(MessageAreaRecord& record) {
    return reinterpret_cast<uint8_t*>(&record);
}
const uint8_t* Bytes(const MessageAreaRecord& record) {
    return reinterpret_cast<const uint8_t*>(&record);
}

uint16_t WordAt(const uint8_t* bytes) {
    uint16_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void PutWord(uint8_t* bytes, uint16_t value) {
    std::memcpy(bytes, &value, sizeof value);
}

void PutBit(uint8_t* flags, int bit, bool on) {
    const auto mask = static_cast<uint16_t>(1u << bit);
    const uint16_t word = WordAt(flags);
    PutWord(flags, static_cast<uint16_t>(on ? word | mask : word & ~mask));
}

// A default text (length-prefixed by now) into a record field of fieldSize
// bytes: the length byte, the characters cut to the field's capacity, and a
// zero byte when there is room after a non-empty text.
void CopyDefaultText(uint8_t* field, size_t fieldSize, const uint8_t* text) {
    const size_t capacity = fieldSize - 1;
    const size_t length = std::min<size_t>(text[0], capacity);
    field[0] = static_cast<uint8_t>(length);
    std::memcpy(field + 1, text + 1, length);
    if (length >= 1 && length < capacity) {
        field[length + 1] = 0;
    }
}

// The zero-terminated value into the start of a field, bounded by it, with
// its zero byte where it fits.
void CopyWithZero(char* field, size_t fieldSize, const char* value) {
    size_t length = 0;
    while (length < fieldSize - 1 && value[length] != '\0') {
        ++length;
    }
    std::memcpy(field, value, length);
    field[length] = '\0';
}

}  // namespace

std::span<const RecordField> RecordFields() {
    return Fields;
}

void BuildAreaTemplate(DefaultsConfig& defaults, MessageAreaRecord& areaTemplate) {
    auto* from = reinterpret_cast<uint8_t*>(&defaults);
    uint8_t* to = Bytes(areaTemplate);
    for (const RecordField& field : Fields) {
        uint8_t* place = to + field.offset;
        if (field.source == RecordFieldSource::Template) {
            if (field.kind == RecordFieldKind::Bit) {
                PutBit(place, field.bit, field.value != 0);
            } else {
                place[0] = field.value;  // a text's length byte, or the byte
            }
            continue;
        }
        if (field.source != RecordFieldSource::Defaults) {
            continue;
        }
        uint8_t* given = from + field.defaultsOffset;
        switch (field.kind) {
            case RecordFieldKind::Text:
                ToLengthPrefixed(reinterpret_cast<char*>(given), field.defaultsSize);
                CopyDefaultText(place, field.size, given);
                break;
            case RecordFieldKind::Byte:
                place[0] = static_cast<uint8_t>(WordAt(given) & LowByteMask);
                break;
            case RecordFieldKind::Word:
                PutWord(place, WordAt(given));
                break;
            case RecordFieldKind::Bit:
                PutBit(place, field.bit, (WordAt(given) & FlagWordBit) != 0);
                break;
            case RecordFieldKind::Number:
                break;  // default.dat has no 32-bit field
        }
    }
}

void StampAreaRecord(MessageAreaRecord& record, const char* description, const char* baseName,
                     uint32_t creationTime) {
    CopyWithZero(record.description, sizeof record.description, description);
    CopyWithZero(record.baseName, sizeof record.baseName, baseName);
    record.sequenceNumber = record.sequenceNumber + 1;
    record.creationTime = creationTime;
    ToLengthPrefixed(record.description, sizeof record.description);
    ToLengthPrefixed(record.baseName, sizeof record.baseName);
}

bool SameTemplate(const MessageAreaRecord& a, const MessageAreaRecord& b) {
    MessageAreaRecord left = a;
    MessageAreaRecord right = b;
    for (const RecordField& field : Fields) {
        if (field.source == RecordFieldSource::Stamp) {
            std::memset(Bytes(left) + field.offset, 0, field.size);
            std::memset(Bytes(right) + field.offset, 0, field.size);
        }
    }
    return std::memcmp(&left, &right, sizeof left) == 0;
}

unsigned long RecordFieldNumber(const MessageAreaRecord& record, const RecordField& field) {
    const uint8_t* place = Bytes(record) + field.offset;
    switch (field.kind) {
        case RecordFieldKind::Byte:
            return place[0];
        case RecordFieldKind::Word:
            return WordAt(place);
        case RecordFieldKind::Bit:
            return (static_cast<unsigned>(WordAt(place)) >> field.bit) & 1u;
        case RecordFieldKind::Number: {
            uint32_t value = 0;
            std::memcpy(&value, place, sizeof value);
            return value;
        }
        case RecordFieldKind::Text:
            break;
    }
    return 0;
}

std::string RecordFieldText(const MessageAreaRecord& record, const RecordField& field) {
    return LengthPrefixedText(reinterpret_cast<const char*>(Bytes(record) + field.offset),
                              field.size);
}
