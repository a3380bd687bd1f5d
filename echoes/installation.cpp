#include "echoes/installation.h"

#include "platform/dos_path.h"

bool PutSettingsInForce(LoadedInstallation& installation, std::string* problem) {
    if (!LoadHostSettings(&installation.settings, problem)) {
        return false;
    }
    installation.selection = CompileSelection(installation.settings.selection);
    SetDriveMap(installation.settings.drives);
    return true;
}

ExtensionCase BaseExtensions(const HostSettings& settings) {
    return settings.lowerCaseExtensions ? ExtensionCase::Lower : ExtensionCase::Dos;
}
