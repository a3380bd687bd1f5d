// On-disk headers of empty JAM and Squish message bases, as the published
// formats lay them out (little-endian).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "base headers are written as they lie in memory");

// The .MSI file that goes with every new base: two bytes of value 1.
inline constexpr uint8_t MsiContent[] = {0x01, 0x01};
inline constexpr size_t MsiSize = sizeof MsiContent;

inline constexpr uint8_t JamSignature[] = {'J', 'A', 'M', '\0'};
inline constexpr size_t JamSignatureSize = sizeof JamSignature;
inline constexpr size_t JamHeaderSize = 1024;
inline constexpr size_t JamReservedSize = 1000;
inline constexpr uint32_t JamFirstMessageNumber = 1;
// The password CRC of a base without a password: the CRC-32 of the empty
// password as JAM writers store it (all bits set). A reader that honours base
// passwords takes any other value for a password it must be given.
inline constexpr uint32_t JamNoPasswordCrc = 0xFFFFFFFF;

inline constexpr size_t SquishHeaderSize = 256;
inline constexpr size_t SquishBasePathSize = 80;  // 79 characters and a zero byte
inline constexpr size_t SquishReservedSize = 124;
inline constexpr uint32_t SquishFirstUniqueId = 1;
inline constexpr uint16_t SquishFrameHeaderSize = 28;

#pragma pack(push, 1)

struct JamBaseHeader {
    uint8_t signature[JamSignatureSize];  // "JAM" and a zero byte
    uint32_t creationTime;                // seconds since 1970-01-01 00:00 UTC
    uint32_t modificationCounter;
    uint32_t activeMessages;
    uint32_t passwordCrc;
    uint32_t baseMessageNumber;  // lowest message number of the index
    uint8_t reserved24[JamReservedSize];
};

struct SquishBaseHeader {
    uint16_t headerLength;
    uint16_t reserved2;
    uint32_t messageCount;
    uint32_t highestMessage;
    uint32_t protectedMessages;  // leading messages exempt from purging
    uint32_t highWaterMark;
    uint32_t nextUniqueId;
    char basePath[SquishBasePathSize];  // directory and base name, zero-terminated
    uint32_t firstFrame;
    uint32_t lastFrame;
    uint32_t firstFreeFrame;
    uint32_t lastFreeFrame;
    uint32_t endOfFile;
    int32_t maxMessages;
    uint16_t maxDays;
    uint16_t frameHeaderSize;
    uint8_t reserved132[SquishReservedSize];
};

#pragma pack(pop)

static_assert(sizeof(JamBaseHeader) == JamHeaderSize);
static_assert(offsetof(JamBaseHeader, signature) == 0);
static_assert(offsetof(JamBaseHeader, creationTime) == 4);
static_assert(offsetof(JamBaseHeader, modificationCounter) == 8);
static_assert(offsetof(JamBaseHeader, activeMessages) == 12);
static_assert(offsetof(JamBaseHeader, passwordCrc) == 16);
static_assert(offsetof(JamBaseHeader, baseMessageNumber) == 20);
static_assert(offsetof(JamBaseHeader, reserved24) == 24);

static_assert(sizeof(SquishBaseHeader) == SquishHeaderSize);
static_assert(offsetof(SquishBaseHeader, headerLength) == 0);
static_assert(offsetof(SquishBaseHeader, reserved2) == 2);
static_assert(offsetof(SquishBaseHeader, messageCount) == 4);
static_assert(offsetof(SquishBaseHeader, highestMessage) == 8);
static_assert(offsetof(SquishBaseHeader, protectedMessages) == 12);
static_assert(offsetof(SquishBaseHeader, highWaterMark) == 16);
static_assert(offsetof(SquishBaseHeader, nextUniqueId) == 20);
static_assert(offsetof(SquishBaseHeader, basePath) == 24);
static_assert(offsetof(SquishBaseHeader, firstFrame) == 104);
static_assert(offsetof(SquishBaseHeader, lastFrame) == 108);
static_assert(offsetof(SquishBaseHeader, firstFreeFrame) == 112);
static_assert(offsetof(SquishBaseHeader, lastFreeFrame) == 116);
static_assert(offsetof(SquishBaseHeader, endOfFile) == 120);
static_assert(offsetof(SquishBaseHeader, maxMessages) == 124);
static_assert(offsetof(SquishBaseHeader, maxDays) == 128);
static_assert(offsetof(SquishBaseHeader, frameHeaderSize) == 130);
static_assert(offsetof(SquishBaseHeader, reserved132) == 132);
