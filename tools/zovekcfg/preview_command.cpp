/*
 * Shows what a run over an echolist would do, as a text table or as one JSON object, from the
 * verdicts PreviewEach gives entry by entry. RunPreviewCommand first puts the network in force,
 * which may also supply the echolist, then passes the installation and the lookup into earlier
 * runs to PrintText or PrintJson. PreviewEach hands entries to a callback while it fills a
 * RunPreview with the files, totals and problems, so what is printed before the entries has to
 * wait for it to get that far. Both printers return whether the run would go through, and that
 * decides the exit status.
 */
#include "tools/zovekcfg/preview_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "echoes/installation.h"
#include "echoes/preview.h"
#include "host/utf8.h"
#include "journal/journal_tags.h"
#include "platform/dos_path.h"
#include "tools/zovekcfg/area_listing.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/json_output.h"
#include "tools/zovekcfg/network_choice.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr char CommandName[] = "preview";
constexpr char ActionAdd[] = "add";
constexpr char ActionSkip[] = "skip";
constexpr char ColumnGap[] = "  ";

constexpr char PreviewHelp[] =
    "Usage: zovekcfg preview ECHOLIST [--network NAME] [--json]\n"
    "       zovekcfg preview --network NAME [--json]\n"
    "\n"
    "Show what 'zovek ECHOLIST' would do here, entry by entry, without doing any\n"
    "of it: for each echo its tag, base name, base path (DOS and host) and whether\n"
    "it would be added or skipped, and why (listed in MAREAS.IDX, already in\n"
    "MAREAS.DAT as area N, added earlier in this list by which echo, a DOS device\n"
    "name, an empty base name, a base name DOS cannot use, not selected by\n"
    "zovek.ini's [select], its tag carried by an area of another network; and,\n"
    "where the run journal knows it, the echo an earlier run added the name\n"
    "for); the message bases that exist already and\n"
    "would be left as they are; the patterns of [select]; the totals and the\n"
    "comment lines. The configuration, CONFIG.TG, MAREAS.DAT,\n"
    "MAREAS.IDX and the echolist are read as zovek reads them; nothing is written\n"
    "and MAREAS.DAT is not held, so a run may go on meanwhile (a note says when\n"
    "one holds it: only its whole records are read then).\n"
    "\n"
    "  --network NAME  as 'zovek --network NAME': by zovek.ini's [network NAME],\n"
    "           its echolist when none is given; without it, the network whose\n"
    "           echolist ECHOLIST is, as zovek finds it\n"
    "  --json   one JSON object: the network, the files, the entries, the totals,\n"
    "           the problems\n"
    "\n"
    "Exit status: 0 when the run would go through, 1 when it would stop (a file it\n"
    "cannot open, a drive that is not mapped, a damaged MAREAS.DAT, a MAREAS.DAT it\n"
    "cannot append to, a message base directory it cannot make bases in; each\n"
    "problem is named), 2 on bad use.\n";

// The program's own words without their line end.
std::string MessageText(const RunFailure& failure) {
    // A failure without a message gives an empty text. The loop takes off a run of line ends, not
    // just one, so that the detail can follow on the same line.
    std::string message = failure.message != nullptr ? failure.message : "";
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    return message;
}

// The names of the files of a base that exist, without their directory.
std::string ExistingNames(const RunPreview& preview, const PreviewEntry& entry) {
    std::string names;
    for (const std::string& file : entry.existingFiles) {
        names += (names.empty() ? "" : ", ") + file.substr(preview.baseDirectory.size());
    }
    return names;
}

// A skip is explained by its reason. For an entry to add, the note is about files that are there
// already, and it stays empty when there are none.
std::string Note(const RunPreview& preview, const PreviewEntry& entry) {
    if (entry.verdict != EntryVerdict::Add) {
        return entry.reason;
    }
    if (!entry.existingFiles.empty()) {
        return "its base exists (" + ExistingNames(preview, entry) + ") and is left as it is";
    }
    return "";
}

// "DOS (host)", or the path alone when it is a host path already.
std::string BothPaths(const std::string& dosPath, const std::string& hostPath) {
    std::string shown = Cp437ForTerminal(dosPath);
    // An empty host path stands for a drive that is not mapped, here as in the table's cells; the
    // JSON shows the same case as null.
    if (hostPath.empty()) {
        return shown + " (drive not mapped)";
    }
    if (hostPath != dosPath) {
        shown += " (" + Utf8ForTerminal(hostPath) + ")";
    }
    return shown;
}

std::string BasesText(const RunPreview& preview) {
    if (preview.baseFormat != nullptr) {
        return std::string(preview.baseFormat->title) + ", created in " +
               BothPaths(preview.baseDirectory, preview.baseDirectoryHost);
    }
    // Reached when no format was found. createBases is looked at first, so when it is not 1 it is
    // named as the cause, even if the configured format could not be used either.
    if (preview.createBases != 1) {
        return "none (createBases is " + std::to_string(preview.createBases) + ")";
    }
    return "none (baseFormat " + std::to_string(preview.configuredFormat) +
           " is no format zovek creates)";
}

// Measures columns on the screen, not bytes, because the text is UTF-8: a four-letter word with
// one accented letter of two bytes has size 5 but width 4, and needs 2 blanks to fill 6 columns.
// The test before the subtraction keeps it from going below zero.
std::string PadRight(const std::string& text, size_t width) {
    size_t shown = Utf8Width(text);
    return shown >= width ? text : text + std::string(width - shown, ' ');
}

// Counts bytes, which equal columns here because the right-aligned cells hold plain digits or the
// header's ASCII words.
std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

using Cells = std::vector<std::string>;

// The table's header, a row of its own.
Cells TableHeader() {
    // The order of these eight columns is also that of EntryCells and of rightAligned in
    // TableLine; a column added or moved must change in all three.
    return {"#", "Action", "Tag", "Base", "Seq", "Base path", "Host path", "Note"};
}

// The entry's texts, the board's, in its code page.
Cells EntryCells(const RunPreview& preview, const CodePage& page, size_t number,
                 const PreviewEntry& entry) {
    const bool add = entry.verdict == EntryVerdict::Add;
    // One cell for each header column, in the same order. A skipped entry gets no sequence number,
    // so that cell stays empty.
    return {std::to_string(number),
            add ? ActionAdd : ActionSkip,
            BoardTextForTerminal(entry.tag, page),
            BoardTextForTerminal(entry.baseName, page),
            add ? std::to_string(entry.sequenceNumber) : "",
            BoardTextForTerminal(entry.basePath, page),
            entry.baseHost.empty() ? "(drive not mapped)" : Utf8ForTerminal(entry.baseHost),
            BoardTextForTerminal(Note(preview, entry), page)};
}

void Widen(const Cells& cells, std::vector<size_t>* widths) {
    // Indexes widths by the cell's place without a check, so widths must be at least as long as
    // cells. PrintText sizes it from the header.
    for (size_t i = 0; i < cells.size(); ++i) {
        (*widths)[i] = std::max((*widths)[i], Utf8Width(cells[i]));
    }
}

std::string TableLine(const Cells& cells, const std::vector<size_t>& widths) {
    // Which columns are numbers, aligned to the right.
    const bool rightAligned[] = {true, false, false, false, true, false, false, false};
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        const bool last = i + 1 == cells.size();
        // The last cell gets neither padding nor a gap, so a long note does not stretch the other
        // lines.
        line += last ? cells[i]
                     : (rightAligned[i] ? PadLeft(cells[i], widths[i])
                                        : PadRight(cells[i], widths[i])) +
                           ColumnGap;
    }
    // When the note is empty, the padding and gap of the column before it would trail, and they
    // are cut here. For a line of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so
    // the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

// "only FIDO* LINUX; except *.TEST"
std::string SelectionText(const SelectPatterns& selection) {
    auto list = [](const char* key, const std::vector<std::string>& patterns) {
        std::string text = key;
        for (const std::string& pattern : patterns) {
            text += " " + pattern;
        }
        return text;
    };
    std::string text;
    if (!selection.only.empty()) {
        text = list("only", selection.only);
    }
    if (!selection.except.empty()) {
        // The semicolon is put in only when there are patterns of both kinds; with except patterns
        // alone the text starts at "except".
        text += (text.empty() ? "" : "; ") + list("except", selection.except);
    }
    return text;
}

// Any count but 1 takes the plural, 0 included: "0 comment lines".
std::string Plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Said on standard error before the preview's output when a run holds
// MAREAS.DAT meanwhile.
void NoteRunAdding(const RunPreview& preview) {
    // The flag is set by PreviewEach, so this must be called once that has got far enough to know.
    // Standard error keeps the note out of the JSON object on standard output.
    if (preview.runAddingAreas) {
        std::fprintf(stderr, "zovekcfg: %s: note: %s\n", CommandName,
                     Utf8ForTerminal(RunAddingNote(preview.areasHost)).c_str());
        std::fflush(stderr);
    }
}

// The preview as text: the table's columns as wide as their widest cell, so
// the echolist is previewed twice, first for the widths, then for the lines,
// and no entry is held.
// The settings are installation's, the configuration is loaded into it, and
// earlierTags tells what the earlier runs added.
bool PrintText(LoadedInstallation& installation, const EarlierTagLookup& earlierTags,
               const char* echolist, RunPreview* preview) {
    // The header's own words count towards the widths, so a column of short or empty cells is
    // still as wide as its title.
    const Cells header = TableHeader();
    std::vector<size_t> widths(header.size(), 0);
    Widen(header, &widths);
    size_t count = 0;
    // The last column, the note, is not padded: its width is not needed.
    const bool through = PreviewEach(
        installation, echolist, preview,
        [&](const PreviewEntry& entry) {
            // The first pass measures and counts. It can go without the notes' extra work because
            // the note is the last column, which is not padded.
            Widen(EntryCells(*preview, installation.settings.codePage, ++count, entry), &widths);
        },
        {}, PreviewNotes::Without);
    // From here on the lines print what the first pass left in *preview, which is why nothing is
    // printed before it.
    NoteRunAdding(*preview);
    std::printf("Echolist       %s\n", BothPaths(preview->echolist, preview->echolistHost).c_str());
    if (!installation.network.empty()) {
        std::printf("Network        %s (defaults %s)\n", installation.network.c_str(),
                    Utf8ForTerminal(installation.defaultsFile).c_str());
    }
    // Without a configuration the areas file, index and base directory are not known, so the text
    // ends after the echolist and network; the caller names the problems.
    if (!preview->configured) {
        return through;
    }
    std::printf("Areas file     %s\n", BothPaths(preview->areasFile, preview->areasHost).c_str());
    std::printf("Areas index    %s\n", BothPaths(preview->areaIndex, preview->indexHost).c_str());
    std::printf("Message bases  %s\n", BasesText(*preview).c_str());
    const SelectPatterns& selection = installation.settings.selection;
    const bool narrows = SelectionNarrows(selection);
    if (narrows) {
        std::printf("Selection      %s\n", SelectionText(selection).c_str());
    }
    // With a problem found, neither the table nor the totals are printed, since the run would not
    // get through the list.
    if (!preview->problems.empty()) {
        return through;
    }
    if (count != 0) {
        std::printf("\n%s", TableLine(header, widths).c_str());
        size_t number = 0;
        // The second pass fills a RunPreview of its own, so the totals and the result reported
        // below stay those of the first. Its return value is not used.
        RunPreview again;
        PreviewEach(
            installation, echolist, &again,
            [&](const PreviewEntry& entry) {
                // The echolist is read again and may have changed since the first pass. Rows
                // beyond the number counted are dropped: with 12 counted, a 13th entry is not
                // printed. A list that became shorter simply gives fewer rows.
                if (number < count) {
                    std::fputs(TableLine(EntryCells(again, installation.settings.codePage, ++number,
                                                    entry),
                                         widths)
                                   .c_str(),
                               stdout);
                }
            },
            {}, PreviewNotes::With, earlierTags);
    }
    // The count of entries not selected is shown when [select] narrows the list, even if it is 0;
    // otherwise the words are left out.
    const std::string notSelected =
        narrows ? " (" + std::to_string(preview->notSelected) + " not selected)" : "";
    std::printf("\n%ld to add, %ld to skip%s, %s\n", preview->added, preview->skipped,
                notSelected.c_str(),
                Plural(preview->comments, "comment line", "comment lines").c_str());
    return through;
}

JsonDocument PathJson(const std::string& dosPath, const std::string& hostPath) {
    // A default JsonDocument is null, so an unmapped drive reads as null and cannot be mistaken
    // for an empty path.
    return {{"path", Cp437ToUtf8Text(dosPath)},
            {"host", hostPath.empty() ? JsonDocument() : JsonDocument(HostTextToUtf8(hostPath))}};
}

// What holds the name of a skipped entry: the index, an area of MAREAS.DAT or
// an echo earlier in the list, and the tag the journal knows for it; null for
// the skips no name holder causes.
JsonDocument HolderJson(const PreviewEntry& entry, const CodePage& page) {
    if (entry.holder == nullptr) {
        return JsonDocument();
    }
    const NameHolder& holder = *entry.holder;
    JsonDocument held;
    // Each verdict uses the fields of the holder that belong to it. The three cases that break
    // leave an object in held, which the journal's members below are then added to.
    switch (entry.verdict) {
        case EntryVerdict::SkipIndexed:
            held = {{"file", "MAREAS.IDX"}};
            break;
        case EntryVerdict::SkipInAreasFile:
            held = {{"file", "MAREAS.DAT"},
                    {"area", holder.areaNumber},
                    {"description", BoardTextToUtf8(holder.description, page)}};
            break;
        case EntryVerdict::SkipAddedEarlier:
            held = {{"tag", BoardTextToUtf8(holder.earlierTag, page)}};
            break;
        case EntryVerdict::SkipOtherNetwork:
            // Returns at once, so an area of another network carries no journalTag or sameEcho.
            return {{"network", holder.network},
                    {"baseName", BoardTextToUtf8(holder.networkBase, page)}};
        default:
            return JsonDocument();
    }
    // When the journal does not know the name, both members are missing instead of null or false,
    // so a reader can tell "not known" from "another echo".
    if (holder.journalKnows) {
        held["journalTag"] = BoardTextToUtf8(holder.journalTag, page);
        held["sameEcho"] = holder.sameEcho;
    }
    return held;
}

JsonDocument EntryJson(size_t number, const PreviewEntry& entry, const CodePage& page) {
    const bool add = entry.verdict == EntryVerdict::Add;
    JsonDocument shown = {
        {"number", number},
        {"action", add ? ActionAdd : ActionSkip},
        {"tag", BoardTextToUtf8(entry.tag, page)},
        {"baseName", BoardTextToUtf8(entry.baseName, page)},
        {"basePath", BoardTextToUtf8(entry.basePath, page)},
        {"baseHost",
         entry.baseHost.empty() ? JsonDocument() : JsonDocument(HostTextToUtf8(entry.baseHost))},
    };
    // The members from here on depend on the action: an entry to add has its description, sequence
    // number and existing files, a skipped one has a code and a reason.
    if (add) {
        // Made as an array from the start, so that no existing files gives [] and not null.
        JsonDocument existing = JsonDocument::array();
        for (const std::string& file : entry.existingFiles) {
            existing.push_back(BoardTextToUtf8(file, page));
        }
        shown["description"] = BoardTextToUtf8(entry.description, page);
        shown["sequenceNumber"] = entry.sequenceNumber;
        shown["existingFiles"] = existing;
    } else {
        shown["skip"] = SkipCode(entry.verdict);
        shown["reason"] = BoardTextToUtf8(entry.reason, page);
        const JsonDocument heldBy = HolderJson(entry, page);
        // A skip that no name holder causes has no heldBy member at all.
        if (!heldBy.is_null()) {
            shown["heldBy"] = heldBy;
        }
    }
    return shown;
}

// The members before the entries: the network and the files the preview found.
JsonDocument PreviewHead(const LoadedInstallation& installation, const RunPreview& preview) {
    // These three stay null unless the configuration was read, so the members are present in
    // either case and a reader need not test for them.
    JsonDocument bases;
    JsonDocument areasFile;
    JsonDocument areaIndex;
    if (preview.configured) {
        areasFile = PathJson(preview.areasFile, preview.areasHost);
        areaIndex = PathJson(preview.areaIndex, preview.indexHost);
        bases = PathJson(preview.baseDirectory, preview.baseDirectoryHost);
        bases["format"] =
            preview.baseFormat != nullptr ? preview.baseFormat->name : BaseFormatNoneName;
    }
    return {
        {"network",
         installation.network.empty() ? JsonDocument() : JsonDocument(installation.network)},
        {"echolist",
         {{"path", HostTextToUtf8(preview.echolist)},
          {"host", preview.echolistHost.empty()
                       ? JsonDocument()
                       : JsonDocument(HostTextToUtf8(preview.echolistHost))}}},
        {"areasFile", areasFile},
        {"areaIndex", areaIndex},
        {"bases", bases},
    };
}

// The members after the entries: the totals and the problems.
JsonDocument PreviewTail(const SelectPatterns& selection, const RunPreview& preview) {
    // An array even when empty, so a run that would go through shows "problems": [] beside
    // runWouldSucceed true.
    JsonDocument problems = JsonDocument::array();
    for (const RunFailure& problem : preview.problems) {
        // The two texts start out in different encodings, the program's words in code page 437 and
        // the detail as host text, so each is converted in its own way to the UTF-8 that JSON
        // needs.
        problems.push_back({{"message", Cp437ToUtf8Text(MessageText(problem))},
                            {"detail", HostTextToUtf8(DosProblemText(problem))}});
    }
    JsonDocument shown = {
        {"selection", {{"only", selection.only}, {"except", selection.except}}},
        {"totals",
         {{"added", preview.added},
          {"skipped", preview.skipped},
          {"notSelected", preview.notSelected},
          {"comments", preview.comments}}},
        {"problems", problems},
        {"runWouldSucceed", preview.problems.empty()},
    };
    if (preview.runAddingAreas) {
        shown["runAddingAreas"] = true;  // only then, as zovekcfg areas has it
    }
    return shown;
}

// The preview as one JSON object, its entries written as they are judged.
bool PrintJson(LoadedInstallation& installation, const EarlierTagLookup& earlierTags,
               const char* echolist, RunPreview* preview) {
    JsonObjectStream json(stdout);
    bool begun = false;
    // Writes the head and opens the array once, however often it is called. It cannot run before
    // PreviewEach, because the head shows files that PreviewEach finds; so the first entry sets it
    // off.
    auto begin = [&] {
        if (begun) {
            return;
        }
        NoteRunAdding(*preview);
        const JsonDocument head = PreviewHead(installation, *preview);
        for (auto member = head.begin(); member != head.end(); ++member) {
            json.Member(member.key(), member.value());
        }
        json.BeginArray("entries");
        begun = true;
    };
    size_t number = 0;
    const bool through = PreviewEach(
        installation, echolist, preview,
        [&](const PreviewEntry& entry) {
            begin();
            json.Element(EntryJson(++number, entry, installation.settings.codePage));
        },
        {}, PreviewNotes::With, earlierTags);
    // For a list without entries, or a preview that stopped before the first one, the callback
    // never ran. This call then writes the head and opens the array that the next line closes;
    // otherwise it does nothing.
    begin();
    json.EndArray();
    // Built after PreviewEach has returned, since the totals and problems are complete only then.
    const JsonDocument tail = PreviewTail(installation.settings.selection, *preview);
    for (auto member = tail.begin(); member != tail.end(); ++member) {
        json.Member(member.key(), member.value());
    }
    json.End();
    return through;
}

struct PreviewOptions {
    std::string echolist;
    NetworkRequest network;
    bool json = false;
};

int RunPreviewCommand(const PreviewOptions& options) {
    LoadedInstallation installation;
    JournalTags earlierRuns;
    // A copy, because PutListNetworkInForce may replace an empty echolist with the network's own
    // while the options stay as given.
    std::string listed = options.echolist;
    int status = CfgExitSuccess;
    if (!PutListNetworkInForce(CommandName, options.network, installation, earlierRuns, &listed,
                               &status)) {
        return status;
    }
    // Still empty means that neither the command line nor a network gave a list, so this test has
    // to come after the network is put in force.
    if (listed.empty()) {
        return UsageError(CommandName, "needs the echolist to preview (or --network NAME)");
    }
    RunPreview preview;
    const char* echolist = listed.c_str();
    const bool through = options.json
                             ? PrintJson(installation, earlierRuns.Lookup(), echolist, &preview)
                             : PrintText(installation, earlierRuns.Lookup(), echolist, &preview);
    if (through) {
        return CfgExitSuccess;
    }
    // Sends out the buffered preview first, so that it comes before the problems when both outputs
    // go to the same terminal or file.
    std::fflush(stdout);
    for (size_t i = 0; i < preview.problems.size(); ++i) {
        const RunFailure& problem = preview.problems[i];
        // The first problem is marked as the one that would stop the run and later ones as
        // following it: two problems give one line with "the run would stop:" and one with "and
        // then:".
        Failure(CommandName, std::string(i == 0 ? "the run would stop: " : "and then: ") +
                                 MessageText(problem) + " (" + DosProblemText(problem) + ")");
    }
    return CfgExitFailure;
}

CommandAction DefinePreview(CLI::App* parser) {
    // Shared with the returned action, because the parser keeps pointers into these options, the
    // nested network request included, and fills them in after this function has ended.
    auto options = std::make_shared<PreviewOptions>();
    parser->add_option("ECHOLIST", options->echolist);
    AddNetworkOption(parser, &options->network);
    AddFlag(parser, "--json", &options->json);
    return [options] { return RunPreviewCommand(*options); };
}

}  // namespace

const Command PreviewCommand = {
    .name = CommandName,
    .help = PreviewHelp,
    .surplus =
        [](const std::string& argument) {
            return "takes one ECHOLIST (" + Quoted(argument) + " is a second)";
        },
    .define = DefinePreview,
};
