#include "areas/area_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "areas/area_config.h"
#include "areas/area_records.h"
#include "areas/area_template.h"
#include "areas/name_table.h"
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

// The lists of the name table.
constexpr NameLists ListIndex = 1;      // MAREAS.IDX
constexpr NameLists ListAreasFile = 2;  // the records MAREAS.DAT held at the start
constexpr NameLists ListAdded = 4;      // the areas added in this run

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

// Texts kept one after another in one buffer, numbered from 1: the
// descriptions of MAREAS.DAT's areas, the tags added in this run.
struct TextPool {
    std::string text;
    std::vector<size_t> ends;

    uint32_t Add(const char* bytes, size_t length) {
        text.append(bytes, length);
        ends.push_back(text.size());
        return static_cast<uint32_t>(ends.size());
    }
    std::string At(uint32_t number) const {
        if (number == 0 || number > ends.size()) {
            return std::string();
        }
        const size_t start = number == 1 ? 0 : ends[number - 2];
        return text.substr(start, ends[number - 1] - start);
    }
    void Clear() {
        text.clear();
        ends.clear();
    }
};

TextPool fileDescriptions;  // area N's description is number N
TextPool addedTags;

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
    const std::string description = LengthPrefixedText(record.description);
    const uint32_t number = fileDescriptions.Add(description.data(), description.size());
    const auto length = static_cast<unsigned char>(record.baseName[0]);
    if (length <= BaseNameFieldMaxLength) {
        AddName(record.baseName + 1, length, ListAreasFile, number);
    }
}

void ForgetAreasInFile() {
    ClearList(ListAreasFile);
    fileDescriptions.Clear();
}

AreaInFile AreaInFileHolding(const char* baseName) {
    const uint32_t number = HolderOf(baseName, std::strlen(baseName), ListAreasFile);
    return {number, fileDescriptions.At(number)};
}

std::string TagAddedUnder(const char* baseName) {
    return addedTags.At(HolderOf(baseName, std::strlen(baseName), ListAdded));
}

void NoteAddedTag(const char* baseName, const std::string& tag) {
    const size_t length = std::strlen(baseName);
    if (HolderOf(baseName, length, ListAdded) == 0) {
        AddName(baseName, length, ListAdded, addedTags.Add(tag.data(), tag.size()));
    }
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

AppendOutcome AppendArea(DosFile* areaStream, const char* recordDescription, const char* baseName) {
    MessageAreaRecord& record = areaTemplate;
    StampAreaRecord(record, recordDescription, baseName, static_cast<uint32_t>(DosTime()));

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
        return CutBack(areaStream, sizeBefore) ? AppendOutcome::CutBack
                                               : AppendOutcome::PartialLeft;
    }
    if (appendSize >= 0) {
        appendSize += static_cast<long>(sizeof record);
    }
    AddName(record.baseName + 1, static_cast<unsigned char>(record.baseName[0]), ListAdded);
    return AppendOutcome::Written;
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
    fileDescriptions.Clear();
    addedTags.Clear();
}
