#include "tools/zovekcfg/select_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "echoes/tag_selection.h"
#include "host/ascii.h"
#include "settings/settings.h"
#include "tools/zovekcfg/settings_editor.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr char CommandName[] = "select";
// A pattern line is filled up to this many characters before a new one of
// the same key is begun, so that the file stays readable in an editor.
constexpr size_t PatternLineWidth = 76;
// What a pattern line holds besides its key and its patterns.
constexpr size_t KeySeparatorLength = sizeof " = " - 1;
constexpr size_t PatternGapLength = sizeof " " - 1;
// A tag that begins with this is a comment line of an echolist, and after a
// blank it begins an inline comment of zovek.ini.
constexpr char CommentMark = ';';

constexpr char SelectHelp[] =
    "Usage: zovekcfg select\n"
    "       zovekcfg select only|except PATTERN...\n"
    "       zovekcfg select --remove PATTERN...\n"
    "\n"
    "List, add or remove the patterns of zovek.ini's [select] in the current\n"
    "directory, beside zovek.dat: which echoes of an echolist zovek adds. An echo\n"
    "that is not selected is skipped as \"not selected\".\n"
    "\n"
    "  (no arguments)       list the patterns, line by line\n"
    "  only PATTERN...      add to only: an echo is added only when its tag\n"
    "                       matches one of these\n"
    "  except PATTERN...    add to except: an echo whose tag matches one of these\n"
    "                       is not added\n"
    "  --remove PATTERN...  remove each from only and except\n"
    "\n"
    "A pattern matches the whole tag: * stands for any characters (none too),\n"
    "? for exactly one, and the letters a to z match in either case. It is\n"
    "printable ASCII and does not begin with ';'. Without a pattern every echo is\n"
    "selected. 'zovekcfg preview ECHOLIST' shows what a selection leaves out.\n"
    "The file's comments, other sections and order are kept; the file is made\n"
    "when there is none. A zovek.ini that cannot be understood is not changed.\n";

std::string Joined(const std::vector<std::string>& patterns) {
    std::string text;
    for (const std::string& pattern : patterns) {
        text += (text.empty() ? "" : " ") + pattern;
    }
    return text;
}

bool SamePattern(const std::string& a, const std::string& b) {
    return SameIgnoringCase(a, b);
}

bool Holds(const std::vector<std::string>& patterns, const std::string& pattern) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&pattern](const std::string& held) { return SamePattern(held, pattern); });
}

int LastSelectLine(const SelectPatterns& selection) {
    return selection.lines.empty() ? 0 : selection.lines.back().line;
}

int ListPatterns(const SelectPatterns& selection) {
    if (selection.lines.empty()) {
        std::printf("Every echo is selected: %s has no pattern in [%s].\n", HostSettingsFileName,
                    SectionSelect);
        return CfgExitSuccess;
    }
    for (const PatternLine& line : selection.lines) {
        std::printf("%s = %s  (%s line %d)\n", line.except ? KeyExcept : KeyOnly,
                    Joined(line.patterns).c_str(), HostSettingsFileName, line.line);
    }
    return CfgExitSuccess;
}

// The problem with a pattern as typed, empty when there is none.
std::string PatternProblem(const std::string& pattern) {
    if (pattern.empty()) {
        return "an empty pattern matches no tag";
    }
    for (char c : pattern) {
        if (static_cast<unsigned char>(c) >= AsciiDelete || c <= ' ') {
            return Quoted(pattern) + " holds a character that is not printable ASCII (or a blank)";
        }
    }
    if (pattern[0] == CommentMark) {
        return Quoted(pattern) + " begins with ';', as only comment lines of an echolist do";
    }
    return "";
}

bool ReadsBackAs(const std::string& text, const SelectPatterns& wanted, std::string* error) {
    HostSettings after{};
    std::string problem;
    if (!ParseHostSettings(text, &after, &problem)) {
        *error = problem;
        return false;
    }
    if (after.selection.only != wanted.only || after.selection.except != wanted.except) {
        *error = "the patterns would not read back as given";
        return false;
    }
    return true;
}

bool Written(const std::string& text, const SelectPatterns& wanted, int* status) {
    std::string error;
    if (!ReadsBackAs(text, wanted, &error)) {
        *status =
            UsageError(CommandName, "cannot be written in " + std::string(HostSettingsFileName) +
                                        ": " + error + "; nothing was written");
        return false;
    }
    if (!WriteSettings(text, &error)) {
        *status = Failure(CommandName, error);
        return false;
    }
    *status = CfgExitSuccess;
    return true;
}

int AddPatterns(std::string text, const SelectPatterns& selection, bool except,
                const std::vector<std::string>& patterns) {
    const char* key = except ? KeyExcept : KeyOnly;
    const std::vector<std::string>& held = except ? selection.except : selection.only;
    std::vector<std::string> added;
    for (const std::string& pattern : patterns) {
        if (Holds(held, pattern) || Holds(added, pattern)) {
            std::fprintf(stderr, "zovekcfg: %s: note: %s is in %s already\n", CommandName,
                         Quoted(pattern).c_str(), key);
            continue;
        }
        added.push_back(pattern);
    }
    if (added.empty()) {
        return CfgExitSuccess;
    }
    SelectPatterns wanted = selection;
    std::vector<std::string>& grown = except ? wanted.except : wanted.only;
    grown.insert(grown.end(), added.begin(), added.end());

    // The key's last line takes what fits; the rest go on new lines after the
    // section's last pattern line (a line replaced leaves the numbers as
    // they are).
    const PatternLine* last = nullptr;
    for (const PatternLine& line : selection.lines) {
        last = line.except == except ? &line : last;
    }
    std::vector<std::string> filling =
        last != nullptr ? last->patterns : std::vector<std::string>{};
    std::vector<std::vector<std::string>> newLines;
    for (const std::string& pattern : added) {
        std::vector<std::string>& line = newLines.empty() ? filling : newLines.back();
        const size_t width = std::strlen(key) + KeySeparatorLength + Joined(line).size() +
                             PatternGapLength + pattern.size();
        if (!line.empty() && width > PatternLineWidth) {
            newLines.push_back({pattern});
        } else {
            line.push_back(pattern);
        }
    }
    if (last != nullptr) {
        text = WithLineReplaced(text, last->line, key, Joined(filling));
    } else if (!filling.empty()) {
        newLines.insert(newLines.begin(), filling);
    }
    std::vector<SettingLine> lines;
    for (const std::vector<std::string>& line : newLines) {
        lines.emplace_back(key, Joined(line));
    }
    if (!lines.empty()) {
        text = WithLinesAdded(text, SectionSelect, LastSelectLine(selection), lines);
    }
    int status = CfgExitSuccess;
    Written(text, wanted, &status);
    return status;
}

int RemovePatterns(std::string text, const SelectPatterns& selection,
                   const std::vector<std::string>& patterns) {
    std::vector<std::string> missing;
    for (const std::string& pattern : patterns) {
        if (!Holds(selection.only, pattern) && !Holds(selection.except, pattern)) {
            missing.push_back(Quoted(pattern));
        }
    }
    if (!missing.empty()) {
        return Failure(CommandName, std::string(HostSettingsFileName) + "'s [" + SectionSelect +
                                        "] has no pattern " + Joined(missing) +
                                        "; nothing was written");
    }
    SelectPatterns wanted{};
    // From the last line up, so that a removed line leaves the numbers of the
    // lines above it as they are.
    for (auto line = selection.lines.rbegin(); line != selection.lines.rend(); ++line) {
        std::vector<std::string> kept;
        for (const std::string& pattern : line->patterns) {
            if (!Holds(patterns, pattern)) {
                kept.push_back(pattern);
            }
        }
        if (kept.size() == line->patterns.size()) {
            continue;
        }
        text = kept.empty() ? WithoutLine(text, line->line)
                            : WithLineReplaced(text, line->line, line->except ? KeyExcept : KeyOnly,
                                               Joined(kept));
    }
    for (const std::string& pattern : selection.only) {
        if (!Holds(patterns, pattern)) {
            wanted.only.push_back(pattern);
        }
    }
    for (const std::string& pattern : selection.except) {
        if (!Holds(patterns, pattern)) {
            wanted.except.push_back(pattern);
        }
    }
    int status = CfgExitSuccess;
    Written(text, wanted, &status);
    return status;
}

struct SelectOptions {
    std::vector<std::string> words;
    bool remove = false;
};

int RunSelect(const SelectOptions& options) {
    std::vector<std::string> patterns = options.words;
    bool except = false;
    if (!options.remove && !patterns.empty()) {
        const std::string kind = patterns.front();
        if (!SameIgnoringCase(kind, KeyOnly) && !SameIgnoringCase(kind, KeyExcept)) {
            return UsageError(CommandName, Quoted(kind) + " is neither " + KeyOnly + " nor " +
                                               KeyExcept + " (--remove takes patterns away)");
        }
        except = SameIgnoringCase(kind, KeyExcept);
        patterns.erase(patterns.begin());
        if (patterns.empty()) {
            return UsageError(CommandName, std::string(except ? KeyExcept : KeyOnly) +
                                               " needs at least one PATTERN");
        }
    }
    if (options.remove && patterns.empty()) {
        return UsageError(CommandName, "--remove needs at least one PATTERN");
    }
    for (const std::string& pattern : patterns) {
        const std::string problem = PatternProblem(pattern);
        if (!problem.empty()) {
            return UsageError(CommandName, problem + "; nothing was written");
        }
    }
    std::string text;
    HostSettings settings{};
    std::string error;
    if (!ReadSettings(&text, &settings, &error)) {
        return Failure(CommandName, error);
    }
    if (options.remove) {
        return RemovePatterns(text, settings.selection, patterns);
    }
    if (!patterns.empty()) {
        return AddPatterns(text, settings.selection, except, patterns);
    }
    return ListPatterns(settings.selection);
}

CommandAction DefineSelect(CLI::App* parser) {
    auto options = std::make_shared<SelectOptions>();
    parser->add_option("WORDS", options->words);
    AddFlag(parser, "--remove", &options->remove);
    return [options] { return RunSelect(*options); };
}

}  // namespace

const Command SelectCommand = {
    .name = CommandName,
    .help = SelectHelp,
    .surplus = nullptr,
    .define = DefineSelect,
};
