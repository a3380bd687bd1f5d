// What DOS allows in the name of a file: the characters a base name drops
// (the strip set), the bytes that it keeps but DOS refuses, and the names of
// the DOS devices. The echolist entries and zovek.ini's [names] both go by it.
#pragma once

#include <cstddef>
#include <cstring>

// Characters that cannot stand in a DOS file name.
inline constexpr char BaseNameStripSet[] = "./\\><|&+^%:;=[]{}*";

inline constexpr const char* ReservedDeviceNames[] = {
    "NUL",  "PRN",  "CON",  "AUX",  "COM1", "COM2", "COM3", "COM4",   "COM5",
    "COM6", "COM7", "COM8", "LPT1", "LPT2", "LPT3", "LPT4", "CLOCK$",
};

// The bytes the strip set leaves in that DOS refuses in a file name: the
// control bytes and the blank (below 21h), 7Fh, '"', ',' and '?'. Bytes 80h and
// above are allowed, as DOS allows them.
inline constexpr unsigned char FirstDosNameByte = 0x21;
inline constexpr unsigned char DosDeleteByte = 0x7F;
inline constexpr char DosRefusedPrintable[] = "\",?";

inline bool IsDosRefusedNameByte(unsigned char byte) {
    return byte < FirstDosNameByte || byte == DosDeleteByte ||
           (byte != 0 && std::strchr(DosRefusedPrintable, byte) != nullptr);
}

// True when name (up to its zero byte) holds a byte DOS refuses: an entry
// whose base name does so is skipped. The check for a tag whose characters
// cannot be read as DOS bytes at all skips its entry the same way.
inline bool HoldsDosRefusedByte(const char* name) {
    for (const char* c = name; *c != '\0'; ++c) {
        if (IsDosRefusedNameByte(static_cast<unsigned char>(*c))) {
            return true;
        }
    }
    return false;
}
