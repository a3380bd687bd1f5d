// No room above platform/ keeps mutable state at namespace scope (or in a
// function's static) but the few listed here with their reason: what a run
// holds is one value it passes along. The object files of the build tell:
// every object a room's sources compile to is read with nm, and an object in
// a writable section (.bss, .data and theirs, thread-local ones too; not
// .data.rel.ro, written only as the program is loaded) that the list does not
// name fails the test, as does an entry of the list that no longer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The rooms whose objects are read: every room above platform/.
const std::set<std::string> StatelessRooms = {"settings", "areas",  "msgbase",  "journal", "echoes",
                                              "run",      "screen", "terminal", "tools"};

struct AllowedState {
    const char* room;
    const char* symbol;
    const char* reason;
};
const std::vector<AllowedState> AllowedStates = {
    {"run", "ZovekMain(int, char**)::run",
     "the run's one state, in static storage as every record of the run is, zero at program "
     "start and passed by reference to all that reads it"},
    {"run", "guard variable for ZovekMain(int, char**)::run",
     "its guard: it is built at its start"},
    {"screen", "ScreenState", "the text screen library's own state, as the DOS library kept it"},
    {"screen", "DefaultAttr", "the text screen library's own state"},
    {"screen", "ActiveMultitasker", "the text screen library's own state"},
    {"screen", "PollCount", "the text screen library's own state: its count of keyboard polls"},
    {"terminal", "(anonymous namespace)::bridge",
     "the ncursesw session of the host's terminal, which the emulated PC's display hooks reach"},
    {"terminal", "(anonymous namespace)::smallTerminal",
     "whether the host's terminal was found too small, said once per session"},
    {"terminal", "(anonymous namespace)::collected",
     "where terminfo's output callback, which takes no context, collects a capability"},
    {"terminal", "(anonymous namespace)::saved",
     "the host terminal's modes as they were, for the termination signal's restore"},
};

// Objects the rooms hold of what they use from outside: CLI11's header-only
// statics, the iostream initialiser, and what the sanitizers add.
const std::vector<std::string_view> ForeignPrefixes = {
    "CLI::", "guard variable for CLI::", "std::__ioinit", "__odr_asan", "__asan", "DW.ref.",
};

bool IsWritableSection(std::string_view section) {
    auto within = [section](std::string_view name) {
        return section == name ||
               (section.size() > name.size() && section.substr(0, name.size()) == name &&
                section[name.size()] == '.');
    };
    if (within(".data.rel.ro")) {
        return false;
    }
    return within(".bss") || within(".data") || within(".tbss") || within(".tdata");
}

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first == std::string_view::npos ? std::string()
                                           : std::string(text.substr(first, last - first + 1));
}

// The writable objects of one line of nm's System V listing ("name |value
// |class |type |size |line |section"), empty for any other line.
std::string WritableObject(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        fields.push_back(Trimmed(std::string_view(line).substr(start, bar - start)));
        start = bar + 1;
    }
    fields.push_back(Trimmed(std::string_view(line).substr(start)));
    constexpr size_t NameField = 0;
    constexpr size_t SectionField = 6;
    if (fields.size() <= SectionField || !IsWritableSection(fields[SectionField])) {
        return std::string();
    }
    const std::string& name = fields[NameField];
    const bool foreign =
        std::any_of(ForeignPrefixes.begin(), ForeignPrefixes.end(),
                    [&name](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
    return foreign ? std::string() : name;
}

// The object files of the rooms above platform/, by room, as the build lists
// them (ROOM PATH a line): the objects the rooms' targets are built from now.
std::map<std::string, std::vector<fs::path>> RoomObjects(const fs::path& list) {
    std::map<std::string, std::vector<fs::path>> objects;
    std::ifstream lines(list);
    std::string room;
    std::string path;
    while (lines >> room >> path) {
        if (StatelessRooms.count(room) != 0) {
            objects[room].push_back(path);
        }
    }
    return objects;
}

std::vector<std::string> NmLines(const fs::path& object) {
    std::vector<std::string> lines;
    const std::string command = "nm -C -f sysv --defined-only '" + object.string() + "' 2>&1";
    FILE* nm = popen(command.c_str(), "r");
    if (nm == nullptr) {
        return {"nm cannot be started"};
    }
    std::string line;
    for (int c = std::fgetc(nm); c != EOF; c = std::fgetc(nm)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (pclose(nm) != 0) {
        lines.push_back("nm failed on " + object.string());
    }
    return lines;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(State, NoRoomAbovePlatformKeepsStateOfItsOwn) {
    const std::map<std::string, std::vector<fs::path>> objects = RoomObjects(ZOVEK_ROOM_OBJECTS);
    ASSERT_NE(objects.count("areas"), 0u) << "no object of areas/ in " << ZOVEK_ROOM_OBJECTS;
    std::vector<std::string> unlisted;
    std::set<std::pair<std::string, std::string>> met;
    for (const auto& [room, files] : objects) {
        for (const fs::path& file : files) {
            for (const std::string& line : NmLines(file)) {
                ASSERT_EQ(line.rfind("nm ", 0), std::string::npos) << line;
                const std::string name = WritableObject(line);
                if (name.empty()) {
                    continue;
                }
                const bool allowed = std::any_of(
                    AllowedStates.begin(), AllowedStates.end(), [&](const AllowedState& state) {
                        return room == state.room && name == state.symbol;
                    });
                if (allowed) {
                    met.insert({room, name});
                } else {
                    unlisted.push_back(room + "/ " + file.filename().string() + ": " + name);
                }
            }
        }
    }
    for (const AllowedState& state : AllowedStates) {
        if (met.count({state.room, state.symbol}) == 0) {
            unlisted.push_back(std::string(state.room) + "/ no longer holds " + state.symbol +
                               ": take it off the list");
        }
    }
    EXPECT_TRUE(unlisted.empty()) << Lines(unlisted);
}

// What counts as state of a room's own, line by line of nm's listing.
TEST(State, WritableObjectsAreTheRoomsOwn) {
    struct Case {
        const char* line;
        const char* object;  // "" when the line names none
    };
    const Case cases[] = {
        {"counter             |0000000000000000|   B  |            OBJECT|0000000000000004|     "
         "|.bss",
         "counter"},
        {"(anonymous namespace)::cache|0000000000000010|   b  |            OBJECT|00000008|     "
         "|.bss",
         "(anonymous namespace)::cache"},
        {"Load()::loaded      |0000000000000000|   b  |            OBJECT|0000000000000001|     "
         "|.bss._ZZ4LoadvE6loaded",
         "Load()::loaded"},
        {"table               |0000000000000000|   d  |            OBJECT|0000000000000010|     "
         "|.data.rel.local",
         "table"},
        {"perThread           |0000000000000000|   B  |               TLS|0000000000000004|     "
         "|.tbss",
         "perThread"},
        {"Fields              |0000000000000000|   r  |            OBJECT|0000000000000400|     "
         "|.rodata",
         ""},
        {"Sections            |0000000000000000|   d  |            OBJECT|0000000000000078|     "
         "|.data.rel.ro.local",
         ""},
        {"Run()               |0000000000000000|   T  |              FUNC|0000000000000020|     "
         "|.text",
         ""},
        {"CLI::ExistingFile   |0000000000000000|   B  |            OBJECT|0000000000000060|     "
         "|.bss",
         ""},
        {"__odr_asan.counter  |0000000000000000|   B  |            OBJECT|0000000000000001|     "
         "|.bss",
         ""},
        {"Symbols from areas.o:", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WritableObject(c.line), c.object) << c.line;
    }
}

}  // namespace
