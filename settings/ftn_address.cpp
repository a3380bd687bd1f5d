#include "settings/ftn_address.h"

#include <cctype>
#include <cstddef>
#include <iterator>

namespace {

// A decimal number of at most five digits (FidoNet address parts are 16-bit).
constexpr size_t AddressPartDigitsMost = 5;
constexpr unsigned long AddressPartMost = 65535;

// Reads a number at text[*at] up to the byte end (or the end of the text when
// end is '\0').
bool AddressPart(const std::string& text, size_t* at, char end) {
    const size_t start = *at;
    unsigned long value = 0;
    while (*at < text.size() && std::isdigit(static_cast<unsigned char>(text[*at]))) {
        value = value * 10 + static_cast<unsigned long>(text[*at] - '0');
        ++*at;
        if (*at - start > AddressPartDigitsMost) {
            return false;
        }
    }
    if (*at == start || value > AddressPartMost) {
        return false;
    }
    if (end == '\0') {
        return *at == text.size();
    }
    if (*at >= text.size() || text[*at] != end) {
        return false;
    }
    ++*at;
    return true;
}

}  // namespace

bool IsFidoAddress(const std::string& text) {
    size_t at = 0;
    if (!AddressPart(text, &at, ':') || !AddressPart(text, &at, '/')) {
        return false;
    }
    const size_t point = text.find('.', at);
    if (point == std::string::npos) {
        return AddressPart(text, &at, '\0');
    }
    return AddressPart(text, &at, '.') && AddressPart(text, &at, '\0');
}

FidoAddress ParseFidoAddress(const std::string& text) {
    FidoAddress address{};
    uint16_t* parts[] = {&address.zone, &address.net, &address.node, &address.point};
    size_t part = 0;
    for (const char c : text) {
        if (c == ':' || c == '/' || c == '.') {
            ++part;
        } else if (part < std::size(parts)) {
            *parts[part] = static_cast<uint16_t>(*parts[part] * 10 + (c - '0'));
        }
    }
    return address;
}
