#include "journal/journal_tags.h"

#include <unordered_map>
#include <unordered_set>

#include "journal/journal.h"
#include "platform/dos.h"
#include "platform/host_settings.h"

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

// Read line by line, twice (the runs taken back, then the areas of the
// others), so that a journal of any length is never held.
void ReadTags() {
    tags.read = true;
    const JournalAreaSink countOnly;
    JournalReading runs;
    runs.sink = &countOnly;
    std::string error;
    if (!ReadJournal(&runs, &error)) {
        return;  // a journal that cannot be read or understood tells nothing
    }
    std::unordered_set<std::string> undone;
    for (const JournalRun& run : runs.runs) {
        if (run.undone) {
            undone.insert(run.id);
        }
    }
    JournalAreaSink sink;
    sink.visitAny = [&undone](const std::string& runId, const JournalArea& area, std::string*) {
        if (undone.count(runId) == 0) {
            tags.byBase[FoldedTag(area.baseName)] = {area.tag, area.utf8};
        }
        return true;
    };
    JournalReading areas;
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
    const auto found = tags.byBase.find(FoldedTag(baseName));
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
