/*
 * Keeps its own copy of the installed hook table; hooksSet decides whether callers get it or null.
 */
#include "host/host_display.h"

namespace {
HostDisplayHooks installedHooks;
bool hooksSet;
}  // namespace

void SetHostDisplayHooks(const HostDisplayHooks* hooks) {
    hooksSet = hooks != nullptr;
    installedHooks = hooksSet ? *hooks : HostDisplayHooks{};
}

const HostDisplayHooks* GetHostDisplayHooks() {
    return hooksSet ? &installedHooks : nullptr;
}
