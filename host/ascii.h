// Letter case as DOS folds it in names and comparisons: the ASCII letters a
// to z only; every other byte, 80h-FFh included, stays as it is. Every place
// that folds or compares names without regard to case uses these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A control byte: 00h to 1Fh and 7Fh (DEL). Nothing prints them, and no text
// the program shows or writes for a person holds one as it is.
inline constexpr unsigned char AsciiFirstPrintable = 0x20;
inline constexpr unsigned char AsciiDelete = 0x7F;
inline bool IsControlByte(unsigned char byte) {
    return byte < AsciiFirstPrintable || byte == AsciiDelete;
}
inline bool IsControlByte(char c) {
    return IsControlByte(static_cast<unsigned char>(c));
}

inline bool IsAsciiLetter(char c) {
    return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z';
}

void AsciiUpperInPlace(char* text);  // up to its zero byte
std::string AsciiUpperCopy(std::string_view text);
std::string AsciiLowerCopy(std::string_view text);

// a and b are the same with ASCII case ignored.
bool SameIgnoringCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail);
// The 64-bit FNV-1a hash of text with ASCII case ignored: the same for texts
// SameIgnoringCase calls the same, for tables of names found case-blind.
uint64_t CaseBlindHash(std::string_view text);

// The one of names that a case-blind file system would open for name: name
// itself when it is there, else the first in byte order that is name with
// ASCII case ignored; "" when none is. The DOS paths and undo both look names
// up this way, so that both find the same file of two spellings.
std::string CaseBlindPick(const std::vector<std::string>& names, std::string_view name);
