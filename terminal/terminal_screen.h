// The emulated 80 x 25 text screen as the terminal bridge sees it: a copy of
// its cells, and the test of whether the program put back the screen it had
// before the display went up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_geometry.h"

struct ScreenImage {
    uint8_t cells[ScreenBytes];
};

// The cells of the active video page (B800h, or B000h in mode 7).
void CopyEmulatedScreen(ScreenImage& image);

// Whether now shows before rather than display. The first line-mode output is
// already on the emulated screen when the bridge sees it and may have
// scrolled it, so rows are compared at every upward shift: the image that
// agrees with now in the most rows wins; a tie is not a restore.
bool ScreenShowsBefore(const ScreenImage& now, const ScreenImage& before,
                       const ScreenImage& display);
