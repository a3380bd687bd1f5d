// The table of the record's fields against what builds and stamps records:
// the stamp writes the stamped fields and nothing else, the template comparison
// sees every other byte, and a template read back field by field gives
// default.dat's values.
#include "areas/area_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t Filler = 0xA5;

MessageAreaRecord Filled() {
    MessageAreaRecord record;
    std::memset(&record, Filler, sizeof record);
    return record;
}

// The offsets the stamped fields of the table cover.
std::vector<bool> StampedBytes() {
    std::vector<bool> stamped(sizeof(MessageAreaRecord), false);
    for (const RecordField& field : RecordFields()) {
        if (field.source == RecordFieldSource::Stamp) {
            for (size_t i = 0; i < field.size; ++i) {
                stamped[field.offset + i] = true;
            }
        }
    }
    return stamped;
}

TEST(AreaTemplate, TheStampWritesTheStampedFieldsAndNothingElse) {
    const MessageAreaRecord before = Filled();
    MessageAreaRecord after = before;
    StampAreaRecord(after, "A much longer description than forty characters can hold", "NEWNAME",
                    0x01020304);
    const std::vector<bool> stamped = StampedBytes();
    const auto* was = reinterpret_cast<const uint8_t*>(&before);
    const auto* now = reinterpret_cast<const uint8_t*>(&after);
    for (size_t i = 0; i < sizeof after; ++i) {
        if (!stamped[i]) {
            EXPECT_EQ(now[i], was[i]) << "byte " << i << " is no stamped field's";
        }
    }
    EXPECT_EQ(LengthPrefixedText(after.baseName), "NEWNAME");
    EXPECT_EQ(LengthPrefixedText(after.description).size(), sizeof after.description - 1);
    const uint32_t sequence = after.sequenceNumber;  // copied: packed fields are unaligned
    const uint32_t time = after.creationTime;
    EXPECT_EQ(sequence, 0xA5A5A5A5u + 1);
    EXPECT_EQ(time, 0x01020304u);
}

TEST(AreaTemplate, SameTemplateSeesEveryByteButTheStamped) {
    const std::vector<bool> stamped = StampedBytes();
    const MessageAreaRecord reference = Filled();
    for (size_t i = 0; i < sizeof reference; ++i) {
        MessageAreaRecord changed = reference;
        reinterpret_cast<uint8_t*>(&changed)[i] ^= 0xFF;
        EXPECT_EQ(SameTemplate(changed, reference), stamped[i]) << "byte " << i;
    }
}

// Built over a last record of filler bytes, each field default.dat gives
// reads back as default.dat has it (a byte its low byte, a flag bit 0 of its
// word, a text cut to the record's field); the template's own fields hold
// their values whatever the last record held.
TEST(AreaTemplate, EachFieldReadsBackAsDefaultsGaveIt) {
    DefaultsConfig defaults{};
    auto* bytes = reinterpret_cast<uint8_t*>(&defaults);
    for (size_t i = 0; i < sizeof defaults; ++i) {
        bytes[i] = static_cast<uint8_t>(0x31 + i % 40);  // printable, never zero
    }
    std::strcpy(defaults.text100, "a text");
    const DefaultsConfig given = defaults;
    MessageAreaRecord areaTemplate = Filled();
    BuildAreaTemplate(defaults, areaTemplate);
    for (const RecordField& field : RecordFields()) {
        SCOPED_TRACE(field.name);
        const uint8_t* from = reinterpret_cast<const uint8_t*>(&given) + field.defaultsOffset;
        uint16_t word = 0;
        std::memcpy(&word, from, sizeof word);
        switch (field.source) {
            case RecordFieldSource::Defaults:
                if (field.kind == RecordFieldKind::Text) {
                    const std::string text(
                        reinterpret_cast<const char*>(from),
                        strnlen(reinterpret_cast<const char*>(from), field.defaultsSize - 1));
                    EXPECT_EQ(RecordFieldText(areaTemplate, field), text.substr(0, field.size - 1));
                } else if (field.kind == RecordFieldKind::Byte) {
                    EXPECT_EQ(RecordFieldNumber(areaTemplate, field), word & 0xFFu);
                } else if (field.kind == RecordFieldKind::Bit) {
                    EXPECT_EQ(RecordFieldNumber(areaTemplate, field), word & 1u);
                } else {
                    EXPECT_EQ(RecordFieldNumber(areaTemplate, field), word);
                }
                break;
            case RecordFieldSource::Template:
                if (field.kind == RecordFieldKind::Text) {
                    EXPECT_EQ(RecordFieldText(areaTemplate, field), "");
                } else {
                    EXPECT_EQ(RecordFieldNumber(areaTemplate, field), field.value);
                }
                break;
            case RecordFieldSource::Stamp:
                break;
        }
    }
    EXPECT_EQ(areaTemplate.reserved340[0], Filler);  // no field's: the last record's
}

}  // namespace
