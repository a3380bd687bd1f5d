#include "tools/zovekcfg/network_choice.h"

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
        installation.otherNetworks = earlierRuns.OtherNetworkLookup(installation.network);
    }
    return true;
}
