#include "screen/cursor_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc.h"
#include "tests/screen/screen_fixture.h"

namespace {

using CursorKeyboardTest = ScreenTest;

inline constexpr uint8_t FunctionSetCursorShape = 0x01;
inline constexpr uint8_t FunctionSetCursorPosition = 0x02;

TEST_F(CursorKeyboardTest, CursorTypesByAdapter) {
    struct Case {
        const char* name;
        CursorType type;
        uint8_t mode;
        bool call;
        uint8_t start;
        uint8_t end;
    };
    const Case cases[] = {
        {"hidden colour", CursorHidden, 0x03, true, 0x20, 0x20},
        {"hidden mono", CursorHidden, 0x07, true, 0x20, 0x20},
        {"normal colour", CursorNormal, 0x03, true, 7, 8},
        {"normal mono", CursorNormal, 0x07, true, 11, 13},
        {"half colour", CursorHalf, 0x03, true, 4, 7},
        {"half mono", CursorHalf, 0x07, true, 8, 13},
        {"block colour", CursorBlock, 0x03, true, 0, 7},
        {"block graphics mode", CursorBlock, 0x12, true, 0, 7},
        {"block mono", CursorBlock, 0x07, true, 0, 13},
        {"type 4", 4, 0x03, false, 0, 0},
        {"type -1", -1, 0x07, false, 0, 0},
    };
    for (const Case& c : cases) {
        PokeByte(BiosDataSegment, BdaVideoMode, c.mode);
        ClearInterruptLog();
        SetCursorType(c.type);
        if (!c.call) {
            EXPECT_EQ(InterruptLogCount(), 0u) << "case " << c.name;
            continue;
        }
        ASSERT_EQ(InterruptLogCount(), 1u) << "case " << c.name;
        const InterruptRecord& call = InterruptLogEntry(0);
        EXPECT_EQ(call.number, IntVideo) << "case " << c.name;
        EXPECT_EQ(call.in.ah, FunctionSetCursorShape) << "case " << c.name;
        EXPECT_EQ(call.in.ch, c.start) << "case " << c.name;
        EXPECT_EQ(call.in.cl, c.end) << "case " << c.name;
    }
}

TEST_F(CursorKeyboardTest, CursorPositionAndShapeRegisters) {
    struct Case {
        int8_t x;
        int8_t y;
        uint8_t dl;
        uint8_t dh;
    };
    const Case cases[] = {{1, 1, 0, 0}, {80, 25, 79, 24}, {0, 0, 0xFF, 0xFF}};
    for (const Case& c : cases) {
        ClearInterruptLog();
        SetCursorPos(c.x, c.y);
        std::vector<Registers> calls = CallsOf(IntVideo, FunctionSetCursorPosition);
        ASSERT_EQ(calls.size(), 1u) << "case " << int{c.x} << "," << int{c.y};
        EXPECT_EQ(calls[0].bh, 0);
        EXPECT_EQ(calls[0].dl, c.dl) << "case " << int{c.x} << "," << int{c.y};
        EXPECT_EQ(calls[0].dh, c.dh) << "case " << int{c.x} << "," << int{c.y};
    }

    uint8_t start = 0;
    uint8_t end = 0;
    GetCursorShape(start, end);
    EXPECT_EQ(start, DefaultCursorStart);
    EXPECT_EQ(end, DefaultCursorEnd);
    SetCursorShape(2, 12);
    GetCursorShape(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 12);
}

// Which of count KeyWaiting calls, numbered from 1, gave up a time slice.
std::vector<int> ReleasingCalls(int count) {
    std::vector<int> releasing;
    for (int call = 1; call <= count; ++call) {
        ClearInterruptLog();
        KeyWaiting();
        if (InterruptLogCount() > 1) {
            releasing.push_back(call);
        }
    }
    return releasing;
}

TEST_F(CursorKeyboardTest, EveryTenthPollReleasesATimeSlice) {
    EXPECT_EQ(ReleasingCalls(21), (std::vector<int>{1, 11, 21}));
    EXPECT_EQ(PollCount, 21);

    PollCount = 65530;
    EXPECT_EQ(ReleasingCalls(7), (std::vector<int>{1, 7})) << "65530 releases, then 0";
    EXPECT_EQ(PollCount, 1);
}

TEST_F(CursorKeyboardTest, PollReleasesTheWayTheMultitaskerWants) {
    struct Case {
        const char* name;
        Multitasker kind;
        CallSeen release;
    };
    const Case cases[] = {
        {"none", MultitaskerNone, {IntDosIdle, 0}},
        {"Windows", MultitaskerWindows, {IntMultiplex, 0x1680}},
        {"DESQview", MultitaskerDESQview, {IntSystem, 0x1000}},
    };
    for (const Case& c : cases) {
        ActiveMultitasker = c.kind;
        PollCount = 0;
        ClearInterruptLog();
        EXPECT_EQ(KeyWaiting(), 0) << "case " << c.name;
        const std::vector<CallSeen> calls = {c.release, {IntKeyboard, 0x0100}};
        EXPECT_EQ(CallsSeen(), calls) << "case " << c.name;
    }
}

TEST_F(CursorKeyboardTest, KeyWaitingLeavesTheKey) {
    EXPECT_EQ(KeyWaiting(), 0);
    ASSERT_TRUE(PushKey(0x1E61));
    EXPECT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(KeysInBuffer(), 1);

    uint8_t scan = 0;
    uint8_t character = 0;
    ReadKeyRaw(scan, character);
    EXPECT_EQ(scan, 0x1E);
    EXPECT_EQ(character, 0x61);
    EXPECT_EQ(KeysInBuffer(), 0);
}

TEST_F(CursorKeyboardTest, GetKeyFoldsExtendedPrefixes) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;  // scan << 8 | character, in order
        uint16_t code;
        int taken;
    };
    const Case cases[] = {
        {"Escape", {0x011B}, 0x001B, 1},
        {"letter: scan code dropped", {0x1E61}, 0x0061, 1},
        {"extended key", {0x4800}, 0x4800, 1},
        {"E0 character with a scan code", {0x48E0}, 0x4800, 1},
        {"E0 character, partner scan code", {0x00E0, 0x4800}, 0x4800, 2},
        {"E0 character, partner character", {0x00E0, 0x0048}, 0x4800, 2},
        {"E0 scan code with a character", {0xE00D}, 0x000D, 1},
        {"E0 scan code, partner scan code", {0xE000, 0x4B00}, 0x4B00, 2},
        {"E0 scan code, partner character", {0xE000, 0x0035}, 0x3500, 2},
        {"E0 scan and character", {0xE0E0, 0x4D00}, 0x4D00, 2},
        {"partner E0 scan code reads a third key", {0x00E0, 0xE000, 0x5000}, 0x5000, 3},
        {"all zero", {0x0000}, 0x0000, 1},
    };
    const uint16_t sentinel = 0x3920;
    for (const Case& c : cases) {
        ResetPlatform();
        ResetScreenLibrary();
        for (uint16_t key : c.keys) {
            ASSERT_TRUE(PushKey(key)) << "case " << c.name;
        }
        ASSERT_TRUE(PushKey(sentinel));
        EXPECT_EQ(GetKey(), c.code) << "case " << c.name;
        EXPECT_EQ(KeysInBuffer(), static_cast<int>(c.keys.size()) + 1 - c.taken)
            << "case " << c.name;
        EXPECT_EQ(PollCount, 1) << "case " << c.name << ": partner reads do not poll";
    }
}

}  // namespace
