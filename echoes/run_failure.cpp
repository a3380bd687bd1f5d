/*
 * Puts words to failures in two stages: ConfigRunFailure looks up the message, action and hint for
 * a failed configuration step, and FailureText composes a line from the result. The file details
 * and the problem text pass through the first stage unchanged, apart from the action, which the
 * table supplies.
 */
#include "echoes/run_failure.h"

#include <cerrno>

namespace {

// The run's words for each step of reading the configuration.
struct ConfigStepWords {
    ConfigStep step;
    const char* message;
    const char* action;
    const char* hintWhenMissing;
};

constexpr char HintMakeConfig[] = "'zovekcfg init' makes it";

// Searched by step, so the order of rows is free. The hint stands only with the two files that
// 'zovekcfg init' makes.
constexpr ConfigStepWords ConfigWords[] = {
    {.step = ConfigStep::MainConfig,
     .message = "Error opening configuration!\n",
     .action = "cannot open configuration file",
     .hintWhenMissing = HintMakeConfig},
    {.step = ConfigStep::DefaultsConfig,
     .message = "Error opening defaults configuration!\n",
     .action = "cannot open defaults configuration file",
     .hintWhenMissing = HintMakeConfig},
    {.step = ConfigStep::TelegardConfig,
     .message = "Error opening Telegard configuration!\n",
     .action = "cannot open Telegard configuration",
     .hintWhenMissing = nullptr},
    {.step = ConfigStep::AreasFile,
     .message = "Error opening Telegard areas file!\n",
     .action = "cannot open Telegard areas file",
     .hintWhenMissing = nullptr},
    {.step = ConfigStep::AreasFileDamaged,
     .message = "Error: Telegard areas file is damaged!\n",
     .action = "damaged Telegard areas file",
     .hintWhenMissing = nullptr},
};

}  // namespace

RunFailure ConfigRunFailure(const ConfigFailure& failure) {
    for (const ConfigStepWords& words : ConfigWords) {
        if (words.step == failure.step) {
            FileFailure file = failure.file;
            file.action = words.action;
            return RunFailure{.message = words.message,
                              .file = file,
                              .problem = failure.problem,
                              .hintWhenMissing = words.hintWhenMissing};
        }
    }
    // A step without a row keeps its file and problem but has a null message, which a caller must
    // be ready for.
    return RunFailure{.file = failure.file, .problem = failure.problem};
}

std::string FailureText(const RunFailure& failure, const FailureTextForm& form) {
    const FileFailure& file = failure.file;
    // Without an action there is no file to speak of, so the problem is the whole text.
    if (file.action == nullptr) {
        return FailureTextWritten(form.hostText, failure.problem);
    }
    std::string text = FileFailureText(file, failure.problem, form);
    // The hint helps only when the file is truly absent: a zovek.dat that exists but may not be
    // read gets none, nor does a path that resolved to no host path.
    if (failure.hintWhenMissing != nullptr && file.error == ENOENT && !file.hostPath.empty()) {
        text += "; " + FailureTextWritten(form.programText, failure.hintWhenMissing);
    }
    return text;
}
