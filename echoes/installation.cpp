/*
 * Brings zovek.ini's settings into a LoadedInstallation and lays one network's own settings over
 * them. PutSettingsInForce comes first, since the rest works on what it loaded;
 * PutRunNetworkInForce then picks the network, by name or by echolist file, and PutNetworkInForce
 * applies it. The overlay overwrites the settings in place, so going over to another network takes
 * freshly loaded settings.
 */
#include "echoes/installation.h"

#include "echoes/opening.h"
#include "host/host_io.h"
#include "platform/dos.h"
#include "platform/dos_path.h"

bool PutSettingsInForce(LoadedInstallation& installation, std::string* problem) {
    if (!LoadHostSettings(&installation.settings, problem)) {
        return false;
    }
    // The compiled selection is a separate copy of the patterns and has to be made again whenever
    // they change, as PutNetworkInForce does.
    installation.selection = CompileSelection(installation.settings.selection);
    SetDriveMap(installation.settings.drives);
    return true;
}

std::string NoSuchNetwork(const HostSettings& settings, const std::string& name) {
    return std::string(HostSettingsFileName) + " has no network " + name +
           (settings.networks.empty()
                ? std::string(" (it has no [") + SectionNetwork + " NAME] section)"
                : " (its networks are " + NetworkNames(settings) + ")");
}

bool PutNetworkInForce(LoadedInstallation& installation, const std::string& name,
                       std::string* problem) {
    HostSettings& settings = installation.settings;
    // The pointer leads into settings.networks, which nothing below alters, so it stays good while
    // other members of settings are overwritten.
    const NetworkSettings* network = FindNetwork(settings, name);
    if (network == nullptr) {
        *problem = NoSuchNetwork(settings, name);
        return false;
    }
    // With A=X and B=Y in [names] and B=Z in the network, the result is A=X and B=Z.
    for (const auto& [folded, chosen] : network->names) {
        settings.names[folded] = chosen;
    }
    SelectPatterns& selection = settings.selection;
    const SelectPatterns& own = network->selection;
    // An empty list means the network has none of its own, so a network with only lines alone
    // still goes by the general except lines.
    if (!own.only.empty()) {
        selection.only = own.only;
    }
    if (!own.except.empty()) {
        selection.except = own.except;
    }
    if (network->codePageLine != 0) {
        settings.codePage = network->codePage;
    }
    installation.selection = CompileSelection(selection);
    // The name is kept as zovek.ini spells it, not as the caller did. Its being non-empty is also
    // what makes JudgeEntry look for areas of other networks.
    installation.network = network->name;
    installation.defaultsFile =
        network->defaults.value.empty() ? DefaultsConfigFileName : network->defaults.value;
    return true;
}

namespace {

// The host file a path names as the run opens it, every link resolved; ""
// when it leads nowhere.
std::string EcholistFile(const char* argument) {
    const std::string host = DosHostPath(EcholistLookupPath(argument).c_str());
    std::string resolved;
    return !host.empty() && HostResolvePath(host.c_str(), &resolved) == 0 ? resolved
                                                                          : std::string();
}

}  // namespace

const NetworkSettings* NetworkOfEcholist(const HostSettings& settings, const char* argument) {
    if (settings.networks.empty()) {
        return nullptr;
    }
    const std::string file = EcholistFile(argument);
    // Without this test, an argument that leads nowhere would equal a network's echolist that
    // leads nowhere too, both being "".
    if (file.empty()) {
        return nullptr;
    }
    // When two networks name the same file, the first in the list is taken.
    for (const NetworkSettings& network : settings.networks) {
        if (!network.echolist.value.empty() &&
            EcholistFile(network.echolist.value.c_str()) == file) {
            return &network;
        }
    }
    return nullptr;
}

bool PutRunNetworkInForce(LoadedInstallation& installation, const std::string* named,
                          std::string* echolist, std::string* problem) {
    if (named == nullptr && echolist->empty()) {
        return true;  // no list: no network of one
    }
    const NetworkSettings* network =
        named != nullptr ? FindNetwork(installation.settings, *named)
                         : NetworkOfEcholist(installation.settings, echolist->c_str());
    if (network == nullptr && named == nullptr) {
        return true;  // the settings outside the sections
    }
    // An unknown name leaves network null; passing *named on lets PutNetworkInForce fail and write
    // the problem. Past this point network is not null.
    if (!PutNetworkInForce(installation, network != nullptr ? network->name : *named, problem)) {
        return false;
    }
    if (echolist->empty()) {
        *echolist = network->echolist.value;
    }
    // Only a named network without an echolist gets here. It is already in force by then, so this
    // false, unlike the one for an unknown name, leaves installation changed.
    if (echolist->empty()) {
        *problem = std::string("no echolist was given, and [") + SectionNetwork + " " +
                   installation.network + "] in " + HostSettingsFileName + " names none (" +
                   KeyEcholist + " = FILE)";
        return false;
    }
    return true;
}

ExtensionCase BaseExtensions(const HostSettings& settings) {
    return settings.lowerCaseExtensions ? ExtensionCase::Lower : ExtensionCase::Dos;
}
