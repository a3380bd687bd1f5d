#include "journal/journal_tags.h"

#include <utility>

#include "host/ascii.h"
#include "journal/journal.h"
#include "platform/dos.h"

void JournalTags::ReadTagsIn(NetworkCodePages codePages) {
    codePages_ = std::move(codePages);
}

std::string JournalTags::NetworkTagKey(const std::string& network, const std::string& tag,
                                       bool utf8) const {
    if (utf8) {
        return AsciiUpperCopy(tag);
    }
    const CodePage pc{};
    const CodePage& page = codePages_ ? codePages_(network) : pc;
    std::string text;
    char character[4];
    for (const char c : tag) {
        text.append(character, CodePageToUtf8(page, static_cast<uint8_t>(c), character));
    }
    return AsciiUpperCopy(text);
}

// Read line by line, twice (the runs and what undo took back of them, then
// the areas left), so that a journal of any length is never held.
bool ReadAreasLeft(
    const std::function<void(const std::string& network, const JournalArea& area)>& visit) {
    const JournalAreaSink countOnly;
    JournalReading runs;
    runs.sink = &countOnly;
    std::string error;
    if (!ReadJournal(&runs, &error)) {
        return false;
    }
    JournalReading areas;
    JournalAreaSink sink;
    // The run of an area line is the one its id names at that line, as in
    // the first reading; a run the first reading did not reach is left whole.
    sink.visitAny = [&](const std::string& runId, const JournalArea& area, std::string*) {
        const size_t index = areas.byId.at(runId);
        if (index >= runs.runs.size() || runs.runs[index].AreaLeft(area.sequence)) {
            visit(index < runs.runs.size() ? runs.runs[index].network : "", area);
        }
        return true;
    };
    areas.sink = &sink;
    return ReadJournal(&areas, &error);
}

void JournalTags::Read() {
    read_ = true;
    const bool read = ReadAreasLeft([this](const std::string& network, const JournalArea& area) {
        byBase_[AsciiUpperCopy(area.baseName)] = {area.tag, area.utf8};
        if (!network.empty()) {
            byNetworkTag_[NetworkTagKey(network, area.tag, area.utf8)].push_back(
                {network, area.baseName});
        }
    });
    if (!read) {
        // A journal that cannot be read or understood tells nothing.
        byBase_.clear();
        byNetworkTag_.clear();
    }
}

bool JournalTags::TagOfBase(const char* baseName, std::string* tag, bool* utf8) {
    if (!read_) {
        Read();
    }
    const auto found = byBase_.find(AsciiUpperCopy(baseName));
    if (found == byBase_.end()) {
        return false;
    }
    *tag = found->second.tag;
    *utf8 = found->second.utf8;
    return true;
}

std::function<bool(const char*, std::string*, bool*)> JournalTags::Lookup() {
    return [this](const char* baseName, std::string* tag, bool* utf8) {
        return TagOfBase(baseName, tag, utf8);
    };
}

bool JournalTags::OtherNetworkArea(const std::string& network, const std::string& tag, bool utf8,
                                   std::string* areaNetwork, std::string* baseName) {
    if (!read_) {
        Read();
    }
    if (byNetworkTag_.empty()) {
        return false;
    }
    const auto found = byNetworkTag_.find(NetworkTagKey(network, tag, utf8));
    if (found == byNetworkTag_.end()) {
        return false;
    }
    for (const NetworkArea& area : found->second) {
        if (!SameIgnoringCase(area.network, network)) {
            *areaNetwork = area.network;
            *baseName = area.baseName;
            return true;
        }
    }
    return false;
}

std::function<bool(const std::string&, bool, std::string*, std::string*)>
JournalTags::OtherNetworkLookup(const std::string& network) {
    return [this, network](const std::string& tag, bool utf8, std::string* areaNetwork,
                           std::string* baseName) {
        return OtherNetworkArea(network, tag, utf8, areaNetwork, baseName);
    };
}
