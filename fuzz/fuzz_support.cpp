#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string scratchDirectory;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDirectory, ignored);
}

}  // namespace

void FuzzCheck(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property violated: %s\n", property);
        std::abort();
    }
}

const std::string& FuzzScratchDirectory() {
    if (scratchDirectory.empty()) {
        std::error_code error;
        std::string pattern = std::filesystem::temp_directory_path(error).string();
        if (error || pattern.empty()) {
            pattern = "/tmp";
        }
        pattern += "/zovek-fuzz-XXXXXX";
        FuzzCheck(mkdtemp(pattern.data()) != nullptr, "scratch directory created");
        scratchDirectory = pattern + "/";
        std::atexit(RemoveScratch);
    }
    return scratchDirectory;
}

void EnterScratchDirectory() {
    std::filesystem::current_path(FuzzScratchDirectory());
}

void WriteScratchFile(const char* name, const uint8_t* bytes, size_t size) {
    const std::string path = FuzzScratchDirectory() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FuzzCheck(file != nullptr, "scratch file opened");
    FuzzCheck(size == 0 || std::fwrite(bytes, 1, size, file) == size, "scratch file written");
    FuzzCheck(std::fclose(file) == 0, "scratch file closed");
}
