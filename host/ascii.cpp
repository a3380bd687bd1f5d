// Letter case as DOS folds it: the ASCII letters only.
#include "host/ascii.h"

#include <algorithm>

void AsciiUpperInPlace(char* text) {
    for (; *text != '\0'; ++text) {
        *text = AsciiUpper(*text);
    }
}

std::string AsciiUpperCopy(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
    return upper;
}

std::string AsciiLowerCopy(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return lower;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiUpper(x) == AsciiUpper(y);
           });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    return tail.size() <= text.size() &&
           SameIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

uint64_t CaseBlindHash(std::string_view text) {
    constexpr uint64_t FnvOffsetBasis = 0xCBF29CE484222325ULL;
    constexpr uint64_t FnvPrime = 0x100000001B3ULL;
    uint64_t hash = FnvOffsetBasis;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(AsciiUpper(c))) * FnvPrime;
    }
    return hash;
}

std::string CaseBlindPick(const std::vector<std::string>& names, std::string_view name) {
    const std::string* first = nullptr;
    for (const std::string& entry : names) {
        if (entry == name) {
            return entry;
        }
        if (SameIgnoringCase(entry, name) && (first == nullptr || entry < *first)) {
            first = &entry;
        }
    }
    return first == nullptr ? std::string() : *first;
}
