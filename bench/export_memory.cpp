// The peak memory (ru_maxrss of each child, as wait4 gives it) of zovekcfg
// export and areafix --text over the journal of one run that added 1,000,000
// areas. No run is needed: the journal's lines are those the run writes, made
// by the journal's own builders, and MAREAS.DAT gets one record for each area.
// Run by hand: ./bench/export_memory [areas]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "bench/bench_run.h"
#include "journal/journal.h"

namespace {

constexpr long DefaultAreas = 1000000;
constexpr double KilobytesPerMegabyte = 1024.0;
constexpr int32_t RunStarted = 1798185600;  // 2026-12-25T00:00:00Z
constexpr uint32_t FirstSequence = 2;       // the installation's one record has 1
constexpr uint32_t JamFileSize = 1024;
constexpr uint64_t JamFileHash = 0x0123456789abcdefULL;
constexpr const char* JamExtensions[] = {".JHR", ".JDT", ".JDX", ".JLR"};

template <class R>
std::string Bytes(const R& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

void SetField(char* field, size_t size, const std::string& text) {
    std::strncpy(field, text.c_str(), size - 1);
    ToLengthPrefixed(field, size);
}

// The run's records after the installation's one, and its journal: a run
// line, an area line for each area (a JAM base of four files) and an end line.
void WriteRun(const std::filesystem::path& root, long areas) {
    const std::filesystem::path areasFile = root / "tg" / "MAREAS.DAT";
    const long sizeBefore = static_cast<long>(std::filesystem::file_size(areasFile));
    std::ofstream records(areasFile, std::ios::binary | std::ios::app);
    std::ofstream journal(root / JournalFileName, std::ios::binary | std::ios::trunc);
    const std::string runId = "bench";
    journal << RunStartLine(runId, RunStarted, "ECHOES.NA", "TG\\MAREAS.DAT",
                            (root / "tg" / "MAREAS.DAT").string(), sizeBefore)
                   .Text();
    for (long i = 0; i < areas; ++i) {
        const std::string tag = BenchName('E', i);
        MessageAreaRecord record{};
        SetField(record.description, sizeof record.description, "Description of echo " + tag);
        SetField(record.baseDirectory, sizeof record.baseDirectory, "msgbase/");
        SetField(record.baseName, sizeof record.baseName, tag);
        record.sequenceNumber = FirstSequence + static_cast<uint32_t>(i);
        records << Bytes(record);
        JournalArea area;
        area.sequence = record.sequenceNumber;
        area.tag = tag;
        area.baseName = tag;
        area.basePath = "msgbase\\" + tag;
        area.baseHost = (root / "msgbase" / tag).string();
        area.format = "jam";
        for (const char* extension : JamExtensions) {
            area.files.push_back({extension, JamFileSize, JamFileHash});
        }
        journal << AreaAddedLine(runId, area).Text();
    }
    journal << RunEndLine(runId, JournalEndFinished, areas, 0, 0, nullptr).Text();
}

}  // namespace

int main(int argc, char** argv) {
    const long areas = argc > 1 ? std::strtol(argv[1], nullptr, 10) : DefaultAreas;
    const std::filesystem::path root = MakeBenchInstallation(BenchIndexNames(0), "", false);
    WriteRun(root, areas);
    std::printf("a run of %ld areas, journal %.1f MB, in %s\n", areas,
                static_cast<double>(std::filesystem::file_size(root / JournalFileName)) /
                    (KilobytesPerMegabyte * KilobytesPerMegabyte),
                root.c_str());
    ReportPeak("zovekcfg export --tosser crashmail",
               RunMeasured(
                   root, {ZOVEKCFG_BINARY, "export", "--tosser", "crashmail", "--aka", "2:250/1"}));
    ReportPeak("zovekcfg export --tosser fidoconfig",
               RunMeasured(root, {ZOVEKCFG_BINARY, "export", "--tosser", "fidoconfig", "--aka",
                                  "2:250/1"}));
    ReportPeak("zovekcfg areafix --text",
               RunMeasured(root, {ZOVEKCFG_BINARY, "areafix", "--uplink", "2:250/0", "--from",
                                  "2:250/1", "--text"}));
    std::filesystem::remove_all(root);
    return 0;
}
