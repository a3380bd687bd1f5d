// The run's opening steps, which the run and zovekcfg's preview take alike:
// the echolist's name, the configuration, the echolist and MAREAS.IDX opened;
// what is said when the last two cannot be opened; and the INDEX reminder.
#pragma once

#include <optional>
#include <string>

#include "areas/area_config.h"
#include "echoes/echolist_text.h"
#include "echoes/installation.h"
#include "echoes/run_failure.h"

struct DosFile;

// What the run says when the echolist or MAREAS.IDX cannot be opened: its
// message on the display, and what its "zovek: " line says was being done.
inline constexpr char EcholistErrorMessage[] = "Error opening echolist!";
inline constexpr char IndexErrorMessage[] = "Error opening Telegard areas index!";
inline constexpr char ActionOpenEcholist[] = "cannot open echolist";
inline constexpr char ActionOpenIndex[] = "cannot open Telegard areas index";
// What the run says when a line of the echolist is too long for one.
inline constexpr char EcholistReadErrorMessage[] = "Error reading echolist!";
// And when MAREAS.DAT cannot be opened for appending, or the message base
// directory cannot take the new bases.
inline constexpr char AreasFileErrorMessage[] = "Error opening Telegard areas file!";
inline constexpr char ActionOpenAreasFile[] = "cannot open Telegard areas file";
inline constexpr char BaseDirectoryErrorMessage[] = "Error opening message base directory!\n";
inline constexpr char ActionUseBaseDirectory[] = "cannot make message bases in directory";

// What the run says when it is done, after the display is gone, and zovekcfg
// undo when MAREAS.IDX may list areas it took back.
inline constexpr char IndexRebuildReminder[] =
    "Be sure to run Telegard's INDEX.EXE utility with the following command line:\n"
    "'INDEX BUILD ALL'\n";

// The echolist's name as the run shows it: the argument in upper case (a-z).
std::string EcholistName(const char* argument);
// The path the run opens the echolist by: the argument exactly as typed when
// a file of that very name is there, else the upper-case name as DOS finds it.
std::string EcholistLookupPath(const char* argument);

// Loads the configuration into installation's (as at its start) as the run
// does, the defaults from the defaults file of the network in force,
// reporting each file it reads to progress (null: none); what failed, or
// nothing when it loaded.
std::optional<RunFailure> LoadRunConfiguration(LoadedInstallation& installation,
                                               void (*progress)(const char* line),
                                               AreasFileUse use);

// With bases to create: the message base directory exists, is a directory
// and this program may make files in it; what is wrong, or nothing.
std::optional<RunFailure> CheckBaseDirectory(const Configuration& config);
// MAREAS.DAT could be opened for appending now (nothing is opened).
std::optional<RunFailure> CheckAreasFileWritable(const Configuration& config);

// A stream opened by an opening step: null with failure saying why when it
// could not be opened.
struct OpenedStream {
    DosFile* stream;
    RunFailure failure;
};
// The echolist opened, and how its text is read.
struct OpenedEcholist {
    DosFile* stream;
    RunFailure failure;
    EcholistText text;
};
// The echolist for reading as text, as the run opens it: path as
// EcholistLookupPath gives it; its lines ending at CR when it has no LF
// (EcholistEndsLinesAtCr); with how its text is read as encoding (zovek.ini's
// [echolist] encoding) decides (auto reads a regular file once to judge it,
// and rewinds it).
OpenedEcholist OpenEcholist(const std::string& path, EcholistEncoding encoding);
// What ends the run at a line of the echolist longer than
// EcholistLineMaxLength: "NAME is not an echolist: a line longer than 1 MiB",
// the echolist named as the run names it.
RunFailure EcholistNotTextFailure(const std::string& name);
// The configured MAREAS.IDX for reading shared, with the names it lists
// loaded into config for the checks of the entries.
OpenedStream OpenAreaIndex(Configuration& config);
