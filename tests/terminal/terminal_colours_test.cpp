/*
 * Checks how PC text attributes turn into terminal colours: one test walks the 16 PC colour
 * numbers through PcColourToTerminal, the other runs a table of attribute bytes and colour counts
 * through MapPcAttribute.
 */
#include "terminal/terminal_colours.h"

#include <gtest/gtest.h>

namespace {

// The two orders differ by a swap of bits 0 and 2: PC 1 (001) becomes 4 (100), PC 3 (011) becomes
// 6 (110), and the bright bit stays.
TEST(TerminalColours, PcColoursMapToTheAnsiOrder) {
    // black blue green cyan red magenta brown grey, then the bright eight.
    const short expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (uint8_t pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(PcColourToTerminal(pc), expected[pc]) << "PC colour " << int{pc};
    }
}

struct AttributeCase {
    const char* name;
    uint8_t attribute;
    int colours;
    TerminalCellStyle style;
};

TEST(TerminalColours, AttributesTakeTheNearestTheTerminalHas) {
    // With 8 colours, brightness has to move into bold: 0x1E has foreground 14, terminal colour
    // 11, expected as 3 with bold. A bright background just turns dark. Without colour, a bright
    // foreground leaves bold and a non-black background leaves reverse.
    const AttributeCase cases[] = {
        {"status line, 16 colours", 0x1F, 16, {15, 4, false, false}},
        {"status line, 256 colours", 0x1F, 256, {15, 4, false, false}},
        {"frame, 16 colours", 0x01, 16, {4, 0, false, false}},
        {"yellow on blue, 8 colours", 0x1E, 8, {3, 4, true, false}},
        {"light red on black, 8 colours", 0x0C, 8, {1, 0, true, false}},
        {"cyan on black, 8 colours", 0x03, 8, {6, 0, false, false}},
        {"bright background, 8 colours", 0x9F, 8, {7, 4, true, false}},
        {"status line, no colour", 0x1F, 0, {ColourNone, ColourNone, true, true}},
        {"cyan on black, no colour", 0x03, 0, {ColourNone, ColourNone, false, false}},
        {"grey on black, no colour", 0x07, 2, {ColourNone, ColourNone, false, false}},
        {"black on grey, no colour", 0x70, 0, {ColourNone, ColourNone, false, true}},
    };
    for (const AttributeCase& c : cases) {
        const TerminalCellStyle style = MapPcAttribute(c.attribute, c.colours);
        EXPECT_EQ(style.foreground, c.style.foreground) << "case " << c.name;
        EXPECT_EQ(style.background, c.style.background) << "case " << c.name;
        EXPECT_EQ(style.bold, c.style.bold) << "case " << c.name;
        EXPECT_EQ(style.reverse, c.style.reverse) << "case " << c.name;
    }
}

}  // namespace
