// Which network of zovek.ini a reader goes by: --network NAME, as every
// reader of an echolist or of the journal takes it, and a reader of a list
// put in the network the run would go by.
#pragma once

#include <string>

#include "echoes/installation.h"
#include "journal/journal_tags.h"
#include "tools/zovekcfg/command.h"

struct NetworkRequest {
    bool given = false;  // --network was given (its name may be empty: bad use)
    std::string name;
};

// --network NAME declared on a command's parser, into request.
void AddNetworkOption(CLI::App* parser, NetworkRequest* request);

// For a reader of a list (preview, names): zovek.ini put in force as the run
// puts it, the network the run would go by put in force over it (the one
// requested, else the one whose list *echolist is; an empty *echolist becomes
// its own), and what earlierRuns tells of the other networks' areas given to
// it. False with the exit status in *status: bad use for a network that is
// not there, a failure for a zovek.ini that cannot be used.
bool PutListNetworkInForce(const char* command, const NetworkRequest& request,
                           LoadedInstallation& installation, JournalTags& earlierRuns,
                           std::string* echolist, int* status);
