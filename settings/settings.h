// The host's own settings, in zovek.ini in the current directory beside
// zovek.dat: which host directory each DOS drive is, the letter case of new
// message base files' extensions, the base names chosen for echoes, the
// echoes the sysop wants and how echolists are read. Both zovek and zovekcfg
// read it here; its sections and keys are settings_table.h's.
//
//   ; comments start with ; or # (an inline one with whitespace and ;)
//   [drives]
//   C = /srv/dosemu/drive_c      ; a host directory, as ZOVEK_DRIVE_C takes it
//   [bases]
//   extensions = dos             ; or lower
//   [names]
//   FIDONET.SYSOP.HELP = FIDONE01  ; the base name of that echo's area
//   [select]                     ; see echoes/tag_selection.h
//   only = FIDO*
//   except = *.TEST
//   [echolist]
//   encoding = auto              ; or utf-8, or a code page: cp437, cp866, ...
//   [board]
//   codepage = 866               ; the code page of Telegard's text (437)
//   [network fsxNet]             ; one section per network the board is in
//   echolist = FSXNET.NA
//   aka = 21:4/158
//   uplink = 21:4/100            ; repeatable; the first takes AreaFix requests
//   areafix-password-file = /etc/ftn/fsxnet.areafix
//   packet-password-file = /etc/ftn/fsxnet.pktpw
//   defaults = fsxnet.dat        ; its own default.dat
//   only = FSX_*                 ; in place of [select]'s only (except likewise)
//   name = FSX_GENERAL FSXGEN    ; TAG NAME, before [names]' own
//   codepage = 437               ; in place of [board]'s
//
// Section and key names and the values are case-blind. An
// environment variable ZOVEK_DRIVE_X (when set and not empty) maps drive X
// in place of the file. A file that is not there is no error: no drive is
// mapped by it, extensions are as DOS names them and echolists are read as
// auto says. A [names] key is an echo's whole tag, letters a-z folded; its
// name is 1 to 8 characters DOS allows in a file name, none of the strip
// set, and no device name. A network's name is 1 to NetworkNameMost
// letters, digits, '.', '_' and '-', told apart without regard to case; a
// network names no password, only the files that hold one, and a key that
// looks like a password is refused. Without [network] sections, and for what
// a network does not set itself, the sections outside them hold for every
// run. The file must be a regular file of at most
// HostSettingsMaxSize bytes: a device, a FIFO or a directory under its name
// is refused unread.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/code_page.h"
#include "platform/dos_path.h"
#include "settings/settings_table.h"

inline constexpr size_t HostSettingsMaxSize = size_t{1} << 20;  // 1 MiB
inline constexpr size_t NetworkNameMost = 32;

// How an echolist's bytes are read: as bytes of a code page (cp437, cp866:
// the board's bytes as they are when it is the board's code page, else each
// character the board's byte for it), as UTF-8 text whose characters become
// the board's bytes, or (auto) as UTF-8 when the echolist is valid UTF-8 and
// holds a character beyond ASCII, else as the board's bytes.
enum class EcholistEncoding { Auto, InCodePage, Utf8 };

// One only or except line of [select]; a key may be given on several lines,
// and each adds its patterns.
struct PatternLine {
    int line;  // 1-based
    bool except;
    std::vector<std::string> patterns;
};
// [select] as the file gives it: the patterns of every only and except line.
struct SelectPatterns {
    std::vector<std::string> only;    // empty: every tag may be selected
    std::vector<std::string> except;  // a tag that matches one is not
    std::vector<PatternLine> lines;   // the lines that gave them, in file order
};

// [names]: the base name chosen for an echo, by its tag folded a-z.
struct ChosenName {
    std::string tag;  // as the line gives it
    std::string name;
    int line;
};
using ChosenNames = std::unordered_map<std::string, ChosenName>;

// A key of one value, and the line that gives it (0: none does).
struct SettingValue {
    std::string value;
    int line = 0;
};

// One [network NAME] section: what the network sets for itself.
struct NetworkSettings {
    std::string name;  // as its header gives it
    int line = 0;      // its header's
    SettingValue echolist;
    SettingValue aka;
    std::vector<SettingValue> uplinks;  // in file order
    SettingValue areafixPasswordFile;
    SettingValue packetPasswordFile;
    SettingValue defaults;
    ChosenNames names;         // its name lines, by tag folded a-z
    SelectPatterns selection;  // its only and except lines
    CodePage codePage;         // its codepage, when codePageLine is not 0
    int codePageLine = 0;
};

struct HostSettings {
    DriveMap drives;                    // [drives]: A to Z, empty when not mapped
    int driveLines[DriveLetterCount];   // the line of each mapping, 0 when none
    bool lowerCaseExtensions;           // [bases] extensions = lower
    int extensionsLine;                 // the line of extensions, 0 when none
    EcholistEncoding echolistEncoding;  // [echolist] encoding, Auto when not given
    CodePage echolistCodePage;          // with InCodePage, the code page encoding names
    int encodingLine;                   // the line of encoding, 0 when none
    CodePage codePage;                  // [board] codepage (in force: the network's), 437 when none
    int codePageLine;                   // the line of codepage, 0 when none
    CodePage boardCodePage;             // [board] codepage whatever network is in force
    ChosenNames names;
    SelectPatterns selection;               // [select]
    std::vector<NetworkSettings> networks;  // in file order
};

// The network of that name (either case) among settings', null when none.
const NetworkSettings* FindNetwork(const HostSettings& settings, const std::string& name);
// The board's code page for a run by network (as the journal names it, "":
// none): the network's codepage where it sets one, else [board]'s.
const CodePage& CodePageOfNetwork(const HostSettings& settings, const std::string& network);
// "FIDONET and FSXNET": the names of settings' networks, for messages.
std::string NetworkNames(const HostSettings& settings);

// What makes the file unusable is said as one text, "zovek.ini line 4:
// unknown key "extension" in [bases]" for a line that cannot be understood,
// "zovek.ini: cannot be read: ..." for a file that cannot be read at all.

// The settings that text holds (the whole text of a zovek.ini); false with the
// first line that cannot be understood in *problem.
bool ParseHostSettings(const std::string& text, HostSettings* settings, std::string* problem);

// The text of zovek.ini in the current directory, read through the host I/O
// table: present false (and no problem) when there is no such file. Anything
// but a regular file of at most HostSettingsMaxSize bytes is a problem, found
// before a byte is read; the open never waits (a FIFO without a writer
// included).
bool ReadHostSettingsFile(std::string* text, bool* present, std::string* problem);

// zovek.ini in the current directory read into *settings (all empty when
// there is none); false, with *settings left as it was, when it cannot be used.
bool LoadHostSettings(HostSettings* settings, std::string* problem);

// A tag folded a-z, as [names] keys are compared.
std::string FoldedTag(const std::string& tag);
