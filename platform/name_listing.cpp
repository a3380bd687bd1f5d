#include "platform/name_listing.h"

#include <algorithm>
#include <cstring>

#include "host/ascii.h"

namespace {

constexpr size_t MinimumSlots = 64;
constexpr size_t SlotsPerName = 4;

}  // namespace

void NameListing::Clear() {
    blocks_.clear();
    used_ = 0;
    slots_.clear();
    taken_ = 0;
    removed_ = 0;
}

std::string_view NameListing::NameAt(uint32_t slot) const {
    const size_t place = slot - 1;
    const char* name = blocks_[place / BlockSize].get() + place % BlockSize;
    return std::string_view(name, std::strlen(name));
}

uint32_t NameListing::Keep(std::string_view name) {
    if (used_ % BlockSize + name.size() + 1 > BlockSize) {
        used_ += BlockSize - used_ % BlockSize;  // on into the next block
    }
    if (used_ / BlockSize == blocks_.size()) {
        blocks_.push_back(std::make_unique<char[]>(BlockSize));
    }
    char* at = blocks_[used_ / BlockSize].get() + used_ % BlockSize;
    std::memcpy(at, name.data(), name.size());
    at[name.size()] = '\0';
    const auto slot = static_cast<uint32_t>(used_ + 1);
    used_ += name.size() + 1;
    return slot;
}

// The hash of the folded name picks the first slot; equal folded names lie
// on the same run of slots before a free one.
size_t NameListing::FirstSlot(std::string_view name) const {
    return static_cast<size_t>(CaseBlindHash(name)) & (slots_.size() - 1);
}

// A power of two of slots, at least four for each name kept (twice what the
// table grows at); the names' bytes are copied only to drop those of removed
// names.
void NameListing::Grow() {
    size_t count = MinimumSlots;
    while (count < SlotsPerName * taken_) {
        count *= 2;
    }
    std::vector<uint32_t> old(count, Free);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    if (removed_ == 0) {
        for (const uint32_t slot : old) {
            if (slot != Free) {
                size_t at = FirstSlot(NameAt(slot));
                while (slots_[at] != Free) {
                    at = (at + 1) & mask;
                }
                slots_[at] = slot;
            }
        }
        return;
    }
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.swap(blocks_);
    used_ = 0;
    taken_ = 0;
    removed_ = 0;
    for (const uint32_t slot : old) {
        if (slot != Free && slot != Removed) {
            const size_t place = slot - 1;
            const char* name = blocks[place / BlockSize].get() + place % BlockSize;
            Add(std::string_view(name, std::strlen(name)));
        }
    }
}

bool NameListing::Add(std::string_view name) {
    if (name.size() >= BlockSize || used_ + BlockSize > MaxBytes) {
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
    slots_[at] = Keep(name);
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
