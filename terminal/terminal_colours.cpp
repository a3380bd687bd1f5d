#include "terminal/terminal_colours.h"

namespace {

constexpr uint8_t PcColourMask = 0x0F;
constexpr uint8_t PcBaseMask = 0x07;
constexpr uint8_t PcBrightBit = 0x08;
constexpr int PcBackgroundShift = 4;

// PC colour order (blue in bit 0, red in bit 2) to the ANSI order (red in
// bit 0, blue in bit 2): black, blue, green, cyan, red, magenta, brown, grey.
constexpr short PcToAnsiBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

short PcColourToTerminal(uint8_t pcColour) {
    const uint8_t colour = pcColour & PcColourMask;
    const short bright = (colour & PcBrightBit) != 0 ? ColoursBasic : 0;
    return static_cast<short>(PcToAnsiBase[colour & PcBaseMask] + bright);
}

TerminalCellStyle MapPcAttribute(uint8_t attribute, int colours) {
    const uint8_t foreground = attribute & PcColourMask;
    const auto background = static_cast<uint8_t>((attribute >> PcBackgroundShift) & PcColourMask);
    const bool brightForeground = (foreground & PcBrightBit) != 0;
    TerminalCellStyle style{ColourNone, ColourNone, false, false};
    if (colours >= ColoursBright) {
        style.foreground = PcColourToTerminal(foreground);
        style.background = PcColourToTerminal(background);
    } else if (colours >= ColoursBasic) {
        style.foreground = PcToAnsiBase[foreground & PcBaseMask];
        style.background = PcToAnsiBase[background & PcBaseMask];
        style.bold = brightForeground;
    } else {
        // No colour: a lit background shows as reverse video, a bright
        // foreground as bold; grey on black is the terminal's plain text.
        style.reverse = (background & PcBaseMask) != 0 || (background & PcBrightBit) != 0;
        style.bold = brightForeground;
    }
    return style;
}
