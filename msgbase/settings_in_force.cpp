/*
 * Loads the host settings first and derives the extension case from them, so a failed load leaves
 * that case unchanged.
 */
#include "msgbase/settings_in_force.h"

#include "msgbase/message_base.h"

bool PutHostSettingsInForce(std::string* problem) {
    if (!LoadHostSettings(problem)) {
        return false;
    }
    SetBaseExtensionCase(HostSettingsInForce().lowerCaseExtensions ? ExtensionCase::Lower
                                                                   : ExtensionCase::Dos);
    return true;
}
