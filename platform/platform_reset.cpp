#include "platform/dos.h"
#include "platform/dos_path.h"
#include "platform/pc.h"
#include "platform/test_seams.h"

void ResetPlatform() {
    DosCloseAll();
    DosReleaseHold();
    ResetPc();
    ResetDosPaths();
    SetClockOverride(nullptr);
    SetPauseOverride(nullptr);
    SetTimerOverride(nullptr);
    TakeWrittenFileSystemsAsFlushed();
}
