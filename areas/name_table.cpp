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
struct NameSlot {
    uint64_t key;  // EmptyKey: a free slot
    NameLists lists;
};

struct NameTable {
    std::vector<NameSlot> slots;  // a power of two of them, or none
    size_t used;
    NameLists emptyNameLists;
    std::unordered_map<std::string, NameLists> longNames;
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
    std::vector<NameSlot> old(slotCount, NameSlot{EmptyKey, 0});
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

void AddName(const char* name, size_t length, NameLists list) {
    uint64_t key = EmptyKey;
    if (!PackName(name, length, &key)) {
        names.longNames[FoldedName(name, length)] |= list;
        return;
    }
    if (key == EmptyKey) {
        names.emptyNameLists |= list;
        return;
    }
    ReserveNames(1);
    NameSlot& slot = names.slots[FindSlot(key)];
    if (slot.key == EmptyKey) {
        slot.key = key;
        ++names.used;
    }
    slot.lists |= list;
}

NameLists ListsOf(const char* name, size_t length) {
    uint64_t key = EmptyKey;
    if (!PackName(name, length, &key)) {
        if (names.longNames.empty()) {
            return 0;
        }
        const auto found = names.longNames.find(FoldedName(name, length));
        return found != names.longNames.end() ? found->second : 0;
    }
    if (key == EmptyKey) {
        return names.emptyNameLists;
    }
    if (names.slots.empty()) {
        return 0;
    }
    return names.slots[FindSlot(key)].lists;  // a free slot has none
}

void ClearList(NameLists list) {
    for (NameSlot& slot : names.slots) {
        slot.lists = static_cast<NameLists>(slot.lists & ~list);
    }
    names.emptyNameLists = static_cast<NameLists>(names.emptyNameLists & ~list);
    for (auto& [name, lists] : names.longNames) {
        lists = static_cast<NameLists>(lists & ~list);
    }
}

void ForgetAllNames() {
    std::fill(names.slots.begin(), names.slots.end(), NameSlot{EmptyKey, 0});
    names.used = 0;
    names.emptyNameLists = 0;
    names.longNames.clear();
}
