// An echolist read into a board of another code page than 437: a UTF-8 list's
// characters become the board's bytes, a list in the board's code page is its
// bytes, a list in a third code page is converted; a character the board's
// code page lacks is '?' (and the tag that holds one is outside it).
#include <gtest/gtest.h>

#include <string>

#include "echoes/echo_entry.h"
#include "echoes/installation.h"
#include "echoes/opening.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "tests/support/fixtures.h"

namespace {

struct Read {
    std::string wholeTag;
    std::string description;
    bool outside;
    bool listUtf8;
    std::string listTag;
    std::string listDescription;
};

Read ReadFirst(const std::string& ini, const std::string& bytes) {
    HostSettings settings{};
    std::string problem;
    EXPECT_TRUE(ParseHostSettings(ini, &settings, &problem)) << problem;
    ResetPc();
    const std::string dir = MakeTempDir("board");
    WriteFile(dir + "ECHOES.NA", bytes);
    const OpenedEcholist opened = OpenEcholist(dir + "ECHOES.NA", settings.echolistEncoding);
    Read read{};
    if (opened.stream != nullptr) {
        Echolist echolist(opened.stream, opened.text, settings);
        EchoEntry entry{};
        EXPECT_TRUE(ReadEchoEntry(echolist, entry));
        read = {entry.wholeTag,
                entry.description,
                entry.tagOutsideCodePage,
                entry.listText == EcholistText::Utf8,
                entry.listTag,
                entry.listDescription};
        DosClose(opened.stream);
    }
    RemoveTree(dir);
    return read;
}

// "RU.ОБЩИЙ Общий" in UTF-8 and in code page 866.
const std::string RussianUtf8 = "RU.\u041E\u0411\u0429\u0418\u0419 \u041E\u0431\u0449\u0438\u0439";
const std::string TagIn866 = "RU.\x8E\x81\x99\x88\x89";
const std::string DescriptionIn866 = "\x8E\xA1\xE9\xA8\xA9";
const std::string Board866 = "[board]\ncodepage = 866\n";

TEST(BoardCodePage, AListIsReadIntoTheBoardsBytes) {
    struct Case {
        const char* name;
        std::string ini;
        std::string bytes;
        Read read;
    };
    const Case cases[] = {
        {"UTF-8 into 866",
         Board866,
         RussianUtf8 + "\n",
         {TagIn866, DescriptionIn866, false, true, RussianUtf8.substr(0, 13),
          RussianUtf8.substr(14)}},
        {"an 866 list as such",
         Board866 + "[echolist]\nencoding = cp866\n",
         TagIn866 + " " + DescriptionIn866 + "\n",
         {TagIn866, DescriptionIn866, false, false, TagIn866, DescriptionIn866}},
        {"an 866 list judged: not UTF-8, the board's bytes",
         Board866,
         TagIn866 + " " + DescriptionIn866 + "\n",
         {TagIn866, DescriptionIn866, false, false, TagIn866, DescriptionIn866}},
        {"a character 866 lacks: '?' in the description",
         Board866,
         "RU.X Caf\u00E9\n",
         {"RU.X", "Caf?", false, true, "RU.X", "Caf\u00E9"}},
        {"a character 866 lacks in the tag",
         Board866,
         "CAF\u00C9 \u041E\n",
         {"CAF?", "\x8E", true, true, "CAF\u00C9", "\u041E"}},
        {"an 850 list into 437: converted, its text UTF-8",
         "[echolist]\nencoding = 850\n",
         "CAF\x90 Caf\x82 \x9B\n",
         {"CAF\x90", "Caf\x82 ?", false, true, "CAF\u00C9", "Caf\u00E9 \u00F8"}},
        {"an 866 list into 437",
         "[echolist]\nencoding = 866\n",
         TagIn866 + " x\n",
         {"RU.?????", "x", true, true, RussianUtf8.substr(0, 13), "x"}},
        {"UTF-8 Russian into 437, as without a code page",
         "",
         RussianUtf8 + "\n",
         {"RU.?????", "?????", true, true, RussianUtf8.substr(0, 13), RussianUtf8.substr(14)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadFirst(c.ini, c.bytes);
        EXPECT_EQ(read.wholeTag, c.read.wholeTag);
        EXPECT_EQ(read.description, c.read.description);
        EXPECT_EQ(read.outside, c.read.outside);
        EXPECT_EQ(read.listUtf8, c.read.listUtf8);
        EXPECT_EQ(read.listTag, c.read.listTag);
        EXPECT_EQ(read.listDescription, c.read.listDescription);
    }
}

// A network's code page is in force for its runs, [board]'s for the others.
TEST(BoardCodePage, ANetworksCodePageOverTheBoards) {
    for (const auto& [network, number] : {std::pair{"RU", 866}, std::pair{"FIDO", 850}}) {
        LoadedInstallation installation{};
        std::string problem;
        ASSERT_TRUE(ParseHostSettings(
            "[board]\ncodepage = 850\n[network RU]\ncodepage = 866\n[network FIDO]\n",
            &installation.settings, &problem));
        ASSERT_TRUE(PutNetworkInForce(installation, network, &problem)) << problem;
        EXPECT_EQ(CodePageNumber(installation.settings.codePage), number) << network;
        // Each network's runs keep their own whatever network is in force.
        EXPECT_EQ(CodePageNumber(CodePageOfNetwork(installation.settings, "FIDO")), 850);
        EXPECT_EQ(CodePageNumber(CodePageOfNetwork(installation.settings, "RU")), 866);
    }
}

}  // namespace
