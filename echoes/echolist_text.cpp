#include "echoes/echolist_text.h"

#include <algorithm>
#include <vector>

#include "platform/code_page.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t AsciiLimit = 0x80;
constexpr uint8_t ContinuationLow = 0x80;
constexpr uint8_t ContinuationHigh = 0xBF;
constexpr uint8_t ContinuationBits = 0x3F;
constexpr int ContinuationShift = 6;
constexpr uint8_t CarriageReturnByte = '\r';
constexpr uint8_t LineFeedByte = '\n';
// What is read of a regular file at a time to judge it.
constexpr size_t JudgeBlockSize = 64 * 1024;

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
    {0xC2, 0xDF, 0x1F, 1, 0x80, 0xBF},
    {0xE0, 0xE0, 0x0F, 2, 0xA0, 0xBF},
    {0xE1, 0xEC, 0x0F, 2, 0x80, 0xBF},
    {0xED, 0xED, 0x0F, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 0x0F, 2, 0x80, 0xBF},
    {0xF0, 0xF0, 0x07, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 0x07, 3, 0x80, 0xBF},
    {0xF4, 0xF4, 0x07, 3, 0x80, 0x8F},
};

// What a pass over the text found so far.
struct Judgement {
    Utf8Decoder decoder;
    bool invalid;
    bool beyondAscii;
    size_t lineLength;
    bool lineTooLong;
};

// Judges bytes as a text stream delivers them (no CR, nothing from a Ctrl-Z
// on): raw says they are the file's own bytes, whose CRs are skipped and whose
// Ctrl-Z ends the text. False once the judgement cannot change.
bool Judge(Judgement& judgement, const uint8_t* bytes, size_t length, bool raw) {
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        if (raw && byte == CarriageReturnByte) {
            continue;
        }
        if (raw && byte == DosCtrlZ) {
            return false;
        }
        judgement.lineLength = byte == LineFeedByte ? 0 : judgement.lineLength + 1;
        if (judgement.lineLength > EcholistLineMaxLength) {
            judgement.lineTooLong = true;
            return false;
        }
        char32_t character = 0;
        Utf8Step step = Utf8Feed(judgement.decoder, byte, &character);
        if (step == Utf8Step::Invalid || step == Utf8Step::Broken) {
            judgement.invalid = true;
            return false;
        }
        if (step == Utf8Step::Character && character >= AsciiLimit) {
            judgement.beyondAscii = true;
        }
    }
    return true;
}

EcholistText Verdict(const Judgement& judgement) {
    return !judgement.invalid && judgement.beyondAscii ? EcholistText::Utf8 : EcholistText::Cp437;
}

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

EcholistText DecideEcholistText(DosFile* echolist, EcholistEncoding configured) {
    if (configured == EcholistEncoding::Cp437) {
        return EcholistText::Cp437;
    }
    if (configured == EcholistEncoding::Utf8) {
        return EcholistText::Utf8;
    }
    Judgement judgement{};
    if (DosStreamMayBlock(echolist) != 0) {
        const uint8_t* waiting = nullptr;
        const size_t length = DosPeek(echolist, &waiting);
        Judge(judgement, waiting, length, true);
        return Verdict(judgement);
    }
    std::vector<uint8_t> block(JudgeBlockSize);
    for (;;) {
        const size_t length = DosRead(block.data(), 1, block.size(), echolist);
        if (!Judge(judgement, block.data(), length, false)) {
            break;
        }
        if (length < block.size()) {
            // A sequence the end of the file cut is no character.
            judgement.invalid = judgement.decoder.pending > 0;
            break;
        }
    }
    DosRewind(echolist);
    return Verdict(judgement);
}

bool EcholistEndsLinesAtCr(DosFile* echolist) {
    const uint8_t* waiting = nullptr;
    const size_t peeked = DosPeek(echolist, &waiting);
    const uint8_t* const end = std::find(waiting, waiting + peeked, DosCtrlZ);
    if (std::find(waiting, end, LineFeedByte) != end) {
        return false;
    }
    if (DosStreamMayBlock(echolist) != 0) {
        return std::find(waiting, end, CarriageReturnByte) != end;
    }
    if (end != waiting + peeked || peeked == 0) {
        return true;  // the text ends in what was looked at
    }
    // No LF in the first block of a regular file: look on (the stream gives
    // the text, CRs dropped, up to a Ctrl-Z).
    std::vector<uint8_t> block(JudgeBlockSize);
    bool lineFeed = false;
    for (;;) {
        const size_t length = DosRead(block.data(), 1, block.size(), echolist);
        lineFeed = std::find(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length),
                             LineFeedByte) != block.begin() + static_cast<std::ptrdiff_t>(length);
        if (lineFeed || length < block.size()) {
            break;
        }
    }
    DosRewind(echolist);
    return !lineFeed;
}

std::string Cp437OfUtf8Text(const std::string& text) {
    constexpr char StandIn = '?';
    std::string bytes;
    Utf8Decoder decoder{};
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t character = 0;
        switch (Utf8Feed(decoder, static_cast<uint8_t>(text[i]), &character)) {
            case Utf8Step::More:
                break;
            case Utf8Step::Character: {
                const int byte = CodePage437Byte(character);
                bytes += byte < 0 ? StandIn : static_cast<char>(byte);
                break;
            }
            case Utf8Step::Invalid:
                bytes += StandIn;
                break;
            case Utf8Step::Broken:
                bytes += StandIn;
                --i;  // the byte starts afresh
                break;
        }
    }
    if (decoder.pending > 0) {
        bytes += StandIn;
    }
    return bytes;
}
