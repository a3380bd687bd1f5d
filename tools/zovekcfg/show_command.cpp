#include "tools/zovekcfg/show_command.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "settings/settings.h"
#include "tools/zovekcfg/area_like.h"
#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/config_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* ShowHelp =
    "Usage: zovekcfg show [--area AREA]\n"
    "\n"
    "Print every field of zovek.dat and default.dat, one per line, as\n"
    "'name = value', in the order of the files. Texts are shown in the board's\n"
    "code page (zovek.ini's [board] codepage, 437 when none), directories in\n"
    "code page 437; a control byte is shown as \\xNN.\n"
    "\n"
    "  --area AREA   the fields of a record of MAREAS.DAT instead, under\n"
    "                default.dat's names, and then those default.dat has no place\n"
    "                for; AREA is a record number (as zovekcfg areas lists them)\n"
    "                or a base name\n";

struct ShowOptions {
    std::string area;
    bool named = false;
};

int RunShow(const ShowOptions& options) {
    // The records' and default.dat's texts are in the board's code page.
    HostSettings settings{};
    std::string problem;
    if (!LoadHostSettings(&settings, &problem)) {
        return Failure("show", problem);
    }
    if (options.named) {
        if (options.area.empty()) {
            return UsageError("show", "--area needs an area: a record number or a base name");
        }
        NamedArea area{};
        std::string error;
        if (!FindNamedArea(options.area, nullptr, &area, &error)) {
            return Failure("show", error);
        }
        PrintArea(area, settings.boardCodePage);
        return CfgExitSuccess;
    }
    ConfigImage image;
    image.codePage = settings.boardCodePage;
    std::string error;
    if (!LoadConfigFile(ConfigMain, &image, &error) ||
        !LoadConfigFile(ConfigDefaults, &image, &error)) {
        return Failure("show", error);
    }
    for (size_t i = 0; i < ConfigFieldCount; ++i) {
        std::printf("%s = %s\n", ConfigFields[i].name,
                    FieldValueText(image, ConfigFields[i]).c_str());
    }
    return CfgExitSuccess;
}

CommandAction DefineShow(CLI::App* parser) {
    auto options = std::make_shared<ShowOptions>();
    AddValueOption(parser, "--area", &options->area, "an area: a record number or a base name");
    return [options, parser] {
        options->named = parser->get_option("--area")->count() > 0;
        return RunShow(*options);
    };
}

}  // namespace

const Command ShowCommand = {
    .name = "show",
    .help = ShowHelp,
    .surplus = NoArgumentsSurplus,
    .define = DefineShow,
};
