#include "echoes/tag_selection.h"

#include <algorithm>

#include "host/ascii.h"

namespace {

constexpr char AnyRun = '*';
constexpr char AnyOne = '?';
constexpr uint32_t Root = 0;
constexpr uint32_t NoNode = 0;  // no child is the root

bool MatchesAny(const std::vector<std::string>& patterns,
                const std::shared_ptr<const PatternSet>& compiled, const char* tag) {
    if (compiled != nullptr) {
        return compiled->Matches(tag);
    }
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

// Each pattern is a path from the root, a run of '*' one edge; patterns with
// the same beginning share its nodes.
PatternSet::PatternSet(const std::vector<std::string>& patterns) : nodes_(1) {
    auto added = [this](bool run) {
        nodes_.emplace_back();
        nodes_.back().run = run;
        return static_cast<uint32_t>(nodes_.size() - 1);
    };
    for (const std::string& pattern : patterns) {
        uint32_t node = Root;
        for (const char c : pattern) {
            if (c == AnyRun) {
                if (nodes_[node].run) {
                    continue;  // "**" is "*"
                }
                if (nodes_[node].anyRun == NoNode) {
                    const uint32_t child = added(true);
                    nodes_[node].anyRun = child;
                }
                node = nodes_[node].anyRun;
            } else if (c == AnyOne) {
                if (nodes_[node].anyOne == NoNode) {
                    const uint32_t child = added(false);
                    nodes_[node].anyOne = child;
                }
                node = nodes_[node].anyOne;
            } else {
                const char folded = AsciiUpper(c);
                uint32_t child = Child(node, folded);
                if (child == NoNode) {
                    child = added(false);
                    auto& literals = nodes_[node].literals;
                    const auto place = std::lower_bound(literals.begin(), literals.end(), folded,
                                                        [](const std::pair<char, uint32_t>& edge,
                                                           char key) { return edge.first < key; });
                    literals.insert(place, {folded, child});
                }
                node = child;
            }
        }
        nodes_[node].end = true;
    }
    entered_.assign(nodes_.size(), 0);
}

uint32_t PatternSet::Child(uint32_t node, char folded) const {
    const auto& literals = nodes_[node].literals;
    const auto found = std::lower_bound(
        literals.begin(), literals.end(), folded,
        [](const std::pair<char, uint32_t>& edge, char key) { return edge.first < key; });
    return found != literals.end() && found->first == folded ? found->second : NoNode;
}

void PatternSet::Enter(uint32_t node, std::vector<uint32_t>* at) const {
    auto mark = [this, at](uint32_t entering) {
        if (entered_[entering] != step_) {
            entered_[entering] = step_;
            at->push_back(entering);
        }
    };
    mark(node);
    // A node reached by '*' has no '*' child of its own: one step is all.
    if (nodes_[node].anyRun != NoNode) {
        mark(nodes_[node].anyRun);
    }
}

bool PatternSet::Matches(const char* tag) const {
    auto nextStep = [this] {
        if (++step_ == 0) {  // the marks wrapped: none is of this step
            std::fill(entered_.begin(), entered_.end(), 0);
            step_ = 1;
        }
    };
    nextStep();
    now_.clear();
    Enter(Root, &now_);
    for (const char* t = tag; *t != '\0'; ++t) {
        if (now_.empty()) {
            return false;
        }
        const char folded = AsciiUpper(*t);
        nextStep();
        next_.clear();
        for (const uint32_t at : now_) {
            const Node& node = nodes_[at];
            if (node.run && node.end) {
                return true;  // a '*' that ends a pattern takes the rest of any tag
            }
            if (node.run) {
                Enter(at, &next_);
            }
            const uint32_t child = Child(at, folded);
            if (child != NoNode) {
                Enter(child, &next_);
            }
            if (node.anyOne != NoNode) {
                Enter(node.anyOne, &next_);
            }
        }
        now_.swap(next_);
    }
    return std::any_of(now_.begin(), now_.end(), [this](uint32_t at) { return nodes_[at].end; });
}

TagSelection CompileSelection(const SelectPatterns& patterns) {
    TagSelection selection{patterns.only, patterns.except, nullptr, nullptr};
    if (!selection.only.empty()) {
        selection.compiledOnly = std::make_shared<const PatternSet>(selection.only);
    }
    if (!selection.except.empty()) {
        selection.compiledExcept = std::make_shared<const PatternSet>(selection.except);
    }
    return selection;
}

bool IsTagSelected(const TagSelection& selection, const char* tag) {
    if (!selection.only.empty() && !MatchesAny(selection.only, selection.compiledOnly, tag)) {
        return false;
    }
    return !MatchesAny(selection.except, selection.compiledExcept, tag);
}

bool SelectionNarrows(const SelectPatterns& patterns) {
    return !patterns.only.empty() || !patterns.except.empty();
}
