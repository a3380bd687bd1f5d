// A FidoNet packet of netmail messages, as zovekcfg areafix writes it: the
// type 2+ packet header (FTS-0001's type 2 header with the capability word
// and the point layout of FSC-0048), each message in FTS-0001's packed form,
// and the two zero bytes that end the packet. Integers are little-endian.
// The packet holds the passwords, so its bytes are a SecretText.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zovekcfg/secret_text.h"
#include "tools/zovekcfg/tosser_lines.h"

static_assert(std::endian::native == std::endian::little,
              "the packet is written in host order, which must be little-endian");

inline constexpr size_t PacketHeaderSize = 58;
inline constexpr size_t PackedMessageHeaderSize = 34;
inline constexpr size_t PacketPasswordSize = 8;
inline constexpr size_t PacketDateTimeSize = 20;  // "DD MMM YY  HH:MM:SS" and its zero byte

// The longest header strings of a packed message, without their zero byte
// (FTS-0001: toUserName and fromUserName 36 bytes, subject 72, each with it).
inline constexpr size_t MessageNameMost = 35;
inline constexpr size_t MessageSubjectMost = 71;

#pragma pack(push, 1)

// FTS-0001's packet header with the type 2+ fields of FSC-0039 and
// FSC-0048 from offset 38.
struct PacketHeader {
    uint16_t origNode;
    uint16_t destNode;
    uint16_t year;   // e.g. 2026
    uint16_t month;  // 0 January to 11 December
    uint16_t day;    // 1 to 31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t baud;
    uint16_t packetType;  // 2
    uint16_t origNet;     // a point's: 0xFFFF, its boss's net in auxNet (FSC-0048)
    uint16_t destNet;
    uint8_t productCodeLow;
    uint8_t revisionMajor;
    char password[PacketPasswordSize];  // zero-padded; all zero for none
    uint16_t qOrigZone;
    uint16_t qDestZone;
    uint16_t auxNet;           // a point's net when origNet is 0xFFFF, else 0
    uint16_t capabilityValid;  // the capability word with its bytes swapped
    uint8_t productCodeHigh;
    uint8_t revisionMinor;
    uint16_t capabilityWord;
    uint16_t origZone;
    uint16_t destZone;
    uint16_t origPoint;
    uint16_t destPoint;
    uint8_t productData[4];
};

// The fixed part of a packed message; the four zero-terminated strings
// (toUserName, fromUserName, subject, text) follow it.
struct PackedMessageHeader {
    uint16_t messageType;  // 2
    uint16_t origNode;
    uint16_t destNode;
    uint16_t origNet;
    uint16_t destNet;
    uint16_t attribute;
    uint16_t cost;
    char dateTime[PacketDateTimeSize];
};

#pragma pack(pop)

static_assert(sizeof(PacketHeader) == PacketHeaderSize);
static_assert(offsetof(PacketHeader, origNode) == 0);
static_assert(offsetof(PacketHeader, destNode) == 2);
static_assert(offsetof(PacketHeader, year) == 4);
static_assert(offsetof(PacketHeader, month) == 6);
static_assert(offsetof(PacketHeader, day) == 8);
static_assert(offsetof(PacketHeader, hour) == 10);
static_assert(offsetof(PacketHeader, minute) == 12);
static_assert(offsetof(PacketHeader, second) == 14);
static_assert(offsetof(PacketHeader, baud) == 16);
static_assert(offsetof(PacketHeader, packetType) == 18);
static_assert(offsetof(PacketHeader, origNet) == 20);
static_assert(offsetof(PacketHeader, destNet) == 22);
static_assert(offsetof(PacketHeader, productCodeLow) == 24);
static_assert(offsetof(PacketHeader, revisionMajor) == 25);
static_assert(offsetof(PacketHeader, password) == 26);
static_assert(offsetof(PacketHeader, qOrigZone) == 34);
static_assert(offsetof(PacketHeader, qDestZone) == 36);
static_assert(offsetof(PacketHeader, auxNet) == 38);
static_assert(offsetof(PacketHeader, capabilityValid) == 40);
static_assert(offsetof(PacketHeader, productCodeHigh) == 42);
static_assert(offsetof(PacketHeader, revisionMinor) == 43);
static_assert(offsetof(PacketHeader, capabilityWord) == 44);
static_assert(offsetof(PacketHeader, origZone) == 46);
static_assert(offsetof(PacketHeader, destZone) == 48);
static_assert(offsetof(PacketHeader, origPoint) == 50);
static_assert(offsetof(PacketHeader, destPoint) == 52);
static_assert(offsetof(PacketHeader, productData) == 54);

static_assert(sizeof(PackedMessageHeader) == PackedMessageHeaderSize);
static_assert(offsetof(PackedMessageHeader, messageType) == 0);
static_assert(offsetof(PackedMessageHeader, origNode) == 2);
static_assert(offsetof(PackedMessageHeader, destNode) == 4);
static_assert(offsetof(PackedMessageHeader, origNet) == 6);
static_assert(offsetof(PackedMessageHeader, destNet) == 8);
static_assert(offsetof(PackedMessageHeader, attribute) == 10);
static_assert(offsetof(PackedMessageHeader, cost) == 12);
static_assert(offsetof(PackedMessageHeader, dateTime) == 14);

// The local time a packet is made, as its header and messages carry it.
struct PacketTime {
    uint16_t year;
    uint16_t month;  // 0 to 11
    uint16_t day;    // 1 to 31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
};

// One netmail message from orig to dest. Its subject is the AreaFix
// password.
struct Netmail {
    std::string toName;
    std::string fromName;
    SecretText subject;
    uint32_t serial;  // of its MSGID, unique for orig
    // The lines of its text, without line ends (each gets its CR).
    std::vector<std::string> lines;
};

// The whole packet from orig to dest holding messages, in order; password
// (at most PacketPasswordSize bytes) zero-padded in its header, all zero
// when it is empty.
SecretText NetmailPacket(const FidoAddress& orig, const FidoAddress& dest, const PacketTime& time,
                         const SecretText& password, const std::vector<Netmail>& messages);

// The two zero bytes that end a packet.
inline constexpr size_t PacketEndSize = 2;

// What the header of a packet says of its sender, its receiver and its
// password, read as FTS-0001 with the type 2+ fields of FSC-0039 and
// FSC-0048 where its capability word says they hold.
struct PacketHeading {
    FidoAddress orig;
    FidoAddress dest;
    SecretText password;  // without its zero padding
};
// False for bytes too short to hold a header or of another packet type.
bool ReadPacketHeading(const SecretText& packet, PacketHeading* heading);

// Where the two zero bytes that end the packet are, after its last whole
// FTS-0001 packed message; npos when a message is not whole or the end is
// missing (a packet still being written, or no packet).
size_t PacketEndOffset(const SecretText& packet);
