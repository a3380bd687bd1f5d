#include "msgbase/settings_in_force.h"

#include "msgbase/message_base.h"

bool PutHostSettingsInForce(HostSettingsProblem* problem) {
    if (!LoadHostSettings(problem)) {
        return false;
    }
    SetBaseExtensionCase(HostSettingsInForce().lowerCaseExtensions ? ExtensionCase::Lower
                                                                   : ExtensionCase::Dos);
    return true;
}
