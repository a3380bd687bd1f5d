// An echolist set beside what the installation carries of it: the areas its
// network's runs added (as the journal has them, the runs taken back aside)
// and the areas of MAREAS.DAT whose base names its echoes have. The list is
// read and judged as the run judges it; nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "echoes/installation.h"
#include "journal/journal.h"
#include "tools/zovekcfg/network_choice.h"

// A record of MAREAS.DAT as the comparison needs it.
struct ListRecord {
    size_t position = 0;  // 1 is the first; 0: no record
    uint32_t sequence = 0;
    uint8_t baseFormat = 0;
    uint16_t maxMessages = 0;  // the record's limits, 0 for none
    uint16_t maxDays = 0;
    std::string baseName;             // as the record has it
    std::string baseDirectory;        // DOS, as the record has it
    std::string field;                // the whole description field, its bytes
    std::string Description() const;  // its text, in the board's code page
};

// One echo of the comparison: its tag (and description) as the list or the
// journal gives it (UTF-8 with utf8, else the board's code page), its base
// name, the description its record would get, and its record when it has one.
struct ListEcho {
    std::string tag;
    bool utf8 = false;
    std::string baseName;
    std::string description;        // the list's whole description ("": none)
    std::string recordDescription;  // as a record holds it, in the board's code page
    ListRecord record;
    bool fromRun = false;  // an area a run of the network added
};

struct ListChanges {
    std::string echolist;             // as the run would name it
    std::string network;              // "": none
    CodePage page{};                  // the board's code page in force
    std::string areasPath;            // MAREAS.DAT: DOS, as the configuration gives it
    std::string areasHost;            // ... and on the host
    std::vector<ListEcho> added;      // the next run adds them
    std::vector<ListEcho> gone;       // areas carried whose tag the list lacks
    std::vector<ListEcho> described;  // areas whose description the list changed
    // The list's echoes that MAREAS.DAT carries by their base name, and no
    // run of the network added (FIDONEWS, carried before Zovek came).
    std::vector<ListEcho> carriedBefore;
    std::vector<std::string> notes;  // what a person should know of the reading
};

// The comparison of the echolist (its network's own when *echolist is
// empty, as the run chooses it) for command; false with the exit status in
// *status and the reason said.
bool CompareList(const char* command, const NetworkRequest& request, std::string echolist,
                 ListChanges* changes, int* status);

// CompareList for a reader of the journal: the echolist given (with the
// network requested, else the one whose list it is), else the list of the
// network requested, else of run's network, else run's own echolist.
bool CompareRunList(const char* command, const NetworkRequest& request, const JournalRun& run,
                    const std::string& echolist, ListChanges* changes, int* status);

// The bytes of a whole description field of the record that hold text (in the
// board's code page, cut to the field) and nothing after it.
std::string DescriptionField(const std::string& text);
