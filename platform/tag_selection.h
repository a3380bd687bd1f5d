// The echoes the sysop wants: zovek.ini's [select] patterns on the tag.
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

// One only or except line of zovek.ini; a key may be given on several lines,
// and each adds its patterns.
struct PatternLine {
    int line;  // 1-based
    bool except;
    std::vector<std::string> patterns;
};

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

struct TagSelection {
    std::vector<std::string> only;    // empty: every tag may be selected
    std::vector<std::string> except;  // a tag that matches one is not
    std::vector<PatternLine> lines;   // the lines that gave them, in file order
    // only and except compiled by CompileSelection; null: matched one pattern
    // after another.
    std::shared_ptr<const PatternSet> compiledOnly;
    std::shared_ptr<const PatternSet> compiledExcept;
};

// The pattern matches the whole tag.
bool TagMatchesPattern(const std::string& pattern, const char* tag);

// Compiles the patterns of only and except, once they are all read.
void CompileSelection(TagSelection* selection);

// The tag is one the selection wants.
bool IsTagSelected(const TagSelection& selection, const char* tag);

// The selection leaves some tag out: it has a pattern.
bool SelectionNarrows(const TagSelection& selection);
