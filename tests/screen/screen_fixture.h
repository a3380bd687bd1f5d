// Shared set-up for the screen library tests: a freshly reset PC and library,
// direct views of the 80 x 25 colour page, and the interrupt log as a list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/test_seams.h"
#include "screen/video_state.h"

inline constexpr int TestColumns = 80;
inline constexpr int TestRows = 25;
inline constexpr int TestScreenBytes = TestColumns * TestRows * 2;

class ScreenTest : public ::testing::Test {
  protected:
    // The PC and its DOS, and the screen library, at program start.
    void SetUp() override {
        ResetPlatform();
        ResetScreenLibrary();
    }
};

// Offset of the 1-based cell (x, y) on the 80-column page.
inline uint16_t TestCellOffset(int x, int y) {
    return static_cast<uint16_t>(2 * (TestColumns * (y - 1) + (x - 1)));
}
inline uint8_t VideoChar(int x, int y) {
    return PeekByte(ColourVideoSegment, TestCellOffset(x, y));
}
inline uint8_t VideoAttr(int x, int y) {
    return PeekByte(ColourVideoSegment, static_cast<uint16_t>(TestCellOffset(x, y) + 1));
}

// The whole 80 x 25 page as bytes, character then attribute per cell.
inline std::vector<uint8_t> SnapshotScreen() {
    std::vector<uint8_t> bytes(TestScreenBytes);
    for (int i = 0; i < TestScreenBytes; ++i) {
        bytes[static_cast<size_t>(i)] = PeekByte(ColourVideoSegment, static_cast<uint16_t>(i));
    }
    return bytes;
}

// Fills the page with a pattern in which every cell differs from its neighbours.
inline void FillPattern() {
    for (int i = 0; i < TestColumns * TestRows; ++i) {
        auto offset = static_cast<uint16_t>(2 * i);
        PokeByte(ColourVideoSegment, offset, static_cast<uint8_t>('0' + i % 64));
        PokeByte(ColourVideoSegment, static_cast<uint16_t>(offset + 1),
                 static_cast<uint8_t>(0x40 + i % 61));
    }
}

// One interrupt call as the tests compare them: number and AX passed in.
struct CallSeen {
    uint8_t number;
    uint16_t ax;
    bool operator==(const CallSeen&) const = default;
};

inline std::vector<CallSeen> CallsSeen() {
    std::vector<CallSeen> calls;
    for (size_t i = 0; i < InterruptLogCount() && i < InterruptLogCapacity; ++i) {
        const InterruptRecord& record = InterruptLogEntry(i);
        calls.push_back({record.number, RegAx(record.in)});
    }
    return calls;
}

// The calls of one interrupt number and AH function.
inline std::vector<Registers> CallsOf(uint8_t number, uint8_t function) {
    std::vector<Registers> calls;
    for (size_t i = 0; i < InterruptLogCount() && i < InterruptLogCapacity; ++i) {
        const InterruptRecord& record = InterruptLogEntry(i);
        if (record.number == number && record.in.ah == function) {
            calls.push_back(record.in);
        }
    }
    return calls;
}

inline std::ostream& operator<<(std::ostream& out, const CallSeen& call) {
    char text[32];
    std::snprintf(text, sizeof text, "INT %02Xh AX=%04Xh", call.number, call.ax);
    return out << text;
}
