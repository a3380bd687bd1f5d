#include "echoes/opening.h"

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "host/ascii.h"
#include "platform/dos.h"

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
        return {nullptr, OpenFailure(EcholistErrorMessage, ActionOpenEcholist)};
    }
    return {stream, RunFailure{}};
}

OpenedStream OpenAreaIndex() {
    DosFile* stream = DosOpenShared(AreaIndexPath(), "rb");
    if (stream == nullptr) {
        return {nullptr, OpenFailure(IndexErrorMessage, ActionOpenIndex)};
    }
    LoadAreaIndex(stream);
    return {stream, RunFailure{}};
}
