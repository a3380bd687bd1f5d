// The echoes the sysop wants: zovek.ini's [select] patterns applied to the tag.
//
//   [select]
//   only = FIDO* LINUX_?        ; only tags that match one of these
//   except = *.TEST *_ADS       ; and none of these
//
// A pattern is shell-style: '*' stands for any run of characters (none
// too), '?' for exactly one, and every other character for itself, the
// ASCII letters a to z in either case. Without only every tag is wanted but
// the excepted ones; without [select] every tag is. A key given on several
// lines takes the patterns of all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"

// Many patterns as one automaton, so that the cost of a tag grows with the
// tag, not with the number of patterns: the patterns share a tree of their
// characters ('*' and '?' edges beside the letters, a-z folded), and a tag
// walks it once, keeping the nodes it may stand at.
class PatternSet {
  public:
    explicit PatternSet(const std::vector<std::string>& patterns);
    // One of the patterns matches the whole tag.
    bool Matches(const char* tag) const;

  private:
    struct Node {
        std::vector<std::pair<char, uint32_t>> literals;  // by folded character, sorted
        uint32_t anyOne = 0;                              // the '?' child; 0: none
        uint32_t anyRun = 0;                              // the '*' child; 0: none
        bool run = false;  // reached by a '*': takes any further character itself
        bool end = false;  // a pattern ends here
    };
    uint32_t Child(uint32_t node, char folded) const;
    // The node and the '*' child it may stand at without a character, once.
    void Enter(uint32_t node, std::vector<uint32_t>* at) const;

    std::vector<Node> nodes_;  // the root first
    // What a walk marks: the nodes already entered for the character in hand.
    mutable std::vector<uint32_t> entered_;
    mutable uint32_t step_ = 0;
    mutable std::vector<uint32_t> now_;
    mutable std::vector<uint32_t> next_;
};

// The selection [select] makes: its patterns, and each list compiled (null:
// matched one pattern after another).
struct TagSelection {
    std::vector<std::string> only;    // empty: every tag may be selected
    std::vector<std::string> except;  // a tag that matches one is not
    std::shared_ptr<const PatternSet> compiledOnly;
    std::shared_ptr<const PatternSet> compiledExcept;
};

// The pattern matches the whole tag.
bool TagMatchesPattern(const std::string& pattern, const char* tag);

// The selection of the patterns, each list compiled.
TagSelection CompileSelection(const SelectPatterns& patterns);

// The tag is one the selection wants.
bool IsTagSelected(const TagSelection& selection, const char* tag);

// The patterns leave some tag out: there is one.
bool SelectionNarrows(const SelectPatterns& patterns);
