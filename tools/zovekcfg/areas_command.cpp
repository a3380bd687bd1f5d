/*
 * Lists the records of one area file on standard output, as a table with a count or as JSON. The
 * path is either the one given or the one found through the configuration. RunAreas asks whether
 * another process holds the file, reads it whole, lets ListAreas split it, and prints the result.
 * Notes go to standard error, so the JSON stays parseable. A leftover partial record makes the
 * command fail, after the listing, unless a run holds the file.
 */
#include "tools/zovekcfg/areas_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/json_output.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* AreasHelp =
    "Usage: zovekcfg areas [PATH] [--json]\n"
    "\n"
    "List the records of a MAREAS.DAT: number, sequence number, base name,\n"
    "message base format and description. Without PATH, the file that zovek.dat\n"
    "in the current directory leads to: its systemDirectory, CONFIG.TG there,\n"
    "and CONFIG.TG's data directory. DOS paths are resolved through ZOVEK_DRIVE_X\n"
    "as zovek resolves them.\n"
    "\n"
    "  --json   one JSON object: the file, the areas, and fragmentBytes\n"
    "\n"
    "A file whose size is not a multiple of 380 bytes is reported as damaged\n"
    "(exit status 1) after its whole records are listed, unless a run holds it:\n"
    "then the partial record is the one the run is writing, and a note says so.\n";

// named is kept apart from path so that an empty PATH given by the user is still taken as a path,
// and does not fall back to the search.
struct AreasOptions {
    std::string path;
    bool named = false;
    bool json = false;
};

int RunAreas(const AreasOptions& options) {
    std::string hostPath;
    std::string error;
    bool found = options.named ? ResolveHostPath(options.path, &hostPath, &error)
                               : FindAreasFile(&hostPath, &error);
    if (!found) {
        return Failure("areas", error);
    }
    // Asked before the reading and, for a partial record, after it: a run
    // that holds the file is writing that record now.
    bool runAdding = DosHeldElsewhere(hostPath.c_str()) == 1;
    std::string bytes;
    if (!ReadHostFile(hostPath, &bytes, &error)) {
        return Failure("areas", error);
    }
    AreaListing listing = ListAreas(bytes);
    // The second question covers a run that took the file after the first one. It is asked only
    // when there is a fragment, because a whole number of records needs no explaining.
    listing.runAddingAreas =
        runAdding || (listing.fragmentBytes != 0 && DosHeldElsewhere(hostPath.c_str()) == 1);
    if (listing.runAddingAreas) {
        std::fprintf(stderr, "zovekcfg: areas: note: %s\n",
                     Utf8ForTerminal(RunAddingNote(hostPath)).c_str());
    }
    if (options.json) {
        std::fputs(JsonText(AreaJson(hostPath, listing)).c_str(), stdout);
    } else {
        std::fputs(AreaTable(listing).c_str(), stdout);
        std::printf("%zu area%s in %s\n", listing.rows.size(), listing.rows.size() == 1 ? "" : "s",
                    Utf8ForTerminal(hostPath).c_str());
    }
    // With 380-byte records, a file of 800 bytes lists two areas and then fails with 40 bytes left
    // over. The JSON carries the same number in fragmentBytes.
    if (listing.fragmentBytes != 0 && !listing.runAddingAreas) {
        // Standard output is flushed first so that the listing comes out ahead of the failure
        // message when both go to the same terminal or file.
        std::fflush(stdout);
        return Failure("areas", hostPath + " is damaged: its " + std::to_string(bytes.size()) +
                                    " bytes are not a whole number of 380-byte records (" +
                                    std::to_string(listing.fragmentBytes) +
                                    " bytes follow the last whole record)");
    }
    return CfgExitSuccess;
}

CommandAction DefineAreas(CLI::App* parser) {
    // Shared with the returned action, because the parser writes into these fields after this
    // function has ended.
    auto options = std::make_shared<AreasOptions>();
    CLI::Option* path = parser->add_option("PATH", options->path);
    AddFlag(parser, "--json", &options->json);
    return [options, path] {
        // The count is known only after parsing, so it is read when the action runs and not while
        // the option is being defined.
        options->named = path->count() > 0;
        return RunAreas(*options);
    };
}

}  // namespace

const Command AreasCommand = {
    .name = "areas",
    .help = AreasHelp,
    .surplus =
        [](const std::string& argument) {
            return "takes one PATH (" + Quoted(argument) + " is a second)";
        },
    .define = DefineAreas,
};
