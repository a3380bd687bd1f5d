#include "tools/zovekcfg/command_table.h"

#include "tools/zovekcfg/areafix_command.h"
#include "tools/zovekcfg/areas_command.h"
#include "tools/zovekcfg/changes_command.h"
#include "tools/zovekcfg/demo_command.h"
#include "tools/zovekcfg/drive_command.h"
#include "tools/zovekcfg/export_command.h"
#include "tools/zovekcfg/help_command.h"
#include "tools/zovekcfg/init_command.h"
#include "tools/zovekcfg/log_command.h"
#include "tools/zovekcfg/names_command.h"
#include "tools/zovekcfg/network_command.h"
#include "tools/zovekcfg/preview_command.h"
#include "tools/zovekcfg/select_command.h"
#include "tools/zovekcfg/set_command.h"
#include "tools/zovekcfg/show_command.h"
#include "tools/zovekcfg/undo_command.h"

const char* const MainHelp =
    "Usage: zovekcfg COMMAND [ARGUMENTS]\n"
    "\n"
    "Make and inspect zovek's configuration files, zovek.dat and default.dat in\n"
    "the current directory, list the message areas of a Telegard system, see what\n"
    "a run would do, declare its areas to a tosser and take a run back.\n"
    "\n"
    "Commands:\n"
    "  init [--system DIR] [--bases DIR] [--format jam|squish|none] [--like AREA]\n"
    "       [--extensions lower|dos] [--force]\n"
    "                        write zovek.dat and default.dat with sensible defaults,\n"
    "                        and the extensions of new bases in zovek.ini\n"
    "  show [--area AREA]    print every field of both files, one per line, or of\n"
    "                        an area under default.dat's names\n"
    "  set [--like AREA] [--network NAME] NAME=VALUE...\n"
    "                        change fields, each value checked against its field;\n"
    "                        --like takes default.dat's fields from an area,\n"
    "                        --network a network's defaults file in its place\n"
    "  areas [PATH] [--json] list the records of a MAREAS.DAT\n"
    "  preview ECHOLIST      what zovek ECHOLIST would add and skip; writes nothing\n"
    "  names ECHOLIST        free base names for echoes whose names others hold\n"
    "  changes [ECHOLIST]    the echoes new in a list, gone from it, and the\n"
    "                        descriptions it changed\n"
    "  demo DIR [--force]    create a self-contained demo installation in DIR\n"
    "  drive [X: DIR]        list, set or --remove DOS drives' host directories\n"
    "  select [only|except PATTERN...]\n"
    "                        list, add or --remove the patterns of the echoes to add\n"
    "  network [NAME [--echolist FILE] [--aka ADDRESS] [--uplink ADDRESS]...]\n"
    "                        list, add or --remove the networks of zovek.ini\n"
    "  export --tosser NAME  the lines that declare the last run's areas to a tosser\n"
    "  areafix --uplink ADDRESS --from ADDRESS (--packet DIR | --text)\n"
    "                        the AreaFix request for the echoes of the last run\n"
    "  log [--run N | --all] [--skipped]\n"
    "                        what the last run did, and why it skipped each echo\n"
    "  undo [--dry-run]      take back the last run that ZOVEK.LOG journals\n"
    "  help [COMMAND]        show this text, or the help of one command\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this text (after a command: its help)\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when an operation failed (a file that cannot be\n"
    "read or written, a file in the way), 2 on bad use (an unknown command or\n"
    "option, a value that does not fit its field). Nothing is written on an error.\n";

namespace {

const Command* const Commands[] = {
    &InitCommand,    &ShowCommand, &SetCommand,   &AreasCommand,  &PreviewCommand, &NamesCommand,
    &ChangesCommand, &DemoCommand, &DriveCommand, &SelectCommand, &NetworkCommand, &ExportCommand,
    &AreafixCommand, &LogCommand,  &UndoCommand,  &HelpCommand,
};

}  // namespace

std::span<const Command* const> CommandTable() {
    return Commands;
}

const Command* FindCommand(const std::string& name) {
    for (const Command* command : Commands) {
        if (name == command->name) {
            return command;
        }
    }
    return nullptr;
}
