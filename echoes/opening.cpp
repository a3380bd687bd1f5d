#include "echoes/opening.h"

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "host/ascii.h"
#include "platform/dos.h"
#include "platform/host_settings.h"

std::string EcholistName(const char* argument) {
    std::string name = argument;
    AsciiUpperInPlace(name.data());
    return name;
}

std::optional<RunFailure> LoadRunConfiguration(void (*progress)(const char* line),
                                               AreasFileUse use) {
    ConfigFailure failure{};
    if (!LoadConfiguration(progress, &failure, use)) {
        return ConfigRunFailure(failure);
    }
    return std::nullopt;
}

OpenedStream OpenEcholist(const std::string& name) {
    DosFile* stream = DosOpen(name.c_str(), "rt");
    if (stream == nullptr) {
        return {nullptr, OpenFailure(EcholistErrorMessage, ActionOpenEcholist),
                EcholistText::Cp437};
    }
    return {stream, RunFailure{},
            DecideEcholistText(stream, HostSettingsInForce().echolistEncoding)};
}

RunFailure EcholistNotTextFailure(const std::string& name) {
    constexpr size_t Mebi = size_t{1} << 20;
    return RunFailure{.message = EcholistReadErrorMessage,
                      .problem = name + " is not an echolist: a line longer than " +
                                 std::to_string(EcholistLineMaxLength / Mebi) + " MiB"};
}

OpenedStream OpenAreaIndex() {
    DosFile* stream = DosOpenShared(AreaIndexPath(), "rb");
    if (stream == nullptr) {
        return {nullptr, OpenFailure(IndexErrorMessage, ActionOpenIndex), EcholistText::Cp437};
    }
    LoadAreaIndex(stream);
    return {stream, RunFailure{}, EcholistText::Cp437};
}
