// The run's opening steps, which the run and zovekcfg's preview take alike:
// the echolist's name, the configuration, the echolist and MAREAS.IDX opened;
// what is said when the last two cannot be opened; and the INDEX reminder.
#pragma once

#include <optional>
#include <string>

#include "areas/area_config.h"
#include "echoes/run_failure.h"

struct DosFile;

// What the run says when the echolist or MAREAS.IDX cannot be opened: its
// message on the display, and what its "zovek: " line says was being done.
inline constexpr char EcholistErrorMessage[] = "Error opening echolist!";
inline constexpr char IndexErrorMessage[] = "Error opening Telegard areas index!";
inline constexpr char ActionOpenEcholist[] = "cannot open echolist";
inline constexpr char ActionOpenIndex[] = "cannot open Telegard areas index";

// What the run says when it is done, after the display is gone, and zovekcfg
// undo when MAREAS.IDX may list areas it took back.
inline constexpr char IndexRebuildReminder[] =
    "Be sure to run Telegard's INDEX.EXE utility with the following command line:\n"
    "'INDEX BUILD ALL'\n";

// The echolist's name as the run uses it: the argument in upper case (a-z).
std::string EcholistName(const char* argument);

// Loads the configuration as the run does, reporting each file it reads to
// progress (null: none); what failed, or nothing when it loaded.
std::optional<RunFailure> LoadRunConfiguration(void (*progress)(const char* line),
                                               AreasFileUse use);

// A stream opened by an opening step: null with failure saying why when it
// could not be opened.
struct OpenedStream {
    DosFile* stream;
    RunFailure failure;
};
// The echolist for reading as text, as the run opens it.
OpenedStream OpenEcholist(const std::string& name);
// The configured MAREAS.IDX for reading shared, with the names it lists
// loaded for the checks of the entries.
OpenedStream OpenAreaIndex();
