#include "run/run_display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/pc.h"
#include "platform/pc_functions.h"
#include "run/version.h"
#include "screen/cells.h"
#include "screen/cursor_keyboard.h"
#include "screen/text_output.h"

namespace {

constexpr int8_t TitleBoxBottom = 4;
constexpr int8_t TitleColumn = 2;
constexpr int8_t TitleRow = 2;
constexpr int8_t SubtitleRow = 3;
constexpr int8_t MessagesBoxTop = 5;
constexpr int8_t MessagesBoxBottom = 7;
constexpr int8_t ActivityBoxTop = 8;
constexpr int8_t ActivityBoxBottom = 24;
constexpr int8_t PaneTitleColumn = 3;
constexpr int8_t StatusRow = ScreenRows;  // the last row

constexpr char TitleFormat[] = " Zovek %s";
constexpr char Subtitle[] = " Automatically add message areas to your Telegard v3.02+ BBS";
constexpr char StatusText[] =
    " Press <Escape> to abort                                                        ";
static_assert(sizeof StatusText - 1 == ScreenColumns);
static_assert(sizeof MessageFinished - 1 == 37);

void WriteActivityText(uint8_t attribute, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));
void WriteActivityText(uint8_t attribute, const char* format, va_list arguments) {
    char text[ActivityTextMaxLength + 1];
    vsnprintf(text, sizeof text, format, arguments);
    PutTextAttr(ActivityLineColumn, ActivityLineRow, attribute, text);
}

void ScrollActivityPane() {
    ScrollWindow(ScrollUp, 1, AttrScrollFill, ActivityTopRow - 1, ActivityLeftColumn - 1,
                 ActivityLineRow - 1, ActivityRightColumn - 1);
}

void WriteActivityTextf(uint8_t attribute, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void WriteActivityTextf(uint8_t attribute, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    WriteActivityText(attribute, format, arguments);
    va_end(arguments);
}

}  // namespace

void OpenRunDisplay(SavedScreen& saved, const char* echolistPath) {
    saved.savedCursorRow = ConsoleCursorRow();
    SaveRect(1, 1, ScreenColumns, ScreenRows, saved.screenBackup);
    SetCursorType(CursorHidden);
    ConsoleClearScreen();
    ConsoleSetAutoScroll(false);

    DrawBox(1, 1, ScreenColumns, TitleBoxBottom, AttrFrame, BoxSingle);
    ClearRect(TitleColumn, TitleRow, ScreenColumns - 1, TitleBoxBottom - 1, AttrTitleBand);
    PrintAtAttr(TitleColumn, TitleRow, AttrTitle, TitleFormat, ZovekVersion);
    PrintAtAttr(TitleColumn, SubtitleRow, AttrTitleBand, "%s", Subtitle);
    DrawBox(1, MessagesBoxTop, ScreenColumns, MessagesBoxBottom, AttrFrame, BoxSingle);
    PrintAtAttr(PaneTitleColumn, MessagesBoxTop, AttrPaneTitle, " Messages ");
    DrawBox(1, ActivityBoxTop, ScreenColumns, ActivityBoxBottom, AttrFrame, BoxSingle);
    PrintAtAttr(PaneTitleColumn, ActivityBoxTop, AttrPaneTitle, " Activity ");
    PrintAtAttr(1, StatusRow, AttrStatus, "%s", StatusText);
    WriteMessageLine(MessageBeginning);
    WriteActivityTextf(AttrActivity, "Opening echolist (%s)", echolistPath);
}

void WriteActivityLine(uint8_t attribute, const char* format, ...) {
    ScrollActivityPane();
    va_list arguments;
    va_start(arguments, format);
    WriteActivityText(attribute, format, arguments);
    va_end(arguments);
}

void WriteActivityPair(uint8_t attribute, const char* lead, const char* text) {
    ScrollActivityPane();
    char line[ActivityTextMaxLength + 1];
    size_t length = 0;
    const char* const parts[] = {lead, text};
    for (const char* part : parts) {
        const size_t taken = strnlen(part, ActivityTextMaxLength - length);
        std::memcpy(line + length, part, taken);
        length += taken;
    }
    line[length] = '\0';
    PutTextAttr(ActivityLineColumn, ActivityLineRow, attribute, line);
}

void WriteMessageLine(const char* text) {
    PrintAtAttr(MessageLineColumn, MessageLineRow, AttrActivity, "%s", text);
}

void ScrollWindow(int16_t direction, int16_t count, int16_t attribute, int16_t top, int16_t left,
                  int16_t bottom, int16_t right) {
    Registers regs{};
    regs.ah = direction == ScrollUp ? VideoScrollUp : VideoScrollDown;
    regs.al = static_cast<uint8_t>(count);
    regs.bh = static_cast<uint8_t>(attribute);
    regs.ch = static_cast<uint8_t>(top);
    regs.cl = static_cast<uint8_t>(left);
    regs.dh = static_cast<uint8_t>(bottom);
    regs.dl = static_cast<uint8_t>(right);
    Interrupt(IntVideo, regs);
}

int16_t PollEscape() {
    if (KeyWaiting() == 0) {
        return 0;
    }
    return GetKey() == KeyEscape ? static_cast<int16_t>(KeyEscape) : 0;
}

void CloseRunDisplay(const SavedScreen& saved) {
    SetCursorType(CursorNormal);
    ConsoleSetAutoScroll(true);
    RestoreRect(1, 1, ScreenColumns, ScreenRows, saved.screenBackup);
}
