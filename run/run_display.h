// The full-screen run display: a title box, the Messages pane with its one
// message line, the Activity pane whose lines scroll up from the bottom, and
// the status line; the Escape poll; the screen the user had, saved and given
// back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_geometry.h"
#include "screen/cursor_keyboard.h"

inline constexpr size_t ScreenBackupSize = ScreenBytes;  // the screen the user had, saved

// Attributes: background in the high four bits, foreground in the low four.
inline constexpr uint8_t AttrFrame = 0x01;          // blue on black
inline constexpr uint8_t AttrTitleBand = 0x1B;      // light cyan on blue
inline constexpr uint8_t AttrTitle = 0x1E;          // yellow on blue
inline constexpr uint8_t AttrPaneTitle = 0x0E;      // yellow on black
inline constexpr uint8_t AttrStatus = 0x1F;         // white on blue
inline constexpr uint8_t AttrActivity = 0x03;       // cyan on black
inline constexpr uint8_t AttrActivityError = 0x0C;  // light red on black
inline constexpr uint8_t AttrScrollFill = 0x07;     // light grey on black

// Layout, 1-based columns and rows.
inline constexpr int8_t MessageLineColumn = 3;
inline constexpr int8_t MessageLineRow = 6;
inline constexpr int8_t ActivityLineColumn = 3;
inline constexpr int8_t ActivityLineRow = 23;
inline constexpr int8_t ActivityTopRow = 9;
inline constexpr int8_t ActivityLeftColumn = 2;
inline constexpr int8_t ActivityRightColumn = 79;
// Activity texts are cut at the pane's right edge so the frame stays whole.
inline constexpr size_t ActivityTextMaxLength = ActivityRightColumn - ActivityLineColumn + 1;

inline constexpr char MessageBeginning[] = "Beginning operations";
inline constexpr char MessageAdding[] = "Adding areas . . .   ";
inline constexpr char MessageFinished[] = "Finished; exiting                    ";

inline constexpr int16_t ScrollUp = 0;

// The screen as it was before the display went up, cell by cell (character,
// attribute), row by row; and the console cursor row (1-based) at that moment.
struct SavedScreen {
    uint8_t screenBackup[ScreenBackupSize];
    uint8_t savedCursorRow;
};

// The display up, the screen under it saved into saved.
void OpenRunDisplay(SavedScreen& saved, const char* echolistPath);
// Scroll the Activity pane up one line and write the text on its bottom line.
void WriteActivityLine(uint8_t attribute, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same for the text lead followed by text, as the format "%s%s" gives it,
// without formatting: the line the loop writes for each echo.
void WriteActivityPair(uint8_t attribute, const char* lead, const char* text);
// Replace the text of the message line.
void WriteMessageLine(const char* text);
// INT 10h function 06h (direction 0) or 07h (any other); rows and columns from 0.
void ScrollWindow(int16_t direction, int16_t count, int16_t attribute, int16_t top, int16_t left,
                  int16_t bottom, int16_t right);
// 27 when the key taken was Escape; 0 when it was another key or none waits.
int16_t PollEscape();
// Normal cursor, console auto-scrolling on, the saved screen back.
void CloseRunDisplay(const SavedScreen& saved);
