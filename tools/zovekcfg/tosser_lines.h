// The tossers zovekcfg export writes for, and the lines that declare an area
// in each one's configuration file: its tag, base, links, description and
// limits, each where the file has a place for it and in its own syntax.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/ftn_address.h"

// One area to declare: its tag, the format of its base (jam or squish, as
// the run journal names it), the path of the base without its extension,
// and what its record in MAREAS.DAT says of it.
struct TosserArea {
    std::string tag;
    std::string format;
    std::string basePath;
    // The whole description in the encoding the tosser reads ("" for none).
    std::string description;
    // The record's limits; zero is no limit.
    uint16_t maxMessages = 0;
    uint16_t maxDays = 0;
    // The description is UTF-8 (a tosser on the host), not code page 437: it
    // is cut between characters.
    bool descriptionUtf8 = false;
};

// What every line of one export shares.
struct TosserSetting {
    std::string address;               // ours the areas are tossed under (--aka), or ""
    std::vector<std::string> uplinks;  // the nodes every area is linked to
};

// What a tosser does with the address the areas are tossed under (--aka).
enum TosserAddress {
    TosserAddressRequired,  // every area line carries it
    TosserAddressOptional,  // written into the lines when given
    TosserAddressNone,      // its lines have no place for one
};

// The longest field a tosser keeps whole (0: no limit of its own). A longer
// tag or path would be cut or read as something else, so its area is left
// out; a longer description is cut there, as the tosser itself would keep it.
struct TosserLimits {
    size_t tag;
    size_t path;
    size_t description;
};

// The lines of one area, and what was left out of them, if anything.
struct TosserLines {
    std::string text;     // one line or more, each ended by its LF
    std::string leftOut;  // "its description: ..." or ""
};

struct Tosser {
    const char* name;
    const char* file;  // the configuration file the lines go into
    TosserAddress address;
    // Whether it opens a base's files by lower-case names only (NAME.jhr).
    bool lowerCaseExtensions;
    TosserLimits limits;
    // Whether its lines have a place for the record's description or limits.
    bool describes;
    // What the tosser needs besides the lines before it takes mail from an
    // uplink they name.
    const char* uplinkNeeds;
    // The lines for area, or false with why it cannot be declared to this
    // tosser in reason ("crashmail keeps JAM and *.MSG bases only ...").
    bool (*lines)(const TosserArea& area, const TosserSetting& setting, TosserLines* lines,
                  std::string* reason);
};

// The lines of area for tosser: false with the reason when the tosser cannot
// keep it (its tag or path longer than the tosser keeps, or what the
// tosser's own lines refuse). The description is cut at the tosser's limit
// and its trailing blanks trimmed; one the tosser's syntax cannot hold is
// left out and named in lines->leftOut.
bool DeclareArea(const Tosser& tosser, const TosserArea& area, const TosserSetting& setting,
                 TosserLines* lines, std::string* reason);

// A description cut to at most most bytes (0: not cut), between characters
// of a UTF-8 text, and its trailing blanks trimmed.
std::string CutDescription(const std::string& text, size_t most, bool utf8);

// The tosser of that name, or null.
const Tosser* FindTosser(const std::string& name);
// The names of every tosser, separated by '|' ("crashmail|areasbbs|...").
std::string TosserNames();
