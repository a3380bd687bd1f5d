#include "areas/area_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "areas/area_config.h"
#include "areas/area_records.h"
#include "host/ascii.h"
#include "platform/dos.h"
#include "platform/dos_timer.h"

namespace {

constexpr long NoSize = -1;
// The characters a record's base name field holds after its length byte.
constexpr size_t BaseNameFieldMaxLength = sizeof(MessageAreaRecord::baseName) - 1;
// A cut back that fails (a busy network share, say) is tried this often.
constexpr int CutBackAttempts = 3;
// How long MAREAS.IDX is taken as unchanged after its stamp was last looked at.
constexpr int64_t IndexCheckMilliseconds = 100;
// How many index entries one read of MAREAS.IDX asks for.
constexpr size_t IndexEntriesPerRead = 256;

// Every name the checks know, each up to its first zero byte, a-z folded to
// A-Z, with the lists that have it: one probe answers which list has a name
// first. A name of at most 8 bytes (every base name, and every index name
// Telegard writes) is packed into a 64-bit key, its bytes in order from the
// lowest, zero bytes after it, and kept in an open-addressing table with
// linear probing, at most half full; the zero key (the empty name) has its
// lists beside the table. A longer name (an index entry has room for 10) goes
// to a plain map. A name whose lists were all cleared keeps its slot.
using NameLists = uint8_t;
constexpr NameLists ListIndex = 1;      // MAREAS.IDX
constexpr NameLists ListAreasFile = 2;  // the records MAREAS.DAT held at the start
constexpr NameLists ListAdded = 4;      // the areas added in this run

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

// Room for count more names without growing.
void ReserveNames(size_t count) {
    if (SlotsFor(names.used + count) > names.slots.size()) {
        Rehash(SlotsFor(names.used + count));
    }
}

// The name of at most length bytes at name joins list.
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

// The lists that have the name of at most length bytes at name.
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

// No name is on list any more; none at all when list has every bit.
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

// The names of MAREAS.IDX as last read, with the size and modification time
// the file had then. The index is never written by this program, so it is
// read again only when another program changed it.
struct IndexCache {
    bool loaded;
    DosFile* stream;
    long size;
    int64_t modified;
    int64_t checkedAt;  // DosTimerMilliseconds when the stamp was last looked at
};

IndexCache indexCache;
// The append stream and its size after the last record written whole.
DosFile* appendStream;
long appendSize = NoSize;
AreaIndexEntry indexEntries[IndexEntriesPerRead];

// Every whole entry of the index; an entry whose length byte would run past
// it names nothing, and a trailing fragment is not an entry.
void LoadIndex(DosFile* stream, long size, int64_t modified) {
    ClearList(ListIndex);
    if (size > 0) {
        ReserveNames(static_cast<size_t>(size) / sizeof(AreaIndexEntry));
    }
    DosRewind(stream);
    size_t read = 0;
    while ((read = DosRead(indexEntries, sizeof(AreaIndexEntry), IndexEntriesPerRead, stream)) >
           0) {
        for (size_t i = 0; i < read; ++i) {
            const AreaIndexEntry& entry = indexEntries[i];
            if (entry.length <= IndexNameMaxLength) {
                AddName(entry.indexName, entry.length, ListIndex);
            }
        }
        if (read < IndexEntriesPerRead) {
            break;
        }
    }
    indexCache.loaded = true;
    indexCache.stream = stream;
    indexCache.size = size;
    indexCache.modified = modified;
}

void RefreshIndex(DosFile* stream) {
    const int64_t now = DosTimerMilliseconds();
    if (indexCache.loaded && indexCache.stream == stream &&
        now - indexCache.checkedAt < IndexCheckMilliseconds) {
        return;
    }
    indexCache.checkedAt = now;
    long size = NoSize;
    int64_t modified = 0;
    bool stamped = DosFileStamp(stream, &size, &modified) == 0;
    bool changed = !indexCache.loaded || indexCache.stream != stream ||
                   (stamped && (size != indexCache.size || modified != indexCache.modified));
    if (changed) {
        LoadIndex(stream, stamped ? size : NoSize, modified);
    }
}

// The zero-terminated value into the start of a field, bounded by it, with
// its zero byte where it fits.
void CopyWithZero(char* field, size_t fieldSize, const char* value) {
    size_t length = 0;
    while (length < fieldSize - 1 && value[length] != '\0') {
        ++length;
    }
    std::memcpy(field, value, length);
    field[length] = '\0';
}

long WholeRecordsSize(long size) {
    long recordSize = static_cast<long>(MessageAreaRecordSize);
    return size - size % recordSize;
}

// Cuts the file back to the whole records it had before a failed write.
bool CutBack(DosFile* areaStream, long sizeBefore) {
    if (sizeBefore < 0) {
        return false;
    }
    for (int attempt = 0; attempt < CutBackAttempts; ++attempt) {
        if (DosTruncate(areaStream, WholeRecordsSize(sizeBefore)) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void LoadAreaIndex(DosFile* indexStream) {
    indexCache.loaded = false;
    RefreshIndex(indexStream);
}

void NoteAreaInFile(const MessageAreaRecord& record) {
    const auto length = static_cast<unsigned char>(record.baseName[0]);
    if (length <= BaseNameFieldMaxLength) {
        AddName(record.baseName + 1, length, ListAreasFile);
    }
}

void ForgetAreasInFile() {
    ClearList(ListAreasFile);
}

NameTaken TakenBy(DosFile* indexStream, const char* baseName) {
    if (indexStream != nullptr) {
        RefreshIndex(indexStream);
    }
    const NameLists lists = ListsOf(baseName, std::strlen(baseName));
    if (indexStream != nullptr && (lists & ListIndex) != 0) {
        return NameTaken::InIndex;
    }
    if ((lists & ListAreasFile) != 0) {
        return NameTaken::InAreasFile;
    }
    if ((lists & ListAdded) != 0) {
        return NameTaken::AddedEarlier;
    }
    return NameTaken::No;
}

void NoteAreaAdded(const char* baseName) {
    AddName(baseName, std::strlen(baseName), ListAdded);
}

int IsIndexed(DosFile* indexStream, const char* baseName) {
    return TakenBy(indexStream, baseName) != NameTaken::No ? 1 : 0;
}

int AppendArea(DosFile* areaStream, const char* recordDescription, const char* baseName) {
    MessageAreaRecord& record = areaTemplate;
    CopyWithZero(record.description, sizeof record.description, recordDescription);
    CopyWithZero(record.baseName, sizeof record.baseName, baseName);
    record.sequenceNumber = record.sequenceNumber + 1;
    record.creationTime = static_cast<uint32_t>(DosTime());
    ToLengthPrefixed(record.description, sizeof record.description);
    ToLengthPrefixed(record.baseName, sizeof record.baseName);

    // Every earlier record was flushed, so the file's size is what is on disk:
    // asked once per stream, then counted on by each record written whole.
    if (appendStream != areaStream || appendSize < 0) {
        int64_t modified = 0;
        appendStream = areaStream;
        if (DosFileStamp(areaStream, &appendSize, &modified) != 0) {
            appendSize = DosTell(areaStream);
        }
    }
    const long sizeBefore = appendSize;
    size_t written = DosWrite(&record, sizeof record, 1, areaStream);
    int flushed = DosFlush(areaStream);
    if (written != 1 || flushed != 0) {
        appendSize = NoSize;
        return CutBack(areaStream, sizeBefore) ? AppendCutBack : AppendPartialLeft;
    }
    if (appendSize >= 0) {
        appendSize += static_cast<long>(sizeof record);
    }
    AddName(record.baseName + 1, static_cast<unsigned char>(record.baseName[0]), ListAdded);
    return AppendWritten;
}

void ResetAreaFile() {
    indexCache.loaded = false;
    indexCache.stream = nullptr;
    indexCache.size = NoSize;
    indexCache.modified = 0;
    indexCache.checkedAt = 0;
    appendStream = nullptr;
    appendSize = NoSize;
    ForgetAllNames();
}
