#include "journal/journal_tags.h"

#include <unordered_map>
#include <vector>

#include "journal/journal.h"
#include "platform/dos.h"
#include "platform/host_settings.h"

namespace {

constexpr size_t ReadBlockSize = 65536;

struct JournalTags {
    bool read = false;
    std::unordered_map<std::string, std::string> byBase;  // folded base name -> tag
};

JournalTags tags;

std::string JournalText() {
    std::string text;
    DosFile* stream = DosOpen(JournalFileName, "rb");
    if (stream == nullptr) {
        return text;
    }
    std::vector<char> block(ReadBlockSize);
    size_t count = 0;
    while ((count = DosRead(block.data(), 1, block.size(), stream)) > 0) {
        text.append(block.data(), count);
    }
    DosClose(stream);
    return text;
}

void ReadTags() {
    tags.read = true;
    std::vector<JournalRun> runs;
    std::string error;
    if (!ParseJournal(JournalText(), &runs, &error)) {
        return;  // a journal that cannot be understood tells nothing
    }
    for (const JournalRun& run : runs) {
        if (run.undone) {
            continue;
        }
        for (const JournalArea& area : run.areas) {
            tags.byBase[FoldedTag(area.baseName)] = area.tag;
        }
    }
}

}  // namespace

bool JournalTagOfBase(const char* baseName, std::string* tag) {
    if (!tags.read) {
        ReadTags();
    }
    const auto found = tags.byBase.find(FoldedTag(baseName));
    if (found == tags.byBase.end()) {
        return false;
    }
    *tag = found->second;
    return true;
}

void ForgetJournalTags() {
    tags = JournalTags{};
}
