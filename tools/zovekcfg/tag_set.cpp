/*
 * A hash set of strings with linear probing, where the table holds only numbers and the texts stay
 * in one growing string. Insert and Contains fold the tag first and then let Slot find its place.
 */
#include "tools/zovekcfg/tag_set.h"

#include <functional>

#include "host/ascii.h"

namespace {

constexpr size_t FirstSlots = 1024;  // a power of two, as every size of the table
// The table is doubled before it is half full, so a free slot is near.
constexpr size_t FillDivisor = 2;

size_t HashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

std::string_view TagSet::Key(uint32_t number) const {
    const size_t start = starts_[number];
    const size_t end = number + 1 < starts_.size() ? starts_[number + 1] : folded_.size();
    // The view points into folded_ and is valid only until the next tag is appended.
    return std::string_view(folded_).substr(start, end - start);
}

size_t TagSet::Slot(std::string_view key, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    // Ends because the table always keeps free slots; the mask wraps the search round to slot 0.
    while (slots_[slot] != 0 && Key(slots_[slot] - 1) != key) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void TagSet::Grow() {
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? FirstSlots : old.size() * 2, 0);
    // Slot numbers depend on the table size, so each entry is placed anew.
    for (const uint32_t entry : old) {
        if (entry != 0) {
            slots_[Slot(Key(entry - 1), HashOf(Key(entry - 1)))] = entry;
        }
    }
}

bool TagSet::Contains(const std::string& tag) const {
    if (slots_.empty()) {
        return false;
    }
    const std::string key = AsciiUpperCopy(tag);
    return slots_[Slot(key, HashOf(key))] != 0;
}

bool TagSet::Insert(const std::string& tag) {
    // Must precede Slot, which needs a table that is not empty and whose result growth would make
    // stale. With 1024 slots, holding 512 tags makes the next call double them.
    if ((starts_.size() + 1) * FillDivisor > slots_.size()) {
        Grow();
    }
    const std::string key = AsciiUpperCopy(tag);
    const size_t slot = Slot(key, HashOf(key));
    if (slots_[slot] != 0) {
        return false;
    }
    starts_.push_back(folded_.size());
    folded_ += key;
    // Taken after the push, so the first tag, number 0, is stored as 1 and 0 still means free.
    slots_[slot] = static_cast<uint32_t>(starts_.size());
    return true;
}
