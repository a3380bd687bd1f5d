// The run's start and end as the benchmarks make them, in the installation in
// the current directory, without a terminal and without pauses.
#pragma once

#include <string>

#include "run/run.h"

// The program state back to its start, the configuration loaded and the
// display opened; false with the reason in *error.
bool PrepareBenchRun(std::string* error);
// The run's three streams opened (the echolist ECHOES.NA) and the index read
// as the run reads it; false with the reason in *error.
bool OpenBenchStreams(RunStreams* streams, std::string* error);
void CloseBenchStreams(const RunStreams& streams);
