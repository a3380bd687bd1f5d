// Temporary directories and whole-file helpers for the platform tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/io_faults.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/test_seams.h"
#include "tests/support/fixtures.h"

class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
        dir.pop_back();  // without its last slash
        ResetPlatform();
        ClearIoFaults();
    }
    void TearDown() override {
        ResetPlatform();
        ClearIoFaults();
        std::filesystem::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string dir;
};
