#include "terminal/terminal_bridge.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "host/host_display.h"
#include "host/host_output.h"
#include "host/host_text.h"
#include "host/termination.h"
#include "platform/pc.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_colours.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_state.h"

namespace {

constexpr int StandardInputFd = 0;
constexpr int StandardOutputFd = 1;
constexpr int StandardErrorFd = 2;
constexpr int EscapeDelayMilliseconds = 25;
constexpr int64_t RedrawInterval = NanosecondsPerSecond / 30;  // at most 30 redraws a second
constexpr int KeyWaitMilliseconds = 33;
// Keys are looked for at most this often from the idle hook: a read of the
// terminal per poll would cost more than the echo the run processes.
constexpr int64_t KeyReadInterval = NanosecondsPerSecond / 100;
constexpr int AttributeCount = 256;
constexpr int PcColours = 16;
constexpr uint8_t PlainAttribute = 0x07;  // grey on black: the terminal's own colours
constexpr uint8_t ForegroundMask = 0x0F;
constexpr int BackgroundShift = 4;
constexpr short PairUnset = -1;
constexpr char LineFeed = '\n';
constexpr wint_t CharacterEscape = 0x1B;
constexpr char32_t MultiplicationSign = U'\u00D7';
constexpr char MultiplicationStandIn = 'x';

struct QueuedText {
    int fd;
    std::string bytes;  // host text
};

// The one terminal this program runs on.
struct Bridge {
    bool attached;
    bool keysReadable;  // standard input is the terminal
    bool ownScreen;     // the terminal has an alternate screen for the display
    termios found;      // as the program found it
    termios lineMode;   // no echo, no line editing: keys wait for the display
    int colours;
    std::string plainStyle;  // sgr0

    SCREEN* screen;
    bool displayUp;
    bool leaving;       // auto-scrolling came back on: leave at the next output
    bool rowsLeftOpen;  // the final rows were printed and the cursor waits on the last
    bool frontValid;    // shown matches the terminal's alternate screen
    int64_t lastPresent;
    int64_t lastKeyRead;
    bool keyReadDue;         // a wait came since the last read: read at the next check
    ScreenImage shown;       // the cells last drawn
    ScreenImage lineScreen;  // the emulated screen as the last line-mode output left it
    int lineCursorRow;       // and the row its cursor was on, from 0
    short pairs[AttributeCount];
    short nextPair;
    wchar_t glyphs[AttributeCount];
    char lineDrawing[AttributeCount];
    std::vector<QueuedText> queued;  // line-mode text that came while the display was up
};

Bridge bridge;

// A terminal too small for the display, as it was found; zero when none.
struct SmallTerminal {
    int columns;
    int rows;
    bool told;
};
SmallTerminal smallTerminal;

void WriteOut(const std::string& text) {
    WriteWholeToFd(StandardOutputFd, text.data(), text.size());
}

// ---- Colours and glyphs -------------------------------------------------

// The control strings that show attribute in line mode, after a reset. With
// plainDefaults, grey foreground and black background stay the terminal's own.
std::string AttributeStyle(uint8_t attribute, bool plainDefaults) {
    std::string out = bridge.plainStyle;
    const TerminalCellStyle style = MapPcAttribute(attribute, bridge.colours);
    const bool plainForeground = plainDefaults && (attribute & ForegroundMask) == PlainAttribute;
    const bool plainBackground = plainDefaults && (attribute >> BackgroundShift) == 0;
    if (style.bold) {
        out += TerminfoString("bold");
    }
    if (style.reverse && !plainBackground) {
        out += TerminfoString("rev");
    }
    if (style.foreground != ColourNone && !plainForeground) {
        out += TerminfoString("setaf", style.foreground);
    }
    if (style.background != ColourNone && !plainBackground) {
        out += TerminfoString("setab", style.background);
    }
    return out;
}

// What each byte is drawn as: what the host text encoder shows for it (its
// glyph where the locale has it as one cell, else its ASCII stand-in), with
// the line-drawing character in place of a box or block glyph's stand-in.
void ChooseGlyphs() {
    for (int byte = 0; byte < AttributeCount; ++byte) {
        const auto b = static_cast<uint8_t>(byte);
        bridge.lineDrawing[b] = HostShowsGlyph(b) ? 0 : Cp437LineDrawingKey(b);
        bridge.glyphs[b] = HostShownGlyph(b);
    }
}

// ---- The display --------------------------------------------------------

short PairFor(short foreground, short background) {
    if (foreground == ColourNone || background == ColourNone) {
        return 0;
    }
    const int key = foreground % PcColours * PcColours + background % PcColours;
    if (bridge.pairs[key] == PairUnset) {
        if (bridge.nextPair >= COLOR_PAIRS ||
            init_pair(bridge.nextPair, foreground, background) != OK) {
            return 0;
        }
        bridge.pairs[key] = bridge.nextPair++;
    }
    return bridge.pairs[key];
}

void DrawCell(int row, int column, uint8_t character, uint8_t attribute, bool mono) {
    const TerminalCellStyle style = MapPcAttribute(attribute, mono ? 0 : bridge.colours);
    attr_t attributes = A_NORMAL;
    if (style.bold) {
        attributes |= A_BOLD;
    }
    if (style.reverse) {
        attributes |= A_REVERSE;
    }
    const short pair = PairFor(style.foreground, style.background);
    const char key = bridge.lineDrawing[character];
    if (key != 0) {
        mvaddch(row, column, NCURSES_ACS(key) | attributes | static_cast<chtype>(COLOR_PAIR(pair)));
        return;
    }
    const wchar_t text[2] = {bridge.glyphs[character], L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvadd_wch(row, column, &cell);
}

// Draw the cells that changed since the last redraw and send them.
void Present() {
    if (!bridge.displayUp) {
        return;
    }
    if (TakeRepaintRequest()) {
        clearok(curscr, TRUE);
        bridge.frontValid = false;
    }
    ScreenImage now;
    CopyEmulatedScreen(now);
    bridge.lastPresent = HostMonotonicNanoseconds();
    if (bridge.frontValid && std::memcmp(now.cells, bridge.shown.cells, ScreenBytes) == 0) {
        return;
    }
    const bool mono = PeekByte(BiosDataSegment, BdaVideoMode) == VideoModeMonoText;
    const int rows = LINES < ScreenRows ? LINES : ScreenRows;
    const int columns = COLS < ScreenColumns ? COLS : ScreenColumns;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const size_t at =
                static_cast<size_t>(row) * ScreenRowBytes + static_cast<size_t>(column) * CellBytes;
            if (bridge.frontValid && now.cells[at] == bridge.shown.cells[at] &&
                now.cells[at + 1] == bridge.shown.cells[at + 1]) {
                continue;
            }
            DrawCell(row, column, now.cells[at], now.cells[at + 1], mono);
        }
    }
    bridge.shown = now;
    bridge.frontValid = true;
    wnoutrefresh(stdscr);
    doupdate();
}

void PresentWhenDue() {
    if (bridge.displayUp && HostMonotonicNanoseconds() - bridge.lastPresent >= RedrawInterval) {
        Present();
    }
}

void Resized() {
    bridge.frontValid = false;
    werase(stdscr);
    Present();
}

void Unget(bool isKeyCode, wint_t key) {
    if (isKeyCode) {
        ungetch(static_cast<int>(key));
    } else {
        unget_wch(static_cast<wchar_t>(key));
    }
}

// Take the keys the terminal has into the BIOS keyboard buffer. A key that
// does not fit stays with curses for the next time.
void ReadKeys() {
    if (!bridge.displayUp || !bridge.keysReadable) {
        return;
    }
    for (;;) {
        wint_t key = 0;
        const int status = get_wch(&key);
        if (status == ERR) {
            return;
        }
        const bool isKeyCode = status == KEY_CODE_YES;
        if (isKeyCode && key == KEY_RESIZE) {
            Resized();
            continue;
        }
        uint16_t keystroke = TranslateTerminalKey(isKeyCode, static_cast<uint32_t>(key));
        // curses gives an Escape that came with a key it does not know as a
        // sequence, Alt and a letter among them, before that key: such an
        // Escape is no Escape key of its own.
        wint_t next = 0;
        int nextStatus = ERR;
        bool combined = false;
        if (!isKeyCode && key == CharacterEscape) {
            nextStatus = get_wch(&next);
            combined = nextStatus != ERR && TranslateAltKey(nextStatus == KEY_CODE_YES,
                                                            static_cast<uint32_t>(next), keystroke);
            if (nextStatus != ERR && !combined) {
                Unget(nextStatus == KEY_CODE_YES, next);
            }
        }
        if (keystroke == KeystrokeNone) {
            continue;
        }
        if (!PushKey(keystroke)) {
            if (combined) {
                Unget(nextStatus == KEY_CODE_YES, next);
            }
            Unget(isKeyCode, key);
            return;
        }
    }
}

std::string EnterDisplayStrings() {
    return TerminfoString("smcup") + TerminfoString("civis") + TerminfoString("smkx");
}

// Written by a signal handler that gives the terminal back. A terminal without
// an alternate screen is cleared: the shell's lines would land in the display.
std::string LeaveDisplayStrings() {
    return TerminfoString("sgr0") + TerminfoString("op") + TerminfoString("cnorm") +
           TerminfoString("rmkx") + TerminfoString(bridge.ownScreen ? "rmcup" : "clear");
}

void DisplayModeSaved() {
    termios used{};
    if (tcgetattr(StandardOutputFd, &used) != 0) {
        used = bridge.lineMode;
    }
    const std::string leave = LeaveDisplayStrings();
    const std::string enter = EnterDisplayStrings();
    TerminalStateSetMode(used, leave.data(), leave.size(), enter.data(), enter.size());
}

void LineModeSaved() {
    TerminalStateSetMode(bridge.lineMode, nullptr, 0, nullptr, 0);
}

bool OpenScreen() {
    if (bridge.screen != nullptr) {
        return true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    set_escdelay(EscapeDelayMilliseconds);
    ReleaseTerminfo();  // the screen loads its own description
    bridge.screen = newterm(nullptr, stdout, stdin);
    if (bridge.screen == nullptr) {
        tcsetattr(StandardOutputFd, TCSADRAIN, &bridge.lineMode);
        return false;
    }
    if (has_colors()) {
        start_color();
        bridge.colours = COLORS;
    } else {
        bridge.colours = 0;
    }
    for (short& pair : bridge.pairs) {
        pair = PairUnset;
    }
    bridge.nextPair = 1;
    bridge.ownScreen = !TerminfoString("smcup").empty();
    // Ctrl-C, Ctrl-Z and Ctrl-\ stay signals: the run finishes the echo in hand.
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    leaveok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    return true;
}

void OnScreenCleared() {
    if (bridge.displayUp) {
        return;
    }
    const bool reopened = bridge.screen != nullptr;
    if (!OpenScreen()) {
        return;
    }
    if (reopened) {
        reset_prog_mode();
        clearok(curscr, TRUE);
    }
    curs_set(0);
    bridge.displayUp = true;
    bridge.leaving = false;
    bridge.frontValid = false;
    DisplayModeSaved();
    Present();
    ReadKeys();
}

// ---- Leaving the display ------------------------------------------------

// The terminal's width now, at most the display's: a row printed wider
// would wrap.
int PrintableColumns() {
    winsize size{};
    if (ioctl(StandardOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
        size.ws_col < ScreenColumns) {
        return size.ws_col;
    }
    return ScreenColumns;
}

// Print the first rows of image into the normal screen in their colours. With
// lastOpen the cursor stays on the last row; otherwise each row ends its line.
void PrintRows(const ScreenImage& image, int rows, bool plainDefaults, bool lastOpen) {
    std::string out;
    const int columns = PrintableColumns();
    for (int row = 0; row < rows; ++row) {
        bool styled = false;
        uint8_t current = 0;
        for (int column = 0; column < columns; ++column) {
            const size_t at =
                static_cast<size_t>(row) * ScreenRowBytes + static_cast<size_t>(column) * CellBytes;
            const uint8_t attribute = image.cells[at + 1];
            if (!styled || attribute != current) {
                out += AttributeStyle(attribute, plainDefaults);
                current = attribute;
                styled = true;
            }
            AppendHostText(out, reinterpret_cast<const char*>(&image.cells[at]), 1,
                           TextLayout::Cells);
        }
        out += bridge.plainStyle;
        out += lastOpen && row + 1 == rows ? "\r" : "\r\n";
    }
    WriteOut(out);
}

void FlushQueued() {
    for (const QueuedText& text : bridge.queued) {
        WriteWholeToFd(text.fd, text.bytes.data(), text.bytes.size());
    }
    bridge.queued.clear();
}

void LeaveDisplay() {
    if (!bridge.displayUp) {
        return;
    }
    ScreenImage now;
    CopyEmulatedScreen(now);
    const bool restored = ScreenShowsBefore(now, bridge.lineScreen, bridge.shown);
    endwin();
    bridge.displayUp = false;
    bridge.leaving = false;
    tcsetattr(StandardOutputFd, TCSADRAIN, &bridge.lineMode);
    LineModeSaved();
    if (!bridge.ownScreen) {
        // The display is still on the terminal's only screen: clear it, and
        // when the run put its screen back, show the lines it held again.
        WriteOut(TerminfoString("clear"));
        if (restored) {
            PrintRows(bridge.lineScreen, bridge.lineCursorRow, true, false);
        }
    }
    if (!restored) {
        PrintRows(bridge.shown, ScreenRows, false, true);
        bridge.rowsLeftOpen = true;
    }
    FlushQueued();
}

// ---- The hooks ----------------------------------------------------------

void OnIdle() {
    const int64_t now = HostMonotonicNanoseconds();
    if (bridge.keyReadDue || now - bridge.lastKeyRead >= KeyReadInterval) {
        bridge.keyReadDue = false;
        bridge.lastKeyRead = now;
        ReadKeys();
    }
    if (bridge.displayUp && now - bridge.lastPresent >= RedrawInterval) {
        Present();
    }
}

void OnWaitForKey() {
    if (!bridge.displayUp || !bridge.keysReadable) {
        return;  // no key can come
    }
    Present();
    const int before = KeysInBuffer();
    while (KeysInBuffer() == before && PendingTermination() == 0) {
        pollfd input{StandardInputFd, POLLIN, 0};
        poll(&input, 1, KeyWaitMilliseconds);
        ReadKeys();
        PresentWhenDue();
        if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return;
        }
    }
}

void OnBeforeWait() {
    Present();
    // A key may come during the wait; the check after it must not be skipped
    // because the wait was shorter than the read interval.
    bridge.keyReadDue = true;
}

void OnAutoScrollChanged(bool on) {
    if (on && bridge.displayUp) {
        Present();  // the display as it stands is what a fatal end leaves
        bridge.leaving = true;
    }
}

bool OnLineOutput(LineChannel channel, const char* bytes, size_t length, uint8_t attribute) {
    const bool toError =
        channel == LineChannel::StandardError || channel == LineChannel::HostStandardError;
    const int fd = toError ? StandardErrorFd : StandardOutputFd;
    if (bridge.displayUp && bridge.leaving) {
        LeaveDisplay();
    }
    if (bridge.displayUp) {
        // Text for the terminal while the display covers it waits for the way out.
        if (!isatty(fd)) {
            return false;
        }
        // Queued as the terminal will show it.
        std::string shown;
        if (channel == LineChannel::HostStandardError) {
            shown.assign(bytes, length);
        } else {
            AppendHostText(shown, bytes, length, TextLayout::Lines);
        }
        bridge.queued.push_back({fd, std::move(shown)});
        return true;
    }
    bridge.rowsLeftOpen = false;
    CopyEmulatedScreen(bridge.lineScreen);
    bridge.lineCursorRow = PeekByte(BiosDataSegment, BdaCursorRow);
    if (channel != LineChannel::Console) {
        return false;
    }
    WriteOut(AttributeStyle(attribute, true));
    WriteHostText(StandardOutputFd, bytes, length);
    WriteOut(bridge.plainStyle);
    return true;
}

void OnShutdown() {
    if (!bridge.attached) {
        return;
    }
    if (bridge.displayUp) {
        if (!bridge.leaving) {
            Present();
        }
        LeaveDisplay();
    }
    if (bridge.rowsLeftOpen) {
        WriteOut(std::string(1, LineFeed));
        bridge.rowsLeftOpen = false;
    }
    FlushQueued();
    if (bridge.screen != nullptr) {
        delscreen(bridge.screen);
        bridge.screen = nullptr;
    }
    tcsetattr(StandardOutputFd, TCSADRAIN, &bridge.found);
    TerminalStateDetach();
    bridge.attached = false;
    SetHostDisplayHooks(nullptr);
}

void AtExit() {
    OnShutdown();
}

constexpr HostDisplayHooks BridgeHooks = {
    .idle = OnIdle,
    .waitForKey = OnWaitForKey,
    .beforeWait = OnBeforeWait,
    .screenCleared = OnScreenCleared,
    .autoScrollChanged = OnAutoScrollChanged,
    .lineOutput = OnLineOutput,
    .shutdown = OnShutdown,
};

// "C×R" in the host's text.
std::string SizeText(int columns, int rows) {
    std::string text = std::to_string(columns);
    AppendHostCharacter(text, MultiplicationSign, MultiplicationStandIn);
    return text + std::to_string(rows);
}

void OnScreenClearedTooSmall() {
    if (smallTerminal.told) {
        return;
    }
    smallTerminal.told = true;
    const std::string note = "zovek: the terminal is " +
                             SizeText(smallTerminal.columns, smallTerminal.rows) +
                             "; the display needs " + SizeText(ScreenColumns, ScreenRows) +
                             ", so the run shows no display\n";
    WriteWholeToFd(StandardErrorFd, note.data(), note.size());
}

// For a terminal too small for the display: nothing is drawn, no key is
// read, and the display's going up is told once.
constexpr HostDisplayHooks TooSmallHooks = {
    .idle = nullptr,
    .waitForKey = nullptr,
    .beforeWait = nullptr,
    .screenCleared = OnScreenClearedTooSmall,
    .autoScrollChanged = nullptr,
    .lineOutput = nullptr,
    .shutdown = nullptr,
};

// Whether the terminal on fd is smaller than the display; its size then in
// smallTerminal. A terminal that does not tell its size counts as large enough.
bool TooSmallForDisplay(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return false;
    }
    if (size.ws_col >= ScreenColumns && size.ws_row >= ScreenRows) {
        return false;
    }
    smallTerminal = {size.ws_col, size.ws_row, false};
    return true;
}

bool UsableTerminalName() {
    const char* name = std::getenv("TERM");
    return name != nullptr && name[0] != '\0' && std::strcmp(name, "dumb") != 0;
}

}  // namespace

void StartTerminalBridge() {
    // The locale's character type, for the display and for line-mode text
    // alike, whether or not a terminal is there.
    ReadHostLocale();
    if (bridge.attached || !isatty(StandardOutputFd) || !UsableTerminalName()) {
        return;
    }
    if (tcgetattr(StandardOutputFd, &bridge.found) != 0) {
        return;
    }
    if (!LoadTerminfo(StandardOutputFd)) {
        return;
    }
    if (TooSmallForDisplay(StandardOutputFd)) {
        ReleaseTerminfo();
        SetHostDisplayHooks(&TooSmallHooks);
        return;
    }
    bridge.keysReadable = isatty(StandardInputFd) != 0;
    bridge.colours = TerminfoColours();
    bridge.plainStyle = TerminfoString("sgr0");
    ChooseGlyphs();
    bridge.lineMode = bridge.found;
    bridge.lineMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    bridge.lineMode.c_cc[VMIN] = 1;
    bridge.lineMode.c_cc[VTIME] = 0;
    if (tcsetattr(StandardOutputFd, TCSADRAIN, &bridge.lineMode) != 0) {
        tcsetattr(StandardOutputFd, TCSADRAIN, &bridge.found);
        return;
    }
    TerminalStateAttach(StandardOutputFd, bridge.found, bridge.lineMode);
    CopyEmulatedScreen(bridge.lineScreen);
    bridge.lineCursorRow = PeekByte(BiosDataSegment, BdaCursorRow);
    bridge.attached = true;
    SetHostDisplayHooks(&BridgeHooks);
    std::atexit(AtExit);
}

bool TerminalShowsDisplay() {
    return bridge.attached;
}
