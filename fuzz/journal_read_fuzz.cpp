// The journal reader over arbitrary bytes. Besides not failing, the reading
// must keep to what makes a torn journal safe: the lines it leaves out and
// the runs it reads come in line order, and whatever it reads whole it reads
// the same from any cut of the file, where only the cut line is added to the
// lines left out.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "journal/journal.h"

namespace {

struct Reading {
    bool read;
    std::vector<JournalRun> runs;
    std::vector<JournalSkip> skipped;
};

Reading Read(const std::string& text) {
    Reading reading;
    std::string error;
    reading.read = ParseJournal(text, &reading.runs, &error, &reading.skipped);
    return reading;
}

void CheckOrder(const Reading& reading) {
    for (size_t i = 1; i < reading.skipped.size(); ++i) {
        FuzzCheck(reading.skipped[i - 1].line < reading.skipped[i].line,
                  "the lines left out come in order");
    }
    for (size_t i = 1; i < reading.runs.size(); ++i) {
        FuzzCheck(reading.runs[i - 1].line < reading.runs[i].line, "the runs come in order");
    }
}

bool SameRun(const JournalRun& a, const JournalRun& b) {
    return a.line == b.line && a.id == b.id && a.areasSizeBefore == b.areasSizeBefore &&
           a.areas.size() == b.areas.size() && a.ended == b.ended && a.undone == b.undone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Reading whole = Read(text);
    CheckOrder(whole);
    if (!whole.read || size == 0) {
        return 0;
    }
    // The first byte chooses where the file is cut; the cut is taken back to
    // a line end to get what a reading of the cut file must agree with.
    const size_t cut = data[0] % (size + 1);
    const std::string kept = text.substr(0, cut);
    const size_t lineEnd = kept.rfind('\n');
    const std::string lines = lineEnd == std::string::npos ? "" : kept.substr(0, lineEnd + 1);
    const Reading cutReading = Read(kept);
    const Reading linesReading = Read(lines);
    FuzzCheck(cutReading.read && linesReading.read, "a cut of a readable journal reads");
    CheckOrder(cutReading);
    FuzzCheck(cutReading.runs.size() == linesReading.runs.size(),
              "a cut line adds no run and takes none away");
    for (size_t i = 0; i < cutReading.runs.size(); ++i) {
        FuzzCheck(SameRun(cutReading.runs[i], linesReading.runs[i]),
                  "a cut line changes no run read whole");
    }
    const bool torn = kept.size() > lines.size();
    FuzzCheck(cutReading.skipped.size() == linesReading.skipped.size() + (torn ? 1 : 0),
              "only the cut line is added to the lines left out");
    return 0;
}
