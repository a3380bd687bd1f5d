/*
 * Copies the active video page out of emulated memory and judges, by counting equal rows, which of
 * two earlier images a later copy shows. The count is taken afresh at each upward shift, so text
 * that has scrolled still matches.
 */
#include "terminal/terminal_screen.h"

#include <cstring>

#include "platform/pc.h"

namespace {

constexpr uint32_t ParagraphBytes = 16;

// The most rows of now that equal the rows of base some lines further down.
int BestRowAgreement(const ScreenImage& now, const ScreenImage& base) {
    int best = 0;
    // At shift 3, row 0 of now is held against row 3 of base, and ScreenRows - 3 rows are left to
    // agree.
    for (int shift = 0; shift < ScreenRows; ++shift) {
        int agreeing = 0;
        for (int row = 0; row + shift < ScreenRows; ++row) {
            if (std::memcmp(now.cells + static_cast<size_t>(row) * ScreenRowBytes,
                            base.cells + static_cast<size_t>(row + shift) * ScreenRowBytes,
                            ScreenRowBytes) == 0) {
                ++agreeing;
            }
        }
        if (agreeing > best) {
            best = agreeing;
        }
    }
    return best;
}

}  // namespace

void CopyEmulatedScreen(ScreenImage& image) {
    const uint32_t start = uint32_t{CurrentVideoSegment()} * ParagraphBytes;
    std::memcpy(image.cells, ConventionalMemory() + start, ScreenBytes);
}

bool ScreenShowsBefore(const ScreenImage& now, const ScreenImage& before,
                       const ScreenImage& display) {
    return BestRowAgreement(now, before) > BestRowAgreement(now, display);
}
