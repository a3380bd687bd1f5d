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

#include <string>
#include <vector>

// One only or except line of zovek.ini; a key may be given on several lines,
// and each adds its patterns.
struct PatternLine {
    int line;  // 1-based
    bool except;
    std::vector<std::string> patterns;
};

struct TagSelection {
    std::vector<std::string> only;    // empty: every tag may be selected
    std::vector<std::string> except;  // a tag that matches one is not
    std::vector<PatternLine> lines;   // the lines that gave them, in file order
};

// The pattern matches the whole tag.
bool TagMatchesPattern(const std::string& pattern, const char* tag);

// The tag is one the selection wants.
bool IsTagSelected(const TagSelection& selection, const char* tag);

// The selection leaves some tag out: it has a pattern.
bool SelectionNarrows(const TagSelection& selection);
