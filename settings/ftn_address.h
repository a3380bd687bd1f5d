// A FidoNet-style address, ZONE:NET/NODE or ZONE:NET/NODE.POINT, as zovek.ini's
// networks and zovekcfg's options give one.
#pragma once

#include <cstdint>
#include <string>

// Whether text is a FidoNet address ZONE:NET/NODE or ZONE:NET/NODE.POINT.
bool IsFidoAddress(const std::string& text);

// The parts of a FidoNet address (IsFidoAddress first); point 0 when it has
// none.
struct FidoAddress {
    uint16_t zone;
    uint16_t net;
    uint16_t node;
    uint16_t point;
};
FidoAddress ParseFidoAddress(const std::string& text);
