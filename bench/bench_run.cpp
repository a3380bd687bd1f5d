#include "bench/bench_run.h"

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "run/run_display.h"
#include "screen/video_state.h"

namespace {

constexpr char EcholistName[] = "ECHOES.NA";

void NoPause(unsigned) {}
void IgnoreProgress(const char*) {}

}  // namespace

bool PrepareBenchRun(std::string* error) {
    ResetPc();
    ResetScreenLibrary();
    ResetConfiguration();
    ResetAreaFile();
    ForgetDosPaths();
    SetPauseOverride(NoPause);
    RunFailure failure{};
    if (!LoadConfiguration(IgnoreProgress, &failure)) {
        *error = std::string("configuration: ") + failure.message;
        return false;
    }
    OpenRunDisplay(EcholistName);
    return true;
}

bool OpenBenchStreams(RunStreams* streams, std::string* error) {
    *streams = RunStreams{};
    streams->echolist = DosOpen(EcholistName, "rt");
    streams->areaFile = DosOpen(AreasFilePath(), "ab");
    streams->areaIndex = DosOpenShared(AreaIndexPath(), "rb");
    if (streams->echolist == nullptr || streams->areaFile == nullptr ||
        streams->areaIndex == nullptr) {
        *error = "cannot open the run's streams";
        return false;
    }
    LoadAreaIndex(streams->areaIndex);
    return true;
}

void CloseBenchStreams(const RunStreams& streams) {
    DosClose(streams.echolist);
    DosClose(streams.areaFile);
    DosClose(streams.areaIndex);
}
