// What every run on hostile input must keep to, whatever it decided: it ended
// by itself in time with exit code 0 or 2, MAREAS.DAT kept its records and
// gained only whole, well-formed ones, and nothing was written but MAREAS.DAT
// and new files in the message base directory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "tests/support/run_harness.h"
#include "tests/support/fixtures.h"

inline constexpr char HostileStripSet[] = "./\\><|&+^%:;=[]{}*";

// The records the run appended (empty when the file is not as it should be).
inline std::vector<MessageAreaRecord> ExpectSaneRun(const PreparedRun& prepared,
                                                    const TreeSnapshot& before,
                                                    const ChildResult& run) {
    EXPECT_FALSE(run.timedOut) << "the run hung";
    EXPECT_EQ(run.signal, 0) << "the run crashed";
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2) << "exit code " << run.exitCode;
    const std::string areas = ReadFile(prepared.installation.areasFile);
    const std::string& original = prepared.areaFileBytes;
    EXPECT_EQ(areas.compare(0, original.size(), original), 0) << "existing records changed";
    EXPECT_EQ((areas.size() - original.size()) % MessageAreaRecordSize, 0u) << "a partial record";
    std::vector<MessageAreaRecord> added;
    for (size_t at = original.size(); at + MessageAreaRecordSize <= areas.size();
         at += MessageAreaRecordSize) {
        const auto record = RecordFromBytes<MessageAreaRecord>(areas, at);
        EXPECT_LE(static_cast<uint8_t>(record.description[0]), 38);
        const uint8_t nameLength = static_cast<uint8_t>(record.baseName[0]);
        EXPECT_LE(nameLength, 8);
        for (size_t i = 1; i <= nameLength && i < sizeof record.baseName; ++i) {
            const char c = record.baseName[i];
            EXPECT_TRUE(c == '\0' || std::strchr(HostileStripSet, c) == nullptr)
                << "strip-set character in a base name";
            EXPECT_FALSE(c >= 'a' && c <= 'z') << "lower-case base name";
        }
        added.push_back(record);
    }
    for (const std::string& difference :
         TreeDifferences(before, SnapshotTree(prepared.installation.root))) {
        const bool allowed = difference == "changed tg/data/MAREAS.DAT" ||
                             difference == "created ZOVEK.LOG" ||
                             difference.rfind("created msgbase/", 0) == 0;
        EXPECT_TRUE(allowed) << difference;
    }
    return added;
}
