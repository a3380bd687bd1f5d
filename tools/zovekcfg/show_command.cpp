#include "tools/zovekcfg/show_command.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "tools/zovekcfg/config_fields.h"
#include "tools/zovekcfg/config_files.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* ShowHelp =
    "Usage: zovekcfg show\n"
    "\n"
    "Print every field of zovek.dat and default.dat, one per line, as\n"
    "'name = value', in the order of the files. Texts are shown in code page 437;\n"
    "a control byte is shown as \\xNN.\n";

int RunShow() {
    ConfigImage image;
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

CommandAction DefineShow(CLI::App* /*parser*/) {
    return RunShow;
}

}  // namespace

const Command ShowCommand = {
    .name = "show",
    .help = ShowHelp,
    .surplus =
        [](const std::string& argument) { return "takes no arguments (" + Quoted(argument) + ")"; },
    .define = DefineShow,
};
