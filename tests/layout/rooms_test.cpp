// The rooms of the source tree and their one-way doors: each room includes
// only from the rooms below it, nothing outside platform/ includes its
// internal header, and only the host's side (host/, the terminal beside the
// run, the configuration tool) includes host headers of the system: the
// emulated PC and what stands on it reach the host through host/, save the
// exceptions listed here with their reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Each room and the rooms it may include from (itself included). The run is
// the top: it starts the terminal and installs the termination handlers. The
// echolist entries and the journal, beside each other, are what the run and
// the configuration tool share; the tool is a host program beside the run and
// uses nothing of it. zovek.ini's settings stand on the emulated PC: the
// echoes apply them, the run and the tool load them and pass them on.
const std::map<std::string, std::set<std::string>> RoomDoors = {
    {"host", {"host"}},
    {"platform", {"platform", "host"}},
    {"screen", {"screen", "platform"}},
    {"settings", {"settings", "platform", "host"}},
    {"areas", {"areas", "platform", "host"}},
    {"msgbase", {"msgbase", "platform", "host"}},
    {"terminal", {"terminal", "platform", "host"}},
    {"journal", {"journal", "msgbase", "platform", "host"}},
    {"echoes", {"echoes", "settings", "areas", "msgbase", "platform", "host"}},
    {"run",
     {"run", "echoes", "journal", "settings", "areas", "msgbase", "screen", "terminal", "platform",
      "host"}},
    {"tools", {"tools", "echoes", "journal", "settings", "areas", "msgbase", "platform", "host"}},
};

// Directories of the tree that are no room: they may include from every room,
// and no room includes from them.
const std::set<std::string> OutsideRooms = {"tests", "bench", "fuzz", "cmake", "build"};

// A header only its own room includes.
const std::map<std::string, std::string> PrivateHeaders = {
    {"platform/platform_internal.h", "platform"},
    {"platform/dos_internal.h", "platform"},
    {"platform/name_listing.h", "platform"},
    {"areas/name_table.h", "areas"},
};

// The rooms that may include host headers of the system directly.
const std::set<std::string> HostRooms = {"host", "terminal", "tools"};

// System headers that are the host's: POSIX, curses and the kernel's.
const std::set<std::string> HostHeaders = {
    "unistd.h",  "termios.h", "curses.h", "ncurses.h", "term.h",      "fcntl.h",  "dirent.h",
    "pthread.h", "signal.h",  "poll.h",   "pty.h",     "sched.h",     "time.h",   "langinfo.h",
    "dlfcn.h",   "spawn.h",   "pwd.h",    "grp.h",     "semaphore.h", "libgen.h", "glob.h",
    "fnmatch.h", "utime.h",   "utmp.h",   "netdb.h",   "wait.h",
};
const std::vector<std::string> HostHeaderPrefixes = {"sys/", "ncursesw/", "ncurses/", "linux/",
                                                     "asm/", "arpa/",     "netinet/", "bits/"};

// A file above host/ that still includes a host header, and what for. The DOS
// streams and paths still make these calls themselves; an entry goes once a
// call of host/ stands in for them.
struct HostHeaderException {
    std::string file;
    std::string header;
    const char* reason;
};

const std::vector<HostHeaderException> PlatformHostHeaders = {
    {"platform/dos_stream.cpp", "fcntl.h", "the open flags of the DOS streams"},
    {"platform/dos_hold.cpp", "fcntl.h", "the open flags of the hold on MAREAS.DAT"},
    {"platform/dos_commit.cpp", "fcntl.h", "the open flags of the flush's directory"},
    {"platform/dos_stream.cpp", "sys/stat.h", "the stream's file status"},
    {"platform/dos_commit.cpp", "sys/stat.h", "the file systems flushed"},
    {"settings/settings.cpp", "fcntl.h", "the open flags zovek.ini is read with"},
    {"settings/settings.cpp", "sys/stat.h", "the file status zovek.ini is checked by"},
    {"platform/dos_path.cpp", "sys/stat.h", "the directory stamps the listings are kept by"},
};

bool IsHostHeader(const std::string& header) {
    if (HostHeaders.count(header) != 0) {
        return true;
    }
    return std::any_of(HostHeaderPrefixes.begin(), HostHeaderPrefixes.end(),
                       [&](const std::string& prefix) { return header.rfind(prefix, 0) == 0; });
}

bool IsSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".c" || extension == ".cpp" ||
           extension == ".cc";
}

// Every broken door under root, one "file:line: what" per include; the
// exceptions that no longer hold are reported too, so the list stays true.
std::vector<std::string> BrokenDoors(const fs::path& root,
                                     const std::vector<HostHeaderException>& exceptions) {
    static const std::regex Include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> broken;
    std::set<std::pair<std::string, std::string>> used;
    for (const auto& [room, doors] : RoomDoors) {
        if (!fs::is_directory(root / room)) {
            continue;
        }
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(root / room)) {
            if (entry.is_regular_file() && IsSource(entry.path())) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            const std::string file = path.lexically_relative(root).generic_string();
            std::ifstream in(path);
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, Include)) {
                    continue;
                }
                const std::string header = match[2];
                const std::string where = file + ":" + std::to_string(number) + ": ";
                const size_t slash = header.find('/');
                const std::string first = slash == std::string::npos ? "" : header.substr(0, slash);
                const bool project = RoomDoors.count(first) != 0 || OutsideRooms.count(first) != 0;
                if (project) {
                    if (doors.count(first) == 0) {
                        broken.push_back(where + room + "/ may not include " + header);
                    }
                    const auto owner = PrivateHeaders.find(header);
                    if (owner != PrivateHeaders.end() && owner->second != room) {
                        broken.push_back(where + header + " is for " + owner->second + "/ only");
                    }
                    continue;
                }
                if (HostRooms.count(room) != 0 || !IsHostHeader(header)) {
                    continue;
                }
                const bool excepted = std::any_of(exceptions.begin(), exceptions.end(),
                                                  [&](const HostHeaderException& e) {
                                                      return e.file == file && e.header == header;
                                                  });
                if (excepted) {
                    used.insert({file, header});
                } else {
                    broken.push_back(where + "<" + header +
                                     "> is a host header, for host/, terminal/ and tools/ only");
                }
            }
        }
    }
    for (const HostHeaderException& e : exceptions) {
        if (used.count({e.file, e.header}) == 0) {
            broken.push_back(e.file + ": no longer includes <" + e.header +
                             ">: take it off the list of exceptions");
        }
    }
    return broken;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(Rooms, EveryIncludeOfTheTreePointsDown) {
    const std::vector<std::string> broken = BrokenDoors(ZOVEK_SOURCE_DIR, PlatformHostHeaders);
    EXPECT_TRUE(broken.empty()) << Lines(broken);
}

// A small tree with one include per file, each either allowed or the broken
// door it is reported as.
TEST(Rooms, BrokenDoorsAreReportedByFileAndLine) {
    struct Case {
        const char* file;
        const char* include;
        const char* reported;  // nullptr: allowed
    };
    const Case cases[] = {
        {"host/a.cpp", "\"platform/pc.h\"", "host/a.cpp:2: host/ may not include platform/pc.h"},
        {"platform/b.cpp", "\"terminal/terminal_state.h\"",
         "platform/b.cpp:2: platform/ may not include terminal/terminal_state.h"},
        {"screen/c.cpp", "\"host/host_io.h\"",
         "screen/c.cpp:2: screen/ may not include host/host_io.h"},
        {"areas/d.h", "\"tests/support/fixtures.h\"",
         "areas/d.h:2: areas/ may not include tests/support/fixtures.h"},
        {"terminal/e.cpp", "\"platform/platform_internal.h\"",
         "terminal/e.cpp:2: platform/platform_internal.h is for platform/ only"},
        {"platform/f.cpp", "<unistd.h>",
         "platform/f.cpp:2: <unistd.h> is a host header, for host/, terminal/ and tools/ only"},
        {"msgbase/g.h", "<sys/stat.h>",
         "msgbase/g.h:2: <sys/stat.h> is a host header, for host/, terminal/ and tools/ only"},
        {"run/h.cpp", "<ncursesw/curses.h>",
         "run/h.cpp:2: <ncursesw/curses.h> is a host header, for host/, terminal/ and "
         "tools/ only"},
        {"run/i.cpp", "\"terminal/terminal_bridge.h\"", nullptr},
        {"terminal/j.cpp", "<curses.h>", nullptr},
        {"platform/k.cpp", "\"host/host_io.h\"", nullptr},
        {"platform/l.cpp", "<cstdio>", nullptr},
        {"tools/m/n.cpp", "<fcntl.h>", nullptr},
        {"tools/m/o.cpp", "\"run/run.h\"", "tools/m/o.cpp:2: tools/ may not include run/run.h"},
        {"tools/m/p.cpp", "\"journal/journal.h\"", nullptr},
        {"run/q.cpp", "\"echoes/preview.h\"", nullptr},
        {"echoes/r.cpp", "\"journal/journal.h\"",
         "echoes/r.cpp:2: echoes/ may not include journal/journal.h"},
        {"journal/s.h", "\"run/run.h\"", "journal/s.h:2: journal/ may not include run/run.h"},
        {"areas/t.cpp", "\"echoes/echo_entry.h\"",
         "areas/t.cpp:2: areas/ may not include echoes/echo_entry.h"},
        {"settings/u.cpp", "\"areas/area_records.h\"",
         "settings/u.cpp:2: settings/ may not include areas/area_records.h"},
        {"echoes/v.cpp", "\"settings/settings.h\"", nullptr},
        {"journal/w.cpp", "\"settings/settings.h\"",
         "journal/w.cpp:2: journal/ may not include settings/settings.h"},
    };
    const std::string root = MakeTempDir("rooms");
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        fs::create_directories(fs::path(root + c.file).parent_path());
        WriteFile(root + c.file, std::string("// one include\n#include ") + c.include + "\n");
        if (c.reported != nullptr) {
            expected.push_back(c.reported);
        }
    }
    std::vector<std::string> broken = BrokenDoors(root, {});
    std::sort(broken.begin(), broken.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Lines(broken), Lines(expected));

    // An exception covers its own file and header; one that no longer holds is reported.
    broken = BrokenDoors(root, {{"platform/f.cpp", "unistd.h", "a reason"},
                                {"platform/l.cpp", "fcntl.h", "a reason"}});
    EXPECT_EQ(std::count_if(broken.begin(), broken.end(),
                            [](const std::string& s) { return s.rfind("platform/f.cpp", 0) == 0; }),
              0)
        << Lines(broken);
    EXPECT_NE(std::find(broken.begin(), broken.end(),
                        "platform/l.cpp: no longer includes <fcntl.h>: take it off the list of "
                        "exceptions"),
              broken.end())
        << Lines(broken);
    RemoveTree(root);
}

}  // namespace
