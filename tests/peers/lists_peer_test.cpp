// A list that changed, end to end with crashmail as the uplink with its
// AreaFix: areafix --listed links the echo the board carried before beside
// the run's; the next month's list (five echoes gone, one description
// changed, three new) through changes; areafix --unlink-gone has the uplink
// drop the five (its prefs lose the EXPORT for us) and keep the rest; the
// next run adds the three; --update-descriptions and undo give the bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/peer_support.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Echoes = std::vector<std::pair<std::string, std::string>>;

// Keeps the list's own order, which matters because a tag's position in the month's list is also
// its area number after the first run.
std::vector<std::string> TagsOf(const Echoes& echoes) {
    std::vector<std::string> tags;
    for (const auto& echo : echoes) {
        tags.push_back(echo.first);
    }
    return tags;
}

// The JSON form returns a set, so a comparison ignores the order of the report's entries. An entry
// without a tag adds an empty string, which makes the comparison with the expected tags fail
// instead of passing unnoticed.
std::set<std::string> TagsOf(const Json& echoes) {
    std::set<std::string> tags;
    for (const Json& echo : echoes) {
        tags.insert(echo.value("tag", ""));
    }
    return tags;
}

TEST(ListsPeer, TheUplinkDropsTheEchoesGoneAndLinksTheListed) {
    REQUIRE_PEERS();
    const std::string ours = "2:200/108.7";
    InstallationOptions options;
    options.createBases = 0;
    // The carried echo takes area 1, so the eleven added by the run follow in list order: LINUX
    // becomes area 2, OLD.ONE to OLD.FIVE areas 7 to 11 and SYSOPS area 12.
    options.records = {MakeAreaRecord("FidoNews", "FIDONEWS", 1)};
    options.hostSettings =
        "[network FidoNet]\necholist = FIDO.NA\naka = 2:200/108.7\nuplink = 2:200/100\n";
    Installation inst = MakeInstallation("peerlists", options);
    // This month's list: FIDONEWS, carried before, and eleven the run adds.
    const Echoes month = {
        {"FIDONEWS", "FidoNews"},     {"LINUX", "Penguins"},         {"ADA", "Ada programming"},
        {"C_ECHO", "C programming"},  {"DOS.GEN", "DOS in general"}, {"MODEMS", "Modems"},
        {"OLD.ONE", "Soon gone"},     {"OLD.TWO", "Also gone"},      {"OLD.THREE", "Gone too"},
        {"OLD.FOUR", "Gone as well"}, {"OLD.FIVE", "Last to go"},    {"SYSOPS", "Sysops only"}};
    // The next month's: five gone, LINUX described anew, three new.
    const Echoes next = {{"FIDONEWS", "FidoNews"},      {"LINUX", "Penguins, all of them"},
                         {"ADA", "Ada programming"},    {"C_ECHO", "C programming"},
                         {"DOS.GEN", "DOS in general"}, {"MODEMS", "Modems"},
                         {"SYSOPS", "Sysops only"},     {"NEW.ONE", "Just started"},
                         {"NEW.TWO", "Started too"},    {"NEW.THREE", "Newest"}};
    // Both sets are kept by hand and must match the difference between the two lists above.
    const std::set<std::string> gone = {"OLD.ONE", "OLD.TWO", "OLD.THREE", "OLD.FOUR", "OLD.FIVE"};
    const std::set<std::string> added = {"NEW.ONE", "NEW.TWO", "NEW.THREE"};
    WriteFile(inst.root + "FIDO.NA", EcholistBytes(month));
    WriteFile(inst.root + "pw.txt", "SECRET\n");
    // Each board command runs from the installation's directory, because pw.txt is given as a
    // relative name.
    const std::string in = "cd " + inst.root + " && ";
    const std::string run = RunCapturing(in + ZOVEK_BINARY " --network FidoNet", inst.root + "r");
    ASSERT_EQ(AreaRecordsFromBytes(ReadFile(inst.areasFile)).size(), 12u) << run;

    // The uplink holds 15 echoes, the month's 12 and the three still to come. Since linked() looks
    // at all of them, a request that wrongly included a NEW echo would show up.
    std::vector<std::string> held = TagsOf(month);
    held.insert(held.end(), added.begin(), added.end());
    const std::string u = MakeTempDir("peerlu");
    for (const char* sub : {"log", "data", "inb", "outb", "tmp", "bad", "msg", "net"}) {
        fs::create_directory(u + sub);
    }
    WriteFile(u + "crashmail.prefs", UplinkPrefs(u, held, ours));
    // One full round trip: areafix writes its packet into the uplink's inbound, then crashmail
    // tosses that directory and updates its prefs. Only areafix's output is returned; the uplink's
    // side is read through linked().
    const auto request = [&](const std::string& what) {
        const std::string out = RunCapturing(in + ZOVEKCFG_BINARY " areafix " + what +
                                                 " --password-file pw.txt --packet " + u + "inb",
                                             inst.root + "af");
        RunCapturing("crashmail SETTINGS " + u + "crashmail.prefs TOSSDIR " + u + "inb",
                     u + "toss");
        return out;
    };
    // Reads the prefs afresh on each call, so it has to be called after the toss whose effect is
    // being checked.
    const auto linked = [&] {
        std::set<std::string> tags;
        const std::string prefs = ReadFile(u + "crashmail.prefs");
        for (const std::string& echo : held) {
            if (ExportLineOf(prefs, echo).find(ours) != std::string::npos) {
                tags.insert(echo);
            }
        }
        return tags;
    };
    const std::string listed = request("--listed");
    ASSERT_NE(listed.find("12 requests for AreaFix at 2:200/100"), std::string::npos)
        << listed << run;
    const std::vector<std::string> monthTags = TagsOf(month);
    // Twelve of the 15 held echoes are linked, FIDONEWS among them though the run did not add it.
    EXPECT_EQ(linked(), std::set<std::string>(monthTags.begin(), monthTags.end()));

    // The list is replaced without running zovek, so the areas file still has the old 12 records
    // for changes to compare with.
    WriteFile(inst.root + "FIDO.NA", EcholistBytes(next));
    const std::string changes =
        RunCapturing(in + ZOVEKCFG_BINARY " changes --network FidoNet", inst.root + "c");
    // The base names fit a tag cut to eight characters before its dot is dropped: OLD.THREE gives
    // OLD.THRE, then OLDTHRE. The other order would give OLDTHREE.
    EXPECT_EQ(changes,
              "Echolist FIDO.NA (network FidoNet): 3 new, 5 gone, 1 description changed.\n"
              "\nNew in the list (the next run adds them):\n"
              "  NEW.ONE  Just started\n"
              "  NEW.TWO  Started too\n"
              "  NEW.THREE  Newest\n"
              "\nGone from the list (their areas stay; areafix --unlink-gone asks the uplink "
              "to drop them):\n"
              "  OLD.ONE  area 7 (OLDONE)\n"
              "  OLD.TWO  area 8 (OLDTWO)\n"
              "  OLD.THREE  area 9 (OLDTHRE)\n"
              "  OLD.FOUR  area 10 (OLDFOUR)\n"
              "  OLD.FIVE  area 11 (OLDFIVE)\n"
              "\nDescriptions changed (--update-descriptions writes them):\n"
              "  LINUX  area 2 (LINUX): 'Penguins' -> 'Penguins, all of them'\n");
    // A second report finding the same differences also shows that the first one did not apply
    // them.
    const Json json = Json::parse(
        RunCapturing(in + ZOVEKCFG_BINARY " changes --network FidoNet --json", inst.root + "j"));
    EXPECT_EQ(TagsOf(json["new"]), added);
    EXPECT_EQ(TagsOf(json["gone"]), gone);
    // Stops the test here unless there is exactly one entry, as the next check indexes it.
    ASSERT_EQ(json["described"].size(), 1u) << json.dump();
    EXPECT_EQ(json["described"][0], (Json{{"tag", "LINUX"},
                                          {"base", "LINUX"},
                                          {"area", 2},
                                          {"sequence", 2},
                                          {"old", "Penguins"},
                                          {"new", "Penguins, all of them"}}));

    const std::string unlinked = request("--unlink-gone");
    ASSERT_NE(unlinked.find("5 requests for AreaFix"), std::string::npos) << unlinked;
    // Twelve less the five gone leaves seven. The NEW echoes are not among them, since nothing has
    // asked for them yet.
    std::set<std::string> kept;
    for (const std::string& tag : monthTags) {
        if (gone.count(tag) == 0) {
            kept.insert(tag);
        }
    }
    EXPECT_EQ(linked(), kept);
    // Their areas stay, and the next run adds the three new.
    const std::string again =
        RunCapturing(in + ZOVEK_BINARY " --network FidoNet", inst.root + "r2");
    const std::vector<MessageAreaRecord> records = AreaRecordsFromBytes(ReadFile(inst.areasFile));
    // The five gone keep their records, so the count is 12 + 3 = 15, not 10.
    ASSERT_EQ(records.size(), 15u) << again;
    std::set<std::string> last;
    // New records are appended, so indexes 12 to 14 are the ones this run added.
    for (size_t i = 12; i < records.size(); ++i) {
        last.insert(LengthPrefixedText(records[i].baseName));
    }
    EXPECT_EQ(last, (std::set<std::string>{"NEWONE", "NEWTWO", "NEWTHRE"}));

    // Taken after the three areas were added, so the undo below must take back the descriptions
    // alone and leave 15 records.
    const std::string before = ReadFile(inst.areasFile);
    const std::string update = RunCapturing(
        in + ZOVEKCFG_BINARY " changes --network FidoNet --update-descriptions", inst.root + "u");
    EXPECT_NE(update.find("1 description updated"), std::string::npos) << update;
    const std::string after = ReadFile(inst.areasFile);
    EXPECT_EQ(LengthPrefixedText(AreaRecordsFromBytes(after)[1].description),
              "Penguins, all of them");
    // LINUX's description field alone changed.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    std::string expected = before;
    // The offset of the second record, LINUX at index 1. The description is its first field, so no
    // further offset is added.
    const size_t field = sizeof(MessageAreaRecord);
    expected.replace(field, sizeof(MessageAreaRecord::description),
                     after.substr(field, sizeof(MessageAreaRecord::description)));
    // Only the description was copied from the new bytes, so a change anywhere else in the file
    // makes the two differ.
    EXPECT_EQ(after, expected);
    const std::string undo = RunCapturing(in + ZOVEKCFG_BINARY " undo", inst.root + "undo");
    EXPECT_EQ(ReadFile(inst.areasFile), before) << undo;
    RemoveTree(u);
    RemoveTree(inst.root);
}

}  // namespace
