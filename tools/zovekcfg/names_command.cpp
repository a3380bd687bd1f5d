#include "tools/zovekcfg/names_command.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "echoes/preview.h"
#include "journal/journal_tags.h"
#include "msgbase/message_base.h"
#include "platform/dos_path.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/settings_editor.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr char CommandName[] = "names";
constexpr char NamesSection[] = "names";
constexpr size_t ProposalMaxLength = BaseNameMaxLength;
// A proposal is the base name's first characters and a number of this many
// digits at first; more digits (and fewer characters) when those run out.
constexpr size_t FirstDigitCount = 2;
constexpr int DecimalBase = 10;
// The characters a [names] key cannot hold, or begin with, and still read
// back as the tag it is.
constexpr char KeySeparators[] = "=:";
constexpr char KeyStarts[] = ";#[";
// The longest [names] line the parser takes, less room for " = NAME".
constexpr size_t KeyMaxLength = 180;

constexpr char NamesHelp[] =
    "Usage: zovekcfg names ECHOLIST [--write] [--all]\n"
    "\n"
    "Propose a base name for every echo of ECHOLIST that 'zovek ECHOLIST' would\n"
    "skip only because a different echo holds its base name: an echo earlier in\n"
    "the list, or an area an earlier run added for another tag (ZOVEK.LOG tells\n"
    "which). Each name is free in MAREAS.IDX, MAREAS.DAT, this list, the DOS\n"
    "device names and the base files already on disk; it is the name's first\n"
    "characters and two digits, and the same on every call for the same\n"
    "installation and list. The proposals are printed as zovek.ini [names] lines.\n"
    "An area whose tag nobody knows (made by hand, or before zovek) may be the\n"
    "same echo: it is listed with its description as a comment line.\n"
    "\n"
    "  --write   add the proposals to zovek.ini's [names] (comments, other\n"
    "            sections and order kept; a temporary file, then a rename)\n"
    "  --all     also propose names for the echoes held by such unknown areas\n"
    "\n"
    "Exit status: 0 on success, 1 when the run would stop or zovek.ini cannot\n"
    "be written, 2 on bad use.\n";

struct NamesOptions {
    std::string echolist;
    bool write = false;
    bool all = false;
};

// One echo to name, or to name only with --all.
struct Proposal {
    std::string tag;
    std::string name;    // empty: none proposed
    std::string reason;  // why the run skips it now
    bool unknownArea;    // held by an area whose tag nobody knows
};

// Why an entry needs a name of its own: a different echo holds its name;
// unknown for an area nobody knows the tag of; false for any other skip.
bool NeedsName(const PreviewEntry& entry, bool* unknown) {
    *unknown = false;
    if (entry.holder == nullptr) {
        return false;
    }
    const NameHolder& holder = *entry.holder;
    switch (entry.verdict) {
        case EntryVerdict::SkipAddedEarlier:
            return FoldedTag(holder.earlierTag) != FoldedTag(entry.tag);
        case EntryVerdict::SkipIndexed:
        case EntryVerdict::SkipInAreasFile:
            if (!holder.journalKnows) {
                *unknown = true;
                return true;
            }
            return !holder.sameEcho;
        default:
            return false;
    }
}

// The names the proposals must not take beyond those the run checks: the
// names already proposed.
class FreeNames {
  public:
    FreeNames(const RunPreview& preview, const NameTakenCheck& taken)
        : preview_(preview), taken_(taken) {}

    // The first free name for an entry of this base name: its first
    // characters and the lowest number that makes it free.
    std::string For(const std::string& baseName) {
        for (size_t digits = FirstDigitCount; digits < ProposalMaxLength; ++digits) {
            const std::string stem = baseName.substr(0, ProposalMaxLength - digits);
            long limit = 1;
            for (size_t i = 0; i < digits; ++i) {
                limit *= DecimalBase;
            }
            // The numbers below the one a stem reached last are taken.
            long& next = nextNumber_[stem + std::to_string(digits)];
            for (next = std::max(next, 1L); next < limit; ++next) {
                std::string text = std::to_string(next);
                const std::string name = stem + std::string(digits - text.size(), '0') + text;
                if (IsFree(name)) {
                    proposed_.insert(name);
                    ++next;
                    return name;
                }
            }
        }
        return std::string();
    }

  private:
    bool IsFree(const std::string& name) const {
        if (proposed_.count(name) != 0 || taken_(name.c_str()) ||
            IsReservedDeviceName(name.c_str()) || HoldsDosRefusedByte(name.c_str())) {
            return false;
        }
        const std::string basePath = preview_.baseDirectory + name;
        for (const uint16_t code : {BaseFormatJam, BaseFormatSquish}) {
            const BaseFormatInfo* format = FindBaseFormat(code);
            if (format != nullptr && !ExistingBaseFiles(BaseFileNames(*format, basePath)).empty()) {
                return false;
            }
        }
        return true;
    }

    const RunPreview& preview_;
    const NameTakenCheck& taken_;
    std::set<std::string> proposed_;
    std::map<std::string, long> nextNumber_;  // by stem and digit count
};

// Whether a tag can stand as a [names] key and read back as itself.
bool WritableKey(const std::string& tag) {
    return !tag.empty() && tag.size() <= KeyMaxLength &&
           tag.find_first_of(KeySeparators) == std::string::npos &&
           std::string(KeyStarts).find(tag[0]) == std::string::npos;
}

std::vector<Proposal> Propose(const RunPreview& preview, const NameTakenCheck& taken, bool all) {
    std::vector<Proposal> proposals;
    FreeNames free(preview, taken);
    std::set<std::string> named;  // each echo once, folded
    for (const PreviewEntry& entry : preview.entries) {
        bool unknown = false;
        if (!NeedsName(entry, &unknown) || !named.insert(FoldedTag(entry.tag)).second) {
            continue;
        }
        Proposal proposal{entry.tag, std::string(), entry.reason, unknown};
        if ((!unknown || all) && WritableKey(entry.tag)) {
            proposal.name = free.For(entry.baseName);
        }
        proposals.push_back(proposal);
    }
    return proposals;
}

void PrintProposals(const std::vector<Proposal>& proposals) {
    std::printf("[%s]\n", NamesSection);
    for (const Proposal& proposal : proposals) {
        const std::string tag = Cp437ForTerminal(proposal.tag);
        const std::string reason = Cp437ForTerminal(proposal.reason);
        if (!proposal.name.empty()) {
            std::printf("%s = %s\n", tag.c_str(), Cp437ForTerminal(proposal.name).c_str());
        } else if (proposal.unknownArea) {
            std::printf(
                "; %s: %s; an area whose tag nobody knows, maybe the same echo "
                "(--all proposes a name)\n",
                tag.c_str(), reason.c_str());
        } else {
            std::printf("; %s: %s; the tag cannot stand as a key of zovek.ini\n", tag.c_str(),
                        reason.c_str());
        }
    }
}

// zovek.ini with the proposals in [names]: a tag's line replaced when it has
// one, else new lines after the section's last; every proposal must read
// back as it is before the file is written.
int WriteProposals(const std::vector<Proposal>& proposals) {
    std::string text;
    HostSettings settings{};
    std::string error;
    if (!ReadSettings(&text, &settings, &error)) {
        return Failure(CommandName, error);
    }
    std::vector<SettingLine> added;
    int last = 0;
    for (const auto& [folded, chosen] : settings.names) {
        last = std::max(last, chosen.line);
    }
    int written = 0;
    for (const Proposal& proposal : proposals) {
        if (proposal.name.empty()) {
            continue;
        }
        ++written;
        const auto given = settings.names.find(FoldedTag(proposal.tag));
        if (given != settings.names.end()) {
            text = WithLineReplaced(text, given->second.line, given->second.tag, proposal.name);
        } else {
            added.emplace_back(proposal.tag, proposal.name);
        }
    }
    if (written == 0) {
        return CfgExitSuccess;
    }
    text = WithLinesAdded(text, NamesSection, last, added);
    HostSettings after{};
    std::string problem;
    if (!ParseHostSettings(text, &after, &problem)) {
        return Failure(CommandName, "the [names] lines would not read back (" + problem +
                                        "); nothing was written");
    }
    for (const Proposal& proposal : proposals) {
        const auto read = after.names.find(FoldedTag(proposal.tag));
        if (!proposal.name.empty() &&
            (read == after.names.end() || read->second.name != proposal.name)) {
            return Failure(CommandName, "the [names] line of " + Quoted(proposal.tag) +
                                            " would not read back; nothing was written");
        }
    }
    if (!WriteSettings(text, &error)) {
        return Failure(CommandName, error);
    }
    std::fprintf(stderr, "zovekcfg: names: %d %s written to %s\n", written,
                 written == 1 ? "name" : "names", HostSettingsFileName);
    return CfgExitSuccess;
}

int RunNames(const NamesOptions& options) {
    if (options.echolist.empty()) {
        return UsageError(CommandName, "needs the echolist to name the echoes of");
    }
    std::string settingsError;
    if (!LoadDriveMappings(&settingsError)) {
        return Failure(CommandName, settingsError);
    }
    SetEarlierTagLookup(JournalTagOfBase);
    RunPreview preview;
    std::vector<Proposal> proposals;
    const bool through =
        PreviewRun(options.echolist.c_str(), &preview,
                   [&proposals, &options](const RunPreview& judged, const NameTakenCheck& taken) {
                       proposals = Propose(judged, taken, options.all);
                   });
    if (!through) {
        for (const RunFailure& problem : preview.problems) {
            const std::string message = problem.message != nullptr ? problem.message : "";
            Failure(CommandName,
                    "the run would stop: " + message + " (" + DosProblemText(problem) + ")");
        }
        return CfgExitFailure;
    }
    PrintProposals(proposals);
    std::fflush(stdout);
    return options.write ? WriteProposals(proposals) : CfgExitSuccess;
}

CommandAction DefineNames(CLI::App* parser) {
    auto options = std::make_shared<NamesOptions>();
    parser->add_option("ECHOLIST", options->echolist);
    AddFlag(parser, "--write", &options->write);
    AddFlag(parser, "--all", &options->all);
    return [options] { return RunNames(*options); };
}

}  // namespace

const Command NamesCommand = {
    .name = CommandName,
    .help = NamesHelp,
    .surplus =
        [](const std::string& argument) {
            return "takes one ECHOLIST (" + Quoted(argument) + " is a second)";
        },
    .define = DefineNames,
};
