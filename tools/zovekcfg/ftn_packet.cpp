#include "tools/zovekcfg/ftn_packet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

constexpr uint16_t PacketType2 = 2;
constexpr uint16_t PackedMessageType = 2;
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

template <typename Record>
void Append(std::string* bytes, const Record& record) {
    bytes->append(reinterpret_cast<const char*>(&record), sizeof record);
}

void AppendString(std::string* bytes, const std::string& text) {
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

}  // namespace

std::string NetmailPacket(const FidoAddress& orig, const FidoAddress& dest, const PacketTime& time,
                          const std::vector<Netmail>& messages) {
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
    // A point's own net, as FSC-0039 has it (auxNet zero). FSC-0048's other
    // form, origNet 0xFFFF with the net in auxNet, is taken by its readers
    // only for origNet 0xFFFF, so this form reads alike under both.
    header.origNet = orig.net;
    header.destNet = dest.net;
    header.productCodeLow = ProductCodeNone;
    header.revisionMajor = RevisionMajor;
    header.qOrigZone = orig.zone;
    header.qDestZone = dest.zone;
    header.capabilityValid = CapabilityType2PlusSwapped;
    header.revisionMinor = RevisionMinor;
    header.capabilityWord = CapabilityType2Plus;
    header.origZone = orig.zone;
    header.destZone = dest.zone;
    header.origPoint = orig.point;
    header.destPoint = dest.point;

    std::string bytes;
    Append(&bytes, header);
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
        AppendString(&bytes, message.subject);
        std::string text = Kludges(orig, dest, message.serial);
        for (const std::string& line : message.lines) {
            text += line + LineEnd;
        }
        AppendString(&bytes, text);
    }
    // The end of the packet: a message type of zero.
    bytes.append(2, '\0');
    return bytes;
}
