#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "tests/platform/host_locale.h"
#include "tests/platform/platform_fixture.h"

namespace {

using namespace std::string_literals;

// Runs output with standard output on a fresh terminal (a pty in raw mode, so
// the bytes read back are exactly those written) and gives what arrived.
template <typename Output>
std::string OnTerminal(Output output) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
        return {};
    }
    termios mode;
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    const int saved = dup(1);
    dup2(slave, 1);
    output();
    dup2(saved, 1);
    close(saved);
    close(slave);
    std::string arrived;
    char chunk[256];
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        arrived.append(chunk, static_cast<size_t>(got));
    }
    close(master);
    return arrived;
}

using HostOutput = TempDirTest;

TEST_F(HostOutput, TerminalShowsGlyphsAndNoControlBytes) {
    const ScopedHostLocale locale("C.UTF-8");
    const std::string shown = OnTerminal([] {
        DosPrintf("tag\xC3\x1B[2J\x07\t%cz\r\n", 0);
        DosPrintf("%s",
                  "\xFF\x7F"
                  "a\rb\n");
        DosPrintf(" - Using echolist '%s'\n", "X\rY\r");
        ConsolePrintf("\r\nZovek\r\n");
    });
    EXPECT_EQ(shown, "tag\u251C\u2190[2J\u2022\u25CB z\n"s + "\u00A0\u2302a\u266Ab\n" +
                         " - Using echolist 'X\u266AY\u266A'\n" + "\nZovek\n");
    for (const char c : shown) {
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || c == '\n') << "control byte " << int(byte);
    }
}

// Text into a file or a pipe reads as it does on a terminal, in the locale's
// way: glyphs in a UTF-8 locale, the display's ASCII stand-ins in "C"; the
// console's CR LF (the banner's) and DOS's end in LF alone, a lone CR is shown.
TEST_F(HostOutput, RedirectedOutputIsEncodedAsOnATerminal) {
    const auto output = [] {
        DosPrintf("%s %ld\r\n", "a\xC0\x1B", 42L);
        DosPrintf("x\ry\x7F\xFF\r");
        ConsolePrintf("\r\n\xDA\xC4\xBF c\x07\r\n");
    };
    struct Case {
        const char* locale;
        std::string expected;
    };
    const Case cases[] = {
        {"C.UTF-8", "a\u2514\u2190 42\nx\u266Ay\u2302\u00A0\u266A\n\u250C\u2500\u2510 c\u2022\n"},
        {"C", "a+< 42\nx?y???\n+-+ co\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const ScopedHostLocale locale(c.locale);
        const int saved = dup(1);
        const int file = open(Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        dup2(file, 1);
        close(file);
        output();
        dup2(saved, 1);
        close(saved);
        EXPECT_EQ(ReadBytes("out.txt"), c.expected);
        EXPECT_EQ(OnTerminal(output), c.expected);
    }
}

// Standard error passes the same encoder.
TEST_F(HostOutput, StandardErrorIsEncodedToo) {
    const ScopedHostLocale locale("C");
    const int saved = dup(2);
    const int file = open(Path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    close(file);
    DosErrorPrintf("zovek: %s\r\n", "C:\\\x1B]0;X\x07\x9B");
    dup2(saved, 2);
    close(saved);
    EXPECT_EQ(ReadBytes("err.txt"), "zovek: C:\\<]0;Xo?\n");
}

}  // namespace
