#include "echoes/echolist_text.h"

#include <algorithm>
#include <vector>

#include "host/code_page.h"
#include "host/utf8.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t AsciiLimit = 0x80;
constexpr uint8_t CarriageReturnByte = '\r';
constexpr uint8_t LineFeedByte = '\n';
// What is read of a regular file at a time to judge it.
constexpr size_t JudgeBlockSize = 64 * 1024;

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

EcholistText DecideEcholistText(DosFile* echolist, EcholistEncoding configured) {
    if (configured == EcholistEncoding::InCodePage) {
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

std::string BoardBytesOfUtf8(const std::string& text, const CodePage& page) {
    constexpr char StandIn = '?';
    std::string bytes;
    Utf8Decoder decoder{};
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t character = 0;
        switch (Utf8Feed(decoder, static_cast<uint8_t>(text[i]), &character)) {
            case Utf8Step::More:
                break;
            case Utf8Step::Character: {
                const int byte = CodePageByte(page, character);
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
