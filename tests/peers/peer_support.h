// What the tests with real peers share: whether the peers are there (and
// must be, with ZOVEK_REQUIRE_PEERS=1), shell commands with their output,
// and crashmail's settings for our node and for its uplink with AreaFix.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

// The programs of tools not found on PATH (nor in /usr/sbin, where binkd
// is), blank-separated.
inline std::string MissingPeerTools(std::initializer_list<const char*> tools) {
    std::string missing;
    for (const char* tool : tools) {
        const std::string probe =
            std::string("command -v ") + tool + " >/dev/null 2>&1 || test -x /usr/sbin/" + tool;
        if (std::system(probe.c_str()) != 0) {
            missing += missing.empty() ? tool : std::string(" ") + tool;
        }
    }
    return missing;
}

inline bool PeersRequired() {
    const char* required = std::getenv("ZOVEK_REQUIRE_PEERS");
    return required != nullptr && std::string(required) == "1";
}

// A test of the peer tools goes on only when they are there; without them
// it is skipped, or fails under ZOVEK_REQUIRE_PEERS=1.
#define REQUIRE_PEER_TOOLS(package, ...)                                                      \
    do {                                                                                      \
        const std::string missing = MissingPeerTools({__VA_ARGS__});                          \
        if (!missing.empty()) {                                                               \
            if (PeersRequired()) {                                                            \
                FAIL() << package " tools missing: " << missing;                              \
            }                                                                                 \
            GTEST_SKIP() << "SKIPPED: " package " not installed (missing " << missing << ")"; \
        }                                                                                     \
    } while (false)

#define REQUIRE_PEERS() REQUIRE_PEER_TOOLS("crashmail", "crashmail", "crashwrite", "crashmaint")

// Run a shell command with its output into a file; gives that output.
inline std::string RunCapturing(const std::string& command, const std::string& outputFile) {
    std::string line = command + " >" + outputFile + " 2>&1 </dev/null";
    int status = std::system(line.c_str());
    std::string output = ReadFile(outputFile);
    if (status != 0) {
        output += "\n[exit status " + std::to_string(status) + "]";
    }
    return output;
}

// A shell word for a path or text of a test (no single quote in it).
inline std::string ShellWord(const std::string& text) {
    return "'" + text + "'";
}

// The head of a prefs file for a scratch directory w and our address aka.
inline std::string PeerHead(const std::string& w, const std::string& aka) {
    return "SYSOP \"Test Sysop\"\n"
           "LOGFILE \"" +
           w +
           "log/crashmail.log\"\n"
           "LOGLEVEL 6\n"
           "DUPEFILE \"" +
           w +
           "data/crashmail.dupes\" 200\n"
           "DUPEMODE IGNORE\n"
           "LOOPMODE IGNORE\n"
           "DEFAULTZONE 2\n"
           "INBOUND \"" +
           w +
           "inb\"\n"
           "OUTBOUND \"" +
           w +
           "outb\"\n"
           "TEMPDIR \"" +
           w +
           "tmp\"\n"
           "CREATEPKTDIR \"" +
           w +
           "tmp\"\n"
           "PACKETDIR \"" +
           w +
           "outb\"\n"
           "STATSFILE \"" +
           w +
           "data/crashmail.stats\"\n"
           "AKA " +
           aka +
           "\n"
           "DOMAIN \"FidoNet\"\n";
}

// crashmail as our uplink 2:200/100 in a scratch directory u, with its
// AreaFix: it knows our node (by default 2:200/108.7) with the AreaFix
// password SECRET and the packet password packetPassword (none when empty),
// holds the echoes, routes its replies to us, and keeps netmail for itself.
inline std::string UplinkPrefs(const std::string& u, const std::vector<std::string>& echoes,
                               const std::string& ours = "2:200/108.7",
                               const std::string& packetPassword = "") {
    std::string prefs = PeerHead(u, "2:200/100.0") + "AREAFIXNAME \"AreaFix\"\nNODE " + ours +
                        " \"\" \"" + packetPassword +
                        "\"\n"
                        "AREAFIXINFO \"SECRET\" \"A\" \"\" \"\"\n"
                        "ROUTE \"2:*/*.*\" " +
                        ours +
                        " 2:200/100.0\n"
                        "NETMAIL \"NETMAIL\" 2:200/100.0 JAM \"" +
                        u + "net/NETMAIL\"\nAREA \"BAD\" 2:200/100.0 JAM \"" + u + "bad/BAD\"\n";
    for (size_t i = 0; i < echoes.size(); ++i) {
        prefs += "AREA \"" + echoes[i] + "\" 2:200/100.0 JAM \"" + u + "msg/ECHO" +
                 std::to_string(i) + "\"\nGROUP A\n";
    }
    return prefs;
}

// The nodes on the EXPORT line of an area in a prefs file ("" for none).
inline std::string ExportLineOf(const std::string& prefs, const std::string& tag) {
    const size_t area = prefs.find("AREA \"" + tag + "\"");
    if (area == std::string::npos) {
        return std::string();
    }
    const size_t next = prefs.find("AREA ", area + 1);
    const size_t line = prefs.find("EXPORT ", area);
    if (line == std::string::npos || (next != std::string::npos && line > next)) {
        return std::string();
    }
    return prefs.substr(line, prefs.find('\n', line) - line);
}
