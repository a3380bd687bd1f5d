// UTF-8 as the Unicode standard defines it well-formed, the one decoder every
// room reads UTF-8 with: no overlong form, no surrogate (U+D800 to U+DFFF),
// nothing beyond U+10FFFF, and a sequence cut short (by the next byte or by
// the end of the text) is no character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A decoder fed a byte at a time, for text that comes in pieces (a stream
// read block by block, a byte from a file at a time).
struct Utf8Decoder {
    char32_t value;   // the bits gathered so far
    uint8_t pending;  // continuation bytes still to come
    uint8_t low;      // the range the next continuation byte must lie in
    uint8_t high;
};
enum class Utf8Step {
    More,       // the byte began or went on with a sequence
    Character,  // the byte ended one: *character is set
    Invalid,    // the byte cannot stand where it stands
    Broken,     // the byte broke the sequence before it, which is invalid; the
                // byte itself is not taken and starts afresh
};
// Feeds byte; a decoder starts zero-initialised and is ready again after
// every step but More.
Utf8Step Utf8Feed(Utf8Decoder& decoder, uint8_t byte, char32_t* character);

// The whole sequence that starts at *at in text: true with *character set
// and *at past it; false, *at unchanged, when the bytes from *at are no
// well-formed sequence (a stray continuation byte, an invalid lead, a
// sequence broken or cut by the end of the text).
bool Utf8DecodeAt(std::string_view text, size_t* at, char32_t* character);

// codePoint (below U+10000, as every code page's characters are) in UTF-8
// into out (1 to 3 bytes, no terminator); gives the number written.
size_t Utf8Encode(char32_t codePoint, char out[4]);

// The number of characters of a UTF-8 text: its bytes that are no
// continuation byte (for lining up table columns).
size_t Utf8Width(std::string_view text);
