#include "run/run.h"

#include <cstdio>
#include <cstring>

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "msgbase/message_base.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/terminal_bridge.h"
#include "platform/termination.h"
#include "run/echo_entry.h"
#include "run/run_display.h"
#include "run/version.h"
#include "screen/cursor_keyboard.h"

namespace {

constexpr uint8_t ColourYellow = 14;
constexpr uint8_t ColourCyan = 3;
constexpr uint8_t ColourLightGrey = 7;

constexpr uint16_t CreateBasesOn = 1;
constexpr uint16_t BaseFormatJam = 1;
constexpr uint16_t BaseFormatSquish = 2;
constexpr int BaseCreationFailed = 1;

constexpr unsigned PauseShort = 1;
constexpr unsigned PauseFatal = 5;
constexpr uint8_t FatalCursorRow = 25;

constexpr char IndexFileName[] = "MAREAS.IDX";
constexpr char WriteErrorMessage[] = "Error writing Telegard areas file!";
// A length-prefixed dataPath holds at most 255 characters.
constexpr size_t DataPathMaxLength = 255;

// The run-wide state, one instance each.
EchoEntry currentEntry;
char indexPath[DataPathMaxLength + sizeof IndexFileName];

void PrintBanner() {
    ConsoleSetTextColour(ColourYellow);
    ConsolePrintf("\r\n");
    ConsolePrintf("Zovek %s", ZovekVersion);
    ConsolePrintf("\r\n");
    ConsoleSetTextColour(ColourCyan);
    ConsolePrintf(
        "Automatically add message areas to your Telegard v3.02+ BBS using an echolist.\r\n\r\n");
    ConsoleSetTextColour(ColourLightGrey);
}

void PrintUsage() {
    DosErrorPrintf("Invalid command line!  Proper usage:\n\n");
    DosPrintf("ZOVEK <echolist>\n\n");
    DosPrintf("<echolist> should be the listing of areas to add to Telegard, in a BACKBONE.NA\n");
    DosPrintf("format.  The BACKBONE.NA format is just like this:\n\n");
    DosPrintf("AREATAG   Description\n");
}

void ReportProgress(const char* line) {
    DosPrintf("%s\n", line);
}

void ReportFatal(const char* message) {
    FatalBeforeDisplay(message);
}

// Creates the message base of an added area when the configuration asks for
// one; gives the creation's result (0 when none was asked for).
int CreateBase(const EchoEntry& entry) {
    if (mainConfig.createBases == CreateBasesOn && defaultsConfig.baseFormat == BaseFormatJam) {
        return CreateJamBase(entry.basePath);
    }
    if (mainConfig.createBases == CreateBasesOn && defaultsConfig.baseFormat == BaseFormatSquish) {
        return CreateSquishBase(entry.basePath, defaultsConfig.maxMessages, defaultsConfig.maxDays);
    }
    return 0;
}

[[noreturn]] void EndOnSignal(const RunStreams& streams, int signal) {
    DosClose(streams.echolist);
    DosClose(streams.areaFile);
    DosClose(streams.areaIndex);
    CloseRunDisplay();
    DosExit(ExitSignalBase + signal);
}

}  // namespace

void FatalBeforeDisplay(const char* message) {
    DosPrintf("%s", message);
    SetCursorType(CursorNormal);
    ConsoleSetAutoScroll(true);
    DosCloseAll();
    DosExit(ExitFatal);
}

void FatalOnDisplay(const char* message) {
    WriteActivityLine(AttrActivityError, "%s", message);
    DosPause(PauseFatal);
    SetCursorType(CursorNormal);
    ConsoleSetAutoScroll(true);
    DosCloseAll();
    ConsoleGotoXY(1, FatalCursorRow);
    DosPrintf("\n");
    DosExit(ExitFatal);
}

bool ProcessEchoes(const RunStreams& streams, const char* echolistPath) {
    EchoEntry& entry = currentEntry;
    while (ReadEchoEntry(streams.echolist, entry)) {
        DeriveEntryNames(entry, MessageBaseDirectory());
        // Both checks always run: the second upper-cases the base name the
        // record receives.
        int indexed = IsIndexed(streams.areaIndex, entry.baseName);
        int reserved = IsReservedDeviceName(entry.baseName);
        if (indexed != 0 || reserved != 0) {
            WriteActivityLine(AttrActivity, "Skipped %s", entry.displayText);
        } else {
            int appended = AppendArea(streams.areaFile, entry.recordDescription, entry.baseName);
            if (appended == AppendPartialLeft) {
                WriteActivityLine(AttrActivityError, "%s", WriteErrorMessage);
                FatalOnDisplay("Error cutting Telegard areas file back to its last whole record!");
            }
            if (appended != AppendWritten) {
                FatalOnDisplay(WriteErrorMessage);
            }
            int created = CreateBase(entry);
            WriteActivityLine(AttrActivity, "Added %s", entry.displayText);
            if (created == BaseCreationFailed) {
                WriteActivityLine(AttrActivityError, "Error creating message base %s!",
                                  entry.basePath);
            }
        }
        int signal = PendingTermination();
        if (signal != 0) {
            EndOnSignal(streams, signal);
        }
        if (PollEscape() == KeyEscape) {
            WriteActivityLine(AttrActivity, "Closing echolist (%s)", echolistPath);
            WriteActivityLine(AttrActivity, "Escape pressed -- aborting");
            DosPause(PauseShort);
            return true;
        }
    }
    return false;
}

int ZovekMain(int argc, char** argv) {
    InstallTerminationHandlers();
    StartTerminalBridge();
    PrintBanner();
    if (argc < 2) {
        PrintUsage();
        return ExitUsage;
    }
    char* echolistPath = argv[1];
    AsciiUpperInPlace(echolistPath);
    DosPrintf(" - Using echolist '%s'\n", echolistPath);
    DosPrintf(" - Reading configuration\n");
    const ConfigReporter reporter = {ReportProgress, ReportFatal};
    LoadConfiguration(reporter);

    SetTerminationDeferred(true);
    OpenRunDisplay(echolistPath);

    RunStreams streams{};
    streams.echolist = DosOpen(echolistPath, "rt");
    if (streams.echolist == nullptr) {
        FatalOnDisplay("Error opening echolist!");
    }
    WriteMessageLine(MessageAdding);
    areaTemplate.text91[0] = 0;
    int32_t startTime = DosTime();
    streams.areaFile = DosOpen(AreasFilePath(), "ab");
    if (streams.areaFile == nullptr) {
        FatalOnDisplay("Error opening Telegard areas file!");
    }
    int written = snprintf(indexPath, sizeof indexPath, "%s%s", DataPath(), IndexFileName);
    if (written < 0 || static_cast<size_t>(written) >= sizeof indexPath) {
        FatalOnDisplay("Error opening Telegard areas index!");
    }
    streams.areaIndex = DosOpenShared(indexPath, "rb");
    if (streams.areaIndex == nullptr) {
        FatalOnDisplay("Error opening Telegard areas index!");
    }
    LoadAreaIndex(streams.areaIndex);

    ProcessEchoes(streams, echolistPath);

    DosClose(streams.echolist);
    int areaFileClosed = DosClose(streams.areaFile);
    DosClose(streams.areaIndex);
    if (areaFileClosed != 0) {
        FatalOnDisplay(WriteErrorMessage);
    }
    // What the run wrote is on disk before it says it is done.
    if (DosCommitWrites() != 0) {
        FatalOnDisplay(WriteErrorMessage);
    }
    WriteMessageLine(MessageFinished);
    int32_t endTime = DosTime();
    DosPause(PauseShort);
    CloseRunDisplay();
    ConsoleSetTextColour(ColourLightGrey);
    ConsoleGotoXY(1, savedCursorRow);
    DosPrintf(" - Elapsed time: %ld seconds\n\n", static_cast<long>(endTime - startTime));
    DosPrintf("Be sure to run Telegard's INDEX.EXE utility with the following command line:\n");
    DosPrintf("'INDEX BUILD ALL'\n");
    int signal = PendingTermination();
    return signal != 0 ? ExitSignalBase + signal : ExitNormal;
}
