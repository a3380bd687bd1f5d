// Which network of zovek.ini a reader goes by: --network NAME, as every
// reader of an echolist or of the journal takes it, and a reader of a list
// put in the network the run would go by.
#pragma once

#include <string>
#include <vector>

#include "echoes/installation.h"
#include "journal/journal_tags.h"
#include "tools/zovekcfg/command.h"
#include "tools/zovekcfg/run_choice.h"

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

// For a reader of the journal (export, areafix, undo, log): zovek.ini read
// into *settings (none, or one that cannot be used without --network: no
// networks), and the network requested found in
// it, its name as zovek.ini gives it put into *runs, so that only its runs
// are chosen. False with the exit status in *status.
bool TakeJournalNetwork(const char* command, const NetworkRequest& request, HostSettings* settings,
                        RunRequest* runs, int* status);

// For a reader of the journal given an echolist (export and areafix with
// --listed): without --network, the network whose echolist that file is, as
// zovek ECHOLIST finds it, as if it were requested, so that its runs, aka
// and uplinks go with its list. The request is left as it is when no
// network's list is that file, or zovek.ini cannot be read (the reading of
// the list says why).
void TakeEcholistNetwork(const std::string& echolist, NetworkRequest* request);

// The section of the network a run went by; null for a run of no network, or
// of a network zovek.ini no longer has.
const NetworkSettings* NetworkOfRun(const HostSettings& settings, const JournalRun& run);

// The defaults file the areas of a network are made from ("": none, the
// settings outside the sections): its own, else default.dat.
std::string DefaultsFileOf(const HostSettings& settings, const std::string& network);

// "FidoNet and fsxNet" ("none" for runs of no network) when the runs chosen
// went by more than one network; "" when by one, or none.
std::string SeveralNetworks(const std::vector<JournalRun>& runs, const std::vector<size_t>& chosen);
