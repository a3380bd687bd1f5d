#include "tools/zovekcfg/ftn_packet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

constexpr uint16_t PacketType2 = 2;
constexpr uint16_t PackedMessageType = 2;
constexpr int PackedMessageStrings = 4;
// FSC-0039 and FSC-0048: bit 0 of the capability word says type 2+; its
// copy at offset 40 has the two bytes swapped, so a reader can tell a real
// one from chance bytes.
constexpr uint16_t CapabilityType2Plus = 0x0001;
constexpr uint16_t CapabilityType2PlusSwapped = 0x0100;
// FTSC's product list keeps 0xFE for a program that has no code of its own.
constexpr uint8_t ProductCodeNone = 0xFE;
constexpr uint8_t RevisionMajor = 1;
constexpr uint8_t RevisionMinor = 0;
// FTS-0001's attribute word: a private message.
constexpr uint16_t AttributePrivate = 0x0001;

constexpr char Kludge = '\x01';
constexpr char LineEnd = '\r';
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr uint16_t YearsInCentury = 100;

// FSC-0048: a point's packet names its boss node with origNet 0xFFFF and
// the boss's net in auxNet. A reader of FTS-0001 alone then sees a sender
// of net 65535, never the boss node itself (FSC-0039's layout, the point's
// net in origNet, reads as the boss); a reader of FSC-0048, as crashmail
// is, takes the net from auxNet and the point from origPoint.
constexpr uint16_t PointOrigNet = 0xFFFF;

uint16_t Swapped(uint16_t word) {
    constexpr int ByteBits = 8;
    return static_cast<uint16_t>(word << ByteBits | word >> ByteBits);
}

template <typename Record>
void Append(SecretText* bytes, const Record& record) {
    bytes->append(&record, sizeof record);
}

void AppendString(SecretText* bytes, std::string_view text) {
    bytes->append(text);
    bytes->push_back('\0');
}

std::string Number(unsigned value) {
    return std::to_string(value);
}

// ZONE:NET/NODE, as INTL names a node (FTS-4001: no point). Built by
// appending, as are the kludges: GCC 12 takes "." + a temporary string for
// an overlapping copy (-Wrestrict) when it inlines it at -O3.
std::string Node3d(const FidoAddress& address) {
    std::string text = Number(address.zone);
    text += ':';
    text += Number(address.net);
    text += '/';
    text += Number(address.node);
    return text;
}

// The address as MSGID gives it (FTS-0009): the point only when there is one.
std::string MessageIdAddress(const FidoAddress& address) {
    std::string text = Node3d(address);
    if (address.point != 0) {
        text += '.';
        text += Number(address.point);
    }
    return text;
}

// One kludge line: its mark, its words, its line end.
void AddKludge(std::string* text, std::initializer_list<std::string> words) {
    text->push_back(Kludge);
    for (const std::string& word : words) {
        text->append(word);
    }
    text->push_back(LineEnd);
}

// Two digits of a value (its last two).
std::string TwoDigits(uint16_t value) {
    constexpr uint16_t Ten = 10;
    const auto last = static_cast<uint16_t>(value % YearsInCentury);
    return std::string(1, static_cast<char>('0' + last / Ten)) +
           static_cast<char>('0' + last % Ten);
}

// FTS-0001's "DD MMM YY  HH:MM:SS", then zero bytes to the end of the field.
void FillDateTime(const PacketTime& time, char (&field)[PacketDateTimeSize]) {
    const std::string text = TwoDigits(time.day) + " " +
                             MonthNames[time.month % std::size(MonthNames)] + " " +
                             TwoDigits(time.year) + "  " + TwoDigits(time.hour) + ":" +
                             TwoDigits(time.minute) + ":" + TwoDigits(time.second);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// The kludges a netmail needs for a tosser to route it between zones and
// points: INTL (FTS-4001) with both nodes, FMPT and TOPT (FTS-4001) for
// points, MSGID (FTS-0009) with a serial unique to the sender.
std::string Kludges(const FidoAddress& orig, const FidoAddress& dest, uint32_t serial) {
    std::string text;
    AddKludge(&text, {"INTL ", Node3d(dest), " ", Node3d(orig)});
    if (orig.point != 0) {
        AddKludge(&text, {"FMPT ", Number(orig.point)});
    }
    if (dest.point != 0) {
        AddKludge(&text, {"TOPT ", Number(dest.point)});
    }
    char serialText[9];
    std::snprintf(serialText, sizeof serialText, "%08x", serial);
    AddKludge(&text, {"MSGID: ", MessageIdAddress(orig), " ", serialText});
    return text;
}

// The messages alone, packed one after another as they follow the header.
SecretText PackedNetmail(const FidoAddress& orig, const FidoAddress& dest, const PacketTime& time,
                         const std::vector<Netmail>& messages) {
    SecretText bytes;
    for (const Netmail& message : messages) {
        PackedMessageHeader packed{};
        packed.messageType = PackedMessageType;
        packed.origNode = orig.node;
        packed.destNode = dest.node;
        packed.origNet = orig.net;
        packed.destNet = dest.net;
        packed.attribute = AttributePrivate;
        FillDateTime(time, packed.dateTime);
        Append(&bytes, packed);
        AppendString(&bytes, message.toName);
        AppendString(&bytes, message.fromName);
        AppendString(&bytes, message.subject.view());
        std::string text = Kludges(orig, dest, message.serial);
        for (const std::string& line : message.lines) {
            text += line + LineEnd;
        }
        AppendString(&bytes, text);
    }
    return bytes;
}

}  // namespace

SecretText NetmailPacket(const FidoAddress& orig, const FidoAddress& dest, const PacketTime& time,
                         const SecretText& password, const std::vector<Netmail>& messages) {
    PacketHeader header{};
    header.origNode = orig.node;
    header.destNode = dest.node;
    header.year = time.year;
    header.month = time.month;
    header.day = time.day;
    header.hour = time.hour;
    header.minute = time.minute;
    header.second = time.second;
    header.packetType = PacketType2;
    header.origNet = orig.point != 0 ? PointOrigNet : orig.net;
    header.destNet = dest.net;
    header.productCodeLow = ProductCodeNone;
    header.revisionMajor = RevisionMajor;
    // FTS-0001: the password zero-padded to its 8 bytes, all zero for none.
    password.view().copy(header.password, PacketPasswordSize);
    header.qOrigZone = orig.zone;
    header.qDestZone = dest.zone;
    header.auxNet = orig.point != 0 ? orig.net : 0;
    header.capabilityValid = CapabilityType2PlusSwapped;
    header.revisionMinor = RevisionMinor;
    header.capabilityWord = CapabilityType2Plus;
    header.origZone = orig.zone;
    header.destZone = dest.zone;
    header.origPoint = orig.point;
    header.destPoint = dest.point;

    SecretText bytes;
    Append(&bytes, header);
    WipeBytes(&header, sizeof header);
    bytes.append(PackedNetmail(orig, dest, time, messages));
    // The end of the packet: a message type of zero.
    bytes.append(std::string_view("\0\0", PacketEndSize));
    return bytes;
}

bool ReadPacketHeading(const SecretText& packet, PacketHeading* heading) {
    PacketHeader header;
    if (packet.size() < sizeof header) {
        return false;
    }
    std::memcpy(&header, packet.data(), sizeof header);
    bool read = header.packetType == PacketType2;
    if (read) {
        const bool type2Plus = (header.capabilityWord & CapabilityType2Plus) != 0 &&
                               header.capabilityValid == Swapped(header.capabilityWord);
        heading->orig = {header.qOrigZone, header.origNet, header.origNode, 0};
        heading->dest = {header.qDestZone, header.destNet, header.destNode, 0};
        if (type2Plus) {
            heading->orig.zone = header.origZone;
            heading->dest.zone = header.destZone;
            heading->orig.point = header.origPoint;
            heading->dest.point = header.destPoint;
            if (header.origNet == PointOrigNet && header.origPoint != 0) {
                heading->orig.net = header.auxNet;
            }
        }
        const size_t length = strnlen(header.password, PacketPasswordSize);
        heading->password = SecretText(std::string_view(header.password, length));
    }
    WipeBytes(&header, sizeof header);
    return read;
}

size_t PacketEndOffset(const SecretText& packet) {
    const std::string_view bytes = packet.view();
    size_t at = PacketHeaderSize;
    while (at + PacketEndSize <= bytes.size()) {
        uint16_t messageType = 0;
        std::memcpy(&messageType, bytes.data() + at, sizeof messageType);
        if (messageType == 0) {
            return at;
        }
        if (messageType != PackedMessageType || bytes.size() - at < PackedMessageHeaderSize) {
            return std::string_view::npos;
        }
        at += PackedMessageHeaderSize;
        // toUserName, fromUserName, subject and text, each ended by its zero.
        for (int field = 0; field < PackedMessageStrings; ++field) {
            const size_t zero = bytes.find('\0', at);
            if (zero == std::string_view::npos) {
                return std::string_view::npos;
            }
            at = zero + 1;
        }
    }
    return std::string_view::npos;
}
