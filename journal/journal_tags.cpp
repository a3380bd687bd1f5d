#include "journal/journal_tags.h"

#include <unordered_map>

#include "host/ascii.h"
#include "journal/journal.h"
#include "platform/dos.h"

namespace {

struct JournalTags {
    bool read = false;
    struct Tag {
        std::string tag;
        bool utf8;
    };
    std::unordered_map<std::string, Tag> byBase;  // folded base name -> tag
};

JournalTags tags;

// Read line by line, twice (the runs and what undo took back of them, then
// the areas left), so that a journal of any length is never held.
void ReadTags() {
    tags.read = true;
    const JournalAreaSink countOnly;
    JournalReading runs;
    runs.sink = &countOnly;
    std::string error;
    if (!ReadJournal(&runs, &error)) {
        return;  // a journal that cannot be read or understood tells nothing
    }
    JournalReading areas;
    JournalAreaSink sink;
    // The run of an area line is the one its id names at that line, as in
    // the first reading.
    sink.visitAny = [&](const std::string& runId, const JournalArea& area, std::string*) {
        const size_t index = areas.byId.at(runId);
        if (index >= runs.runs.size() || runs.runs[index].AreaLeft(area.sequence)) {
            tags.byBase[AsciiUpperCopy(area.baseName)] = {area.tag, area.utf8};
        }
        return true;
    };
    areas.sink = &sink;
    if (!ReadJournal(&areas, &error)) {
        tags.byBase.clear();
    }
}

}  // namespace

bool JournalTagOfBase(const char* baseName, std::string* tag, bool* utf8) {
    if (!tags.read) {
        ReadTags();
    }
    const auto found = tags.byBase.find(AsciiUpperCopy(baseName));
    if (found == tags.byBase.end()) {
        return false;
    }
    *tag = found->second.tag;
    *utf8 = found->second.utf8;
    return true;
}

void ForgetJournalTags() {
    tags = JournalTags{};
}
