#include "platform/tag_selection.h"

#include <algorithm>

#include "host/ascii.h"

namespace {

constexpr char AnyRun = '*';
constexpr char AnyOne = '?';

bool MatchesAny(const std::vector<std::string>& patterns, const char* tag) {
    return std::any_of(patterns.begin(), patterns.end(), [tag](const std::string& pattern) {
        return TagMatchesPattern(pattern, tag);
    });
}

}  // namespace

// Left to right; a mismatch after a '*' takes the '*' one character further
// and goes on from there, so no pattern costs more than its length times the
// tag's.
bool TagMatchesPattern(const std::string& pattern, const char* tag) {
    size_t p = 0;
    size_t t = 0;
    size_t starAt = std::string::npos;  // the last '*' met
    size_t starTag = 0;                 // where the tag stood after it
    while (tag[t] != '\0') {
        if (p < pattern.size() && pattern[p] == AnyRun) {
            starAt = p++;
            starTag = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == AnyOne || AsciiUpper(pattern[p]) == AsciiUpper(tag[t]))) {
            ++p;
            ++t;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            t = ++starTag;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == AnyRun) {
        ++p;
    }
    return p == pattern.size();
}

bool IsTagSelected(const TagSelection& selection, const char* tag) {
    if (!selection.only.empty() && !MatchesAny(selection.only, tag)) {
        return false;
    }
    return !MatchesAny(selection.except, tag);
}

bool SelectionNarrows(const TagSelection& selection) {
    return !selection.only.empty() || !selection.except.empty();
}
