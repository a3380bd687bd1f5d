// zovek.ini: what a file that is understood gives, each kind of line that is
// not with the line it stands on, and where a drive's mapping comes from.
#include "settings/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "echoes/installation.h"
#include "echoes/tag_selection.h"
#include "platform/dos_path.h"
#include "tests/platform/platform_fixture.h"

namespace {

TEST(HostSettings, AFileThatIsUnderstood) {
    const std::string text =
        "\xEF\xBB\xBF; the host's settings\r\n"
        "# another comment\r\n"
        "\r\n"
        "[Drives]\r\n"
        "c = /srv/dosemu/drive_c   ; the BBS drive\r\n"
        "  D=relative/d;kept\r\n"
        "[BASES]\r\n"
        "Extensions = LOWER\r\n";
    HostSettings settings{};
    std::string problem;
    ASSERT_TRUE(ParseHostSettings(text, &settings, &problem)) << problem;
    EXPECT_EQ(settings.drives['C' - 'A'], "/srv/dosemu/drive_c");
    EXPECT_EQ(settings.driveLines['C' - 'A'], 5);
    // A ';' without whitespace before it is part of the value.
    EXPECT_EQ(settings.drives['D' - 'A'], "relative/d;kept");
    EXPECT_EQ(settings.driveLines['D' - 'A'], 6);
    EXPECT_TRUE(settings.lowerCaseExtensions);
    EXPECT_EQ(settings.extensionsLine, 8);

    ASSERT_TRUE(ParseHostSettings("[bases]\nextensions = dos\n", &settings, &problem));
    EXPECT_FALSE(settings.lowerCaseExtensions);
    // The longest line the parser takes, whatever its line end.
    const std::string longest = "/" + std::string(192, 'x');
    ASSERT_TRUE(ParseHostSettings("[drives]\r\r\r\r\nC = " + longest + "\r\r\r\r\r\r\n", &settings,
                                  &problem))
        << problem;
    EXPECT_EQ(settings.drives['C' - 'A'], longest);
    ASSERT_TRUE(ParseHostSettings("", &settings, &problem));
    EXPECT_EQ(settings.drives['C' - 'A'], "");
    EXPECT_EQ(settings.echolistEncoding, EcholistEncoding::Auto);

    const std::pair<const char*, EcholistEncoding> encodings[] = {
        {"auto", EcholistEncoding::Auto},
        {"CP437", EcholistEncoding::InCodePage},
        {"UTF-8", EcholistEncoding::Utf8},
    };
    for (const auto& [value, encoding] : encodings) {
        ASSERT_TRUE(ParseHostSettings(std::string("; x\n[Echolist]\nEncoding = ") + value + "\n",
                                      &settings, &problem))
            << problem;
        EXPECT_EQ(settings.echolistEncoding, encoding) << value;
        EXPECT_EQ(settings.encodingLine, 3);
        EXPECT_EQ(CodePageNumber(settings.echolistCodePage), 437) << value;
    }
}

// The board's code page: [board] codepage for every run, a network's own
// for its runs; [echolist] encoding may name the code page of the lists.
TEST(HostSettings, TheBoardsCodePageAndTheListsOwn) {
    HostSettings settings{};
    std::string problem;
    ASSERT_TRUE(ParseHostSettings("", &settings, &problem));
    EXPECT_EQ(CodePageNumber(settings.codePage), 437);
    ASSERT_TRUE(
        ParseHostSettings("[board]\nCodePage = cp866\n[echolist]\nencoding = 850\n"
                          "[network FIDO]\ncodepage = 437\n[network RU]\n",
                          &settings, &problem))
        << problem;
    EXPECT_EQ(CodePageNumber(settings.codePage), 866);
    EXPECT_EQ(settings.codePageLine, 2);
    EXPECT_EQ(settings.echolistEncoding, EcholistEncoding::InCodePage);
    EXPECT_EQ(CodePageNumber(settings.echolistCodePage), 850);
    EXPECT_EQ(CodePageNumber(CodePageOfNetwork(settings, "fido")), 437);
    EXPECT_EQ(CodePageNumber(CodePageOfNetwork(settings, "RU")), 866) << "[board]'s";
    EXPECT_EQ(CodePageNumber(CodePageOfNetwork(settings, "")), 866);
}

// [names]: a tag's chosen base name, found by the whole tag a-z folded; bytes
// 80h and above are names DOS allows.
TEST(HostSettings, ChosenNamesByTheWholeTag) {
    const std::string text =
        "[names]\n"
        "Fido.Sysop.Help = fidhelp ; the second FIDO.SYSOP\n"
        "LONG.TAG.WITH.A.LONG.TAIL.BEYOND.THIRTY.NINE.CHARACTERS.X = LONG01\n"
        "CAFE = CAF\x82\n";
    HostSettings settings{};
    std::string problem;
    ASSERT_TRUE(ParseHostSettings(text, &settings, &problem)) << problem;
    ASSERT_EQ(settings.names.size(), 3u);
    const ChosenName& help = settings.names.at("FIDO.SYSOP.HELP");
    EXPECT_EQ(help.tag, "Fido.Sysop.Help");
    EXPECT_EQ(help.name, "fidhelp");
    EXPECT_EQ(help.line, 2);
    EXPECT_EQ(settings.names.at("CAFE").name, "CAF\x82");
}

TEST(HostSettings, LinesThatCannotBeUnderstood) {
    const std::string longLine = "C = /" + std::string(200, 'x');
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[bases]\n\n; x\nextension = lower\n",
         "zovek.ini line 4: unknown key \"extension\" in [bases]"},
        {"[drive]\nC = /x\n",
         "zovek.ini line 2: unknown section [drive] (the sections are [drives], [bases], "
         "[names], [select], [echolist], [board] and [network NAME])"},
        {"C = /x\n",
         "zovek.ini line 1: key \"C\" outside a section ([drives], [bases], [names], [select], "
         "[echolist], [board] or [network NAME])"},
        {"[drives]\nCD = /x\n",
         "zovek.ini line 2: \"CD\" in [drives] is not a drive letter A to Z"},
        {"[drives]\n1 = /x\n", "zovek.ini line 2: \"1\" in [drives] is not a drive letter A to Z"},
        {"[drives]\nC =\n", "zovek.ini line 2: drive C: has an empty path"},
        {"[drives]\nC = ; only a comment\n", "zovek.ini line 2: drive C: has an empty path"},
        {"[drives]\nC: = /x\n",
         "zovek.ini line 2: drive C: is written with its colon; write C = PATH"},
        {"[drives]\nC = /x\n[bases]\nextensions = lower\n[drives]\nc = /y\n",
         "zovek.ini line 6: drive C: is given twice (first on line 2)"},
        {"[bases]\nextensions = dos\nextensions = lower\n",
         "zovek.ini line 3: extensions is given twice (first on line 2)"},
        {"[bases]\nextensions = upper\n",
         "zovek.ini line 2: extensions is \"upper\", not dos or lower"},
        {"[echolist]\nencoding = latin1\n",
         "zovek.ini line 2: encoding is \"latin1\", not auto, cp437, utf-8 or a code page (cp866)"},
        {"[echolist]\nencoding = utf8\n",
         "zovek.ini line 2: encoding is \"utf8\", not auto, cp437, utf-8 or a code page (cp866)"},
        {"[echolist]\nencoding = auto\n\nencoding = cp437\n",
         "zovek.ini line 4: encoding is given twice (first on line 2)"},
        {"[echolist]\ncharset = utf-8\n",
         "zovek.ini line 2: unknown key \"charset\" in [echolist]"},
        {"[drives]\nC = /x\n/srv/continued\n",
         "zovek.ini line 3: is not a [section], a NAME = VALUE line or a comment"},
        {"[drives]\nC = /x\n   indented continuation\n",
         "zovek.ini line 3: is not a [section], a NAME = VALUE line or a comment"},
        {"[drives\n", "zovek.ini line 1: is not a [section], a NAME = VALUE line or a comment"},
        // The first problem in the file is the one named.
        {"[bases]\nnope\nextension = x\n",
         "zovek.ini line 2: is not a [section], a NAME = VALUE line or a comment"},
        {"[drives]\n" + longLine + "\n", "zovek.ini line 2: is longer than 197 characters"},
        {std::string("[drives]\nC = /x\0y\n", 18), "zovek.ini line 2: holds a zero byte"},
        // [names]: a name the run could not file an area under.
        {"[names]\nA.B =\n", "zovek.ini line 2: the name \"\" of \"A.B\" is empty"},
        {"[names]\nA.B = ABCDEFGHI\n",
         "zovek.ini line 2: the name \"ABCDEFGHI\" of \"A.B\" is longer than 8 characters"},
        {"[names]\nA.B = A.B\n",
         "zovek.ini line 2: the name \"A.B\" of \"A.B\" holds \".\", which a base name cannot "
         "hold"},
        {"[names]\nA.B = A*\n",
         "zovek.ini line 2: the name \"A*\" of \"A.B\" holds \"*\", which a base name cannot "
         "hold"},
        {"[names]\nA.B = WHAT?\n",
         "zovek.ini line 2: the name \"WHAT?\" of \"A.B\" holds a character DOS does not allow in "
         "a file name"},
        {"[names]\nA.B = A\"B\n",
         "zovek.ini line 2: the name \"A\"B\" of \"A.B\" holds a character DOS does not allow in "
         "a file name"},
        {"[names]\nA.B = A B\n",
         "zovek.ini line 2: the name \"A B\" of \"A.B\" holds a character DOS does not allow in "
         "a file name"},
        {"[names]\nA.B = A\x01\n",
         "zovek.ini line 2: the name \"A\x01\" of \"A.B\" holds a character DOS does not allow in "
         "a file name"},
        {"[names]\nA.B = com1\n",
         "zovek.ini line 2: the name \"com1\" of \"A.B\" is a DOS device name"},
        {"[names]\nfido.chat = FIDO01\n; x\nFIDO.CHAT = FIDO02\n",
         "zovek.ini line 4: the tag \"FIDO.CHAT\" is given twice in [names] (first on line 2)"},
        {"[select]\nonly = FIDO*\n\nall = *\n",
         "zovek.ini line 4: unknown key \"all\" in [select] (the keys are only and except)"},
        {"[select]\nonly = ; nothing\n", "zovek.ini line 2: only has no pattern"},
        // A section nobody reads is a problem even with no key in it, on its
        // own line; with keys, on the first key's, as above.
        {"[foo]\n",
         "zovek.ini line 1: unknown section [foo] (the sections are [drives], [bases], "
         "[names], [select], [echolist], [board] and [network NAME])"},
        {"[drives]\nC = /x\n[foo] ; read by nobody\n\n[bases]\nextensions = lower\n",
         "zovek.ini line 3: unknown section [foo] (the sections are [drives], [bases], [names], "
         "[select], [echolist], [board] and [network NAME])"},
        {"\xEF\xBB\xBF[Foo]\n; only a comment\nnope\n",
         "zovek.ini line 1: unknown section [Foo] (the sections are [drives], [bases], [names], "
         "[select], [echolist], [board] and [network NAME])"},
        {"[names]\n= FIDONE01\n",
         "zovek.ini line 2: the name \"FIDONE01\" in [names] has no tag before it (write TAG = "
         "NAME)"},
        // [network NAME]: a name, each key once but uplink and the lists,
        // addresses that are addresses, and no password in the file.
        {"[network]\naka = 2:1/1\n",
         "zovek.ini line 1: [network] has no name: write [network NAME]"},
        {"[network fsx net]\n",
         "zovek.ini line 1: the network name \"fsx net\" holds \" \" (a network's name is "
         "letters, digits, '.', '_' and '-')"},
        {"[network " + std::string(33, 'N') + "]\n", "zovek.ini line 1: the network name \"" +
                                                         std::string(33, 'N') +
                                                         "\" is longer than 32 characters"},
        {"[network FSX]\n[network fsx]\n",
         "zovek.ini line 2: [network fsx] is given twice (first on line 1)"},
        {"[network FSX]\naka = 21:4/158\nAKA = 21:4/159\n",
         "zovek.ini line 3: aka is given twice in [network FSX] (first on line 2)"},
        {"[network FSX]\naka = 21:4\n",
         "zovek.ini line 2: aka \"21:4\" in [network FSX] is not an address "
         "ZONE:NET/NODE[.POINT]"},
        {"[network FSX]\nuplink = 21:4/100\nuplink = 21:4/100\n",
         "zovek.ini line 3: uplink 21:4/100 is given twice in [network FSX] (first on line 2)"},
        {"[network FSX]\ndefaults =\n", "zovek.ini line 2: defaults in [network FSX] has no value"},
        {"[network FIDO]\necholist = LIST.NA\n[network FSX]\necholist = list.na\n",
         "zovek.ini line 4: echolist list.na is network FIDO's already (line 2)"},
        {"[network FSX]\nname = FSX_GEN\n",
         "zovek.ini line 2: name \"FSX_GEN\" in [network FSX] is not TAG NAME (the echo's "
         "whole tag, a blank, its base name)"},
        {"[network FSX]\nname = FSX_GEN FSX.GEN\n",
         "zovek.ini line 2: the name \"FSX.GEN\" of \"FSX_GEN\" holds \".\", which a base name "
         "cannot hold"},
        {"[network FSX]\nname = fsx_gen FSXGEN\nname = FSX_GEN FSXGEN2\n",
         "zovek.ini line 3: the tag \"FSX_GEN\" is given twice in [network FSX] (first on line "
         "2)"},
        {"[network FSX]\nhub = 21:4/100\n",
         "zovek.ini line 2: unknown key \"hub\" in [network FSX] (the keys are echolist, aka, "
         "uplink, areafix-password-file, packet-password-file, defaults, only, except, name "
         "and codepage)"},
        {"[board]\ncodepage = 9999\n",
         "zovek.ini line 2: codepage \"9999\": code page 9999 is not one the C library knows"},
        {"[board]\ncodepage = koi8-r\n",
         "zovek.ini line 2: codepage \"koi8-r\" is not a code page (write 866 or cp866)"},
        {"[board]\ncodepage = 500\n",
         "zovek.ini line 2: codepage \"500\": code page 500 is not a DOS code page (one byte a "
         "character, ASCII as it is)"},
        {"[board]\ncodepage = 866\ncodepage = 850\n",
         "zovek.ini line 3: codepage is given twice in [board] (first on line 2)"},
        {"[network RU]\ncodepage = 866\ncodepage = 866\n",
         "zovek.ini line 3: codepage is given twice in [network RU] (first on line 2)"},
        {"[echolist]\nencoding = cp9999\n",
         "zovek.ini line 2: encoding \"cp9999\": code page 9999 is not one the C library knows"},
        {"[network FSX]\nareafix-password = SECRET\n",
         "zovek.ini line 2: \"areafix-password\" in [network FSX] would keep a password in "
         "zovek.ini, which anyone who reads the installation reads: put it in a file of its "
         "own, readable by its owner only, and name that file with areafix-password-file or "
         "packet-password-file in [network NAME]"},
        {"[bases]\nPktPw = SECRET\n",
         "zovek.ini line 2: \"PktPw\" in [bases] would keep a password in zovek.ini, which "
         "anyone who reads the installation reads: put it in a file of its own, readable by "
         "its owner only, and name that file with areafix-password-file or "
         "packet-password-file in [network NAME]"},
        {"[select]\nonly = FIDO* caf\xC3\xA9\n",
         "zovek.ini line 2: only pattern \"caf\xC3\xA9\" holds a character that is not "
         "printable ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HostSettings settings{};
        std::string problem;
        EXPECT_FALSE(ParseHostSettings(c.text, &settings, &problem));
        EXPECT_EQ(problem, c.message);
        EXPECT_EQ(settings.drives['C' - 'A'], "");  // nothing of a file that cannot be used
    }
}

// [network NAME]: one section per network, its keys as they stand; a network
// that sets nothing of its own is a network all the same.
TEST(HostSettings, NetworksByName) {
    const std::string text =
        "[select]\n"
        "except = *.TEST\n"
        "[network FidoNet]  ; the first\n"
        "echolist = BACKBONE.NA\n"
        "aka = 2:5020/1234.5\n"
        "uplink = 2:5020/1\n"
        "uplink = 2:5020/2\n"
        "areafix-password-file = /etc/ftn/fido.areafix\n"
        "packet-password-file = fido.pktpw\n"
        "defaults = fido.dat\n"
        "only = FIDO* RU.*\n"
        "name = FIDO.SYSOP.HELP  FIDOSH ; its own\n"
        "name = RU.\xD0\x9F\xD0\xA0\xD0\x98 RU01\n"
        "[network fsx-net.2]\n";
    HostSettings settings{};
    std::string problem;
    ASSERT_TRUE(ParseHostSettings(text, &settings, &problem)) << problem;
    ASSERT_EQ(settings.networks.size(), 2u);
    const NetworkSettings* fido = FindNetwork(settings, "FIDONET");
    ASSERT_EQ(fido, &settings.networks[0]);
    EXPECT_EQ(fido->name, "FidoNet");
    EXPECT_EQ(fido->line, 3);
    EXPECT_EQ(fido->echolist.value, "BACKBONE.NA");
    EXPECT_EQ(fido->echolist.line, 4);
    EXPECT_EQ(fido->aka.value, "2:5020/1234.5");
    ASSERT_EQ(fido->uplinks.size(), 2u);
    EXPECT_EQ(fido->uplinks[1].value, "2:5020/2");
    EXPECT_EQ(fido->uplinks[1].line, 7);
    EXPECT_EQ(fido->areafixPasswordFile.value, "/etc/ftn/fido.areafix");
    EXPECT_EQ(fido->packetPasswordFile.value, "fido.pktpw");
    EXPECT_EQ(fido->defaults.value, "fido.dat");
    EXPECT_EQ(fido->selection.only, (std::vector<std::string>{"FIDO*", "RU.*"}));
    EXPECT_TRUE(fido->selection.except.empty());
    ASSERT_EQ(fido->names.size(), 2u);
    EXPECT_EQ(fido->names.at("FIDO.SYSOP.HELP").name, "FIDOSH");
    EXPECT_EQ(fido->names.at("FIDO.SYSOP.HELP").line, 12);
    EXPECT_EQ(fido->names.at("RU.\xD0\x9F\xD0\xA0\xD0\x98").name, "RU01");
    // What is outside the sections stays the installation's.
    EXPECT_EQ(settings.selection.except, (std::vector<std::string>{"*.TEST"}));
    EXPECT_TRUE(settings.names.empty());
    const NetworkSettings* fsx = FindNetwork(settings, "FSX-NET.2");
    ASSERT_NE(fsx, nullptr);
    EXPECT_EQ(fsx->line, 14);
    EXPECT_EQ(fsx->echolist.line, 0);
    EXPECT_TRUE(fsx->uplinks.empty());
    EXPECT_EQ(FindNetwork(settings, "FSX"), nullptr);
    EXPECT_EQ(NetworkNames(settings), "FidoNet and fsx-net.2");
}

// [select]: which tags a selection wants, pattern by pattern.
TEST(HostSettings, SelectWantsTheTagsItsPatternsMatch) {
    struct Case {
        const char* select;  // the lines of [select]
        const char* tag;
        bool selected;
    };
    const Case cases[] = {
        {"", "ANYTHING", true},
        {"only = FIDONEWS\n", "FIDONEWS", true},
        {"only = FIDONEWS\n", "FIDONEWS2", false},  // the whole tag
        {"only = FIDONEWS\n", "XFIDONEWS", false},
        {"only = fidonews\n", "FidoNews", true},  // a to z folded
        {"only = FIDO* LINUX\n", "LINUX", true},  // any pattern of the list
        {"only = FIDO* LINUX\n", "LINUXNET", false},
        {"only = FIDO*\n", "FIDO", true},  // '*' stands for none too
        {"only = *.SYSOP.*\n", "FIDONET.SYSOP.CHAT", true},
        {"only = *.SYSOP.*\n", "SYSOP.CHAT", false},
        {"only = A*B*C\n", "AXXBXXBXC", true},  // a '*' that must reach further
        {"only = A*B*C\n", "AXXBXXCXB", false},
        {"only = ?\n", "X", true},
        {"only = ?\n", "XY", false},
        {"only = ?\n", "", false},
        {"only = C_?CHO\n", "C_ECHO", true},
        {"only = C_?CHO\n", "C_CHO", false},
        {"only = \xC3*\n", "\xC3\x89", false},  // refused: see the bad lines
        {"except = *.TEST\n", "LINUX.TEST", false},
        {"except = *.TEST\n", "LINUX", true},  // no only: every tag but these
        {"only = FIDO*\nexcept = FIDOTEST\n", "FIDONEWS", true},
        {"only = FIDO*\nexcept = FIDOTEST\n", "fidotest", false},  // except wins
        {"only = FIDO*\nexcept = FIDOTEST\n", "LINUX", false},
        {"except = ?*\n", "A", false},
        {"only = **\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select) + " / " + c.tag);
        HostSettings settings{};
        std::string problem;
        if (!ParseHostSettings(std::string("[select]\n") + c.select, &settings, &problem)) {
            EXPECT_FALSE(c.selected) << problem;
            continue;
        }
        EXPECT_EQ(IsTagSelected(CompileSelection(settings.selection), c.tag), c.selected);
        EXPECT_EQ(SelectionNarrows(settings.selection), c.select[0] != '\0');
    }
    HostSettings settings{};
    std::string problem;
    ASSERT_TRUE(
        ParseHostSettings("[select]\n; mine\nonly =  A*\tB?  ; the net\nExcept = X\nONLY = C*\n",
                          &settings, &problem));
    // Each line adds its patterns.
    EXPECT_EQ(settings.selection.only, (std::vector<std::string>{"A*", "B?", "C*"}));
    EXPECT_EQ(settings.selection.except, (std::vector<std::string>{"X"}));
    ASSERT_EQ(settings.selection.lines.size(), 3u);
    EXPECT_EQ(settings.selection.lines[0].line, 3);
    EXPECT_EQ(settings.selection.lines[1].line, 4);
    EXPECT_TRUE(settings.selection.lines[1].except);
    EXPECT_EQ(settings.selection.lines[2].patterns, (std::vector<std::string>{"C*"}));
}

// The table says a kind of named sections too ([network NAME]): found by the
// kind's word with the name after it, while a section of one word takes none;
// a key is its own word, or the form every other key of its section takes.
TEST(SettingsTable, SectionsOfOneWordAndNamedOnes) {
    static constexpr SettingKey NetworkKeys[] = {
        {"echolist", KeyForm::Word, ValueKind::HostDirectory, false, {}, "its echolist"},
        {"only", KeyForm::Word, ValueKind::Patterns, true, {}, "its selection"},
    };
    static constexpr SettingSection Sections[] = {
        {"bases", SectionKind::Single, {}, "one section"},
        {"network", SectionKind::Named, NetworkKeys, "one section per network"},
    };
    std::string name = "unchanged";
    EXPECT_EQ(FindSettingSection(Sections, "Network  fsx net", &name), &Sections[1]);
    EXPECT_EQ(name, "fsx net");
    EXPECT_EQ(FindSettingSection(Sections, "network", &name), nullptr);
    EXPECT_EQ(FindSettingSection(Sections, "bases extra", &name), nullptr);
    EXPECT_EQ(FindSettingSection(Sections, "BASES", &name), &Sections[0]);
    EXPECT_EQ(name, "");
    EXPECT_EQ(FindSettingKey(Sections[1], "ONLY"), &NetworkKeys[1]);
    EXPECT_EQ(FindSettingKey(Sections[1], "uplink"), nullptr);

    // zovek.ini's own: [drives] takes any key as a drive letter, [bases]
    // extensions one of its words, the first in force without it.
    const SettingSection* drives = FindSettingSection(SettingSections(), "Drives");
    ASSERT_NE(drives, nullptr);
    EXPECT_EQ(FindSettingKey(*drives, "Q")->form, KeyForm::DriveLetter);
    const SettingKey* extensions =
        FindSettingKey(*FindSettingSection(SettingSections(), "bases"), "EXTENSIONS");
    ASSERT_NE(extensions, nullptr);
    EXPECT_STREQ(extensions->words[0].word, ExtensionsDos);
    EXPECT_EQ(FindSettingWord(*extensions, "Lower"), &extensions->words[1]);
    EXPECT_EQ(FindSettingWord(*extensions, "upper"), nullptr);
    EXPECT_EQ(SettingSectionList("or"),
              "[drives], [bases], [names], [select], [echolist], [board] or [network NAME]");
}

class HostSettingsFile : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        unsetenv("ZOVEK_DRIVE_C");
        unsetenv("ZOVEK_DRIVE_D");
    }
    void TearDown() override {
        unsetenv("ZOVEK_DRIVE_C");
        std::filesystem::current_path(previous);
        TempDirTest::TearDown();
    }
    std::filesystem::path previous;
};

// No file: no mappings, DOS extensions. A file: its mappings given to DOS,
// each drive's variable in front of it; one that cannot be used leaves what
// was in force, in the installation and in DOS.
TEST_F(HostSettingsFile, AbsentPresentAndOverriddenByTheEnvironment) {
    std::string problem;
    LoadedInstallation installation;
    ASSERT_TRUE(PutSettingsInForce(installation, &problem));
    EXPECT_EQ(DriveHostDirectory('C'), nullptr);
    EXPECT_FALSE(installation.settings.lowerCaseExtensions);

    WriteBytes("zovek.ini", "[drives]\nC = /from/file\nD = d\n[bases]\nextensions = lower\n");
    ASSERT_TRUE(PutSettingsInForce(installation, &problem)) << problem;
    EXPECT_STREQ(DriveHostDirectory('C'), "/from/file");
    EXPECT_EQ(ResolveDosPath("c:\\TG\\CONFIG.TG").host, "/from/file/TG/CONFIG.TG");
    EXPECT_TRUE(installation.settings.lowerCaseExtensions);
    setenv("ZOVEK_DRIVE_C", "/from/env", 1);
    EXPECT_STREQ(DriveHostDirectory('C'), "/from/env");
    EXPECT_EQ(ResolveDosPath("C:\\TG\\CONFIG.TG").host, "/from/env/TG/CONFIG.TG");
    EXPECT_STREQ(DriveHostDirectory('D'), "d");
    setenv("ZOVEK_DRIVE_C", "", 1);  // empty: as if unset
    EXPECT_STREQ(DriveHostDirectory('C'), "/from/file");

    WriteBytes("zovek.ini", "[bases]\nextensions = maybe\n");
    EXPECT_FALSE(PutSettingsInForce(installation, &problem));
    EXPECT_EQ(problem, "zovek.ini line 2: extensions is \"maybe\", not dos or lower");
    EXPECT_STREQ(DriveHostDirectory('D'), "d");

    std::filesystem::remove(Path("zovek.ini"));
    std::filesystem::create_directory(Path("zovek.ini"));
    EXPECT_FALSE(PutSettingsInForce(installation, &problem));
    EXPECT_EQ(problem, "zovek.ini: cannot be read: Is a directory");

    // What is not a regular file is refused before it is read: the open of a
    // FIFO without a writer does not wait, and /dev/zero is never read.
    std::filesystem::remove(Path("zovek.ini"));
    ASSERT_EQ(mkfifo(Path("zovek.ini").c_str(), 0600), 0);
    EXPECT_FALSE(PutSettingsInForce(installation, &problem));
    EXPECT_EQ(problem, "zovek.ini: is not a regular file but a FIFO");
    std::filesystem::remove(Path("zovek.ini"));
    std::filesystem::create_symlink("/dev/zero", Path("zovek.ini"));
    EXPECT_FALSE(PutSettingsInForce(installation, &problem));
    EXPECT_EQ(problem, "zovek.ini: is not a regular file but a character device");
    EXPECT_STREQ(DriveHostDirectory('D'), "d");

    EXPECT_TRUE(installation.settings.lowerCaseExtensions);  // what was in force stays
    ResetDosPaths();
    EXPECT_EQ(DriveHostDirectory('D'), nullptr);
    EXPECT_FALSE(ResolveDosPath("D:\\X").mapped);
}

// A file of 1 MiB is read; one byte more is refused unparsed.
TEST_F(HostSettingsFile, AtMostOneMebibyte) {
    const std::string comment = "; padding\n";
    std::string text = "[drives]\nC = /big\n";
    while (text.size() + comment.size() <= HostSettingsMaxSize) {
        text += comment;
    }
    text += std::string(HostSettingsMaxSize - text.size() - 1, ';') + "\n";
    ASSERT_EQ(text.size(), HostSettingsMaxSize);
    WriteBytes("zovek.ini", text);
    std::string problem;
    std::string read;
    bool present = false;
    ASSERT_TRUE(ReadHostSettingsFile(&read, &present, &problem)) << problem;
    EXPECT_TRUE(present);
    EXPECT_EQ(read.size(), HostSettingsMaxSize);

    WriteBytes("zovek.ini", text + ";");
    EXPECT_FALSE(ReadHostSettingsFile(&read, &present, &problem));
    EXPECT_EQ(problem, "zovek.ini: is larger than 1 MiB");
    EXPECT_TRUE(read.empty());
}

}  // namespace
