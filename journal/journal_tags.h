// What the run journal tells of the areas earlier runs added: the tag each
// base name was added for, so that a skip can say which echo holds a name;
// and the tags the areas of each network carry, so that one tag is never
// given to two networks' areas.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/code_page.h"

struct JournalArea;

// Each area line of ZOVEK.LOG in the current directory whose area is left
// (its run not taken back), with the network of its run ("": none), in the
// journal's order; false when the journal cannot be read or understood (the
// areas visited by then are no whole answer).
bool ReadAreasLeft(
    const std::function<void(const std::string& network, const JournalArea& area)>& visit);

// The tags of the journal, read once, at the first question, by the program
// that owns this value.
class JournalTags {
  public:
    // The tag the last run that added an area under baseName (a-z folded)
    // gave it, among the runs not taken back, as ZOVEK.LOG in the current
    // directory tells (as the echolist gave it: UTF-8 with *utf8, else the
    // board's code page of its run); false when it tells none (no journal, one that cannot be
    // read or understood, or no such area).
    bool TagOfBase(const char* baseName, std::string* tag, bool* utf8);
    // TagOfBase of this value as a function, for what asks it of a skip's
    // base name; the value must outlive it.
    std::function<bool(const char* baseName, std::string* tag, bool* utf8)> Lookup();

    // The board's code page of each network's runs (the bytes of a tag its
    // list did not give in UTF-8), for the tags of the networks' areas; code
    // page 437 until it is given, which must be before the first question.
    using NetworkCodePages = std::function<const CodePage&(const std::string& network)>;
    void ReadTagsIn(NetworkCodePages codePages);

    // The area that a run of a network other than network (either case)
    // added for tag (as an echolist gives it: UTF-8 with utf8, else bytes in
    // network's code page), among the runs not taken back: that network's
    // name and the area's base name; false when there is none. Runs of no
    // network are no other network's.
    bool OtherNetworkArea(const std::string& network, const std::string& tag, bool utf8,
                          std::string* areaNetwork, std::string* baseName);
    // OtherNetworkArea for the network network, as a function; the value must
    // outlive it.
    std::function<bool(const std::string& tag, bool utf8, std::string* areaNetwork,
                       std::string* baseName)>
    OtherNetworkLookup(const std::string& network);

  private:
    struct Tag {
        std::string tag;
        bool utf8;
    };
    struct NetworkArea {
        std::string network;
        std::string baseName;
    };
    void Read();
    // A tag as one text whatever list gave it: UTF-8, a-z folded.
    std::string NetworkTagKey(const std::string& network, const std::string& tag, bool utf8) const;

    bool read_ = false;
    NetworkCodePages codePages_;
    std::unordered_map<std::string, Tag> byBase_;  // folded base name -> tag
    // The tag, UTF-8 and a-z folded -> the areas of networks that carry it.
    std::unordered_map<std::string, std::vector<NetworkArea>> byNetworkTag_;
};
