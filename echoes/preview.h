// What a run over an echolist would do, entry by entry, found by the run's own
// reading, checks and naming: the configuration loaded as the run loads it
// (without holding MAREAS.DAT), the echolist and MAREAS.IDX opened as the run
// opens them, and each entry judged as the run judges it. Nothing is written:
// no record, no base, no journal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "echoes/echo_entry.h"
#include "echoes/entry_verdict.h"
#include "echoes/run_failure.h"
#include "msgbase/base_formats.h"

struct PreviewEntry {
    EntryVerdict verdict;     // Add or one of the skips
    std::string tag;          // whole, as the echolist gives it
    std::string description;  // as the record would hold it
    std::string baseName;     // upper case, as the record would hold it
    std::string basePath;     // DOS: the message base directory and the base name
    std::string baseHost;     // the host path it resolves to (empty: drive not mapped)
    uint32_t sequenceNumber;  // with Add: the number the record would get
    // With a skip: the reason a person reads, and what holds the name (null
    // for the skips no holder causes; kept apart, as most entries have none).
    std::string reason;
    std::shared_ptr<const NameHolder> holder;
    // With Add and a base to create: the files of the base that exist already
    // (DOS paths); when there are any, the run leaves that base as it is.
    std::vector<std::string> existingFiles;
};

struct RunPreview {
    std::string echolist;  // as the run names it: upper case
    std::string echolistHost;
    bool configured;  // the configuration loaded: the paths below are known
    std::string areasFile;
    std::string areasHost;
    std::string areaIndex;
    std::string indexHost;
    std::string baseDirectory;
    std::string baseDirectoryHost;
    const BaseFormatInfo* baseFormat;  // the base each added area gets; null for none
    uint16_t createBases;
    uint16_t configuredFormat;  // default.dat's baseFormat as it stands
    // In echolist order, comment lines left out; empty when PreviewRun gives
    // them to a callback instead.
    std::vector<PreviewEntry> entries;
    long added;
    long skipped;
    long notSelected;  // of the skipped: those zovek.ini's [select] leaves out
    long comments;
    // What would end the run before its first entry, in the order the run
    // meets them: it stops at the first. Empty when the run would go through.
    std::vector<RunFailure> problems;
    // A run held MAREAS.DAT meanwhile: only its whole records were read.
    bool runAddingAreas;
};

// Fills *preview for a run given echolistPath; true when the run would reach
// the end of the echolist. The settings in force are installation's
// (PutSettingsInForce); its configuration is loaded afresh into it, as the
// run's is at its start, so that nothing of an earlier preview counts.
// whileLoaded (when given) is called with the preview filled, with a check
// of whether a base name is taken as the run checks it (MAREAS.IDX,
// MAREAS.DAT, the areas this list would add). earlierTags (when given) says
// what an earlier run added under a name, for the reasons of the skips.
using NameTakenCheck = std::function<bool(const char* baseName)>;
using WhileLoaded = std::function<void(const RunPreview&, const NameTakenCheck&)>;
bool PreviewRun(LoadedInstallation& installation, const char* echolistPath, RunPreview* preview,
                const WhileLoaded& whileLoaded = {}, const EarlierTagLookup& earlierTags = {});
// The same with each entry given to each as it is judged (with *preview
// filled but for its entries and the totals so far) and held nowhere, so that
// a preview of any length holds no more than the run holds. Without notes
// an entry has no reason, holder or existing files (what a table's last
// column shows), and costs none of their look-ups.
enum class PreviewNotes { With, Without };
bool PreviewEach(LoadedInstallation& installation, const char* echolistPath, RunPreview* preview,
                 const std::function<void(const PreviewEntry&)>& each,
                 const WhileLoaded& whileLoaded = {}, PreviewNotes notes = PreviewNotes::With,
                 const EarlierTagLookup& earlierTags = {});

// An entry as the run judges it, before anything is made of it for a person:
// its names derived, and with Add the sequence number its record would get.
struct JudgedEntry {
    const EchoEntry& entry;
    EntryVerdict verdict;
    uint32_t sequenceNumber;
};
// The same with each entry given to visit as judged, no more: for a reader
// that needs less of an entry than PreviewEntry holds, and none of the look-
// ups it costs (the holder of a name, the host path, the files of a base).
bool PreviewJudged(LoadedInstallation& installation, const char* echolistPath, RunPreview* preview,
                   const std::function<void(const JudgedEntry&)>& visit,
                   const WhileLoaded& whileLoaded = {});
