#include "tools/zovekcfg/names_command.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "echoes/preview.h"
#include "host/ascii.h"
#include "journal/journal_tags.h"
#include "msgbase/message_base.h"
#include "platform/dos_path.h"
#include "tools/zovekcfg/host_files.h"
#include "tools/zovekcfg/network_choice.h"
#include "tools/zovekcfg/settings_editor.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr char CommandName[] = "names";
constexpr size_t ProposalMaxLength = BaseNameMaxLength;
// A proposal is the base name's first characters and a number of this many
// digits at first; more digits (and fewer characters) when those run out.
constexpr size_t FirstDigitCount = 2;
// The first characters of a proposal for a base name that holds none DOS
// allows.
constexpr char ProposalStandInStem[] = "ECHO";
// Where the digit count stands in the key of a stem's next number.
constexpr unsigned StemDigitsShift = 56;
// The smallest size of the tables of numbers.
constexpr size_t FlatMinimumSlots = 64;
// The 64-bit finalizer of MurmurHash3, which makes every bit of a key move
// the low bits a table takes.
constexpr unsigned MixShift = 33;
constexpr uint64_t MixFirstFactor = 0xFF51AFD7ED558CCDULL;
constexpr uint64_t MixSecondFactor = 0xC4CEB9FE1A85EC53ULL;
constexpr int DecimalBase = 10;
// The characters a [names] key cannot hold, or begin with, and still read
// back as the tag it is.
constexpr char KeySeparators[] = "=:";
constexpr char KeyStarts[] = ";#[";
// What ends the tag of a network's name line.
constexpr char TagBlanks[] = " \t";
// The longest [names] line the parser takes, less room for " = NAME".
constexpr size_t KeyMaxLength = 180;

constexpr char NamesHelp[] =
    "Usage: zovekcfg names ECHOLIST [--network NAME] [--write] [--all]\n"
    "       zovekcfg names --network NAME [--write] [--all]\n"
    "\n"
    "Propose a base name for every echo of ECHOLIST that 'zovek ECHOLIST' would\n"
    "skip only for its base name: a different echo holds it (an echo earlier in\n"
    "the list, or an area an earlier run added for another tag: ZOVEK.LOG tells\n"
    "which), it holds a byte DOS refuses in a file name (WHAT?), or the tag holds\n"
    "a character the board's code page lacks (such a tag is the key as the\n"
    "echolist gives it). Each name is free in MAREAS.IDX, MAREAS.DAT, this list,\n"
    "the DOS device names and the base files already on disk; it is the base\n"
    "name's first characters DOS allows and two digits, and the same on every\n"
    "call for the same installation and list. The proposals are printed as\n"
    "zovek.ini [names] lines. An area whose tag nobody knows (made by hand, or\n"
    "before zovek) may be the same echo: it is listed with its description as a\n"
    "comment line.\n"
    "\n"
    "  --network NAME  as 'zovek --network NAME' would run (its echolist when\n"
    "            none is given); its proposals are name = TAG NAME lines of its\n"
    "            [network NAME] section. Without it, the network whose echolist\n"
    "            ECHOLIST is, as zovek finds it.\n"
    "  --write   add the proposals to zovek.ini's [names], or the network's\n"
    "            section (comments, other sections and order kept; a temporary\n"
    "            file, then a rename)\n"
    "  --all     also propose names for the echoes held by such unknown areas\n"
    "\n"
    "Exit status: 0 on success, 1 when the run would stop or zovek.ini cannot\n"
    "be written, 2 on bad use.\n";

struct NamesOptions {
    std::string echolist;
    NetworkRequest network;
    bool write = false;
    bool all = false;
};

// Why an entry needs a name of its own: a different echo holds its name, or
// its own name is none DOS can use (a byte DOS refuses, a tag with a
// character the board's code page lacks); unknown for an area nobody knows the tag
// of; false for any other verdict.
bool NeedsName(const LoadedInstallation& installation, const EarlierTagLookup& earlierTags,
               const EchoEntry& entry, EntryVerdict verdict, bool* unknown) {
    *unknown = false;
    switch (verdict) {
        case EntryVerdict::SkipDosName:
        case EntryVerdict::SkipOutsideCodePage:
            return true;
        case EntryVerdict::SkipAddedEarlier:
            return FoldedTag(HolderOfName(installation, entry, verdict, {}).earlierTag) !=
                   FoldedTag(entry.wholeTag);
        case EntryVerdict::SkipIndexed:
        case EntryVerdict::SkipInAreasFile: {
            const NameHolder holder = HolderOfName(installation, entry, verdict, earlierTags);
            if (!holder.journalKnows) {
                *unknown = true;
                return true;
            }
            return !holder.sameEcho;
        }
        default:
            return false;
    }
}

// A base name of at most 8 bytes, upper case, packed into a number (its
// bytes from the lowest; never 0, as a name is never empty).
uint64_t PackedName(const std::string& name) {
    uint64_t packed = 0;
    for (size_t i = 0; i < name.size() && i < sizeof packed; ++i) {
        packed |= uint64_t{static_cast<unsigned char>(name[i])} << (CHAR_BIT * i);
    }
    return packed;
}

// The first characters a proposal keeps of an echo's base name: those DOS
// allows (a name that holds none gets ProposalStandInStem).
std::string ProposalStem(const char* baseName) {
    std::string stem;
    for (const char* c = baseName; *c != '\0'; ++c) {
        if (!IsDosRefusedNameByte(static_cast<unsigned char>(*c))) {
            stem += *c;
        }
    }
    return stem.empty() ? ProposalStandInStem : stem;
}

uint64_t Mixed(uint64_t key) {
    key ^= key >> MixShift;
    key *= MixFirstFactor;
    key ^= key >> MixShift;
    key *= MixSecondFactor;
    return key ^ (key >> MixShift);
}

// Numbers other than 0, each with a value, in an open-addressing table at
// most half full: a few bytes a number where a node of a standard set or map
// takes forty.
template <class Value>
class FlatNumbers {
  public:
    // The value of key (not 0), made (as Value{}) when there is none yet.
    Value& operator[](uint64_t key) {
        if (2 * (used_ + 1) > keys_.size()) {
            Grow();
        }
        const size_t slot = Find(key);
        if (keys_[slot] == 0) {
            keys_[slot] = key;
            ++used_;
        }
        return values_[slot];
    }
    bool Contains(uint64_t key) const { return !keys_.empty() && keys_[Find(key)] != 0; }

  private:
    size_t Find(uint64_t key) const {
        const size_t mask = keys_.size() - 1;
        size_t slot = static_cast<size_t>(Mixed(key)) & mask;
        while (keys_[slot] != 0 && keys_[slot] != key) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }
    void Grow() {
        std::vector<uint64_t> keys(std::max(FlatMinimumSlots, 2 * keys_.size()), 0);
        std::vector<Value> values(keys.size());
        keys.swap(keys_);
        values.swap(values_);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != 0) {
                const size_t slot = Find(keys[i]);
                keys_[slot] = keys[i];
                values_[slot] = values[i];
            }
        }
    }

    std::vector<uint64_t> keys_;
    std::vector<Value> values_;
    size_t used_ = 0;
};

// The names the proposals must not take beyond those the run checks: the
// names already proposed.
class FreeNames {
  public:
    FreeNames(const std::string& baseDirectory, ExtensionCase extensions,
              const NameTakenCheck& taken)
        : baseDirectory_(baseDirectory), extensions_(extensions), taken_(taken) {}

    // The first free name for an entry of this base name: its first
    // characters and the lowest number that makes it free.
    std::string For(const char* baseName) {
        const std::string whole = ProposalStem(baseName);
        for (size_t digits = FirstDigitCount; digits < ProposalMaxLength; ++digits) {
            const std::string stem = whole.substr(0, ProposalMaxLength - digits);
            long limit = 1;
            for (size_t i = 0; i < digits; ++i) {
                limit *= DecimalBase;
            }
            // The numbers below the one a stem reached last are taken.
            uint32_t& next = nextNumber_[PackedName(stem) | uint64_t{digits} << StemDigitsShift];
            for (next = std::max(next, 1u); next < limit; ++next) {
                std::string text = std::to_string(next);
                const std::string name = stem + std::string(digits - text.size(), '0') + text;
                if (IsFree(name)) {
                    proposed_[PackedName(name)] = 1;
                    ++next;
                    return name;
                }
            }
        }
        return std::string();
    }

  private:
    bool IsFree(const std::string& name) const {
        if (proposed_.Contains(PackedName(name)) || taken_(name.c_str()) ||
            IsReservedDeviceName(name.c_str()) || HoldsDosRefusedByte(name.c_str())) {
            return false;
        }
        const std::string basePath = baseDirectory_ + name;
        for (const uint16_t code : {BaseFormatJam, BaseFormatSquish}) {
            const BaseFormatInfo* format = FindBaseFormat(code);
            if (format != nullptr &&
                !ExistingBaseFiles(BaseFileNames(*format, basePath, extensions_)).empty()) {
                return false;
            }
        }
        return true;
    }

    const std::string& baseDirectory_;
    ExtensionCase extensions_;
    const NameTakenCheck& taken_;
    FlatNumbers<uint8_t> proposed_;     // a value of 1 each
    FlatNumbers<uint32_t> nextNumber_;  // by stem and digit count
};

// Where the names go: [names], or the name lines of the network in force.
struct NamesPlace {
    std::string network;  // "": [names]

    // The section's header as zovek.ini writes it, without its brackets.
    std::string Section() const {
        return network.empty() ? std::string(SectionNames)
                               : std::string(SectionNetwork) + " " + network;
    }
    // The line that gives tag its name, as its key and value.
    SettingLine Line(const std::string& tag, const std::string& name) const {
        return network.empty() ? SettingLine{tag, name} : SettingLine{KeyName, tag + " " + name};
    }
    // Whether a tag can stand in the line and read back as itself: a [names]
    // key, or the first word of a network's name line.
    bool Writable(const std::string& tag) const {
        if (tag.empty() || tag.size() > KeyMaxLength ||
            std::string(KeyStarts).find(tag[0]) != std::string::npos) {
            return false;
        }
        return tag.find_first_of(network.empty() ? KeySeparators : TagBlanks) == std::string::npos;
    }
    // The names the file gives the tags there.
    const ChosenNames* Names(const HostSettings& settings) const {
        if (network.empty()) {
            return &settings.names;
        }
        const NetworkSettings* own = FindNetwork(settings, network);
        return own != nullptr ? &own->names : nullptr;
    }
};

// The echoes that need a name, each once (by its [names] key, a-z folded), in
// list order, kept with only what a proposal and its line need, their tags in
// one buffer: a list of any length costs some twenty bytes and its tags for
// each echo that needs a name.
class NeedingEchoes {
  public:
    struct Echo {
        uint32_t keyAt;  // in the buffer; a tag with '?' for what the board's code
                         // page lacks (outside) follows it, with its length first
        uint32_t keyLength;
        EntryVerdict verdict;
        bool unknown;
        bool outside;
        bool proposed;  // name is the name proposed, no longer the base name
        BaseName name;
    };

    void Add(const EchoEntry& entry, EntryVerdict verdict, bool unknown) {
        const std::string& key = NamesKeyTag(entry);
        Echo echo{static_cast<uint32_t>(text_.size()),
                  static_cast<uint32_t>(key.size()),
                  verdict,
                  unknown,
                  entry.tagOutsideCodePage,
                  false,
                  {}};
        std::memcpy(echo.name, entry.baseName, sizeof echo.name);
        text_ += key;
        if (echo.outside) {
            const auto length = static_cast<uint32_t>(entry.wholeTag.size());
            text_.append(reinterpret_cast<const char*>(&length), sizeof length);
            text_ += entry.wholeTag;
        }
        echoes_.push_back(echo);
        if (!Insert(static_cast<uint32_t>(echoes_.size() - 1))) {
            text_.resize(echo.keyAt);  // the same echo again
            echoes_.pop_back();
        }
    }

    std::deque<Echo>& All() { return echoes_; }
    std::string Key(const Echo& echo) const { return std::string(KeyView(echo)); }
    // The whole tag as the verdict read it.
    std::string Whole(const Echo& echo) const {
        if (!echo.outside) {
            return Key(echo);
        }
        uint32_t length = 0;
        const size_t at = echo.keyAt + echo.keyLength;
        std::memcpy(&length, text_.data() + at, sizeof length);
        return text_.substr(at + sizeof length, length);
    }

  private:
    std::string_view KeyView(const Echo& echo) const {
        return std::string_view(text_).substr(echo.keyAt, echo.keyLength);
    }
    // The slot of the echo with index's key, or the free one where it goes.
    size_t Find(uint32_t index) const {
        const size_t mask = slots_.size() - 1;
        size_t slot = static_cast<size_t>(CaseBlindHash(KeyView(echoes_[index]))) & mask;
        while (slots_[slot] != 0 &&
               !SameIgnoringCase(KeyView(echoes_[slots_[slot] - 1]), KeyView(echoes_[index]))) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }
    // False when an echo of the same key is in already.
    bool Insert(uint32_t index) {
        if (2 * (echoes_.size() + 1) > slots_.size()) {
            std::vector<uint32_t> slots(std::max(FlatMinimumSlots, 2 * slots_.size()), 0);
            slots.swap(slots_);
            for (const uint32_t held : slots) {
                if (held != 0) {
                    slots_[Find(held - 1)] = held;
                }
            }
        }
        const size_t slot = Find(index);
        if (slots_[slot] != 0) {
            return false;
        }
        slots_[slot] = index + 1;
        return true;
    }

    std::string text_;
    std::deque<Echo> echoes_;
    std::vector<uint32_t> slots_;  // an echo's index and 1, 0 for a free slot
};

// The entry an echo of the list was judged as, as far as the reason of its
// skip asks: its base name and tags.
EchoEntry EntryOf(const NeedingEchoes& needing, const NeedingEchoes::Echo& echo) {
    EchoEntry entry{};
    std::memcpy(entry.baseName, echo.name, sizeof entry.baseName);
    entry.wholeTag = needing.Whole(echo);
    entry.tagOutsideCodePage = echo.outside;
    if (entry.tagOutsideCodePage) {
        entry.listTag = needing.Key(echo);
    }
    return entry;
}

// The tag for a person: the board's bytes as their characters in its code
// page, a tag in the echolist's own UTF-8 as it is.
std::string ShownTag(const NeedingEchoes& needing, const NeedingEchoes::Echo& echo,
                     const CodePage& page) {
    return echo.outside ? Utf8ForTerminal(needing.Key(echo))
                        : BoardTextForTerminal(needing.Key(echo), page);
}

// The proposals, proposed once the whole list is judged (the names it would
// add are all known), and printed as [names] lines in list order.
void ProposeAndPrint(const LoadedInstallation& installation, const EarlierTagLookup& earlierTags,
                     const NamesPlace& place, NeedingEchoes* needing, const RunPreview& preview,
                     const NameTakenCheck& taken, bool all) {
    const ExtensionCase extensions = BaseExtensions(installation.settings);
    FreeNames free(preview.baseDirectory, extensions, taken);
    std::printf("[%s]\n", place.Section().c_str());
    for (NeedingEchoes::Echo& echo : needing->All()) {
        const std::string key = needing->Key(echo);
        if ((!echo.unknown || all) && place.Writable(key)) {
            const std::string name = free.For(echo.name);
            if (!name.empty()) {
                std::memcpy(echo.name, name.c_str(), name.size() + 1);
                echo.proposed = true;
            }
        }
        const CodePage& page = installation.settings.codePage;
        const std::string tag = ShownTag(*needing, echo, page);
        if (echo.proposed) {
            const SettingLine line = place.Line(tag, BoardTextForTerminal(echo.name, page));
            std::printf("%s = %s\n", line.first.c_str(), line.second.c_str());
            continue;
        }
        const std::string reason = BoardTextForTerminal(
            SkipReasonText(echo.verdict, HolderOfName(installation, EntryOf(*needing, echo),
                                                      echo.verdict, earlierTags)),
            page);
        if (echo.unknown) {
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

// zovek.ini with the proposals in [names] (or the network's name lines): a
// tag's line replaced when it has one, else new lines after the section's
// last; every proposal must read back as it is before the file is written.
int WriteProposals(const NamesPlace& place, NeedingEchoes* needing) {
    std::string text;
    HostSettings settings{};
    std::string error;
    if (!ReadSettings(&text, &settings, &error)) {
        return Failure(CommandName, error);
    }
    const ChosenNames* names = place.Names(settings);
    if (names == nullptr) {
        return Failure(CommandName, std::string(HostSettingsFileName) + " has no network " +
                                        place.network + " now; nothing was written");
    }
    std::vector<SettingLine> added;
    int last = 0;
    for (const auto& [folded, chosen] : *names) {
        last = std::max(last, chosen.line);
    }
    int written = 0;
    for (const NeedingEchoes::Echo& echo : needing->All()) {
        if (!echo.proposed) {
            continue;
        }
        ++written;
        const std::string key = needing->Key(echo);
        const auto given = names->find(FoldedTag(key));
        if (given != names->end()) {
            const SettingLine line = place.Line(given->second.tag, echo.name);
            text = WithLineReplaced(text, given->second.line, line.first, line.second);
        } else {
            added.push_back(place.Line(key, echo.name));
        }
    }
    if (written == 0) {
        return CfgExitSuccess;
    }
    const std::string section = "[" + place.Section() + "]";
    text = WithLinesAdded(text, place.Section(), last, added);
    HostSettings after{};
    std::string problem;
    if (!ParseHostSettings(text, &after, &problem)) {
        return Failure(CommandName, "the " + section + " lines would not read back (" + problem +
                                        "); nothing was written");
    }
    const ChosenNames* read = place.Names(after);
    for (const NeedingEchoes::Echo& echo : needing->All()) {
        const std::string key = needing->Key(echo);
        const auto back =
            read != nullptr ? read->find(FoldedTag(key)) : ChosenNames::const_iterator();
        if (echo.proposed &&
            (read == nullptr || back == read->end() || back->second.name != echo.name)) {
            return Failure(CommandName, "the " + section + " line of " + Quoted(key) +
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
    LoadedInstallation installation;
    JournalTags earlierRuns;
    std::string echolist = options.echolist;
    int status = CfgExitSuccess;
    if (!PutListNetworkInForce(CommandName, options.network, installation, earlierRuns, &echolist,
                               &status)) {
        return status;
    }
    if (echolist.empty()) {
        return UsageError(CommandName,
                          "needs the echolist to name the echoes of (or --network NAME)");
    }
    const EarlierTagLookup earlierTags = earlierRuns.Lookup();
    const NamesPlace place{installation.network};
    RunPreview preview;
    NeedingEchoes needing;
    const bool through = PreviewJudged(
        installation, echolist.c_str(), &preview,
        [&](const JudgedEntry& judged) {
            bool unknown = false;
            if (NeedsName(installation, earlierTags, judged.entry, judged.verdict, &unknown)) {
                needing.Add(judged.entry, judged.verdict, unknown);
            }
        },
        [&](const RunPreview& judged, const NameTakenCheck& taken) {
            if (judged.problems.empty()) {
                ProposeAndPrint(installation, earlierTags, place, &needing, judged, taken,
                                options.all);
            }
        });
    if (!through) {
        for (const RunFailure& problem : preview.problems) {
            const std::string message = problem.message != nullptr ? problem.message : "";
            Failure(CommandName,
                    "the run would stop: " + message + " (" + DosProblemText(problem) + ")");
        }
        return CfgExitFailure;
    }
    std::fflush(stdout);
    return options.write ? WriteProposals(place, &needing) : CfgExitSuccess;
}

CommandAction DefineNames(CLI::App* parser) {
    auto options = std::make_shared<NamesOptions>();
    parser->add_option("ECHOLIST", options->echolist);
    AddNetworkOption(parser, &options->network);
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
