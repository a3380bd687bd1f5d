#include "tools/zovekcfg/changes_command.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "areas/area_reader.h"
#include "host/host_clock.h"
#include "host/host_io.h"
#include "journal/journal.h"
#include "platform/dos.h"
#include "tools/zovekcfg/held_areas.h"
#include "tools/zovekcfg/json_output.h"
#include "tools/zovekcfg/list_changes.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr char CommandName[] = "changes";

constexpr char ChangesHelp[] =
    "Usage: zovekcfg changes [ECHOLIST] [--network NAME] [--json]\n"
    "                        [--update-descriptions]\n"
    "\n"
    "Compare an echolist (the network's own when none is given) with what the\n"
    "installation carries of it: the areas the network's runs added (ZOVEK.LOG)\n"
    "and the areas of MAREAS.DAT whose base names the list's echoes have. It\n"
    "shows the echoes new in the list (the next run adds them), the echoes gone\n"
    "from it (their areas stay: an area may hold mail, and zovek never removes\n"
    "one; 'zovekcfg areafix --unlink-gone' asks the uplink to drop them) and\n"
    "the descriptions the list changed. The list is read and judged as zovek\n"
    "reads it; nothing is written.\n"
    "\n"
    "  --network NAME  as 'zovek --network NAME': by zovek.ini's [network NAME]\n"
    "           and its runs; without it, the network whose echolist ECHOLIST is\n"
    "  --json   one JSON object: the network, the echolist, new, gone, described\n"
    "  --update-descriptions\n"
    "           write the list's new descriptions into those areas' records, in\n"
    "           place: the description field alone, each record whole, with\n"
    "           MAREAS.DAT held as zovek holds it; each change is noted in\n"
    "           ZOVEK.LOG first, and 'zovekcfg undo' puts the old bytes back\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written (or a\n"
    "record is no longer as it was read), 2 on bad use.\n";

struct ChangesOptions {
    std::string echolist;
    NetworkRequest network;
    bool json = false;
    bool update = false;
};

std::string TagText(const ListEcho& echo, const CodePage& page) {
    return echo.utf8 ? echo.tag : BoardTextToUtf8(echo.tag, page);
}

std::string AreaText(const ListEcho& echo, const CodePage& page) {
    return echo.record.position == 0 ? "no record in MAREAS.DAT now"
                                     : "area " + std::to_string(echo.record.position) + " (" +
                                           BoardTextForTerminal(echo.record.baseName, page) + ")";
}

JsonDocument EchoJson(const ListEcho& echo, const CodePage& page) {
    JsonDocument json = {{"tag", TagText(echo, page)},
                         {"base", BoardTextToUtf8(echo.baseName, page)}};
    if (echo.record.position != 0) {
        json["area"] = echo.record.position;
        json["sequence"] = echo.record.sequence;
    }
    return json;
}

void PrintJson(const ListChanges& changes) {
    const CodePage& page = changes.page;
    JsonDocument json;
    json["network"] = changes.network.empty() ? JsonDocument() : JsonDocument(changes.network);
    json["echolist"] = HostTextToUtf8(changes.echolist);
    JsonDocument added = JsonDocument::array();
    for (const ListEcho& echo : changes.added) {
        JsonDocument one = EchoJson(echo, page);
        one["description"] = BoardTextToUtf8(echo.recordDescription, page);
        added.push_back(one);
    }
    JsonDocument gone = JsonDocument::array();
    for (const ListEcho& echo : changes.gone) {
        gone.push_back(EchoJson(echo, page));
    }
    JsonDocument described = JsonDocument::array();
    for (const ListEcho& echo : changes.described) {
        JsonDocument one = EchoJson(echo, page);
        one["old"] = BoardTextToUtf8(echo.record.Description(), page);
        one["new"] = BoardTextToUtf8(echo.recordDescription, page);
        described.push_back(one);
    }
    json["new"] = added;
    json["gone"] = gone;
    json["described"] = described;
    json["totals"] = {{"new", changes.added.size()},
                      {"gone", changes.gone.size()},
                      {"described", changes.described.size()}};
    const std::string text = JsonText(json);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintText(const ListChanges& changes) {
    const CodePage& page = changes.page;
    std::printf("Echolist %s%s: %zu new, %zu gone, %zu %s changed.\n",
                Utf8ForTerminal(HostTextToUtf8(changes.echolist)).c_str(),
                changes.network.empty()
                    ? ""
                    : (" (network " + Utf8ForTerminal(changes.network) + ")").c_str(),
                changes.added.size(), changes.gone.size(), changes.described.size(),
                changes.described.size() == 1 ? "description" : "descriptions");
    if (!changes.added.empty()) {
        std::printf("\nNew in the list (the next run adds them):\n");
        for (const ListEcho& echo : changes.added) {
            std::printf("  %s  %s\n", Utf8ForTerminal(TagText(echo, page)).c_str(),
                        BoardTextForTerminal(echo.recordDescription, page).c_str());
        }
    }
    if (!changes.gone.empty()) {
        std::printf(
            "\nGone from the list (their areas stay; areafix --unlink-gone asks the "
            "uplink to drop them):\n");
        for (const ListEcho& echo : changes.gone) {
            std::printf("  %s  %s\n", Utf8ForTerminal(TagText(echo, page)).c_str(),
                        AreaText(echo, page).c_str());
        }
    }
    if (!changes.described.empty()) {
        std::printf("\nDescriptions changed (--update-descriptions writes them):\n");
        for (const ListEcho& echo : changes.described) {
            std::printf("  %s  %s: %s -> %s\n", Utf8ForTerminal(TagText(echo, page)).c_str(),
                        AreaText(echo, page).c_str(),
                        Quoted(BoardTextForTerminal(echo.record.Description(), page)).c_str(),
                        Quoted(BoardTextForTerminal(echo.recordDescription, page)).c_str());
        }
    }
}

// MAREAS.DAT held as a run holds it, every read and write through the one
// descriptor, until it is closed.
class HeldAreas {
  public:
    ~HeldAreas() {
        if (fd_ >= 0) {
            HostClose(fd_, host_.c_str());  // the lock goes with its descriptor
        }
    }
    bool Hold(const std::string& host, std::string* why) {
        host_ = host;
        return HoldAreasFile(host, false, &fd_, why);
    }
    bool Read(size_t position, MessageAreaRecord* record, std::string* why) const {
        AreaRecordReader reader = AreaRecordReader::OnDescriptor(fd_, host_, 1);
        if (reader.At(position, record)) {
            return true;
        }
        *why = "cannot read record " + std::to_string(position) + " of " + host_;
        return false;
    }
    // The whole record at position, flushed to the disk.
    bool Write(size_t position, const MessageAreaRecord& record, std::string* why) const {
        return WriteHeldRecord(fd_, host_, position, record, why);
    }

  private:
    std::string host_;
    int fd_ = -1;
};

std::string NewChangeId() {
    std::random_device random;
    char id[32];
    std::snprintf(id, sizeof id, "d%lld-%08x", static_cast<long long>(HostClockNanoseconds()),
                  static_cast<unsigned>(random()));
    return id;
}

// Each changed description written into its record, the describe line noted
// first; a record that is not as it was read is left as it is and refuses
// the rest.
int UpdateDescriptions(const ListChanges& changes) {
    if (changes.described.empty()) {
        std::printf("No description to update.\n");
        return CfgExitSuccess;
    }
    HeldAreas areas;
    std::string why;
    if (!areas.Hold(changes.areasHost, &why)) {
        return Failure(CommandName, why);
    }
    const std::string change = NewChangeId();
    size_t updated = 0;
    for (const ListEcho& echo : changes.described) {
        MessageAreaRecord record;
        if (!areas.Read(echo.record.position, &record, &why)) {
            return Failure(CommandName, why);
        }
        const std::string field(record.description, sizeof record.description);
        if (record.sequenceNumber != echo.record.sequence ||
            LengthPrefixedText(record.baseName) != echo.record.baseName ||
            field != echo.record.field) {
            return Failure(CommandName, "area " + std::to_string(echo.record.position) +
                                            " changed since it was read; " +
                                            std::to_string(updated) +
                                            " descriptions were updated, run it again");
        }
        JournalDescribe line{change,
                             echo.record.sequence,
                             echo.record.position,
                             field,
                             DescriptionField(echo.recordDescription),
                             changes.network,
                             changes.areasPath,
                             changes.areasHost};
        FileFailure failure{};
        if (!JournalAppend(DescribeLine(line), &failure) || DosCommitWrites() != 0) {
            return Failure(CommandName, std::string("cannot note the change in ") +
                                            JournalFileName + ": " + FileFailureReason(failure) +
                                            "; " + std::to_string(updated) +
                                            " descriptions were updated");
        }
        std::memcpy(record.description, line.after.data(), sizeof record.description);
        if (!areas.Write(echo.record.position, record, &why)) {
            return Failure(CommandName, why);
        }
        ++updated;
        std::printf("Area %zu (%s): description %s.\n", echo.record.position,
                    BoardTextForTerminal(echo.record.baseName, changes.page).c_str(),
                    Quoted(BoardTextForTerminal(echo.recordDescription, changes.page)).c_str());
    }
    std::printf("%zu %s updated; zovekcfg undo puts the old ones back.\n", updated,
                updated == 1 ? "description" : "descriptions");
    return CfgExitSuccess;
}

int RunChanges(const ChangesOptions& options) {
    ListChanges changes;
    int status = CfgExitSuccess;
    if (!CompareList(CommandName, options.network, options.echolist, &changes, &status)) {
        return status;
    }
    if (options.json) {
        PrintJson(changes);
    } else {
        PrintText(changes);
    }
    if (options.update) {
        std::fflush(stdout);
        return UpdateDescriptions(changes);
    }
    return CfgExitSuccess;
}

CommandAction DefineChanges(CLI::App* parser) {
    auto options = std::make_shared<ChangesOptions>();
    parser->add_option("ECHOLIST", options->echolist);
    AddNetworkOption(parser, &options->network);
    AddFlag(parser, "--json", &options->json);
    AddFlag(parser, "--update-descriptions", &options->update);
    return [options] { return RunChanges(*options); };
}

}  // namespace

const Command ChangesCommand = {
    .name = CommandName,
    .help = ChangesHelp,
    .surplus = OneEcholistSurplus,
    .define = DefineChanges,
};
