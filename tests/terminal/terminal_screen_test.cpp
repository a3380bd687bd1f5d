/*
 * Checks the test that tells whether the program's earlier screen is back or its display still
 * stands, and the copy of emulated video memory. The helpers build screen images cell by cell, a
 * character byte followed by its attribute byte. ScreenShowsBefore then gets the current image,
 * the one from before the display, and the display itself.
 */
#include "terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/pc.h"

namespace {

// Writes from column 0 and cuts text at the right edge; cells past the text keep their contents.
// The row is not checked, so it must lie on the screen.
void PutText(ScreenImage& image, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size() && i < ScreenColumns; ++i) {
        const size_t at = static_cast<size_t>(row) * ScreenRowBytes + i * CellBytes;
        image.cells[at] = static_cast<uint8_t>(text[i]);
        image.cells[at + 1] = attribute;
    }
}

ScreenImage Blank(uint8_t attribute) {
    ScreenImage image;
    for (size_t at = 0; at < ScreenBytes; at += CellBytes) {
        image.cells[at] = ' ';
        image.cells[at + 1] = attribute;
    }
    return image;
}

// A line-mode screen: a few lines of text at the top, blanks below.
ScreenImage LineScreen() {
    ScreenImage image = Blank(0x07);
    PutText(image, 0, "$ zovek echoes.na", 0x07);
    PutText(image, 1, " - Using echolist 'ECHOES.NA'", 0x07);
    PutText(image, 2, " - Reading configuration", 0x07);
    return image;
}

// A display: every row framed or coloured, none blank.
ScreenImage Display() {
    ScreenImage image = Blank(0x07);
    for (int row = 0; row < ScreenRows; ++row) {
        // The bars go in first and the label over their start, so the rest of the row stays
        // filled.
        PutText(image, row, std::string(ScreenColumns, '\xB3'), 0x01);
        PutText(image, row, " row " + std::to_string(row), 0x03);
    }
    return image;
}

// The emulated screen scrolled up by lines, blanks coming in below.
ScreenImage Scrolled(const ScreenImage& image, int lines) {
    ScreenImage out = Blank(0x07);
    // Rows from lines onward move to the top and the last ones stay blank. The byte count is
    // unsigned, so lines must not exceed ScreenRows.
    std::memcpy(out.cells, image.cells + static_cast<size_t>(lines) * ScreenRowBytes,
                ScreenBytes - static_cast<size_t>(lines) * ScreenRowBytes);
    return out;
}

TEST(TerminalScreen, TellsAPutBackScreenFromADisplayLeftStanding) {
    const ScreenImage before = LineScreen();
    const ScreenImage display = Display();

    ScreenImage restoredWithLine = before;
    PutText(restoredWithLine, 3, " - Elapsed time: 2 seconds", 0x07);
    EXPECT_TRUE(ScreenShowsBefore(before, before, display)) << "put back exactly";
    EXPECT_TRUE(ScreenShowsBefore(restoredWithLine, before, display)) << "closing line written";

    // Text down to the last row makes the closing lines scroll the screen: moved up by 2, row 2
    // lands on row 0 and row 23 is free for the elapsed time.
    ScreenImage full = before;
    for (int row = 3; row < ScreenRows; ++row) {
        PutText(full, row, "line " + std::to_string(row), 0x07);
    }
    ScreenImage restoredAtBottom = Scrolled(full, 2);
    PutText(restoredAtBottom, 23, " - Elapsed time: 2 seconds", 0x07);
    EXPECT_TRUE(ScreenShowsBefore(restoredAtBottom, full, display))
        << "put back, then scrolled by the closing lines";

    EXPECT_FALSE(ScreenShowsBefore(display, before, display)) << "display standing";
    EXPECT_FALSE(ScreenShowsBefore(Scrolled(display, 1), before, display))
        << "display standing, scrolled by the line end after a fatal error";
    // Attribute 0x4F occurs in neither image, so no cell matches either one, and a tie must count
    // as not put back.
    EXPECT_FALSE(ScreenShowsBefore(Blank(0x4F), before, display)) << "neither: a tie";
}

TEST(TerminalScreen, CopiesTheActiveVideoSegment) {
    ResetPc();
    // Marks the first and last byte to catch a copy that starts late or stops short; byte 1 keeps
    // the attribute left by ResetPc.
    PokeByte(ColourVideoSegment, 0, 'Z');
    PokeByte(ColourVideoSegment, ScreenBytes - 1, 0x1F);
    ScreenImage image;
    CopyEmulatedScreen(image);
    EXPECT_EQ(image.cells[0], 'Z');
    EXPECT_EQ(image.cells[ScreenBytes - 1], 0x1F);
    EXPECT_EQ(image.cells[1], DefaultAttribute);
}

}  // namespace
