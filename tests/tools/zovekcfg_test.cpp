// zovekcfg run as a program: its files byte for byte, its output, its exit
// codes, and a demo installation that zovek itself runs on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "areas/area_records.h"
#include "msgbase/base_formats.h"
#include "tests/support/fixtures.h"
#include "tools/zovekcfg/command_table.h"

namespace {

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs a program in directory with no terminal: standard input from
// /dev/null, both outputs into files. environment is put before the command.
RunResult RunIn(const std::string& directory, const std::string& program,
                const std::vector<std::string>& args, const std::string& environment = "") {
    std::string command = "cd " + Quote(directory) + " && " + environment + " " + Quote(program);
    for (const std::string& arg : args) {
        command += " " + Quote(arg);
    }
    std::string out = directory + ".out";
    std::string err = directory + ".err";
    std::string status = directory + ".status";
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null; echo $? >" + Quote(status);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    RunResult result{std::atoi(ReadFile(status).c_str()), ReadFile(out), ReadFile(err)};
    for (const std::string& file : {out, err, status}) {
        std::remove(file.c_str());
    }
    return result;
}

RunResult Zovekcfg(const std::string& directory, const std::vector<std::string>& args,
                   const std::string& environment = "") {
    return RunIn(directory, ZOVEKCFG_BINARY, args, environment);
}

std::string WithoutSlash(const std::string& directory) {
    return directory.substr(0, directory.size() - 1);
}

class ZovekcfgTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = MakeTempDir("zcfg"); }
    void TearDown() override { RemoveTree(dir); }
    // The directory without its trailing '/' (RunIn appends to the name).
    std::string Here() const { return WithoutSlash(dir); }
    std::string dir;
};

TEST_F(ZovekcfgTest, InitWritesFilesThatShowListsFieldByField) {
    RunResult init = Zovekcfg(Here(), {"init", "--system", "C:\\BBS\\TG\\", "--bases=/srv/msgs/",
                                       "--format", FindBaseFormat(BaseFormatSquish)->name});
    ASSERT_EQ(init.status, 0) << init.err;
    // It says what it wrote.
    EXPECT_EQ(init.out,
              "Wrote zovek.dat: systemDirectory = C:\\BBS\\TG\\, createBases = 1\n"
              "Wrote default.dat: baseDirectory = /srv/msgs/, baseFormat = 2, maxMessages = 500, "
              "maxDays = 0 (zovekcfg show lists every field)\n"
              "Wrote zovek.ini: [bases] extensions = lower\n");

    std::string mainBytes = ReadFile(dir + "zovek.dat");
    std::string defaultsBytes = ReadFile(dir + "default.dat");
    ASSERT_EQ(mainBytes.size(), MainConfigSize);
    ASSERT_EQ(defaultsBytes.size(), DefaultsConfigSize);
    auto mainRecord = RecordFromBytes<MainConfig>(mainBytes);
    auto defaults = RecordFromBytes<DefaultsConfig>(defaultsBytes);
    EXPECT_STREQ(mainRecord.systemDirectory, "C:\\BBS\\TG\\");
    EXPECT_EQ(+mainRecord.createBases, 1);
    EXPECT_EQ(+defaults.baseFormat, BaseFormatSquish);
    EXPECT_EQ(+defaults.maxMessages, 500);
    EXPECT_STREQ(defaults.baseDirectory, "/srv/msgs/");

    RunResult show = Zovekcfg(Here(), {"show"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out,
              "systemDirectory = C:\\BBS\\TG\\\n"
              "createBases = 1\n"
              "baseFormat = 2\n"
              "setting271 = 0\nsetting330 = 0\nsetting329 = 0\nsetting325 = 0\n"
              "setting326 = 0\nsetting339 = 0\nsetting327 = 0\nsetting328 = 0\n"
              "maxMessages = 500\n"
              "maxDays = 0\n"
              "flag0 = 0\nflag1 = 0\nflag2 = 0\nflag3 = 0\nflag4 = 0\nflag5 = 0\n"
              "flag6 = 0\nflag7 = 0\nflag8 = 0\nflag9 = 0\nflag10 = 0\n"
              "baseDirectory = /srv/msgs/\n"
              "text100 = \ntext141 = \ntext182 = \ntext223 = \ntext274 = \n");
}

// init sets the case of new bases' extensions in zovek.ini, with the reason
// beside it: lower unless told dos; in a zovek.ini that is there it sets
// only that line, and one that says otherwise only with --force.
TEST_F(ZovekcfgTest, InitSetsTheExtensionsOfNewBasesInZovekIni) {
    const std::string lower =
        "[bases]\n"
        "; Native tossers and readers (crashmail, Husky's tools, jamnntpd) open a\n"
        "; message base's files by lower-case names only (NAME.jhr); a DOS emulator\n"
        "; finds lower-case host files under their DOS names all the same.\n"
        "extensions = lower\n";
    ASSERT_EQ(Zovekcfg(Here(), {"init"}).status, 0);
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), lower);
    RunResult dos = Zovekcfg(Here(), {"init", "--force", "--extensions", "dos"});
    ASSERT_EQ(dos.status, 0) << dos.err;
    EXPECT_EQ(ReadFile(dir + "zovek.ini"),
              "[bases]\n"
              "; Message base files as DOS names them (NAME.JHR). Native tossers and\n"
              "; readers (crashmail, Husky's tools, jamnntpd) open lower-case names only:\n"
              "; extensions = lower makes those.\n"
              "extensions = dos\n");

    const std::string drives = "[drives]\r\nC = /c   ; the BBS\r\n";
    WriteFile(dir + "zovek.ini", drives);
    ASSERT_EQ(Zovekcfg(Here(), {"init", "--force"}).status, 0);
    std::string crlf = lower;
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
        crlf.replace(at, 1, "\r\n");
    }
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), drives + "\r\n" + crlf);

    const std::string mine = "[bases]\nextensions = dos ; mine\n";
    WriteFile(dir + "zovek.ini", mine);
    RemoveTree(dir + "zovek.dat");
    RemoveTree(dir + "default.dat");
    RunResult refused = Zovekcfg(Here(), {"init"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(
        refused.err,
        "zovekcfg: init: zovek.ini line 2 sets extensions = dos; add --force to replace it\n");
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), mine);
    EXPECT_FALSE(FileExists(dir + "zovek.dat"));
    ASSERT_EQ(Zovekcfg(Here(), {"init", "--extensions", "dos"}).status, 0);
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), mine);
    EXPECT_EQ(Zovekcfg(Here(), {"init", "--force", "--extensions", "upper"}).status, 2);
}

TEST_F(ZovekcfgTest, InitWithFormatNoneCreatesNoBases) {
    ASSERT_EQ(Zovekcfg(Here(), {"init", "--format", BaseFormatNoneName}).status, 0);
    EXPECT_EQ(+RecordFromBytes<MainConfig>(ReadFile(dir + "zovek.dat")).createBases, 0);
}

// Every format of the formats table is taken by its name in either case, by
// init and by set, and the help and the messages name each one.
TEST_F(ZovekcfgTest, EveryFormatOfTheTableIsTakenAndNamed) {
    RunResult help = Zovekcfg(Here(), {"help", "init"});
    RunResult refused = Zovekcfg(Here(), {"init", "--format", "hudson"});
    EXPECT_EQ(refused.status, 2);
    for (const BaseFormatInfo& format : BaseFormats) {
        SCOPED_TRACE(format.name);
        EXPECT_NE(help.out.find(format.name), std::string::npos) << help.out;
        EXPECT_NE(refused.err.find(format.name), std::string::npos) << refused.err;
        std::string upper = format.name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        ASSERT_EQ(Zovekcfg(Here(), {"init", "--force", "--format", upper}).status, 0);
        EXPECT_EQ(+RecordFromBytes<DefaultsConfig>(ReadFile(dir + "default.dat")).baseFormat,
                  format.code);
        ASSERT_EQ(
            Zovekcfg(Here(), {"set", "baseFormat=0", std::string("baseFormat=") + format.name})
                .status,
            0);
        EXPECT_EQ(+RecordFromBytes<DefaultsConfig>(ReadFile(dir + "default.dat")).baseFormat,
                  format.code);
    }
    EXPECT_NE(refused.err.find(BaseFormatNoneName), std::string::npos) << refused.err;
}

TEST_F(ZovekcfgTest, InitRefusesToOverwriteUnlessForced) {
    WriteFile(dir + "default.dat", "kept");
    RunResult again = Zovekcfg(Here(), {"init"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("default.dat exists already"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFile(dir + "default.dat"), "kept");
    EXPECT_FALSE(FileExists(dir + "zovek.dat"));

    ASSERT_EQ(Zovekcfg(Here(), {"init", "--force"}).status, 0);
    EXPECT_EQ(ReadFile(dir + "default.dat").size(), DefaultsConfigSize);
}

TEST_F(ZovekcfgTest, InitRefusesBadUseAndWritesNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"init", "--system", "C:\\TG"},
        {"init", "--bases", "/" + std::string(40, 'b') + "/"},
        {"init", "--format", "hudson"},
        {"init", "--system"},
        {"init", "--colour"},
        {"init", "--force=yes"},
        {"init", "stray"},
    };
    for (const auto& args : cases) {
        RunResult result = Zovekcfg(Here(), args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_NE(result.err.find("zovekcfg: init: "), std::string::npos) << result.err;
        EXPECT_FALSE(FileExists(dir + "zovek.dat")) << args.back();
        EXPECT_FALSE(FileExists(dir + "default.dat")) << args.back();
    }
}

TEST_F(ZovekcfgTest, SetChangesOnlyTheNamedFields) {
    MainConfig mainRecord = MakeMainConfig("C:\\TG\\", 1);
    std::memset(mainRecord.reserved43, 0xAB, sizeof mainRecord.reserved43);
    WriteFile(dir + "zovek.dat", RecordBytes(mainRecord));
    ASSERT_EQ(Zovekcfg(Here(), {"init", "--force"}).status, 0);
    WriteFile(dir + "zovek.dat", RecordBytes(mainRecord));

    std::string text274(50, 'x');
    RunResult set =
        Zovekcfg(Here(), {"set", "createBases=0", "maxMessages=-32768", "flag3=1",
                          "baseFormat=squish", "setting339=255", "maxDays=65535",
                          "text274=" + text274, "text100=Grüße ░", "baseDirectory=D:\\MSGS\\"});
    ASSERT_EQ(set.status, 0) << set.err;

    auto changedMain = RecordFromBytes<MainConfig>(ReadFile(dir + "zovek.dat"));
    EXPECT_EQ(+changedMain.createBases, 0);
    EXPECT_STREQ(changedMain.systemDirectory, "C:\\TG\\");
    EXPECT_EQ(std::string(changedMain.reserved43, changedMain.reserved43 + 91),
              std::string(91, '\xAB'));
    auto defaults = RecordFromBytes<DefaultsConfig>(ReadFile(dir + "default.dat"));
    EXPECT_EQ(+defaults.maxMessages, -32768);
    EXPECT_EQ(+defaults.flag3, 1);
    EXPECT_EQ(+defaults.flag2, 0);
    EXPECT_EQ(+defaults.baseFormat, 2);
    EXPECT_EQ(+defaults.setting339, 255);
    EXPECT_EQ(+defaults.maxDays, 65535);
    EXPECT_EQ(std::string(defaults.text274), text274);
    // Typed in UTF-8, stored in code page 437.
    EXPECT_STREQ(defaults.text100,
                 "Gr\x81\xE1"
                 "e \xB0");
    EXPECT_STREQ(defaults.baseDirectory, "D:\\MSGS\\");

    RunResult show = Zovekcfg(Here(), {"show"});
    EXPECT_NE(show.out.find("\ntext100 = Grüße ░\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("\nmaxMessages = -32768\n"), std::string::npos) << show.out;
}

TEST_F(ZovekcfgTest, SetRefusesEachBadValueAndWritesNothing) {
    ASSERT_EQ(Zovekcfg(Here(), {"init"}).status, 0);
    const std::string mainBefore = ReadFile(dir + "zovek.dat");
    const std::string defaultsBefore = ReadFile(dir + "default.dat");
    struct Case {
        std::string assignment;
        std::string message;
    };
    const Case cases[] = {
        {"maxMessages=32768", "maxMessages: '32768' is out of range (-32768 to 32767)"},
        {"maxMessages=-32769", "maxMessages: '-32769' is out of range (-32768 to 32767)"},
        {"maxDays=65536", "maxDays: '65536' is out of range (0 to 65535)"},
        {"maxDays=-1", "maxDays: '-1' is out of range (0 to 65535)"},
        {"maxDays=99999999999999999999",
         "maxDays: '99999999999999999999' is out of range (0 to 65535)"},
        {"maxDays=12abc", "maxDays: '12abc' is not a whole number"},
        {"maxDays=", "maxDays: '' is not a whole number"},
        {"setting271=256", "setting271: '256' is out of range (0 to 255)"},
        {"baseFormat=hudson", "baseFormat: 'hudson' is not a whole number (nor jam, squish"},
        {"flag3=2", "flag3: '2' must be 0 or 1"},
        {"createBases=2", "createBases: '2' must be 0 or 1"},
        {"systemDirectory=C:\\TG", "systemDirectory: 'C:\\TG' must end with its separator"},
        {"baseDirectory=/" + std::string(39, 'm') + "/",
         "baseDirectory: '/" + std::string(39, 'm') + "/' has 41 characters"},
        {"text100=" + std::string(41, 't'),
         "text100: '" + std::string(41, 't') + "' has 41 characters; this text holds at most 40"},
        {"text274=" + std::string(51, 't'),
         "text274: '" + std::string(51, 't') + "' has 51 characters; this text holds at most 50"},
        {"text141=tab\there", "text141: 'tab\\x09here' holds a control character (0x09)"},
        {"text182=5 \xE2\x82\xAC",
         "text182: '5 \xE2\x82\xAC' holds the character U+20AC, which code page 437 lacks"},
        {"text223=\xFF", "text223: '\\xFF' is not valid UTF-8"},
        {"nosuchfield=1", "no field is named 'nosuchfield'"},
        {"maxDays", "'maxDays' is not NAME=VALUE"},
    };
    for (const Case& c : cases) {
        // A valid assignment beside the bad one is not applied either.
        RunResult result = Zovekcfg(Here(), {"set", "maxDays=7", c.assignment});
        EXPECT_EQ(result.status, 2) << c.assignment;
        EXPECT_NE(result.err.find("zovekcfg: set: " + c.message), std::string::npos)
            << c.assignment << "\n"
            << result.err;
        EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << c.assignment;
        EXPECT_EQ(ReadFile(dir + "zovek.dat"), mainBefore) << c.assignment;
        EXPECT_EQ(ReadFile(dir + "default.dat"), defaultsBefore) << c.assignment;
    }
    // Every problem of one command is named.
    RunResult both = Zovekcfg(Here(), {"set", "flag1=7", "text100=" + std::string(45, 'x')});
    EXPECT_NE(both.err.find("flag1"), std::string::npos) << both.err;
    EXPECT_NE(both.err.find("text100"), std::string::npos) << both.err;
}

TEST_F(ZovekcfgTest, SetAndShowFailWithoutTheFiles) {
    RunResult set = Zovekcfg(Here(), {"set", "maxDays=3"});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("default.dat"), std::string::npos) << set.err;
    EXPECT_FALSE(FileExists(dir + "default.dat"));
    EXPECT_EQ(Zovekcfg(Here(), {"show"}).status, 1);
}

TEST_F(ZovekcfgTest, ShowEscapesControlBytesAndReadsShortFilesAsZeros) {
    WriteFile(dir + "zovek.dat", RecordBytes(MakeMainConfig("C:\\TG\\", 1)));
    DefaultsConfig defaults = MakeDefaultsConfig("C:\\MSGS\\", 1);
    SetZeroTerminated(defaults.text100, "A\x1B[2J\x7F\xB0");
    std::memset(defaults.text274, 'z', sizeof defaults.text274);  // no zero byte at all
    WriteFile(dir + "default.dat", RecordBytes(defaults));
    RunResult show = Zovekcfg(Here(), {"show"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("\ntext100 = A\\x1B[2J\\x7F░\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("\ntext274 = " + std::string(81, 'z') + "\n"), std::string::npos);

    WriteFile(dir + "zovek.dat", "C:\\");
    show = Zovekcfg(Here(), {"show"});
    EXPECT_EQ(show.status, 0);
    EXPECT_NE(show.out.find("systemDirectory = C:\\\ncreateBases = 0\n"), std::string::npos);
    EXPECT_NE(show.err.find("zovek.dat holds 3 bytes"), std::string::npos) << show.err;
}

// Four records: JAM, Squish, another format, and texts that need escaping.
std::string KnownAreasFile() {
    std::vector<MessageAreaRecord> records = {
        MakeAreaRecord("FidoNet news", "FIDONEWS", 1),
        MakeAreaRecord("Squish \"quoted\" \\ area", "SQ_AREA", 41),
        MakeAreaRecord("Hudson base", "HUDSON", 42),
        MakeAreaRecord("Bell\x07 and \xB0", "ODD", 4294967295u),
    };
    records[0].baseFormat = BaseFormatJam;
    records[1].baseFormat = BaseFormatSquish;
    records[2].baseFormat = 7;
    records[3].baseFormat = BaseFormatJam;
    return AreaFileBytes(records);
}

TEST_F(ZovekcfgTest, AreasListsAKnownFileAsTableAndJson) {
    WriteFile(dir + "MAREAS.DAT", KnownAreasFile());
    RunResult table = Zovekcfg(Here(), {"areas", "MAREAS.DAT"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out,
              "#         Seq  Base      Format     Description\n"
              "1           1  FIDONEWS  JAM        FidoNet news\n"
              "2          41  SQ_AREA   Squish     Squish \"quoted\" \\ area\n"
              "3          42  HUDSON    other (7)  Hudson base\n"
              "4  4294967295  ODD       JAM        Bell\\x07 and ░\n"
              "4 areas in MAREAS.DAT\n");

    RunResult json = Zovekcfg(Here(), {"areas", "--json", "MAREAS.DAT"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "{\n"
              "  \"file\": \"MAREAS.DAT\",\n"
              "  \"areas\": [\n"
              "    {\"number\": 1, \"sequenceNumber\": 1, \"baseName\": \"FIDONEWS\", "
              "\"baseFormat\": 1, \"format\": \"JAM\", \"description\": \"FidoNet news\"},\n"
              "    {\"number\": 2, \"sequenceNumber\": 41, \"baseName\": \"SQ_AREA\", "
              "\"baseFormat\": 2, \"format\": \"Squish\", "
              "\"description\": \"Squish \\\"quoted\\\" \\\\ area\"},\n"
              "    {\"number\": 3, \"sequenceNumber\": 42, \"baseName\": \"HUDSON\", "
              "\"baseFormat\": 7, \"format\": \"other (7)\", \"description\": \"Hudson base\"},\n"
              "    {\"number\": 4, \"sequenceNumber\": 4294967295, \"baseName\": \"ODD\", "
              "\"baseFormat\": 1, \"format\": \"JAM\", \"description\": \"Bell\\u0007 and ░\"}\n"
              "  ],\n"
              "  \"fragmentBytes\": 0\n"
              "}\n");
}

TEST_F(ZovekcfgTest, AreasReportsADamagedFileAfterItsWholeRecords) {
    WriteFile(dir + "MAREAS.DAT", KnownAreasFile() + std::string(17, '\0'));
    RunResult table = Zovekcfg(Here(), {"areas", "MAREAS.DAT"});
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.out.find("4 areas in MAREAS.DAT"), std::string::npos) << table.out;
    EXPECT_NE(table.err.find("damaged: its 1537 bytes are not a whole number of 380-byte "
                             "records (17 bytes follow the last whole record)"),
              std::string::npos)
        << table.err;
    RunResult json = Zovekcfg(Here(), {"areas", "MAREAS.DAT", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"fragmentBytes\": 17\n"), std::string::npos) << json.out;

    WriteFile(dir + "EMPTY.DAT", "");
    RunResult empty = Zovekcfg(Here(), {"areas", "--json", "EMPTY.DAT"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.out.find("\"areas\": [],\n"), std::string::npos) << empty.out;
}

TEST_F(ZovekcfgTest, AreasFollowsZovekDatThroughMappedDosDrives) {
    // The host directories in lower case, the DOS paths in upper case.
    std::string data = dir + "tg/data/";
    ASSERT_EQ(std::system(("mkdir -p " + Quote(data)).c_str()), 0);
    WriteFile(dir + "zovek.dat", RecordBytes(MakeMainConfig("X:\\TG\\", 1)));
    WriteFile(dir + "tg/CONFIG.TG", ConfigTgBytes("X:\\TG\\DATA\\"));
    WriteFile(data + "MAREAS.DAT", KnownAreasFile());

    RunResult mapped = Zovekcfg(Here(), {"areas"}, "ZOVEK_DRIVE_X=" + Quote(Here()));
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    EXPECT_NE(mapped.out.find("4 areas in " + data + "MAREAS.DAT\n"), std::string::npos)
        << mapped.out;

    // Named once, in zovekcfg's words: the file as zovek.dat leads to it,
    // why it cannot be read, and what to set.
    RunResult unmapped = Zovekcfg(Here(), {"areas"}, "env -u ZOVEK_DRIVE_X");
    EXPECT_EQ(unmapped.status, 1);
    EXPECT_EQ(unmapped.err,
              "zovekcfg: areas: cannot open Telegard configuration X:\\TG\\CONFIG.TG: drive X: is "
              "not mapped to a host directory; set ZOVEK_DRIVE_X to the host directory that "
              "holds that drive, or map it in zovek.ini with zovekcfg drive X: DIR\n");

    RunResult missing = Zovekcfg(Here(), {"areas", "NOSUCH.DAT"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("NOSUCH.DAT"), std::string::npos) << missing.err;
}

// zovek.ini maps the drive as the variable does; the variable, when set,
// goes before it; a zovek.ini that cannot be used is named with its line.
TEST_F(ZovekcfgTest, AreasFollowsTheDrivesOfZovekIni) {
    std::string data = dir + "tg/data/";
    ASSERT_EQ(std::system(("mkdir -p " + Quote(data)).c_str()), 0);
    WriteFile(dir + "zovek.dat", RecordBytes(MakeMainConfig("X:\\TG\\", 1)));
    WriteFile(dir + "tg/CONFIG.TG", ConfigTgBytes("X:\\TG\\DATA\\"));
    WriteFile(data + "MAREAS.DAT", KnownAreasFile());
    WriteFile(dir + "zovek.ini", "[drives]\nx = " + Here() + "\n");

    RunResult mapped = Zovekcfg(Here(), {"areas"}, "env -u ZOVEK_DRIVE_X");
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    EXPECT_NE(mapped.out.find("4 areas in " + data + "MAREAS.DAT\n"), std::string::npos)
        << mapped.out;

    RunResult overridden = Zovekcfg(Here(), {"areas"}, "ZOVEK_DRIVE_X=" + Quote(dir + "tg"));
    EXPECT_EQ(overridden.status, 1);
    EXPECT_NE(overridden.err.find(dir + "tg/TG/CONFIG.TG"), std::string::npos) << overridden.err;

    WriteFile(dir + "zovek.ini", "[drives]\nx = " + Here() + "\nXY = /srv\n");
    RunResult bad = Zovekcfg(Here(), {"areas"}, "env -u ZOVEK_DRIVE_X");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "zovekcfg: areas: zovek.ini line 3: \"XY\" in [drives] is not a drive letter A to "
              "Z\n");

    // Only a regular file is read: a FIFO without a writer does not hold the open.
    std::filesystem::remove(dir + "zovek.ini");
    ASSERT_EQ(mkfifo((dir + "zovek.ini").c_str(), 0600), 0);
    RunResult fifo = Zovekcfg(Here(), {"areas"}, "env -u ZOVEK_DRIVE_X");
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, "zovekcfg: areas: zovek.ini: is not a regular file but a FIFO\n");
}

// Set, list and remove, line by line: the comments, the other section and
// the order stay; a mapping's own comment stays with it; no file is made.
TEST_F(ZovekcfgTest, DriveSetsListsAndRemovesKeepingTheRestOfTheFile) {
    ASSERT_EQ(std::system(("mkdir -p " + Quote(dir + "c") + " " + Quote(dir + "e")).c_str()), 0);
    const std::string head = "; host settings\n[drives]\n";
    const std::string tail = "# more\n[bases]\nextensions = lower\n";
    WriteFile(dir + "zovek.ini", head + "c = /old   ; the BBS drive\n" + tail);
    const std::string noVariables = "env -u ZOVEK_DRIVE_C -u ZOVEK_DRIVE_E";

    RunResult set = Zovekcfg(Here(), {"drive", "c:", dir + "c"}, noVariables);
    ASSERT_EQ(set.status, 0) << set.err;
    RunResult added = Zovekcfg(Here(), {"drive", "E", "e"}, noVariables);
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(ReadFile(dir + "zovek.ini"),
              head + "C = " + dir + "c   ; the BBS drive\nE = e\n" + tail);

    RunResult listed = Zovekcfg(Here(), {"drive"}, "env -u ZOVEK_DRIVE_C ZOVEK_DRIVE_E=/env");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "C: " + dir + "c  (zovek.ini line 3)\n" +
                              "E: /env  (ZOVEK_DRIVE_E, in place of e at zovek.ini line 4)\n");

    RunResult removed = Zovekcfg(Here(), {"drive", "--remove", "C:"}, noVariables);
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), head + "E = e\n" + tail);

    RemoveTree(dir + "zovek.ini");
    RunResult made = Zovekcfg(Here(), {"drive", "X:", "c"}, noVariables);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), "[drives]\nX = c\n");
    RunResult none = Zovekcfg(Here(), {"drive", "--remove", "X:"}, noVariables);
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(Zovekcfg(Here(), {"drive"}, noVariables).out,
              "No drive is mapped: zovek.ini maps none, and no ZOVEK_DRIVE_X is set.\n");
}

// What drive refuses, each time with the file as it was.
TEST_F(ZovekcfgTest, DriveRefusesAndWritesNothing) {
    struct Case {
        std::string file;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string good = "[drives]\nC = .\n";
    const Case cases[] = {
        {good, {"drive", "D:", "nosuch"}, 1, "'nosuch': No such file or directory"},
        {good, {"drive", "D:", "zovek.ini"}, 1, "'zovek.ini': Not a directory"},
        {good, {"drive", "D:", "a ;b", "--force"}, 2, "'a ;b' cannot be written in zovek.ini"},
        {good, {"drive", "--remove", "D:"}, 1, "zovek.ini maps no drive D:"},
        {good, {"drive", "CD", "."}, 2, "'CD' is not a drive letter (C: or C)"},
        {good, {"drive", "D:"}, 2, "needs the host directory for drive D:"},
        {good, {"drive", "--remove", "C:", "."}, 2, "--remove takes the drive alone"},
        {"[drives]\nC = .\nextensions = dos\n", {"drive", "D:", "."}, 1,
         "zovekcfg: drive: zovek.ini line 3: \"extensions\" in [drives] is not a drive letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        WriteFile(dir + "zovek.ini", c.file);
        RunResult result = Zovekcfg(Here(), c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(dir + "zovek.ini"), c.file);
    }
}

// select edits [select] line by line: a key's last line takes new patterns
// while they fit, then a new line follows; a line left without patterns
// goes; comments, other sections and order stay.
TEST_F(ZovekcfgTest, SelectListsAddsAndRemovesKeepingTheRestOfTheFile) {
    EXPECT_EQ(Zovekcfg(Here(), {"select"}).out,
              "Every echo is selected: zovek.ini has no pattern in [select].\n");
    ASSERT_EQ(Zovekcfg(Here(), {"select", "only", "FIDO*"}).status, 0);
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), "[select]\nonly = FIDO*\n");

    const std::string head = "; mine\r\n[drives]\r\nC = /x ; c\r\n[select]\r\n";
    const std::string tail = "\r\n[bases]\r\nextensions = lower\r\n";
    WriteFile(dir + "zovek.ini", head + "except = X* ; never these\r\n" + tail);
    const std::string longer(40, 'L');
    RunResult added = Zovekcfg(Here(), {"select", "only", "A?", longer + "1", "a?", longer + "2"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.err, "zovekcfg: select: note: 'a?' is in only already\n");
    ASSERT_EQ(Zovekcfg(Here(), {"select", "except", "*.TEST"}).status, 0);
    EXPECT_EQ(ReadFile(dir + "zovek.ini"), head + "except = X* *.TEST ; never these\r\n" +
                                               "only = A? " + longer + "1\r\n" + "only = " +
                                               longer + "2\r\n" + tail);
    EXPECT_EQ(Zovekcfg(Here(), {"select"}).out,
              "except = X* *.TEST  (zovek.ini line 5)\n"
              "only = A? " + longer + "1  (zovek.ini line 6)\n"
              "only = " + longer + "2  (zovek.ini line 7)\n");

    // Case-blind, from every line that holds the pattern.
    RunResult removed = Zovekcfg(Here(), {"select", "--remove", "x*", longer + "2", "a?"});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(ReadFile(dir + "zovek.ini"),
              head + "except = *.TEST ; never these\r\n" + "only = " + longer + "1\r\n" + tail);
}

TEST_F(ZovekcfgTest, SelectRefusesAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string file = "[select]\nonly = A*\n";
    const Case cases[] = {
        {{"select", "--remove", "B*", "A*"}, 1, "has no pattern 'B*'; nothing was written"},
        {{"select", "all", "A*"}, 2, "'all' is neither only nor except"},
        {{"select", "only"}, 2, "only needs at least one PATTERN"},
        {{"select", "--remove"}, 2, "--remove needs at least one PATTERN"},
        {{"select", "only", ";X"}, 2, "';X' begins with ';'"},
        {{"select", "except", "caf\xC3\xA9"}, 2, "is not printable ASCII"},
        {{"select", "except", "A B"}, 2, "is not printable ASCII (or a blank)"},
        {{"select", "except", std::string(200, 'X')}, 2, "is longer than 197 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        WriteFile(dir + "zovek.ini", file);
        RunResult result = Zovekcfg(Here(), c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(dir + "zovek.ini"), file);
    }
    WriteFile(dir + "zovek.ini", "[select]\nonly =\n");
    RunResult broken = Zovekcfg(Here(), {"select", "only", "B*"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "zovekcfg: select: zovek.ini line 2: only has no pattern\n");
}

// A data directory in CONFIG.TG with an escape sequence and a byte that is
// not UTF-8: the table and the messages show them as \xNN; the JSON escapes
// the control byte and reads the other as Latin-1, so that it stays UTF-8.
TEST_F(ZovekcfgTest, AreasShowsPathsFromFilesWithoutTheirControlBytes) {
    const std::string dataPath = "d\x1B[31m\xFFX/";
    ASSERT_EQ(std::system(("mkdir " + Quote(dir + dataPath)).c_str()), 0);
    WriteFile(dir + "zovek.dat", RecordBytes(MakeMainConfig("", 1)));
    WriteFile(dir + "CONFIG.TG", ConfigTgBytes(dataPath));
    WriteFile(dir + dataPath + "MAREAS.DAT", KnownAreasFile());
    auto hasRawByte = [](const std::string& text) {
        return text.find_first_of("\x1B\xFF") != std::string::npos;
    };

    RunResult table = Zovekcfg(Here(), {"areas"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("4 areas in d\\x1B[31m\\xFFX/MAREAS.DAT\n"), std::string::npos)
        << table.out;
    EXPECT_FALSE(hasRawByte(table.out));

    RunResult json = Zovekcfg(Here(), {"areas", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"file\": \"d\\u001b[31mÿX/MAREAS.DAT\","), std::string::npos)
        << json.out;
    EXPECT_FALSE(hasRawByte(json.out));
    // A strict reader takes it: valid UTF-8, the same texts.
    nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["file"], "d\x1B[31m\xC3\xBFX/MAREAS.DAT");
    EXPECT_EQ(parsed["areas"][3]["description"], "Bell\x07 and \xE2\x96\x91");

    RemoveTree(dir + dataPath);
    RunResult missing = Zovekcfg(Here(), {"areas"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("d\\x1B[31m\\xFFX/MAREAS.DAT"), std::string::npos) << missing.err;
    EXPECT_FALSE(hasRawByte(missing.err));
}

// The usage lists every command of the table, in its order; each has its
// help, and the help of help names it.
TEST_F(ZovekcfgTest, EveryCommandIsInTheHelpOfHelp) {
    const RunResult usage = Zovekcfg(Here(), {"--help"});
    const RunResult helpOfHelp = Zovekcfg(Here(), {"help", "help"});
    ASSERT_EQ(usage.status, 0);
    std::istringstream lines(usage.out.substr(usage.out.find("Commands:\n")));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> commands;
    while (std::getline(lines, line) && !line.empty()) {
        if (line.rfind("  ", 0) == 0 && line[2] != ' ') {
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    std::vector<std::string> table;
    for (const Command* command : CommandTable()) {
        table.emplace_back(command->name);
    }
    EXPECT_EQ(commands, table) << usage.out;
    for (const std::string& command : commands) {
        EXPECT_EQ(Zovekcfg(Here(), {"help", command}).status, 0) << command;
        const std::string named = command + (command == "help" ? "." : ",");
        EXPECT_TRUE(helpOfHelp.out.find(" " + named) != std::string::npos ||
                    helpOfHelp.out.find("\n" + named) != std::string::npos)
            << command << " is not named in:\n" << helpOfHelp.out;
    }
}

TEST_F(ZovekcfgTest, HelpAndBadUse) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;  // expected in standard output (0) or standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: zovekcfg COMMAND"},
        {{"help", "set"}, 0, "Usage: zovekcfg set NAME=VALUE"},
        {{"areas", "--help"}, 0, "Usage: zovekcfg areas"},
        {{"--version"}, 0, "zovekcfg 1.00"},
        {{}, 2, "Usage: zovekcfg COMMAND"},
        {{"frobnicate"}, 2, "zovekcfg: unknown command 'frobnicate'"},
        {{"help", "frobnicate"}, 2, "no command is named 'frobnicate'"},
        {{"help", "help"}, 0, "Usage: zovekcfg help [COMMAND]"},
        {{"show", "extra"}, 2, "zovekcfg: show: takes no arguments"},
        {{"set"}, 2, "zovekcfg: set: needs at least one NAME=VALUE"},
        {{"areas", "--xml"}, 2, "zovekcfg: areas: unknown option '--xml'"},
        {{"areas", "A.DAT", "B.DAT"}, 2, "zovekcfg: areas: takes one PATH ('B.DAT' is a second)"},
        {{"areas", "--json=yes"}, 2, "zovekcfg: areas: --json takes no value"},
        {{"init", "--system"},
         2,
         "zovekcfg: init: --system needs a directory\n"
         "Try 'zovekcfg help init'.\n"},
        {{"init", "--format"}, 2, "zovekcfg: init: --format needs jam, squish or none"},
        {{"demo"}, 2, "zovekcfg: demo: needs the directory"},
    };
    for (const Case& c : cases) {
        RunResult result = Zovekcfg(Here(), c.args);
        EXPECT_EQ(result.status, c.status) << c.text;
        const std::string& shown = c.status == 0 ? result.out : result.err;
        EXPECT_NE(shown.find(c.text), std::string::npos) << c.text << "\n" << shown;
    }
}

TEST_F(ZovekcfgTest, DemoRefusesADirectoryThatIsNotEmpty) {
    ASSERT_EQ(std::system(("mkdir " + Quote(dir + "demo")).c_str()), 0);
    WriteFile(dir + "demo/notes.txt", "mine");
    RunResult demo = Zovekcfg(Here(), {"demo", "demo"});
    EXPECT_EQ(demo.status, 1);
    EXPECT_NE(demo.err.find("is not empty"), std::string::npos) << demo.err;
    EXPECT_FALSE(FileExists(dir + "demo/zovek.dat"));
    ASSERT_EQ(Zovekcfg(Here(), {"demo", "demo", "--force"}).status, 0);
    EXPECT_EQ(ReadFile(dir + "demo/notes.txt"), "mine");
    EXPECT_TRUE(FileExists(dir + "demo/zovek.dat"));

    // Even with --force, a directory where a demo file goes stops it before
    // any file is written.
    ASSERT_EQ(std::system(("mkdir -p " + Quote(dir + "other/tg/data/MAREAS.IDX")).c_str()), 0);
    RunResult blocked = Zovekcfg(Here(), {"demo", "other", "--force"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("other/tg/data/MAREAS.IDX: is a directory"), std::string::npos)
        << blocked.err;
    for (const char* file :
         {"zovek.dat", "default.dat", "tg/CONFIG.TG", "tg/data/MAREAS.DAT", "BACKBONE.NA"}) {
        EXPECT_FALSE(FileExists(dir + "other/" + file)) << file;
    }
}

struct NewArea {
    const char* baseName;
    const char* description;
};

// What the demo's echolist adds: every echo but FIDONEWS, BBS_ADS and
// RETROCOMPUTING (indexed) and CON (a device), numbered on from 5.
const NewArea DemoNewAreas[] = {
    {"SYSOP_CH", "Sysops talking shop"},
    {"DOS_HELP", "MS-DOS questions and answers"},
    {"TELEGARD", "Telegard BBS software support"},
    {"ECHO_NEW", "Announcements of new echoes"},
    {"NODELIST", "Nodelist updates and discussion"},
    {"ASM_CODE", "Assembly language programming"},
    {"C_ECHO", "C programming, compilers and libraries"},
    {"PASCAL", "Turbo Pascal and its friends"},
    {"MODEMS", "Modems, init strings and line noise"},
    {"ANSI_ART", "ANSI and ASCII art, the scene and its "},
    {"DOORGAME", "BBS door games"},
    {"TRADEWAR", "Trade Wars strategy and tips"},
    {"HAM_RADI", "Amateur radio operators"},
    {"WEATHER", "Weather watchers and storm chasers"},
    {"GARDENS", "Gardens, seeds and compost"},
    {"COOKING", "Recipes and kitchen talk"},
    {"SCIFI", "Science fiction books, films and telev"},
    {"MUSIC_GE", "Synthesizers, trackers and MIDI"},
    {"OS2_USER", "OS/2 users helping each other"},
    {"COMPDOS", "Miscellaneous DOS topics"},
    {"FLIGHT_S", "Flight simulators and virtual airlines"},
    {"CHESS", "Chess by mail and over the wire"},
    {"HUMOR", "Jokes and light reading"},
    {"PHOTO", "Cameras, darkrooms and scanners"},
    {"BIKES", "Bicycles and motorcycles"},
    {"AQUARIUM", "Fish keeping and aquariums"},
    {"FIX_IT", "Electronics repair"},
    {"SHAREWAR", "Shareware authors and registrations"},
    {"VIRUS_AL", "Virus alerts and system security"},
    {"GENEALOG", "Family history research"},
    {"ASTRONOM", "Telescopes, stars and the night sky"},
    {"BOOKS", "Books, reviews and recommendations"},
};

TEST_F(ZovekcfgTest, DemoRunAddsExactlyTheEchoesItLacks) {
    ASSERT_EQ(Zovekcfg(Here(), {"demo", "demo"}).status, 0);
    std::string demo = dir + "demo/";
    const std::string indexBefore = ReadFile(demo + "tg/data/MAREAS.IDX");
    RunResult before = Zovekcfg(WithoutSlash(demo), {"areas"});
    ASSERT_EQ(before.status, 0) << before.err;
    ASSERT_NE(before.out.find("4 areas in tg/data/MAREAS.DAT"), std::string::npos);

    RunResult run = RunIn(WithoutSlash(demo), ZOVEK_BINARY, {"BACKBONE.NA"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("INDEX BUILD ALL"), std::string::npos) << run.out;

    RunResult after = Zovekcfg(WithoutSlash(demo), {"areas"});
    ASSERT_EQ(after.status, 0) << after.err;
    // The areas the demo starts with, then the new ones numbered on.
    std::string expected =
        " #  Seq  Base      Format  Description\n"
        " 1    1  GENERAL   JAM     Local chatter for callers\n"
        " 2    2  FIDONEWS  JAM     FidoNet weekly news and views\n"
        " 3    3  BBS_ADS   JAM     Bulletin board system adverts\n"
        " 4    5  RETROCOM  JAM     Vintage computers and restoration\n";
    uint32_t sequence = 6;
    for (const NewArea& area : DemoNewAreas) {
        char line[128];
        std::snprintf(line, sizeof line, "%2zu  %3u  %-8s  JAM     %s\n",
                      static_cast<size_t>(sequence - 1), sequence, area.baseName, area.description);
        expected += line;
        ++sequence;
        EXPECT_TRUE(FileExists(demo + "msgbase/" + area.baseName + ".JDT")) << area.baseName;
    }
    expected += "36 areas in tg/data/MAREAS.DAT\n";
    EXPECT_EQ(after.out, expected);
    EXPECT_EQ(ReadFile(demo + "tg/data/MAREAS.IDX"), indexBefore);
    EXPECT_FALSE(FileExists(demo + "msgbase/CON.JDT"));
}

}  // namespace
