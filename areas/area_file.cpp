#include "areas/area_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "areas/area_config.h"
#include "areas/area_records.h"
#include "platform/ascii.h"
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

// The names of MAREAS.IDX as last read, folded to upper case, with the size
// and modification time the file had then. The index is never written by
// this program, so it is read again only when another program changed it.
struct IndexCache {
    bool loaded;
    DosFile* stream;
    long size;
    int64_t modified;
    int64_t checkedAt;  // DosTimerMilliseconds when the stamp was last looked at
    std::unordered_set<std::string> names;
};

IndexCache indexCache;
// The names areas were added under in this run, folded likewise.
std::unordered_set<std::string> addedNames;
// The names of the records MAREAS.DAT held when it was read through.
std::unordered_set<std::string> fileNames;
// The append stream and its size after the last record written whole.
DosFile* appendStream;
long appendSize = NoSize;
AreaIndexEntry indexEntry;

// A name up to its first zero byte (at most length bytes), a-z folded to A-Z.
std::string FoldedName(const char* name, size_t length) {
    const void* zero = std::memchr(name, '\0', length);
    if (zero != nullptr) {
        length = static_cast<size_t>(static_cast<const char*>(zero) - name);
    }
    std::string folded(name, length);
    std::transform(folded.begin(), folded.end(), folded.begin(), AsciiUpper);
    return folded;
}

std::string FoldedName(const char* name) {
    return FoldedName(name, std::strlen(name));
}

// Every whole entry of the index; an entry whose length byte would run past
// it names nothing, and a trailing fragment is not an entry.
void LoadIndex(DosFile* stream, long size, int64_t modified) {
    indexCache.names.clear();
    DosRewind(stream);
    while (DosRead(&indexEntry, sizeof indexEntry, 1, stream) == 1) {
        if (indexEntry.length <= IndexNameMaxLength) {
            indexCache.names.insert(FoldedName(indexEntry.indexName, indexEntry.length));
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
        fileNames.insert(FoldedName(record.baseName + 1, length));
    }
}

void ForgetAreasInFile() {
    fileNames.clear();
}

NameTaken TakenBy(DosFile* indexStream, const char* baseName) {
    std::string key = FoldedName(baseName);
    if (indexStream != nullptr) {
        RefreshIndex(indexStream);
        if (indexCache.names.count(key) != 0) {
            return NameTaken::InIndex;
        }
    }
    if (fileNames.count(key) != 0) {
        return NameTaken::InAreasFile;
    }
    if (addedNames.count(key) != 0) {
        return NameTaken::AddedEarlier;
    }
    return NameTaken::No;
}

void NoteAreaAdded(const char* baseName) {
    addedNames.insert(FoldedName(baseName));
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
    addedNames.insert(
        FoldedName(record.baseName + 1, static_cast<unsigned char>(record.baseName[0])));
    return AppendWritten;
}

void ResetAreaFile() {
    indexCache.loaded = false;
    indexCache.stream = nullptr;
    indexCache.size = NoSize;
    indexCache.modified = 0;
    indexCache.checkedAt = 0;
    indexCache.names.clear();
    appendStream = nullptr;
    appendSize = NoSize;
    addedNames.clear();
    fileNames.clear();
}
