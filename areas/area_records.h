// The fixed-size little-endian records of zovek.dat, default.dat, CONFIG.TG,
// MAREAS.DAT and MAREAS.IDX, as plain packed structs checked field by field,
// and the in-place conversions of Telegard's length-prefixed strings.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the records are read and written in host order, which must be little-endian");

inline constexpr size_t MainConfigSize = 134;
inline constexpr size_t DefaultsConfigSize = 330;
inline constexpr size_t TelegardConfigSize = 7076;
inline constexpr size_t MessageAreaRecordSize = 380;
inline constexpr size_t AreaIndexEntrySize = 11;

inline constexpr size_t DirectoryFieldSize = 41;  // 40 characters and a zero byte
inline constexpr size_t DirectoryMaxLength = 40;
inline constexpr size_t PathBufferSize = 80;  // 79 characters and a zero byte
inline constexpr size_t IndexNameMaxLength = 10;

#pragma pack(push, 1)

// zovek.dat
struct MainConfig {
    char systemDirectory[DirectoryFieldSize];  // zero-terminated, ends with its backslash
    uint16_t createBases;                      // 1: create message base files
    uint8_t reserved43[91];
};

// default.dat: the values every new area receives.
struct DefaultsConfig {
    uint16_t baseFormat;  // 1 JAM, 2 Squish
    uint16_t setting271;
    uint16_t setting330;
    uint16_t setting329;
    uint16_t setting325;
    uint16_t setting326;
    uint16_t setting339;
    uint16_t setting327;
    uint16_t setting328;
    int16_t maxMessages;
    uint16_t maxDays;
    uint16_t flag0;
    uint16_t flag1;
    uint16_t flag2;
    uint16_t flag3;
    uint16_t flag4;
    uint16_t flag5;
    uint16_t flag6;
    uint16_t flag7;
    uint16_t flag8;
    uint16_t flag9;
    uint16_t flag10;
    char baseDirectory[DirectoryFieldSize];
    char text100[41];
    char text141[41];
    char text182[41];
    char text223[41];
    char text274[81];
};

// The first 7076 bytes of CONFIG.TG; only dataPath is used.
struct TelegardConfig {
    uint8_t reserved0[2];
    char dataPath[TelegardConfigSize - 2];  // length byte, then the characters
};

// One record of MAREAS.DAT. String fields are length-prefixed.
struct MessageAreaRecord {
    char description[41];
    char baseDirectory[41];
    char baseName[9];
    char text91[9];
    char text100[41];
    char text141[41];
    char text182[41];
    char text223[41];
    uint16_t maxMessages;
    uint16_t maxDays;
    uint16_t areaFlags;
    uint8_t baseFormat;
    uint8_t setting271;
    uint8_t setting272;
    uint8_t setting273;
    char text274[51];
    uint8_t setting325;
    uint8_t setting326;
    uint8_t setting327;
    uint8_t setting328;
    uint8_t setting329;
    uint8_t setting330;
    uint32_t creationTime;
    uint32_t sequenceNumber;
    uint8_t setting339;
    uint8_t reserved340[40];
};

// One record of MAREAS.IDX.
struct AreaIndexEntry {
    uint8_t length;
    char indexName[AreaIndexEntrySize - 1];
};

#pragma pack(pop)

static_assert(sizeof(MainConfig) == MainConfigSize);
static_assert(offsetof(MainConfig, systemDirectory) == 0);
static_assert(offsetof(MainConfig, createBases) == 41);
static_assert(offsetof(MainConfig, reserved43) == 43);

static_assert(sizeof(DefaultsConfig) == DefaultsConfigSize);
static_assert(offsetof(DefaultsConfig, baseFormat) == 0);
static_assert(offsetof(DefaultsConfig, setting271) == 2);
static_assert(offsetof(DefaultsConfig, setting330) == 4);
static_assert(offsetof(DefaultsConfig, setting329) == 6);
static_assert(offsetof(DefaultsConfig, setting325) == 8);
static_assert(offsetof(DefaultsConfig, setting326) == 10);
static_assert(offsetof(DefaultsConfig, setting339) == 12);
static_assert(offsetof(DefaultsConfig, setting327) == 14);
static_assert(offsetof(DefaultsConfig, setting328) == 16);
static_assert(offsetof(DefaultsConfig, maxMessages) == 18);
static_assert(offsetof(DefaultsConfig, maxDays) == 20);
static_assert(offsetof(DefaultsConfig, flag0) == 22);
static_assert(offsetof(DefaultsConfig, flag10) == 42);
static_assert(offsetof(DefaultsConfig, baseDirectory) == 44);
static_assert(offsetof(DefaultsConfig, text100) == 85);
static_assert(offsetof(DefaultsConfig, text141) == 126);
static_assert(offsetof(DefaultsConfig, text182) == 167);
static_assert(offsetof(DefaultsConfig, text223) == 208);
static_assert(offsetof(DefaultsConfig, text274) == 249);

static_assert(sizeof(TelegardConfig) == TelegardConfigSize);
static_assert(offsetof(TelegardConfig, dataPath) == 2);

static_assert(sizeof(MessageAreaRecord) == MessageAreaRecordSize);
static_assert(offsetof(MessageAreaRecord, description) == 0);
static_assert(offsetof(MessageAreaRecord, baseDirectory) == 41);
static_assert(offsetof(MessageAreaRecord, baseName) == 82);
static_assert(offsetof(MessageAreaRecord, text91) == 91);
static_assert(offsetof(MessageAreaRecord, text100) == 100);
static_assert(offsetof(MessageAreaRecord, text141) == 141);
static_assert(offsetof(MessageAreaRecord, text182) == 182);
static_assert(offsetof(MessageAreaRecord, text223) == 223);
static_assert(offsetof(MessageAreaRecord, maxMessages) == 264);
static_assert(offsetof(MessageAreaRecord, maxDays) == 266);
static_assert(offsetof(MessageAreaRecord, areaFlags) == 268);
static_assert(offsetof(MessageAreaRecord, baseFormat) == 270);
static_assert(offsetof(MessageAreaRecord, setting271) == 271);
static_assert(offsetof(MessageAreaRecord, setting272) == 272);
static_assert(offsetof(MessageAreaRecord, setting273) == 273);
static_assert(offsetof(MessageAreaRecord, text274) == 274);
static_assert(offsetof(MessageAreaRecord, setting325) == 325);
static_assert(offsetof(MessageAreaRecord, setting326) == 326);
static_assert(offsetof(MessageAreaRecord, setting327) == 327);
static_assert(offsetof(MessageAreaRecord, setting328) == 328);
static_assert(offsetof(MessageAreaRecord, setting329) == 329);
static_assert(offsetof(MessageAreaRecord, setting330) == 330);
static_assert(offsetof(MessageAreaRecord, creationTime) == 331);
static_assert(offsetof(MessageAreaRecord, sequenceNumber) == 335);
static_assert(offsetof(MessageAreaRecord, setting339) == 339);
static_assert(offsetof(MessageAreaRecord, reserved340) == 340);

static_assert(sizeof(AreaIndexEntry) == AreaIndexEntrySize);
static_assert(offsetof(AreaIndexEntry, indexName) == 1);

// A length-prefixed field of fieldSize bytes (capacity fieldSize - 1) becomes
// a zero-terminated string at its start, in place; a length byte beyond the
// capacity is taken as the capacity, so nothing past the field is touched.
void ToZeroTerminated(char* field, size_t fieldSize);
// The zero-terminated string at the start of a field (no zero byte: the whole
// field, cut to the capacity) becomes length-prefixed, in place.
void ToLengthPrefixed(char* field, size_t fieldSize);

// The text of a length-prefixed field of fieldSize bytes, the one reading of
// such a field every reader of the records takes: the characters its length
// byte counts, cut to the field's capacity and at their first zero byte.
std::string LengthPrefixedText(const char* field, size_t fieldSize);
template <size_t N>
std::string LengthPrefixedText(const char (&field)[N]) {
    return LengthPrefixedText(field, N);
}
