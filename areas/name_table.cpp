#include "areas/name_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/ascii.h"

namespace {

constexpr uint64_t EmptyKey = 0;
constexpr size_t PackedNameMaxLength = sizeof(uint64_t);
constexpr size_t MinimumSlots = 64;
constexpr unsigned BitsPerByte = 8;
// The 64-bit finalizer of MurmurHash3.
constexpr unsigned MixShift = 33;
constexpr uint64_t MixFirstFactor = 0xFF51AFD7ED558CCDULL;
constexpr uint64_t MixSecondFactor = 0xC4CEB9FE1A85EC53ULL;

// A power of two at least twice count.
size_t SlotsFor(size_t count) {
    size_t slots = MinimumSlots;
    while (slots < 2 * count) {
        slots *= 2;
    }
    return slots;
}

// The folded name of at most length bytes as a key; false when it is longer
// than a key holds.
bool PackName(const char* name, size_t length, uint64_t* key) {
    uint64_t packed = 0;
    for (size_t i = 0; i < length && name[i] != '\0'; ++i) {
        if (i == PackedNameMaxLength) {
            return false;
        }
        packed |= static_cast<uint64_t>(static_cast<unsigned char>(AsciiUpper(name[i])))
                  << (BitsPerByte * i);
    }
    *key = packed;
    return true;
}

std::string FoldedName(const char* name, size_t length) {
    const void* zero = std::memchr(name, '\0', length);
    if (zero != nullptr) {
        length = static_cast<size_t>(static_cast<const char*>(zero) - name);
    }
    return AsciiUpperCopy(std::string_view(name, length));
}

}  // namespace

// The holder's place of a list of one bit; HeldLists for any other.
size_t NameTable::HolderIndex(NameLists list) {
    for (size_t i = 0; i < HeldLists; ++i) {
        if (list == (1u << i)) {
            return i;
        }
    }
    return HeldLists;
}

void NameTable::Join(Entry& entry, NameLists list, uint32_t holder) {
    entry.lists |= list;
    const size_t index = HolderIndex(list);
    if (holder != 0 && index < HeldLists && entry.holders[index] == 0) {
        entry.holders[index] = holder;
    }
}

void NameTable::Leave(Entry& entry, NameLists list) {
    entry.lists = static_cast<NameLists>(entry.lists & ~list);
    for (size_t i = 0; i < HeldLists; ++i) {
        if ((list & (1u << i)) != 0) {
            entry.holders[i] = 0;
        }
    }
}

// The key's first slot, mixed so that every byte of the name moves it.
size_t NameTable::FirstSlot(uint64_t key) const {
    key ^= key >> MixShift;
    key *= MixFirstFactor;
    key ^= key >> MixShift;
    key *= MixSecondFactor;
    key ^= key >> MixShift;
    return static_cast<size_t>(key) & (slots_.size() - 1);
}

size_t NameTable::NextSlot(size_t slot) const {
    return (slot + 1) & (slots_.size() - 1);
}

// The slot that holds key, or the free slot where it would go.
size_t NameTable::FindSlot(uint64_t key) const {
    size_t slot = FirstSlot(key);
    while (slots_[slot].key != key && slots_[slot].key != EmptyKey) {
        slot = NextSlot(slot);
    }
    return slot;
}

void NameTable::Rehash(size_t slotCount) {
    std::vector<Slot> old(slotCount, Slot{EmptyKey, {}});
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (slot.key != EmptyKey) {
            slots_[FindSlot(slot.key)] = slot;
        }
    }
}

void NameTable::Reserve(size_t count) {
    if (SlotsFor(used_ + count) > slots_.size()) {
        Rehash(SlotsFor(used_ + count));
    }
}

void NameTable::Add(const char* name, size_t length, NameLists list, uint32_t holder) {
    uint64_t key = EmptyKey;
    if (!PackName(name, length, &key)) {
        Join(longNames_[FoldedName(name, length)], list, holder);
        return;
    }
    if (key == EmptyKey) {
        Join(emptyName_, list, holder);
        return;
    }
    Reserve(1);
    Slot& slot = slots_[FindSlot(key)];
    if (slot.key == EmptyKey) {
        slot.key = key;
        ++used_;
    }
    Join(slot.entry, list, holder);
}

const NameTable::Entry* NameTable::Find(const char* name, size_t length) const {
    uint64_t key = EmptyKey;
    if (!PackName(name, length, &key)) {
        if (longNames_.empty()) {
            return nullptr;
        }
        const auto found = longNames_.find(FoldedName(name, length));
        return found != longNames_.end() ? &found->second : nullptr;
    }
    if (key == EmptyKey) {
        return &emptyName_;
    }
    if (slots_.empty()) {
        return nullptr;
    }
    return &slots_[FindSlot(key)].entry;  // a free slot has no lists
}

NameLists NameTable::ListsOf(const char* name, size_t length) const {
    const Entry* entry = Find(name, length);
    return entry != nullptr ? entry->lists : 0;
}

uint32_t NameTable::HolderOf(const char* name, size_t length, NameLists list) const {
    const Entry* entry = Find(name, length);
    const size_t index = HolderIndex(list);
    return entry != nullptr && index < HeldLists ? entry->holders[index] : 0;
}

void NameTable::Clear(NameLists list) {
    for (Slot& slot : slots_) {
        Leave(slot.entry, list);
    }
    Leave(emptyName_, list);
    for (auto& [name, entry] : longNames_) {
        Leave(entry, list);
    }
}

void NameTable::Forget() {
    std::fill(slots_.begin(), slots_.end(), Slot{EmptyKey, {}});
    used_ = 0;
    emptyName_ = Entry{};
    longNames_.clear();
}
