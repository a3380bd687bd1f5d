#include "areas/area_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "echoes/run_failure.h"
#include "platform/dos.h"
#include "tests/support/fixtures.h"

namespace {

const std::string MainLine = "   \xC3 Main configuration";
const std::string DefaultsLine = "   \xC3 Defaults configuration";
const std::string TelegardLine = "   \xC3 Telegard configuration";
const std::string AreasLine = "   \xC0 Telegard areas";

// What the load reported, in order: progress lines as they are, and the
// failure's message prefixed with "fatal: ".
std::vector<std::string> events;

void RecordProgress(const char* line) {
    events.push_back(line);
}
void RecordFatal(const char* message) {
    events.push_back(std::string("fatal: ") + message);
}

// The last load's failure, when it failed.
ConfigFailure lastFailure;

void RunLoad(Configuration& config) {
    config = Configuration{};
    lastFailure = ConfigFailure{};
    if (!LoadConfiguration(config, RecordProgress, &lastFailure)) {
        RecordFatal(ConfigRunFailure(lastFailure).message);
    }
}

class LoadConfigurationTest : public ::testing::Test {
  protected:
    void TearDown() override {
        DosCloseAll();
        if (!previousDirectory.empty()) {
            ChangeDirectory(previousDirectory);
        }
        if (!installation.root.empty()) {
            RemoveTree(installation.root);
        }
    }

    // Builds the installation, runs the load from its root, gives the events.
    std::vector<std::string> Load(const InstallationOptions& options = {}) {
        installation = MakeInstallation("config", options);
        return LoadHere();
    }

    std::vector<std::string> LoadHere() {
        if (previousDirectory.empty()) {
            previousDirectory = ChangeDirectory(installation.root);
        }
        events.clear();
        RunLoad(config);
        return events;
    }

    Installation installation;
    std::string previousDirectory;
    Configuration config;
};

TEST_F(LoadConfigurationTest, ReadsEveryFileAndReportsEachInOrder) {
    InstallationOptions options;
    options.records = {MakeAreaRecord("One", "ONE", 1), MakeAreaRecord("Two", "TWO", 7)};
    EXPECT_EQ(Load(options),
              (std::vector<std::string>{MainLine, DefaultsLine, TelegardLine, AreasLine}));
    EXPECT_EQ(uint16_t{config.mainConfig.createBases}, 1);
    EXPECT_EQ(std::string(config.messageBaseDirectory), installation.baseDirectory);
    EXPECT_EQ(std::string(config.telegardConfig.dataPath), installation.dataDirectory);
    EXPECT_EQ(config.areasFilePath, installation.areasFile);
    EXPECT_EQ(LengthPrefixedText(config.areaTemplate.baseName), "TWO");
    EXPECT_EQ(uint32_t{config.areaTemplate.sequenceNumber}, 7u);
}

TEST_F(LoadConfigurationTest, EachFileThatCannotBeOpenedEndsTheLoadWithItsMessage) {
    struct Case {
        const char* name;
        bool InstallationOptions::*missing;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"zovek.dat",
         &InstallationOptions::writeMainConfig,
         {"fatal: Error opening configuration!\n"}},
        {"default.dat",
         &InstallationOptions::writeDefaults,
         {MainLine, "fatal: Error opening defaults configuration!\n"}},
        {"CONFIG.TG",
         &InstallationOptions::writeTelegardConfig,
         {MainLine, DefaultsLine, "fatal: Error opening Telegard configuration!\n"}},
        {"MAREAS.DAT",
         &InstallationOptions::writeAreaFile,
         {MainLine, DefaultsLine, TelegardLine, "fatal: Error opening Telegard areas file!\n"}},
    };
    for (const Case& c : cases) {
        InstallationOptions options;
        options.*c.missing = false;
        Installation made = MakeInstallation("missing", options);
        std::string previous = ChangeDirectory(made.root);
        events.clear();
        RunLoad(config);
        EXPECT_EQ(events, c.expected) << "missing " << c.name;
        ChangeDirectory(previous);
        RemoveTree(made.root);
    }
}

TEST_F(LoadConfigurationTest, AreaFileOfPartialRecordsIsRefusedBeforeItsProgressLine) {
    const std::vector<std::string> damaged = {MainLine, DefaultsLine, TelegardLine,
                                              "fatal: Error: Telegard areas file is damaged!\n"};
    const std::vector<std::string> whole = {MainLine, DefaultsLine, TelegardLine, AreasLine};
    const struct {
        size_t size;
        bool accepted;
    } cases[] = {{0, true},    {1, false},   {379, false}, {380, true},
                 {381, false}, {759, false}, {760, true}};
    for (const auto& c : cases) {
        std::string bytes(c.size, '\x11');
        InstallationOptions options;
        options.areaFileBytes = bytes;
        Installation made = MakeInstallation("damaged", options);
        std::string previous = ChangeDirectory(made.root);
        events.clear();
        RunLoad(config);
        EXPECT_EQ(events, c.accepted ? whole : damaged) << c.size << " bytes";
        EXPECT_EQ(ReadFile(made.areasFile), bytes) << "the file is only read";
        ChangeDirectory(previous);
        RemoveTree(made.root);
    }
}

TEST_F(LoadConfigurationTest, EmptyFilesLoadAsZerosAndPathsBecomeRelative) {
    InstallationOptions options;
    options.writeMainConfig = false;
    options.writeDefaults = false;
    options.writeAreaFile = false;
    installation = MakeInstallation("empty", options);
    // An empty zovek.dat leads to CONFIG.TG in the current directory, and an
    // empty CONFIG.TG to MAREAS.DAT there.
    WriteFile(installation.root + "zovek.dat", "");
    WriteFile(installation.root + "default.dat", "");
    WriteFile(installation.root + "CONFIG.TG", "");
    WriteFile(installation.root + "MAREAS.DAT", "");
    EXPECT_EQ(LoadHere(),
              (std::vector<std::string>{MainLine, DefaultsLine, TelegardLine, AreasLine}));
    EXPECT_EQ(config.areasFilePath, "MAREAS.DAT");
    EXPECT_EQ(std::string(config.messageBaseDirectory), "");
    EXPECT_EQ(uint16_t{config.mainConfig.createBases}, 0);
    MessageAreaRecord expected;
    std::memset(&expected, 0, sizeof expected);
    expected.setting272 = 1;
    expected.setting273 = 1;
    EXPECT_EQ(RecordBytes(config.areaTemplate), RecordBytes(expected));
}

TEST_F(LoadConfigurationTest, TemplateLaysTheDefaultsOverTheLastRecord) {
    MessageAreaRecord last;
    std::memset(&last, '\xEE', sizeof last);
    last.sequenceNumber = 41;
    last.areaFlags = 0xFFFF;
    InstallationOptions options;
    options.records = {MakeAreaRecord("First", "FIRST", 39), MakeAreaRecord("Second", "SECOND", 40),
                       last};
    installation = MakeInstallation("template", options);

    DefaultsConfig d = MakeDefaultsConfig(std::string(40, 'B'), 0x0101);
    SetZeroTerminated(d.text100, "ABCDE");
    SetZeroTerminated(d.text141, "");
    SetZeroTerminated(d.text182, "x");
    SetZeroTerminated(d.text223, std::string(39, 'W'));
    SetZeroTerminated(d.text274, std::string(50, 'Z'));
    d.setting271 = 0x3371;
    d.setting325 = 0x3325;
    d.setting326 = 0x3326;
    d.setting327 = 0x3327;
    d.setting328 = 0x3328;
    d.setting329 = 0x3329;
    d.setting330 = 0x3330;
    d.setting339 = 0x3339;
    d.maxMessages = -5;
    d.maxDays = 0x1234;
    d.flag3 = 1;
    d.flag5 = 2;   // bit 0 clear: sets nothing
    d.flag10 = 3;  // bit 0 set
    WriteFile(installation.root + "default.dat", RecordBytes(d));
    LoadHere();

    // Every byte the template does not set stays the last record's; text91
    // is emptied.
    MessageAreaRecord expected = last;
    expected.text91[0] = 0;  // emptied; the rest of its bytes stay
    std::memcpy(expected.baseDirectory, ("\x28" + std::string(40, 'B')).data(), 41);
    std::memcpy(expected.text100,
                "\x05"
                "ABCDE",
                7);  // with the zero byte
    expected.text141[0] = 0;
    std::memcpy(expected.text182, "\x01x", 3);
    std::memcpy(expected.text223, ("\x27" + std::string(39, 'W')).data(), 41);
    std::memcpy(expected.text274, ("\x32" + std::string(50, 'Z')).data(), 51);
    expected.maxMessages = 0xFFFB;
    expected.maxDays = 0x1234;
    expected.areaFlags = 0x0408;
    expected.baseFormat = 1;
    expected.setting271 = 0x71;
    expected.setting272 = 1;
    expected.setting273 = 1;
    expected.setting325 = 0x25;
    expected.setting326 = 0x26;
    expected.setting327 = 0x27;
    expected.setting328 = 0x28;
    expected.setting329 = 0x29;
    expected.setting330 = 0x30;
    expected.setting339 = 0x39;
    std::string got = RecordBytes(config.areaTemplate);
    std::string want = RecordBytes(expected);
    for (size_t i = 0; i < MessageAreaRecordSize; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(got[i]), static_cast<unsigned char>(want[i]))
            << "offset " << i;
    }
    EXPECT_EQ(uint32_t{config.areaTemplate.sequenceNumber}, 41u);
}

TEST_F(LoadConfigurationTest, FieldsWithoutZeroBytesAreTakenWholeAndCutWhereCopied) {
    // A 41-character system directory, relative to the root, with no zero byte.
    const std::string systemDirectory = std::string(40, 's') + "/";
    InstallationOptions options;
    options.writeMainConfig = false;
    options.writeDefaults = false;
    installation = MakeInstallation("nozero", options);
    std::filesystem::create_directories(installation.root + systemDirectory);
    WriteFile(installation.root + systemDirectory + "CONFIG.TG",
              ConfigTgBytes(installation.dataDirectory));
    MainConfig main = MakeMainConfig("", 1);
    std::memcpy(main.systemDirectory, systemDirectory.data(), sizeof main.systemDirectory);
    WriteFile(installation.root + "zovek.dat", RecordBytes(main));

    DefaultsConfig d = MakeDefaultsConfig("", 1);
    const std::string baseDirectory = std::string(40, 'b') + "/";
    std::memcpy(d.baseDirectory, baseDirectory.data(), sizeof d.baseDirectory);
    std::memset(d.text100, 'c', sizeof d.text100);
    std::string longText;
    for (size_t i = 0; i < sizeof d.text274; ++i) {
        longText += static_cast<char>('0' + i % 10);
    }
    std::memcpy(d.text274, longText.data(), sizeof d.text274);
    d.setting325 = 0x77;
    WriteFile(installation.root + "default.dat", RecordBytes(d));

    EXPECT_EQ(LoadHere(),
              (std::vector<std::string>{MainLine, DefaultsLine, TelegardLine, AreasLine}));
    EXPECT_EQ(std::string(config.messageBaseDirectory), baseDirectory);
    EXPECT_EQ(LengthPrefixedText(config.areaTemplate.baseDirectory), baseDirectory.substr(0, 40));
    EXPECT_EQ(LengthPrefixedText(config.areaTemplate.text100), std::string(40, 'c'));
    EXPECT_EQ(LengthPrefixedText(config.areaTemplate.text274), longText.substr(0, 50));
    EXPECT_EQ(config.areaTemplate.setting325, 0x77) << "the cut text stays inside its field";
}

TEST_F(LoadConfigurationTest, LongDataPathWorks) {
    installation = MakeInstallation("longpath");
    std::string deep = installation.root;
    for (int level = 0; level < 6; ++level) {
        deep += std::string(30, static_cast<char>('a' + level)) + "/";
    }
    std::filesystem::create_directories(deep);
    WriteFile(deep + "MAREAS.DAT", RecordBytes(MakeAreaRecord("Deep", "DEEP", 5)));
    WriteFile(installation.systemDirectory + "CONFIG.TG", ConfigTgBytes(deep));
    ASSERT_GT(deep.size(), PathBufferSize);
    EXPECT_EQ(LoadHere(),
              (std::vector<std::string>{MainLine, DefaultsLine, TelegardLine, AreasLine}));
    EXPECT_EQ(config.areasFilePath, deep + "MAREAS.DAT");
    EXPECT_EQ(uint32_t{config.areaTemplate.sequenceNumber}, 5u);
}

}  // namespace
