// The names the duplicate check knows, folded a-z to A-Z, each with the set
// of lists that have it (MAREAS.IDX, the records MAREAS.DAT held, the areas
// added): one probe answers which lists have a name. For areas/ only.
#pragma once

#include <cstddef>
#include <cstdint>

// A set of lists, one bit each.
using NameLists = uint8_t;

// Room for count more names without growing.
void ReserveNames(size_t count);
// The name of at most length bytes at name (up to its first zero byte) joins
// list. A holder other than 0 (a number that says who has the name on that
// list: a record, an entry) is kept with it when the name has none there yet.
void AddName(const char* name, size_t length, NameLists list, uint32_t holder = 0);
// The lists that have the name of at most length bytes at name.
NameLists ListsOf(const char* name, size_t length);
// The holder kept with the name on list (a list of one bit); 0 when none.
uint32_t HolderOf(const char* name, size_t length, NameLists list);
// No name is on list any more; none at all when list has every bit.
void ClearList(NameLists list);
void ForgetAllNames();
