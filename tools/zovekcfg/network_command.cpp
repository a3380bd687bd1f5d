/*
 * Lists, adds or removes the [network NAME] sections of zovek.ini by editing the file's text in
 * place instead of rebuilding it from the settings. RunNetwork refuses options that do not go
 * together, reads the text along with the settings parsed from it, and hands both on to be removed
 * from or added to, or the settings alone to be listed. The two changing paths make the whole new
 * text in memory and give it to WrittenIf, which parses it again and writes it when the caller's
 * check holds. A refused change therefore leaves the file as it was, and success is printed after
 * the write.
 */
#include "tools/zovekcfg/network_command.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "echoes/installation.h"
#include "settings/settings.h"
#include "tools/zovekcfg/settings_editor.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr char CommandName[] = "network";

constexpr char NetworkHelp[] =
    "Usage: zovekcfg network\n"
    "       zovekcfg network NAME [--echolist FILE] [--aka ADDRESS]\n"
    "                        [--uplink ADDRESS]... [--areafix-password-file FILE]\n"
    "                        [--packet-password-file FILE] [--defaults FILE]\n"
    "       zovekcfg network --remove NAME\n"
    "\n"
    "List, add or remove the networks of zovek.ini in the current directory: a\n"
    "[network NAME] section each, with the network's echolist, this node's\n"
    "address in it, its uplinks, the files that hold its AreaFix and packet\n"
    "passwords (never the passwords), and its defaults file (a default.dat of\n"
    "its own: 'zovekcfg set --network NAME --like AREA' makes one). 'zovek\n"
    "--network NAME' and the readers' --network NAME go by it.\n"
    "\n"
    "  (no arguments)   list the networks and what each sets\n"
    "  NAME [OPTIONS]   add network NAME (1 to 32 letters, digits, '.', '_' and\n"
    "                   '-') with the lines the options give, in a new section\n"
    "                   at the end of the file\n"
    "  --remove NAME    remove the network's section, every line of it\n"
    "\n"
    "Its name lines (name = TAG NAME) and selection (only =, except =) are\n"
    "written by 'zovekcfg names --network NAME --write' or by hand. The file's\n"
    "comments, other sections and order are kept; the file is made when there\n"
    "is none. A zovek.ini that cannot be understood is not changed, and nothing\n"
    "is written that would not read back as given.\n";

// What the parser fills in. An empty text counts as not given: that is how RunNetwork tells adding
// from listing, and how AddNetwork knows which lines to leave out.
struct NetworkOptions {
    std::string name;
    std::string echolist;
    std::string aka;
    std::vector<std::string> uplinks;
    std::string areafixPasswordFile;
    std::string packetPasswordFile;
    std::string defaults;
    bool remove = false;
};

// Gives the words between the brackets of a section's header. The header written and the messages
// both come from here, so they name the section alike.
std::string SectionOf(const std::string& name) {
    return std::string(SectionNetwork) + " " + name;
}

int ListNetworks(const HostSettings& settings) {
    // Having no network is a valid state and not a failure, so it is explained and the exit status
    // stays success.
    if (settings.networks.empty()) {
        std::printf("%s has no network: every run goes by the settings outside [%s NAME].\n",
                    HostSettingsFileName, SectionNetwork);
        return CfgExitSuccess;
    }
    for (const NetworkSettings& network : settings.networks) {
        std::printf("[%s]  (%s line %d)\n", SectionOf(network.name).c_str(), HostSettingsFileName,
                    network.line);
        // A line number of 0 is taken to mean that the section does not set the key. The test is
        // on the line and not on the text, so a key set to an empty value is still shown.
        const auto show = [](const char* key, const SettingValue& value) {
            if (value.line != 0) {
                std::printf("  %s = %s\n", key, Utf8ForTerminal(value.value).c_str());
            }
        };
        show(KeyEcholist, network.echolist);
        show(KeyAka, network.aka);
        for (const SettingValue& uplink : network.uplinks) {
            show(KeyUplink, uplink);
        }
        show(KeyAreafixPasswordFile, network.areafixPasswordFile);
        show(KeyPacketPasswordFile, network.packetPasswordFile);
        show(KeyDefaults, network.defaults);
        // The patterns are counted over both keys together: two under only and one under except
        // print as 3.
        if (!network.selection.lines.empty()) {
            std::printf("  %zu %s and %s patterns\n",
                        network.selection.only.size() + network.selection.except.size(), KeyOnly,
                        KeyExcept);
        }
        if (!network.names.empty()) {
            std::printf("  %zu base names chosen\n", network.names.size());
        }
    }
    return CfgExitSuccess;
}

// text written when it reads back with check true of it; exit status.
template <typename Check>
int WrittenIf(const std::string& text, Check check) {
    HostSettings after{};
    std::string problem;
    // Parsing comes first and the || stops there when it fails, so check is given settings that
    // were fully read. Whichever of the two refuses leaves its reason in problem, which the
    // message then quotes.
    if (!ParseHostSettings(text, &after, &problem) || !check(after, &problem)) {
        return UsageError(CommandName, "cannot be written in " + std::string(HostSettingsFileName) +
                                           ": " + problem + "; nothing was written");
    }
    std::string error;
    // By now the text is known to read back, so an error here concerns the file itself and is
    // reported as a failure instead of bad use.
    if (!WriteSettings(text, &error)) {
        return Failure(CommandName, error);
    }
    return CfgExitSuccess;
}

int AddNetwork(const std::string& text, const HostSettings& settings,
               const NetworkOptions& options) {
    // A network that is there already is refused, not merged or replaced. The message gives the
    // name and line as the file has them.
    if (const NetworkSettings* held = FindNetwork(settings, options.name)) {
        return Failure(CommandName, std::string(HostSettingsFileName) + " has network " +
                                        held->name + " already (line " +
                                        std::to_string(held->line) + "); nothing was written");
    }
    std::vector<SettingLine> lines;
    // Options not given add no line, so lines.size() below is the number of lines really put in
    // the section, which may be 0.
    const auto add = [&lines](const char* key, const std::string& value) {
        if (!value.empty()) {
            lines.emplace_back(key, value);
        }
    };
    add(KeyEcholist, options.echolist);
    add(KeyAka, options.aka);
    for (const std::string& uplink : options.uplinks) {
        add(KeyUplink, uplink);
    }
    add(KeyAreafixPasswordFile, options.areafixPasswordFile);
    add(KeyPacketPasswordFile, options.packetPasswordFile);
    add(KeyDefaults, options.defaults);
    const std::string added = WithLinesAdded(text, SectionOf(options.name), 0, lines);
    // Finding the network is not enough: its name must come back exactly as typed, and with as
    // many uplinks as were asked for. An empty --uplink is dropped by add but still counted here,
    // so it makes the counts differ.
    const int status = WrittenIf(added, [&](const HostSettings& after, std::string* problem) {
        const NetworkSettings* network = FindNetwork(after, options.name);
        if (network == nullptr || network->name != options.name ||
            network->uplinks.size() != options.uplinks.size()) {
            *problem = "the section would not read back as given";
            return false;
        }
        return true;
    });
    if (status == CfgExitSuccess) {
        std::printf("Added [%s] with %zu %s.\n", SectionOf(options.name).c_str(), lines.size(),
                    lines.size() == 1 ? "line" : "lines");
    }
    return status;
}

int RemoveNetwork(const std::string& text, const HostSettings& settings, const std::string& name) {
    const NetworkSettings* network = FindNetwork(settings, name);
    if (network == nullptr) {
        return Failure(CommandName, NoSuchNetwork(settings, name) + "; nothing was written");
    }
    // The header and every line up to the next section's header.
    std::vector<std::string> lines = SplitLines(text);
    const size_t first = static_cast<size_t>(network->line) - 1;
    size_t end = first + 1;
    // Here end is one past the last line to remove. A header may be indented with blanks or tabs;
    // with no further header, end reaches the end of the file.
    while (end < lines.size()) {
        const size_t start = lines[end].find_first_not_of(" \t");
        if (start != std::string::npos && lines[end][start] == '[') {
            break;
        }
        ++end;
    }
    // Blank and comment lines just above the next header are that
    // section's.
    while (end < lines.size() && end > first + 1) {
        // Walks back from the next header. With the section's header at index 4, keys at 5 and 6,
        // a blank at 7, a comment at 8 and the next header at 9, end goes from 9 to 7 and three
        // lines are removed. For the last section end is already lines.size(), the loop does not
        // run, and its closing comments go with it.
        const std::string& above = lines[end - 1];
        const size_t start = above.find_first_not_of(" \t\r\n");
        if (start != std::string::npos && above[start] != ';' && above[start] != '#') {
            break;
        }
        --end;
    }
    const size_t removed = end - first;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    // The name as the file has it, which the check and the message use instead of the argument.
    const std::string kept = network->name;
    const int status =
        WrittenIf(JoinLines(lines), [&](const HostSettings& after, std::string* problem) {
            // The network must be gone and exactly one fewer must remain: from three networks, 2 +
            // 1 equals 3. A cut that took a neighbouring section along would fail this and not be
            // written.
            if (FindNetwork(after, kept) != nullptr ||
                after.networks.size() + 1 != settings.networks.size()) {
                *problem = "the other sections would not read back as they are";
                return false;
            }
            return true;
        });
    if (status == CfgExitSuccess) {
        std::printf("Removed [%s], %zu %s.\n", SectionOf(kept).c_str(), removed,
                    removed == 1 ? "line" : "lines");
    }
    return status;
}

int RunNetwork(const NetworkOptions& options) {
    const bool adding = !options.echolist.empty() || !options.aka.empty() ||
                        !options.uplinks.empty() || !options.areafixPasswordFile.empty() ||
                        !options.packetPasswordFile.empty() || !options.defaults.empty();
    // These checks come before the file is read, so bad use is reported as such even when
    // zovek.ini cannot be read.
    if (options.remove && options.name.empty()) {
        return UsageError(CommandName, "--remove needs the network's NAME");
    }
    if (options.remove && adding) {
        return UsageError(CommandName, "--remove takes no other option");
    }
    if (adding && options.name.empty()) {
        return UsageError(CommandName, "needs the NAME of the network to add");
    }
    std::string text;
    HostSettings settings{};
    std::string error;
    if (!ReadSettings(&text, &settings, &error)) {
        return Failure(CommandName, error);
    }
    if (options.remove) {
        return RemoveNetwork(text, settings, options.name);
    }
    // A NAME with no options also adds: it makes a section without lines and does not show the
    // network of that name.
    if (!options.name.empty()) {
        return AddNetwork(text, settings, options);
    }
    return ListNetworks(settings);
}

CommandAction DefineNetwork(CLI::App* parser) {
    // The parser fills the options in after this function has returned, so they are shared: the
    // copy held by the returned action keeps the addresses given to the parser valid until it
    // runs.
    auto options = std::make_shared<NetworkOptions>();
    parser->add_option("NAME", options->name);
    AddValueOption(parser, "--echolist", &options->echolist, "a file");
    AddValueOption(parser, "--aka", &options->aka, "an address ZONE:NET/NODE[.POINT]");
    AddRepeatedOption(parser, "--uplink", &options->uplinks, "an address ZONE:NET/NODE[.POINT]");
    AddValueOption(parser, "--areafix-password-file", &options->areafixPasswordFile, "a file");
    AddValueOption(parser, "--packet-password-file", &options->packetPasswordFile, "a file");
    AddValueOption(parser, "--defaults", &options->defaults, "a file");
    AddFlag(parser, "--remove", &options->remove);
    return [options] { return RunNetwork(*options); };
}

}  // namespace

const Command NetworkCommand = {
    .name = CommandName,
    .help = NetworkHelp,
    .surplus = nullptr,
    .define = DefineNetwork,
};
