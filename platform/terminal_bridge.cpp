#include "platform/terminal_bridge.h"

// No terminal support yet: line mode only, the emulated screen is not shown.
void StartTerminalBridge() {}
