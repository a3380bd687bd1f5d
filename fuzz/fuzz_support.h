// What the fuzz targets share: the libFuzzer entry point, a property check
// that stops the run with the failing property named, and a scratch
// directory the targets work in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Ends the process (abort, so the fuzzer keeps the input) when a property
// does not hold.
void FuzzCheck(bool holds, const char* property);

// A directory of this process under /tmp, created at the first call and
// removed at exit; ends in '/'.
const std::string& FuzzScratchDirectory();
// Make it the current directory. Corpus directories given to a fuzzer that
// does this must be absolute paths.
void EnterScratchDirectory();
// Create or replace a file of the scratch directory with exactly these bytes.
void WriteScratchFile(const char* name, const uint8_t* bytes, size_t size);
