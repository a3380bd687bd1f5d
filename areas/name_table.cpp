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

// Every name the checks know, each up to its first zero byte, a-z folded to
// A-Z, with the lists that have it: one probe answers which list has a name
// first. A name of at most 8 bytes (every base name, and every index name
// Telegard writes) is packed into a 64-bit key, its bytes in order from the
// lowest, zero bytes after it, and kept in an open-addressing table with
// linear probing, at most half full; the zero key (the empty name) has its
// lists beside the table. A longer name (an index entry has room for 10) goes
// to a plain map. A name whose lists were all cleared keeps its slot.
// Holders are kept for the lists of the lowest bits.
constexpr size_t HeldLists = 3;

// What the table keeps of one name: its lists and, for each, its holder.
struct NameEntry {
    NameLists lists;
    uint32_t holders[HeldLists];
};

struct NameSlot {
    uint64_t key;  // EmptyKey: a free slot
    NameEntry entry;
};

struct NameTable {
    std::vector<NameSlot> slots;  // a power of two of them, or none
    size_t used;
    NameEntry emptyName;
    std::unordered_map<std::string, NameEntry> longNames;
};

constexpr uint64_t EmptyKey = 0;
constexpr size_t PackedNameMaxLength = sizeof(uint64_t);
constexpr size_t MinimumSlots = 64;
constexpr unsigned BitsPerByte = 8;
// The 64-bit finalizer of MurmurHash3.
constexpr unsigned MixShift = 33;
constexpr uint64_t MixFirstFactor = 0xFF51AFD7ED558CCDULL;
constexpr uint64_t MixSecondFactor = 0xC4CEB9FE1A85EC53ULL;

NameTable names;

// The holder's place of a list of one bit; HeldLists for any other.
size_t HolderIndex(NameLists list) {
    for (size_t i = 0; i < HeldLists; ++i) {
        if (list == (1u << i)) {
            return i;
        }
    }
    return HeldLists;
}

void Join(NameEntry& entry, NameLists list, uint32_t holder) {
    entry.lists |= list;
    const size_t index = HolderIndex(list);
    if (holder != 0 && index < HeldLists && entry.holders[index] == 0) {
        entry.holders[index] = holder;
    }
}

// The entry of a name, null when the table has none.
const NameEntry* FindEntry(const char* name, size_t length);

void Leave(NameEntry& entry, NameLists list) {
    entry.lists = static_cast<NameLists>(entry.lists & ~list);
    for (size_t i = 0; i < HeldLists; ++i) {
        if ((list & (1u << i)) != 0) {
            entry.holders[i] = 0;
        }
    }
}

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

// The key's first slot, mixed so that every byte of the name moves it.
size_t FirstSlot(uint64_t key) {
    key ^= key >> MixShift;
    key *= MixFirstFactor;
    key ^= key >> MixShift;
    key *= MixSecondFactor;
    key ^= key >> MixShift;
    return static_cast<size_t>(key) & (names.slots.size() - 1);
}

size_t NextSlot(size_t slot) {
    return (slot + 1) & (names.slots.size() - 1);
}

// The slot that holds key, or the free slot where it would go.
size_t FindSlot(uint64_t key) {
    size_t slot = FirstSlot(key);
    while (names.slots[slot].key != key && names.slots[slot].key != EmptyKey) {
        slot = NextSlot(slot);
    }
    return slot;
}

void Rehash(size_t slotCount) {
    std::vector<NameSlot> old(slotCount, NameSlot{EmptyKey, {}});
    old.swap(names.slots);
    for (const NameSlot& slot : old) {
        if (slot.key != EmptyKey) {
            names.slots[FindSlot(slot.key)] = slot;
        }
    }
}

}  // namespace

void ReserveNames(size_t count) {
    if (SlotsFor(names.used + count) > names.slots.size()) {
        Rehash(SlotsFor(names.used + count));
    }
}

void AddName(const char* name, size_t length, NameLists list, uint32_t holder) {
    uint64_t key = EmptyKey;
    if (!PackName(name, length, &key)) {
        Join(names.longNames[FoldedName(name, length)], list, holder);
        return;
    }
    if (key == EmptyKey) {
        Join(names.emptyName, list, holder);
        return;
    }
    ReserveNames(1);
    NameSlot& slot = names.slots[FindSlot(key)];
    if (slot.key == EmptyKey) {
        slot.key = key;
        ++names.used;
    }
    Join(slot.entry, list, holder);
}

namespace {

const NameEntry* FindEntry(const char* name, size_t length) {
    uint64_t key = EmptyKey;
    if (!PackName(name, length, &key)) {
        if (names.longNames.empty()) {
            return nullptr;
        }
        const auto found = names.longNames.find(FoldedName(name, length));
        return found != names.longNames.end() ? &found->second : nullptr;
    }
    if (key == EmptyKey) {
        return &names.emptyName;
    }
    if (names.slots.empty()) {
        return nullptr;
    }
    return &names.slots[FindSlot(key)].entry;  // a free slot has no lists
}

}  // namespace

NameLists ListsOf(const char* name, size_t length) {
    const NameEntry* entry = FindEntry(name, length);
    return entry != nullptr ? entry->lists : 0;
}

uint32_t HolderOf(const char* name, size_t length, NameLists list) {
    const NameEntry* entry = FindEntry(name, length);
    const size_t index = HolderIndex(list);
    return entry != nullptr && index < HeldLists ? entry->holders[index] : 0;
}

void ClearList(NameLists list) {
    for (NameSlot& slot : names.slots) {
        Leave(slot.entry, list);
    }
    Leave(names.emptyName, list);
    for (auto& [name, entry] : names.longNames) {
        Leave(entry, list);
    }
}

void ForgetAllNames() {
    std::fill(names.slots.begin(), names.slots.end(), NameSlot{EmptyKey, {}});
    names.used = 0;
    names.emptyName = NameEntry{};
    names.longNames.clear();
}
