// Every echo accounted for: what holds the name of a skipped echo (in the
// preview, the journal and the verbose lines), the whole tag kept for the
// tossers, and zovekcfg names making room for the echoes whose names others
// hold, up to a real-style list of 2,000 echoes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_harness.h"
#include "tests/tools/child_runs.h"

namespace {

using Json = nlohmann::json;

// The lines of a text that begin with prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

// The key=value fields of a journal line that needs no escapes.
std::map<std::string, std::string> PlainFields(const std::string& line) {
    std::map<std::string, std::string> fields;
    size_t start = line.find('\t');
    while (start != std::string::npos) {
        const size_t end = line.find('\t', start + 1);
        const std::string field =
            line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        const size_t equals = field.find('=');
        fields[field.substr(0, equals)] = field.substr(equals + 1);
        start = end;
    }
    return fields;
}

// The id of the last run of the journal.
std::string ParsedRunId(const Installation& inst) {
    std::vector<JournalRun> runs;
    std::string error;
    EXPECT_TRUE(ParseJournal(ReadFile(inst.root + JournalFileName), &runs, &error)) << error;
    return runs.empty() ? std::string() : runs.back().id;
}

// A journal of one earlier run that added FIDOCHA for FIDO.CHAT and INDEXED
// for INDEXED.ECHO, and an undone run that added OLDAREA for OLD.AREA (which
// counts no more).
std::string EarlierJournal() {
    auto area = [](const std::string& run, const std::string& tag, const std::string& base) {
        JournalArea added;
        added.sequence = 1;
        added.tag = tag;
        added.baseName = base;
        added.basePath = "msgbase/" + base;
        added.format = "jam";
        return AreaAddedLine(run, added).Text();
    };
    return RunStartLine("1", 0, "OLD.NA", "MAREAS.DAT", "/x", 0).Text() +
           area("1", "FIDO.CHAT", "FIDOCHA") + area("1", "INDEXED.ECHO", "INDEXED") +
           RunEndLine("1", "finished", 2, 0, 0, nullptr).Text() +
           RunStartLine("2", 0, "OLD.NA", "MAREAS.DAT", "/x", 0).Text() +
           area("2", "OLD.AREA", "OLDAREA") + RunEndLine("2", "finished", 1, 0, 0, nullptr).Text() +
           UndoneLine("2", 0).Text();
}

// Each kind of skip says what holds the name, alike in the preview, in the
// journal's skip lines and in the verbose lines of a redirected run; without
// --verbose the run's output is as it was.
TEST(SkipReasons, NameWhatHoldsTheName) {
    struct Case {
        std::string tag;
        std::string code;  // "" for an add
        std::string reason;
    };
    const Case cases[] = {
        {"IDXONLY", "indexed", "listed in MAREAS.IDX"},
        {"OLD.AREA", "inAreasFile", "already in MAREAS.DAT, area 1 (Old area)"},
        {"fido.chat", "inAreasFile",
         "already in MAREAS.DAT, area 2 (Chat here), added by an earlier run for FIDO.CHAT, the "
         "same echo"},
        {"FIDO.CHAOS", "inAreasFile",
         "already in MAREAS.DAT, area 2 (Chat here), added by an earlier run for FIDO.CHAT, a "
         "different echo"},
        {"INDEXED.OTHER", "indexed",
         "listed in MAREAS.IDX, added by an earlier run for INDEXED.ECHO, a different echo"},
        {"NEW.ECHO.ONE", "", ""},
        {"NEW.ECHO.TWO", "addedEarlier", "added earlier in this list, by NEW.ECHO.ONE"},
        {"CON", "device", "a DOS device name"},
        {"WHAT?", "dosName", "a base name DOS cannot use"},
        {"...", "noBaseName", "an empty base name"},
    };
    std::string echolist;
    for (const Case& c : cases) {
        echolist += c.tag + " some echo\n";
    }
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = echolist;
    options.indexNames = {"IDXONLY", "INDEXED"};
    options.records = {MakeAreaRecord("Old area", "OLDAREA", 1),
                       MakeAreaRecord("Chat here", "FIDOCHA", 2)};
    Installation inst = MakeInstallation("reasons", options);
    WriteFile(inst.root + JournalFileName, EarlierJournal());

    const ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na", "--json"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    const Json entries = ParsedJson(preview)["entries"];
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(entries[i]["action"], c.code.empty() ? "add" : "skip");
        if (!c.code.empty()) {
            EXPECT_EQ(entries[i]["skip"], c.code);
            EXPECT_EQ(entries[i]["reason"], c.reason);
        }
    }
    // What holds the name, for a program.
    EXPECT_EQ(entries[0]["heldBy"], Json({{"file", "MAREAS.IDX"}}));
    EXPECT_EQ(entries[2]["heldBy"], Json({{"file", "MAREAS.DAT"},
                                          {"area", 2},
                                          {"description", "Chat here"},
                                          {"journalTag", "FIDO.CHAT"},
                                          {"sameEcho", true}}));
    EXPECT_EQ(entries[6]["heldBy"], Json({{"tag", "NEW.ECHO.ONE"}}));
    EXPECT_FALSE(entries[7].contains("heldBy"));
    const ChildResult text = Zovekcfg(inst, {"preview", "echoes.na"});
    EXPECT_NE(text.out.find("skip    FIDO.CHAOS     FIDOCHA"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(cases[3].reason), std::string::npos) << text.out;

    const ChildResult run = Zovek(inst, {"--verbose", "echoes.na"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected;
    std::vector<std::string> journalled;
    for (const Case& c : cases) {
        if (c.code.empty()) {
            expected.push_back("Added " + c.tag + ": some echo");
        } else {
            expected.push_back("Skipped " + c.tag + ": some echo: " + c.reason);
            journalled.push_back(c.tag + "/" + c.code + "/" + c.reason);
        }
    }
    std::vector<std::string> activity;
    for (const std::string& line : LinesStartingWith(run.out, "")) {
        if (line.rfind("Added ", 0) == 0 || line.rfind("Skipped ", 0) == 0) {
            activity.push_back(line);
        }
    }
    EXPECT_EQ(activity, expected) << run.out;

    std::vector<std::string> skipLines;
    for (const std::string& line :
         LinesStartingWith(ReadFile(inst.root + JournalFileName), "skip\t")) {
        const std::map<std::string, std::string> fields = PlainFields(line);
        skipLines.push_back(fields.at("tag") + "/" + fields.at("skip") + "/" + fields.at("reason"));
        EXPECT_EQ(fields.at("run"), ParsedRunId(inst));
    }
    EXPECT_EQ(skipLines, journalled);

    // Without --verbose no activity line reaches standard output.
    InstallationOptions quietOptions = options;
    Installation quiet = MakeInstallation("quiet", quietOptions);
    const ChildResult plain = Zovek(quiet, {"echoes.na"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("Added "), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("Skipped "), std::string::npos) << plain.out;
    RemoveTree(quiet.root);
    RemoveTree(inst.root);
}

// A tag longer than the display's 39 characters goes whole into the
// journal, the preview and the lines for a tosser; the display and the record
// are as before.
TEST(WholeTag, ReachesJournalPreviewAndExport) {
    const std::string tag = "FIDONET.A.VERY.LONG.ECHO.TAG.THAT.GOES.ON.AND.ON.AND.ON.END6";
    ASSERT_EQ(tag.size(), 60u);
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = tag + " a long one\n";
    Installation inst = MakeInstallation("wholetag", options);

    const ChildResult preview = Zovekcfg(inst, {"preview", "echoes.na", "--json"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_EQ(ParsedJson(preview)["entries"][0]["tag"], tag);

    const ChildResult run = Zovek(inst, {"-v", "echoes.na"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The display text keeps its 39 characters of the tag.
    EXPECT_NE(run.out.find("Added " + tag.substr(0, 39) + ": a long one\n"), std::string::npos)
        << run.out;
    std::vector<JournalRun> runs;
    std::string error;
    ASSERT_TRUE(ParseJournal(ReadFile(inst.root + JournalFileName), &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].areas.size(), 1u);
    EXPECT_EQ(runs[0].areas[0].tag, tag);
    EXPECT_EQ(runs[0].areas[0].baseName, "FIDONET");

    const ChildResult exported = Zovekcfg(inst, {"export", "--tosser", "fidoconfig"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out.rfind("EchoArea " + tag + " ", 0), 0u) << exported.out;
    RemoveTree(inst.root);
}

// The area records of MAREAS.DAT after a run: their base names.
std::set<std::string> RecordNames(const Installation& inst) {
    std::set<std::string> names;
    for (const MessageAreaRecord& record : AreaRecordsFromBytes(ReadFile(inst.areasFile))) {
        names.insert(LengthPrefixedText(record.baseName));
    }
    return names;
}

// The tags each area of the journal's runs was added for.
std::set<std::string> JournalTags(const Installation& inst) {
    std::vector<JournalRun> runs;
    std::string error;
    EXPECT_TRUE(ParseJournal(ReadFile(inst.root + JournalFileName), &runs, &error)) << error;
    std::set<std::string> tags;
    for (const JournalRun& run : runs) {
        for (const JournalArea& area : run.areas) {
            tags.insert(area.tag);
        }
    }
    return tags;
}

// A three-way collision in the list, one with an area an earlier run added
// for another echo, and one with an area nobody knows the tag of: the same
// proposals on every call, --all for the unknown area, then --write, a run
// that adds every echo, and a second run that adds nothing.
TEST(NamesCommand, ProposesWritesAndTheRunsAddEveryEcho) {
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist =
        "FIDONET.SYSOP.CHAT one\n"
        "FIDONET.SYSOP.HELP two\n"
        "FIDONET.SYSOP.ECHO three\n"
        "FIDO.CHAOS four\n"
        "HANDMADE.ECHO five\n";
    options.records = {MakeAreaRecord("Chat here", "FIDOCHA", 1),
                       MakeAreaRecord("By hand", "HANDMADE", 2)};
    Installation inst = MakeInstallation("names", options);
    WriteFile(inst.root + JournalFileName, EarlierJournal());
    // FIDONE01 has base files already: it is not free.
    WriteFile(inst.baseDirectory + "fidone01.jhr", "someone's");
    WriteFile(inst.root + "zovek.ini", "; my settings\n[bases]\nextensions = dos\n");

    const std::string proposals =
        "[names]\n"
        "FIDONET.SYSOP.HELP = FIDONE02\n"
        "FIDONET.SYSOP.ECHO = FIDONE03\n"
        "FIDO.CHAOS = FIDOCH01\n"
        "; HANDMADE.ECHO: already in MAREAS.DAT, area 2 (By hand); an area whose tag nobody "
        "knows, maybe the same echo (--all proposes a name)\n";
    for (int call = 0; call < 2; ++call) {
        const ChildResult names = Zovekcfg(inst, {"names", "echoes.na"});
        ASSERT_EQ(names.exitCode, 0) << names.err;
        EXPECT_EQ(names.out, proposals);
    }
    const ChildResult all = Zovekcfg(inst, {"names", "echoes.na", "--all"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("HANDMADE.ECHO = HANDMA01\n"), std::string::npos) << all.out;

    const ChildResult written = Zovekcfg(inst, {"names", "echoes.na", "--write", "--all"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(ReadFile(inst.root + "zovek.ini"),
              "; my settings\n[bases]\nextensions = dos\n\n[names]\n"
              "FIDONET.SYSOP.HELP = FIDONE02\n"
              "FIDONET.SYSOP.ECHO = FIDONE03\n"
              "FIDO.CHAOS = FIDOCH01\n"
              "HANDMADE.ECHO = HANDMA01\n");
    const ChildResult none = Zovekcfg(inst, {"names", "echoes.na"});
    EXPECT_EQ(none.out, "[names]\n");

    const ChildResult first = Zovek(inst, {"echoes.na"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find(" - Areas added: 5, skipped: 0\n"), std::string::npos) << first.out;
    EXPECT_EQ(RecordNames(inst),
              (std::set<std::string>{"FIDOCHA", "HANDMADE", "FIDONET", "FIDONE02", "FIDONE03",
                                     "FIDOCH01", "HANDMA01"}));
    EXPECT_EQ(ReadFile(inst.baseDirectory + "fidone01.jhr"), "someone's");
    // Every echo of the list is carried, under its own tag.
    const std::set<std::string> carried = JournalTags(inst);
    for (const char* tag : {"FIDONET.SYSOP.CHAT", "FIDONET.SYSOP.HELP", "FIDONET.SYSOP.ECHO",
                            "FIDO.CHAOS", "HANDMADE.ECHO"}) {
        EXPECT_EQ(carried.count(tag), 1u) << tag;
    }
    const ChildResult second = Zovek(inst, {"echoes.na"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find(" - Areas added: 0, skipped: 5\n"), std::string::npos) << second.out;
    RemoveTree(inst.root);
}

// Echoes whose base name holds a byte DOS refuses, and echoes whose tag holds
// characters code page 437 lacks (two of the same length, which read alike
// as '?'), get names of their own, keyed by the tag as the echolist gives it;
// with them the run carries every one, and after it names has nothing more
// to propose.
TEST(NamesCommand, NamesTheEchoesWhoseOwnNamesDosCannotUse) {
    const std::string hello = "RU.\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2";  // RU.ПРИВЕТ
    const std::string show = "RU.\xD0\x9F\xD0\x9E\xD0\x9A\xD0\x90\xD0\x96\xD0\x98";  // RU.ПОКАЖИ
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist =
        "WHAT? one\nSAY\"HI\" two\nRU.HELP?ME three\n" + hello + " four\n" + show + " five\n";
    Installation inst = MakeInstallation("dosnames", options);

    const ChildResult before = Zovekcfg(inst, {"preview", "echoes.na", "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    std::vector<std::string> skips;
    const Json previewed = ParsedJson(before);
    for (const Json& entry : previewed["entries"]) {
        skips.push_back(entry.value("skip", ""));
    }
    EXPECT_EQ(skips, (std::vector<std::string>{"dosName", "dosName", "dosName", "notCodePage437",
                                               "notCodePage437"}));
    const std::string proposals =
        "[names]\nWHAT? = WHAT01\nSAY\"HI\" = SAYHI01\n"
        "RU.HELP?ME = RUHELP01\n" +
        hello + " = RU01\n" + show + " = RU02\n";
    const ChildResult names = Zovekcfg(inst, {"names", "echoes.na", "--write"});
    ASSERT_EQ(names.exitCode, 0) << names.err;
    EXPECT_EQ(names.out, proposals);
    EXPECT_EQ(ReadFile(inst.root + "zovek.ini"), proposals);

    const ChildResult first = Zovek(inst, {"echoes.na"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find(" - Areas added: 5, skipped: 0\n"), std::string::npos) << first.out;
    EXPECT_EQ(RecordNames(inst),
              (std::set<std::string>{"WHAT01", "SAYHI01", "RUHELP01", "RU01", "RU02"}));
    const ChildResult after = Zovekcfg(inst, {"names", "echoes.na"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, "[names]\n");
    const ChildResult second = Zovek(inst, {"echoes.na"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find(" - Areas added: 0, skipped: 5\n"), std::string::npos) << second.out;
    RemoveTree(inst.root);
}

// A real-style echolist of count echoes (at most 2,000): tags as the
// networks name them, a network, a topic and a tail, so that many share their
// first eight characters (all of FIDONET.*); every 333rd line is one whose
// base name DOS or its devices refuse, and the last line repeats the second
// echo in lower case (the same echo again).
struct RealStyleList {
    std::vector<std::string> tags;
    std::set<std::string> refused;  // the tags named for a device: no area carries them
};

RealStyleList MakeRealStyleList(size_t count) {
    const char* const networks[] = {"FIDONET",   "FIDO",      "AMIGANET", "LINUXNET", "RETRONET",
                                    "COMP.LANG", "REC.GAMES", "ZONE2",    "AGORA",    "DOORNET"};
    const char* const topics[] = {"SYSOP", "CHAT",  "HELP",  "NEWS",  "ADS",   "DEV", "TEST",
                                  "GAMES", "MUSIC", "CODE",  "BBS",   "MODEM", "DOS", "OS2",
                                  "WIN",   "UNIX",  "AMIGA", "ATARI", "C64",   "HAM", "RADIO",
                                  "ECHO",  "NET",   "NOTES", "FILES"};
    const char* const tails[] = {"",         ".GENERAL", ".TALK",  ".HELP",
                                 "_DISCUSS", "-X",       ".LOCAL", ".INTL"};
    const char* const refusedTags[] = {"WHAT?", "A\"B", "A,B", "CON", "NUL", "PRN"};
    RealStyleList list;
    size_t special = 0;
    for (const char* tail : tails) {
        for (const char* network : networks) {
            for (const char* topic : topics) {
                if (list.tags.size() == count) {
                    break;
                }
                if (list.tags.size() % 333 == 0 && special < std::size(refusedTags)) {
                    const std::string tag = refusedTags[special++];
                    list.tags.push_back(tag);
                    if (tag.find_first_of("?\",") == std::string::npos) {
                        list.refused.insert(tag);
                    }
                    continue;
                }
                list.tags.push_back(std::string(network) + "." + topic + tail);
            }
        }
    }
    std::string again = list.tags[1];
    for (char& c : again) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    list.tags.back() = again;
    return list;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Done when: after zovekcfg names --write and one run, every echo of a
// 2,000-echo list is carried by an area but those named for a DOS device (the
// names of a byte DOS refuses get a name of their own), and a second run adds
// nothing.
TEST(NamesCommand, ARealStyleListOfTwoThousandEchoesIsCarriedWhole) {
    const RealStyleList list = MakeRealStyleList(2000);
    ASSERT_EQ(list.tags.size(), 2000u);
    std::string echolist;
    for (const std::string& tag : list.tags) {
        echolist += tag + "   The " + tag + " echo\n";
    }
    InstallationOptions options;
    options.relativeDirectories = true;
    options.echolist = echolist;
    Installation inst = MakeInstallation("real", options);

    const ChildResult before = Zovekcfg(inst, {"preview", "echoes.na", "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const Json previewed = ParsedJson(before);
    long collisions = 0;
    for (const Json& entry : previewed["entries"]) {
        collisions += entry.value("skip", "") == "addedEarlier" ? 1 : 0;
    }
    const ChildResult names = Zovekcfg(inst, {"names", "echoes.na", "--write"});
    ASSERT_EQ(names.exitCode, 0) << names.err;
    const size_t proposed = LinesStartingWith(names.out, "").size() - 1;

    const ChildResult first = Zovek(inst, {"echoes.na"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::set<std::string> carried;
    for (const std::string& tag : JournalTags(inst)) {
        carried.insert(Upper(tag));
    }
    std::set<std::string> echoes;
    for (const std::string& tag : list.tags) {
        if (list.refused.count(tag) == 0) {
            echoes.insert(Upper(tag));
            EXPECT_EQ(carried.count(Upper(tag)), 1u) << tag;
        }
    }
    EXPECT_EQ(carried.size(), echoes.size());
    // The repeated echo and the refused tags are all that is skipped.
    EXPECT_NE(first.out.find(" - Areas added: " + std::to_string(echoes.size()) +
                             ", skipped: " + std::to_string(list.refused.size() + 1) + "\n"),
              std::string::npos)
        << first.out;
    const ChildResult second = Zovek(inst, {"echoes.na"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find(" - Areas added: 0, skipped: 2000\n"), std::string::npos)
        << second.out;
    std::printf(
        "2,000 echoes: %ld skipped as held by an earlier echo of the list before, %zu "
        "names proposed and written, %zu echoes carried, %zu refused\n",
        collisions, proposed, carried.size(), list.refused.size());
    RemoveTree(inst.root);
}

}  // namespace
