// What the run journal tells of the areas earlier runs added: the tag each
// base name was added for, so that a skip can say which echo holds a name.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

// The tags of the journal, read once, at the first question, by the program
// that owns this value.
class JournalTags {
  public:
    // The tag the last run that added an area under baseName (a-z folded)
    // gave it, among the runs not taken back, as ZOVEK.LOG in the current
    // directory tells (as the echolist gave it: UTF-8 with *utf8, else code
    // page 437); false when it tells none (no journal, one that cannot be
    // read or understood, or no such area).
    bool TagOfBase(const char* baseName, std::string* tag, bool* utf8);
    // TagOfBase of this value as a function, for what asks it of a skip's
    // base name; the value must outlive it.
    std::function<bool(const char* baseName, std::string* tag, bool* utf8)> Lookup();

  private:
    struct Tag {
        std::string tag;
        bool utf8;
    };
    void Read();

    bool read_ = false;
    std::unordered_map<std::string, Tag> byBase_;  // folded base name -> tag
};
