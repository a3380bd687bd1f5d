#include "echoes/opening.h"

#include "areas/area_config.h"
#include "areas/area_file.h"
#include "echoes/entry_verdict.h"
#include "host/ascii.h"
#include "platform/dos.h"
#include "platform/dos_path.h"

std::string EcholistName(const char* argument) {
    std::string name = argument;
    AsciiUpperInPlace(name.data());
    return name;
}

namespace {

constexpr char NetworkDefaultsHint[] = "'zovekcfg set --network NAME --like AREA' makes it";

// The last component of a path, after its last '\\', '/' or drive colon.
std::string LastComponent(const std::string& path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string EcholistLookupPath(const char* argument) {
    const ResolvedDosPath asTyped = ResolveDosPath(argument);
    // The resolution takes a name of the same letters when the very name is
    // not there; only the very name counts as typed.
    if (asTyped.exists && LastComponent(asTyped.host) == LastComponent(argument)) {
        return argument;
    }
    return EcholistName(argument);
}

std::optional<RunFailure> LoadRunConfiguration(LoadedInstallation& installation,
                                               void (*progress)(const char* line),
                                               AreasFileUse use) {
    ConfigFailure failure{};
    if (!LoadConfiguration(installation.config, progress, &failure, use,
                           installation.defaultsFile.c_str())) {
        RunFailure run = ConfigRunFailure(failure);
        // A network's own defaults file is made from an area of the network.
        if (failure.step == ConfigStep::DefaultsConfig &&
            installation.defaultsFile != DefaultsConfigFileName) {
            run.hintWhenMissing = NetworkDefaultsHint;
        }
        return run;
    }
    return std::nullopt;
}

std::optional<RunFailure> CheckBaseDirectory(const Configuration& config) {
    if (CreatedBaseFormat(config) == nullptr) {
        return std::nullopt;
    }
    RunFailure failure{.message = BaseDirectoryErrorMessage,
                       .file = FileFailure{.action = ActionUseBaseDirectory}};
    if (DosCheckWritable(config.messageBaseDirectory, DosEntryKind::Directory, &failure.file) !=
        0) {
        return failure;
    }
    return std::nullopt;
}

std::optional<RunFailure> CheckAreasFileWritable(const Configuration& config) {
    RunFailure failure{.message = AreasFileErrorMessage,
                       .file = FileFailure{.action = ActionOpenAreasFile}};
    if (DosCheckWritable(config.areasFilePath.c_str(), DosEntryKind::File, &failure.file) != 0) {
        return failure;
    }
    return std::nullopt;
}

OpenedEcholist OpenEcholist(const std::string& path, EcholistEncoding encoding) {
    DosFile* stream = DosOpen(path.c_str(), "rt");
    if (stream == nullptr) {
        return {nullptr, OpenFailure(EcholistErrorMessage, ActionOpenEcholist),
                EcholistText::Cp437};
    }
    // DOS's text stream drops CR bytes; an echolist whose lines end in CR
    // alone has them as its line ends.
    if (EcholistEndsLinesAtCr(stream)) {
        DosTextCrEndsLines(stream);
    }
    return {stream, RunFailure{}, DecideEcholistText(stream, encoding)};
}

RunFailure EcholistNotTextFailure(const std::string& name) {
    constexpr size_t Mebi = size_t{1} << 20;
    return RunFailure{.message = EcholistReadErrorMessage,
                      .problem = name + " is not an echolist: a line longer than " +
                                 std::to_string(EcholistLineMaxLength / Mebi) + " MiB"};
}

OpenedStream OpenAreaIndex(Configuration& config) {
    DosFile* stream = DosOpenShared(config.areaIndexPath.c_str(), "rb");
    if (stream == nullptr) {
        return {nullptr, OpenFailure(IndexErrorMessage, ActionOpenIndex)};
    }
    LoadAreaIndex(config.areaFile, stream);
    return {stream, RunFailure{}};
}
