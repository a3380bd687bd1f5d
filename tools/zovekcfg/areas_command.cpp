#include "tools/zovekcfg/areas_command.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "areas/area_records.h"
#include "journal/journal.h"
#include "journal/journal_tags.h"
#include "platform/dos.h"
#include "settings/settings.h"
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

// The areas as a table, its columns as wide as the first reading found
// them: read again for the lines, up to the records that reading found.
bool PrintTable(const std::string& path, const AreaTable& table, const AreaFileScan& scan,
                std::string* error) {
    std::fputs(table.Header().c_str(), stdout);
    AreaFileScan again;
    if (!ForEachAreaRow(
            path, scan.records,
            [&table](const AreaRow& row) { std::fputs(table.Line(row).c_str(), stdout); }, &again,
            error)) {
        return false;
    }
    std::printf("%zu area%s in %s\n", again.records, again.records == 1 ? "" : "s",
                Utf8ForTerminal(path).c_str());
    return true;
}

// The areas as one JSON object, written as they are read.
bool PrintJson(const std::string& path, const RowCodePage& pageOf, const AreaFileScan& scan,
               bool runAdding, std::string* error) {
    JsonObjectStream json(stdout);
    json.Member("file", HostTextToUtf8(path));
    json.BeginArray("areas");
    AreaFileScan again;
    const bool read = ForEachAreaRow(
        path, scan.records,
        [&](const AreaRow& row) { json.Element(AreaRowJson(row, pageOf(row))); }, &again, error);
    json.EndArray();
    json.Member("fragmentBytes", scan.bytes % MessageAreaRecordSize);
    if (runAdding) {
        json.Member("runAddingAreas", true);  // only then: the fragment is no damage
    }
    json.End();
    return read;
}

// The network whose run added each area, by its sequence number.
using NetworkOfArea = std::unordered_map<uint32_t, std::string>;

// What the journal tells of the areas left of the networks' runs (a later
// run's area over an earlier's of the same number); nothing when no network
// sets a code page of its own, or the journal tells nothing.
NetworkOfArea NetworksOfAreas(const HostSettings& settings) {
    NetworkOfArea networks;
    if (std::none_of(settings.networks.begin(), settings.networks.end(),
                     [](const NetworkSettings& network) { return network.codePageLine != 0; })) {
        return networks;
    }
    const bool read =
        ReadAreasLeft([&networks](const std::string& network, const JournalArea& area) {
            networks[area.sequence] = network;
        });
    return read ? networks : NetworkOfArea();
}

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
    // The file is read a few records at a time, never held: first to its
    // end (the table's widths, the bytes after the last whole record), then
    // again for the output.
    // MAREAS.DAT's texts are in the board's code page; those of an area a
    // network's run added, in that network's.
    HostSettings settings{};
    if (!LoadHostSettings(&settings, &error)) {
        return Failure("areas", error);
    }
    const NetworkOfArea networks = options.named ? NetworkOfArea() : NetworksOfAreas(settings);
    const RowCodePage pageOf = [&settings, &networks](const AreaRow& row) -> const CodePage& {
        const auto added = networks.find(row.sequenceNumber);
        return added != networks.end() ? CodePageOfNetwork(settings, added->second)
                                       : settings.boardCodePage;
    };
    AreaTable table(pageOf);
    AreaFileScan scan;
    if (!ForEachAreaRow(
            hostPath, std::numeric_limits<size_t>::max(),
            [&](const AreaRow& row) {
                if (!options.json) {
                    table.Widen(row);
                }
            },
            &scan, &error)) {
        return Failure("areas", error);
    }
    const size_t fragmentBytes = scan.bytes % MessageAreaRecordSize;
    runAdding = runAdding || (fragmentBytes != 0 && DosHeldElsewhere(hostPath.c_str()) == 1);
    if (runAdding) {
        std::fprintf(stderr, "zovekcfg: areas: note: %s\n",
                     Utf8ForTerminal(RunAddingNote(hostPath)).c_str());
    }
    const bool printed = options.json ? PrintJson(hostPath, pageOf, scan, runAdding, &error)
                                      : PrintTable(hostPath, table, scan, &error);
    if (!printed) {
        std::fflush(stdout);
        return Failure("areas", error);
    }
    if (fragmentBytes != 0 && !runAdding) {
        std::fflush(stdout);
        return Failure("areas", hostPath + " is damaged: its " + std::to_string(scan.bytes) +
                                    " bytes are not a whole number of 380-byte records (" +
                                    std::to_string(fragmentBytes) +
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
