// The names the duplicate check knows, folded a-z to A-Z, each with the set
// of lists that have it (MAREAS.IDX, the records MAREAS.DAT held, the areas
// added): one probe answers which lists have a name. For areas/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A set of lists, one bit each.
using NameLists = uint8_t;

// Every name the checks know, each up to its first zero byte, a-z folded to
// A-Z, with the lists that have it: one probe answers which list has a name
// first. A name of at most 8 bytes (every base name, and every index name
// Telegard writes) is packed into a 64-bit key, its bytes in order from the
// lowest, zero bytes after it, and kept in an open-addressing table with
// linear probing, at most half full; the zero key (the empty name) has its
// lists beside the table. A longer name (an index entry has room for 10) goes
// to a plain map. A name whose lists were all cleared keeps its slot.
class NameTable {
  public:
    // Room for count more names without growing.
    void Reserve(size_t count);
    // The name of at most length bytes at name (up to its first zero byte)
    // joins list. A holder other than 0 (a number that says who has the name
    // on that list: a record, an entry) is kept with it when the name has
    // none there yet.
    void Add(const char* name, size_t length, NameLists list, uint32_t holder = 0);
    // The lists that have the name of at most length bytes at name.
    NameLists ListsOf(const char* name, size_t length) const;
    // The holder kept with the name on list (a list of one bit); 0 when none.
    uint32_t HolderOf(const char* name, size_t length, NameLists list) const;
    // No name is on list any more; none at all when list has every bit.
    void Clear(NameLists list);
    // No name at all, the room the table grew kept.
    void Forget();

  private:
    // Holders are kept for the lists of the lowest bits.
    static constexpr size_t HeldLists = 3;
    // What the table keeps of one name: its lists and, for each, its holder.
    struct Entry {
        NameLists lists;
        uint32_t holders[HeldLists];
    };
    struct Slot {
        uint64_t key;  // 0: a free slot
        Entry entry;
    };
    const Entry* Find(const char* name, size_t length) const;
    size_t FirstSlot(uint64_t key) const;
    size_t NextSlot(size_t slot) const;
    size_t FindSlot(uint64_t key) const;
    void Rehash(size_t slotCount);
    static size_t HolderIndex(NameLists list);
    static void Join(Entry& entry, NameLists list, uint32_t holder);
    static void Leave(Entry& entry, NameLists list);

    std::vector<Slot> slots_;  // a power of two of them, or none
    size_t used_ = 0;
    Entry emptyName_{};
    std::unordered_map<std::string, Entry> longNames_;
};
