// zovekcfg run as a program in a directory, with no terminal, for the tests
// of its commands: its exit status and what it wrote to each stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// zovekcfg with args in directory (which ends in '/'); environment is put
// before the command ("NAME=VALUE ..."), input is its standard input
// (/dev/null when empty).
inline RunResult Zovekcfg(const std::string& directory, const std::vector<std::string>& args,
                          const std::string& environment = "", const std::string& input = "") {
    std::string command = "cd '" + directory + "' && ";
    if (!input.empty()) {
        WriteFile(directory + "in.txt", input);
    }
    command += environment + (environment.empty() ? "" : " ") + ZOVEKCFG_BINARY;
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    command += std::string(" >out.txt 2>err.txt <") + (input.empty() ? "/dev/null" : "in.txt") +
               "; echo $? >status.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    RunResult result{std::atoi(ReadFile(directory + "status.txt").c_str()),
                     ReadFile(directory + "out.txt"), ReadFile(directory + "err.txt")};
    for (const char* file : {"out.txt", "err.txt", "status.txt", "in.txt"}) {
        std::remove((directory + file).c_str());
    }
    return result;
}
