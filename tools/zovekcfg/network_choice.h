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

// What a reader of the journal needs of zovek.ini: the runs' sections alone
// (a zovek.ini that cannot be used leaves them out without --network, as a
// journal read elsewhere is read), or all of it (the code page its texts are
// shown in): then one that cannot be used is a failure.
enum class SettingsNeed { Sections, Whole };

// For a reader of the journal (export, areafix, undo, log): zovek.ini read
// once into *settings, and the network requested found in it, its name as
// zovek.ini gives it put into *runs, so that only its runs are chosen. Given
// an echolist (export and areafix with --listed) and no --network, the
// network whose echolist that file is, as zovek ECHOLIST finds it, is taken
// as if it were requested (*request), so that its runs, aka and uplinks go
// with its list. False with the exit status in *status.
bool TakeJournalNetwork(const char* command, NetworkRequest* request, const std::string& echolist,
                        SettingsNeed need, HostSettings* settings, RunRequest* runs, int* status);

// The section of the network a run went by; null for a run of no network, or
// of a network zovek.ini no longer has.
const NetworkSettings* NetworkOfRun(const HostSettings& settings, const JournalRun& run);

// The defaults file the areas of a network are made from ("": none, the
// settings outside the sections): its own, else default.dat.
std::string DefaultsFileOf(const HostSettings& settings, const std::string& network);

// "FidoNet and fsxNet" ("none" for runs of no network) when the runs chosen
// went by more than one network; "" when by one, or none.
std::string SeveralNetworks(const std::vector<JournalRun>& runs, const std::vector<size_t>& chosen);
