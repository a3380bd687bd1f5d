// Runs a fuzz target once over every file of the corpus directories given on
// the command line, as the regression test of the ordinary test build.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>...\n", argv[0]);
        return 1;
    }
    // Every input is read before the first run: a target may change the
    // current directory.
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        for (const auto& item : std::filesystem::directory_iterator(argv[i])) {
            if (item.is_regular_file()) {
                files.push_back(item.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            inputs.push_back(bytes);
        }
    }
    for (const std::string& bytes : inputs) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no corpus inputs found\n");
        return 1;
    }
    std::printf("%zu corpus inputs passed\n", inputs.size());
    return 0;
}
