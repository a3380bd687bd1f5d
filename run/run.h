// The whole run: banner, command line, configuration, the run display, the
// echolist loop that adds the missing areas, and the closing lines.
#pragma once

#include <cstdint>

struct DosFile;

inline constexpr int ExitNormal = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitFatal = 2;
inline constexpr int ExitSignalBase = 128;

// The three streams the loop holds open.
struct RunStreams {
    DosFile* echolist;
    DosFile* areaFile;
    DosFile* areaIndex;
};

// The program's entry: gives the exit code (fatal errors exit directly).
int ZovekMain(int argc, char** argv);

// End the program on an error, before and after the display went up.
[[noreturn]] void FatalBeforeDisplay(const char* message);
[[noreturn]] void FatalOnDisplay(const char* message);

// The per-entry loop over the open streams, with the display up; true when
// Escape ended it. A pending termination signal ends the program from here.
bool ProcessEchoes(const RunStreams& streams, const char* echolistPath);
