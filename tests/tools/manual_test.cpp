// The manual pages and the README as a reader gets them: the pages render
// without a warning and say what their source means, and every example of
// export links the areas to an uplink.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

const std::string Source = ZOVEK_SOURCE_DIR;

// What command writes to standard output (its standard error into *errors).
std::string Output(const std::string& command, std::string* errors) {
    const std::string errorFile = MakeTempDir("man") + "err.txt";
    std::string out;
    FILE* pipe = popen((command + " 2>'" + errorFile + "'").c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (pipe != nullptr) {
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
            out.append(chunk, got);
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    *errors = ReadFile(errorFile);
    RemoveTree(errorFile.substr(0, errorFile.rfind('/') + 1));
    return out;
}

// The text with every run of blanks and line ends as one blank, as a reader
// reads filled text.
std::string Filled(const std::string& text) {
    std::string filled;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank || (!filled.empty() && filled.back() != ' ')) {
            filled += blank ? ' ' : c;
        }
    }
    return filled;
}

TEST(Documentation, ManualPagesRenderAsWritten) {
    if (std::system("command -v groff >/dev/null") != 0) {
        if (std::getenv("ZOVEK_REQUIRE_PEERS") != nullptr) {
            FAIL() << "groff is not installed";
        }
        GTEST_SKIP() << "SKIPPED: groff not installed";
    }
    std::string rendered[2];
    const char* pages[] = {"zovek.1", "zovekcfg.1"};
    for (size_t i = 0; i < 2; ++i) {
        std::string warnings;
        rendered[i] = Filled(
            Output("groff -t -ww -man -Tutf8 -P-cbou '" + Source + "/tools/man/" + pages[i] + "'",
                   &warnings));
        EXPECT_EQ(warnings, "") << pages[i];
    }
    EXPECT_NE(rendered[0].find("its check, crc=XXXXXXXX, the CRC-32 of the line's bytes"),
              std::string::npos);
    EXPECT_NE(rendered[0].find("7Fh, the double quote (\"), the comma (,) or the question "
                               "mark (?); bytes 80h"),
              std::string::npos);
    // Each example of export has its uplink, the boss node of this point.
    const std::string readme = Filled(ReadFile(Source + "/README.md"));
    for (const std::string& text : {rendered[0], rendered[1], readme}) {
        for (size_t at = text.find("$ zovekcfg export"); at != std::string::npos;
             at = text.find("$ zovekcfg export", at + 1)) {
            const std::string example = text.substr(at, text.find('$', at + 1) - at);
            EXPECT_NE(example.find("--uplink 2:200/108"), std::string::npos) << example;
        }
    }
    // ... or a network's, from its section.
    for (size_t at = readme.find(" zovekcfg export --tosser"); at != std::string::npos;
         at = readme.find(" zovekcfg export --tosser", at + 1)) {
        const std::string example = readme.substr(at, 120);
        EXPECT_TRUE(example.find("--uplink 2:200/108") != std::string::npos ||
                    example.find("--tosser crashmail --network ") != std::string::npos)
            << example;
    }
    // The quick start sets single fields after --like, which would put them back.
    EXPECT_LT(readme.find("zovekcfg set --like FIDONEWS"), readme.find("zovekcfg set max"));
}

}  // namespace
