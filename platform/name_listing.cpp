#include "platform/name_listing.h"

#include <algorithm>
#include <cstring>

#include "host/ascii.h"

namespace {

constexpr size_t MinimumSlots = 64;
constexpr size_t SlotsPerName = 4;

}  // namespace

void NameListing::Clear() {
    text_.clear();
    slots_.clear();
    taken_ = 0;
    removed_ = 0;
}

std::string_view NameListing::NameAt(uint32_t slot) const {
    const char* name = text_.data() + (slot - 1);
    return std::string_view(name, std::strlen(name));
}

// The hash of the folded name picks the first slot; equal folded names lie
// on the same run of slots before a free one.
size_t NameListing::FirstSlot(std::string_view name) const {
    return static_cast<size_t>(CaseBlindHash(name)) & (slots_.size() - 1);
}

// A power of two of slots, at least four for each name kept (twice what the
// table grows at), the removed names' bytes dropped.
void NameListing::Grow() {
    size_t count = MinimumSlots;
    while (count < SlotsPerName * taken_) {
        count *= 2;
    }
    std::vector<uint32_t> old(count, Free);
    old.swap(slots_);
    std::string text;
    text.swap(text_);
    taken_ = 0;
    removed_ = 0;
    for (const uint32_t slot : old) {
        if (slot != Free && slot != Removed) {
            const char* name = text.data() + (slot - 1);
            Add(std::string_view(name, std::strlen(name)));
        }
    }
}

bool NameListing::Add(std::string_view name) {
    if (text_.size() + name.size() + 1 > MaxBytes) {
        return false;
    }
    if (2 * (taken_ + removed_ + 1) > slots_.size()) {
        Grow();
    }
    const size_t mask = slots_.size() - 1;
    size_t reuse = slots_.size();  // the first removed slot met, if any
    size_t at = FirstSlot(name);
    for (; slots_[at] != Free; at = (at + 1) & mask) {
        if (slots_[at] == Removed) {
            reuse = std::min(reuse, at);
        } else if (NameAt(slots_[at]) == name) {
            return true;
        }
    }
    if (reuse != slots_.size()) {
        at = reuse;
        --removed_;
    }
    slots_[at] = static_cast<uint32_t>(text_.size() + 1);
    text_.append(name);
    text_ += '\0';
    ++taken_;
    return true;
}

void NameListing::Remove(std::string_view name) {
    if (slots_.empty()) {
        return;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t at = FirstSlot(name); slots_[at] != Free; at = (at + 1) & mask) {
        if (slots_[at] != Removed && NameAt(slots_[at]) == name) {
            slots_[at] = Removed;
            --taken_;
            ++removed_;
            return;
        }
    }
}

std::string NameListing::Pick(std::string_view name) const {
    if (slots_.empty()) {
        return std::string();
    }
    const size_t mask = slots_.size() - 1;
    std::string_view first;
    bool found = false;
    for (size_t at = FirstSlot(name); slots_[at] != Free; at = (at + 1) & mask) {
        if (slots_[at] == Removed) {
            continue;
        }
        const std::string_view entry = NameAt(slots_[at]);
        if (entry == name) {
            return std::string(entry);
        }
        if (SameIgnoringCase(entry, name) && (!found || entry < first)) {
            first = entry;
            found = true;
        }
    }
    return found ? std::string(first) : std::string();
}
