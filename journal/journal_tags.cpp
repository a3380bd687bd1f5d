#include "journal/journal_tags.h"

#include "host/ascii.h"
#include "journal/journal.h"
#include "platform/dos.h"

// Read line by line, twice (the runs and what undo took back of them, then
// the areas left), so that a journal of any length is never held.
void JournalTags::Read() {
    read_ = true;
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
            byBase_[AsciiUpperCopy(area.baseName)] = {area.tag, area.utf8};
        }
        return true;
    };
    areas.sink = &sink;
    if (!ReadJournal(&areas, &error)) {
        byBase_.clear();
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
