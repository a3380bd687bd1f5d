#include "host/utf8.h"

namespace {

constexpr uint8_t AsciiLimit = 0x80;
constexpr uint8_t ContinuationLow = 0x80;
constexpr uint8_t ContinuationHigh = 0xBF;
constexpr uint8_t ContinuationBits = 0x3F;
constexpr uint8_t ContinuationMask = 0xC0;
constexpr int ContinuationShift = 6;

// The lead bytes of the well-formed sequences: the range each one's lead
// covers, the bits it keeps, how many continuation bytes follow, and the
// range of the first of them (narrower where overlong forms, surrogates or
// code points beyond U+10FFFF would start).
struct LeadRange {
    uint8_t first;
    uint8_t last;
    uint8_t bits;
    uint8_t continuations;
    uint8_t low;
    uint8_t high;
};
constexpr LeadRange LeadRanges[] = {
    {0xC2, 0xDF, 0x1F, 1, 0x80, 0xBF}, {0xE0, 0xE0, 0x0F, 2, 0xA0, 0xBF},
    {0xE1, 0xEC, 0x0F, 2, 0x80, 0xBF}, {0xED, 0xED, 0x0F, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 0x0F, 2, 0x80, 0xBF}, {0xF0, 0xF0, 0x07, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 0x07, 3, 0x80, 0xBF}, {0xF4, 0xF4, 0x07, 3, 0x80, 0x8F},
};

}  // namespace

Utf8Step Utf8Feed(Utf8Decoder& decoder, uint8_t byte, char32_t* character) {
    if (decoder.pending > 0) {
        if (byte < decoder.low || byte > decoder.high) {
            decoder = Utf8Decoder{};
            return Utf8Step::Broken;
        }
        decoder.value = (decoder.value << ContinuationShift) | (byte & ContinuationBits);
        decoder.low = ContinuationLow;
        decoder.high = ContinuationHigh;
        if (--decoder.pending > 0) {
            return Utf8Step::More;
        }
        *character = decoder.value;
        decoder = Utf8Decoder{};
        return Utf8Step::Character;
    }
    if (byte < AsciiLimit) {
        *character = byte;
        return Utf8Step::Character;
    }
    for (const LeadRange& lead : LeadRanges) {
        if (byte >= lead.first && byte <= lead.last) {
            decoder = Utf8Decoder{static_cast<char32_t>(byte & lead.bits), lead.continuations,
                                  lead.low, lead.high};
            return Utf8Step::More;
        }
    }
    return Utf8Step::Invalid;
}

bool Utf8DecodeAt(std::string_view text, size_t* at, char32_t* character) {
    Utf8Decoder decoder{};
    for (size_t i = *at; i < text.size(); ++i) {
        switch (Utf8Feed(decoder, static_cast<uint8_t>(text[i]), character)) {
            case Utf8Step::More:
                continue;
            case Utf8Step::Character:
                *at = i + 1;
                return true;
            case Utf8Step::Invalid:
            case Utf8Step::Broken:
                return false;
        }
    }
    return false;  // cut by the end of the text
}

size_t Utf8Encode(char32_t codePoint, char out[4]) {
    constexpr char32_t OneByteLimit = 0x80;
    constexpr char32_t TwoByteLimit = 0x800;
    constexpr unsigned LeadTwo = 0xC0;
    constexpr unsigned LeadThree = 0xE0;
    constexpr int TwoShifts = 2 * ContinuationShift;
    if (codePoint < OneByteLimit) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < TwoByteLimit) {
        out[0] = static_cast<char>(LeadTwo | (codePoint >> ContinuationShift));
        out[1] = static_cast<char>(ContinuationLow | (codePoint & ContinuationBits));
        return 2;
    }
    out[0] = static_cast<char>(LeadThree | (codePoint >> TwoShifts));
    out[1] =
        static_cast<char>(ContinuationLow | ((codePoint >> ContinuationShift) & ContinuationBits));
    out[2] = static_cast<char>(ContinuationLow | (codePoint & ContinuationBits));
    return 3;
}

size_t Utf8Width(std::string_view text) {
    size_t width = 0;
    for (char c : text) {
        if ((static_cast<uint8_t>(c) & ContinuationMask) != ContinuationLow) {
            ++width;
        }
    }
    return width;
}
