// Benchmark, not a test: a 10,000-echo run in an 80 x 25 tmux pane against the
// same run with its output redirected (no terminal), the fixed final pause of
// one second taken off both. Prints the times and their ratio.
//
//   terminal_tmux_bench [echoes] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/terminal/tmux_session.h"

namespace {

constexpr double FixedPauseSeconds = 1.0;
constexpr std::chrono::milliseconds RunDeadline{600000};

// One run in the pane; its wall time in seconds without the pause, or a
// negative value when it did not finish.
double TimedRun(int echoes, bool redirected) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int n = 1; n <= echoes; ++n) {
        entries.emplace_back("BENCH" + std::to_string(n), "Benchmark echo " + std::to_string(n));
    }
    InstallationOptions options;
    options.records = {MakeAreaRecord("Existing area", "EXISTING", 1)};
    options.indexNames = {"EXISTING"};
    options.createBases = 0;
    options.echolist = EcholistBytes(entries);
    Installation installation = MakeInstallation("tmbench", options);
    TmuxSession session;
    double seconds = -1;
    std::string capture;
    if (StartTmuxSession(session, installation.root) &&
        WaitForText(session, "$", std::chrono::milliseconds(10000), capture)) {
        const std::string run = ShellQuote(ZOVEK_BINARY) + " ECHOES.NA" +
                                (redirected ? " >/dev/null 2>&1 </dev/null" : "");
        TypeLine(session, "clear; t0=$(date +%s%N); " + run +
                              "; t1=$(date +%s%N); echo BENCH=$(( (t1 - t0) / 1000 ))US");
        if (WaitForPane(
                session, [](const std::string& c) { return c.find("US\n") != std::string::npos; },
                RunDeadline, capture)) {
            const size_t at = capture.find("BENCH=");
            if (at != std::string::npos) {
                seconds = std::atof(capture.c_str() + at + 6) / 1e6 - FixedPauseSeconds;
            }
        }
    }
    StopTmuxSession(session);
    RemoveTree(installation.root);
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string reason;
    if (!TmuxAvailable(reason)) {
        std::printf("SKIPPED: %s\n", reason.c_str());
        return 0;
    }
    const int echoes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::vector<double> terminal;
    std::vector<double> plain;
    for (int round = 0; round < rounds; ++round) {
        terminal.push_back(TimedRun(echoes, false));
        plain.push_back(TimedRun(echoes, true));
        std::printf("round %d: terminal %.3f s, redirected %.3f s\n", round + 1, terminal.back(),
                    plain.back());
    }
    const double t = Median(terminal);
    const double p = Median(plain);
    std::printf("%d echoes, median of %d: terminal %.3f s, redirected %.3f s, ratio %.2f\n", echoes,
                rounds, t, p, p > 0 ? t / p : 0.0);
    return 0;
}
