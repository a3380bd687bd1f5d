// One installation as the run and zovekcfg's readers hold it, loaded once and
// passed along by reference: zovek.ini's settings in force, with its [select]
// compiled for the entries, and the configuration files and Telegard's area
// files as loaded (the three records, the template, the paths, the names
// taken). Its owner makes it zero (the run keeps its one in static storage)
// and nothing else keeps any of it.
//
// A network of zovek.ini put in force sets what it has of its own over the
// installation's: its name lines over [names] (tag by tag), its only and its
// except lines in place of [select]'s (key by key), its code page in place of
// [board]'s, its defaults file in
// place of default.dat (and with it the message base directory of its
// areas). zovek.dat, CONFIG.TG and MAREAS.DAT stay the installation's one.
#pragma once

#include <functional>
#include <string>

#include "areas/area_config.h"
#include "areas/path_chain.h"
#include "echoes/tag_selection.h"
#include "msgbase/base_formats.h"
#include "settings/settings.h"

// The area of another network that carries a tag (as the list gives it:
// UTF-8 with utf8, else code page 437), as the run journal tells: that
// network's name and the area's base name; false when no other network's
// area does. Given by the programs that read the journal (empty: none asked).
using OtherNetworkTagLookup = std::function<bool(const std::string& tag, bool utf8,
                                                 std::string* network, std::string* baseName)>;

struct LoadedInstallation {
    HostSettings settings{};   // in force: a network's own over the file's sections
    TagSelection selection{};  // settings.selection, compiled
    Configuration config{};
    // The network in force, as zovek.ini names it ("": none, the settings
    // outside the sections), and the defaults file its areas are made from.
    std::string network{};
    std::string defaultsFile = DefaultsConfigFileName;
    OtherNetworkTagLookup otherNetworks{};
};

// zovek.ini in the current directory read into installation and put in
// force: its selection compiled, its drives given to DOS. False, with the
// file's problem and the installation as it was, when it cannot be used.
bool PutSettingsInForce(LoadedInstallation& installation, std::string* problem);

// "zovek.ini has no network FOO (its networks are FIDONET and FSXNET)".
std::string NoSuchNetwork(const HostSettings& settings, const std::string& name);

// The network of that name (either case) put in force over the settings in
// force; false, with why ("zovek.ini has no network FOO (its networks are
// FIDONET and FSXNET)"), and nothing changed, when zovek.ini has none.
bool PutNetworkInForce(LoadedInstallation& installation, const std::string& name,
                       std::string* problem);

// The network whose echolist is the file that argument names (as the run
// opens its argument), null when none is: the same file on the host, links
// resolved.
const NetworkSettings* NetworkOfEcholist(const HostSettings& settings, const char* argument);

// The network a run (or a preview of one) goes by, put in force: the one
// named (null: none named), else the one whose echolist *echolist is; an
// empty *echolist becomes the network's own. False with why when the network
// named is not there, or no echolist is given and the network names none.
bool PutRunNetworkInForce(LoadedInstallation& installation, const std::string* named,
                          std::string* echolist, std::string* problem);

// The letter case new base files' extensions get, as the settings say.
ExtensionCase BaseExtensions(const HostSettings& settings);
