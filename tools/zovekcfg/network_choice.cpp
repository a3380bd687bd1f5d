#include "tools/zovekcfg/network_choice.h"

#include <algorithm>

#include "platform/dos_path.h"

void AddNetworkOption(CLI::App* parser, NetworkRequest* request) {
    parser
        ->add_option_function<std::string>(
            "--network",
            [request](const std::string& name) {
                request->given = true;
                request->name = name;
            },
            "a network's name")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

bool PutListNetworkInForce(const char* command, const NetworkRequest& request,
                           LoadedInstallation& installation, JournalTags& earlierRuns,
                           std::string* echolist, int* status) {
    if (request.given && request.name.empty()) {
        *status = UsageError(command, "--network needs a network's name");
        return false;
    }
    std::string problem;
    if (!PutSettingsInForce(installation, &problem)) {
        *status = Failure(command, problem);
        return false;
    }
    if (!PutRunNetworkInForce(installation, request.given ? &request.name : nullptr, echolist,
                              &problem)) {
        *status = UsageError(command, problem);
        return false;
    }
    if (!installation.network.empty()) {
        earlierRuns.ReadTagsIn(
            [&settings = installation.settings](const std::string& network) -> const CodePage& {
                return CodePageOfNetwork(settings, network);
            });
        installation.otherNetworks = earlierRuns.OtherNetworkLookup(installation.network);
    }
    return true;
}

bool TakeJournalNetwork(const char* command, NetworkRequest* request, const std::string& echolist,
                        SettingsNeed need, HostSettings* settings, RunRequest* runs, int* status) {
    if (request->given && request->name.empty()) {
        *status = UsageError(command, "--network needs a network's name");
        return false;
    }
    std::string problem;
    if (!LoadHostSettings(settings, &problem)) {
        if (!request->given && need == SettingsNeed::Sections) {
            return true;  // the reading of the list, if any, says why
        }
        *status = Failure(command, problem);
        return false;
    }
    if (!request->given && !echolist.empty()) {
        // The list's name is a DOS path, as the run takes its argument.
        SetDriveMap(settings->drives);
        if (const NetworkSettings* network = NetworkOfEcholist(*settings, echolist.c_str())) {
            *request = {true, network->name};
        }
    }
    if (!request->given) {
        return true;
    }
    const NetworkSettings* network = FindNetwork(*settings, request->name);
    if (network == nullptr) {
        *status = UsageError(command, NoSuchNetwork(*settings, request->name));
        return false;
    }
    runs->network = network->name;
    return true;
}

const NetworkSettings* NetworkOfRun(const HostSettings& settings, const JournalRun& run) {
    return run.network.empty() ? nullptr : FindNetwork(settings, run.network);
}

std::string DefaultsFileOf(const HostSettings& settings, const std::string& network) {
    const NetworkSettings* own = network.empty() ? nullptr : FindNetwork(settings, network);
    return own != nullptr && !own->defaults.value.empty() ? own->defaults.value
                                                          : DefaultsConfigFileName;
}

std::string SeveralNetworks(const std::vector<JournalRun>& runs,
                            const std::vector<size_t>& chosen) {
    std::vector<std::string> names;
    for (const size_t i : chosen) {
        const std::string name = runs[i].network.empty() ? "none" : runs[i].network;
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names.size() > 1 ? ListedWords(names, "and") : std::string();
}
