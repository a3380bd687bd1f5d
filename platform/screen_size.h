// The size of the 80 x 25 text screen the program runs on, in the screen
// library's coordinate type.
#pragma once

#include <cstdint>

inline constexpr int8_t ScreenColumns = 80;
inline constexpr int8_t ScreenRows = 25;
