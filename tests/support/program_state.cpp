#include "tests/support/program_state.h"

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "host/io_faults.h"
#include "msgbase/message_base.h"
#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/dos_timer.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "screen/video_state.h"

void ResetProgramState() {
    DosCloseAll();
    DosReleaseHold();
    ResetPc();  // the console layer's state too
    ResetDosPaths();
    ResetScreenLibrary();
    ResetConfiguration();
    ResetAreaFile();
    ClearIoFaults();
    SetClockOverride(nullptr);
    SetPauseOverride(nullptr);
    SetTimerOverride(nullptr);
    TakeWrittenFileSystemsAsFlushed();
}
