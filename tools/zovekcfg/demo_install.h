// A self-contained demo installation: a Telegard system and data directory
// with a few areas, a message base directory, zovek.dat and default.dat, and
// an echolist, all named relative to the demo directory.
#pragma once

#include <string>

inline constexpr const char* DemoSystemDirectory = "tg/";
inline constexpr const char* DemoDataDirectory = "tg/data/";
inline constexpr const char* DemoBaseDirectory = "msgbase/";
inline constexpr const char* DemoEcholistName = "BACKBONE.NA";

// Writes the demo into directory, which must be new or empty unless force is
// set. Gives false with the reason in error; on success summary says what
// was made and how to run it.
bool CreateDemo(const std::string& directory, bool force, std::string* summary, std::string* error);
