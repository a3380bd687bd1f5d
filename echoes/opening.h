// The run's opening words, shared by the run and zovekcfg: what is said when
// the echolist or MAREAS.IDX cannot be opened, and the INDEX reminder.
#pragma once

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
