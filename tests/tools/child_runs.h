// zovek and zovekcfg run as children in an installation's directory, and
// the JSON a reader printed, for the tests of the readers.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"

inline ChildResult Zovekcfg(const Installation& inst, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEKCFG_BINARY, inst.root, args);
}

inline ChildResult Zovek(const Installation& inst, const std::vector<std::string>& args) {
    return RunZovekBinary(ZOVEK_BINARY, inst.root, args);
}

// Standard output read as JSON; a document that does not parse fails the test.
inline nlohmann::json ParsedJson(const ChildResult& result) {
    try {
        return nlohmann::json::parse(result.out);
    } catch (const nlohmann::json::exception& error) {
        ADD_FAILURE() << error.what() << "\n" << result.out;
        return nlohmann::json::object();
    }
}
