// The tossers zovekcfg export writes for, and the one line that declares an
// area in each one's configuration file.
#pragma once

#include <string>

// One area to declare: its tag, the format of its base (jam or squish, as
// the run journal names it) and the host path of the base, without its
// extension.
struct TosserArea {
    std::string tag;
    std::string format;
    std::string basePath;
};

// What a tosser does with the address the areas are tossed under (--aka).
enum TosserAddress {
    TosserAddressRequired,  // every area line carries it
    TosserAddressOptional,  // written into the lines when given
    TosserAddressNone,      // its lines have no place for one
};

struct Tosser {
    const char* name;
    const char* file;  // the configuration file the lines go into
    TosserAddress address;
    // Whether it opens a base's files by lower-case names only (NAME.jhr).
    bool lowerCaseExtensions;
    // The line for area (no line end), or false with why it cannot be
    // declared to this tosser in reason ("crashmail has no Squish bases").
    bool (*line)(const TosserArea& area, const std::string& address, std::string* line,
                 std::string* reason);
};

// The tosser of that name, or null.
const Tosser* FindTosser(const std::string& name);
// The names of every tosser, separated by '|' ("crashmail|areasbbs|...").
std::string TosserNames();

// Whether text is a FidoNet address ZONE:NET/NODE or ZONE:NET/NODE.POINT.
bool IsFidoAddress(const std::string& text);
