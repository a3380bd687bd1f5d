#include "tools/zovekcfg/demo_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "tools/zovekcfg/demo_install.h"
#include "tools/zovekcfg/text_codec.h"

namespace {

constexpr const char* DemoHelp =
    "Usage: zovekcfg demo DIR [--force]\n"
    "\n"
    "Create a self-contained demo installation in DIR: Telegard's system\n"
    "directory tg/ with CONFIG.TG, its data directory tg/data/ with a MAREAS.DAT\n"
    "of four areas and the MAREAS.IDX that lists them, an empty message base\n"
    "directory msgbase/, zovek.dat and default.dat (JAM bases, created), and an\n"
    "echolist BACKBONE.NA of 36 echoes: three the system has already, one named\n"
    "like a DOS device. All paths are relative to DIR; run zovek there:\n"
    "\n"
    "  cd DIR && zovek BACKBONE.NA && zovekcfg areas\n"
    "\n"
    "  --force   write into a DIR that is not empty (the demo's files are\n"
    "            replaced, others are left alone)\n";

struct DemoOptions {
    std::string directory;
    bool force = false;
};

int RunDemo(const DemoOptions& options) {
    if (options.directory.empty()) {
        return UsageError("demo", "needs the directory to create the demo in");
    }
    std::string summary;
    std::string error;
    if (!CreateDemo(options.directory, options.force, &summary, &error)) {
        return Failure("demo", error);
    }
    std::fputs(summary.c_str(), stdout);
    return CfgExitSuccess;
}

CommandAction DefineDemo(CLI::App* parser) {
    auto options = std::make_shared<DemoOptions>();
    parser->add_option("DIR", options->directory);
    AddFlag(parser, "--force", &options->force);
    return [options] { return RunDemo(*options); };
}

}  // namespace

const Command DemoCommand = {
    .name = "demo",
    .help = DemoHelp,
    .surplus =
        [](const std::string& argument) {
            return "takes one DIR (" + Quoted(argument) + " is a second)";
        },
    .define = DefineDemo,
};
