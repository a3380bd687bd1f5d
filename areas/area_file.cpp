#include "areas/area_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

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

// The lists of the name table.
constexpr NameLists ListIndex = 1;      // MAREAS.IDX
constexpr NameLists ListAreasFile = 2;  // the records MAREAS.DAT held at the start
constexpr NameLists ListAdded = 4;      // the areas added in this run

// Every whole entry of the index; an entry whose length byte would run past
// it names nothing, and a trailing fragment is not an entry.
void LoadIndex(AreaFile& file, DosFile* stream, long size, int64_t modified) {
    file.names.Clear(ListIndex);
    if (size > 0) {
        file.names.Reserve(static_cast<size_t>(size) / sizeof(AreaIndexEntry));
    }
    DosRewind(stream);
    size_t read = 0;
    constexpr size_t PerRead = AreaFile::IndexEntriesPerRead;
    while ((read = DosRead(file.indexEntries, sizeof(AreaIndexEntry), PerRead, stream)) > 0) {
        for (size_t i = 0; i < read; ++i) {
            const AreaIndexEntry& entry = file.indexEntries[i];
            if (entry.length <= IndexNameMaxLength) {
                file.names.Add(entry.indexName, entry.length, ListIndex);
            }
        }
        if (read < PerRead) {
            break;
        }
    }
    AreaFile::IndexCache& indexCache = file.indexCache;
    indexCache.loaded = true;
    indexCache.stream = stream;
    indexCache.size = size;
    indexCache.modified = modified;
}

void RefreshIndex(AreaFile& file, DosFile* stream) {
    AreaFile::IndexCache& indexCache = file.indexCache;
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
        LoadIndex(file, stream, stamped ? size : NoSize, modified);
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

uint32_t AreaFile::TextPool::Add(const char* bytes, size_t length) {
    text.append(bytes, length);
    ends.push_back(text.size());
    return static_cast<uint32_t>(ends.size());
}

std::string AreaFile::TextPool::At(uint32_t number) const {
    if (number == 0 || number > ends.size()) {
        return std::string();
    }
    const size_t start = number == 1 ? 0 : ends[number - 2];
    return text.substr(start, ends[number - 1] - start);
}

void AreaFile::TextPool::Clear() {
    text.clear();
    ends.clear();
}

void LoadAreaIndex(AreaFile& file, DosFile* indexStream) {
    file.indexCache.loaded = false;
    RefreshIndex(file, indexStream);
}

void NoteAreaInFile(AreaFile& file, const MessageAreaRecord& record) {
    const std::string description = LengthPrefixedText(record.description);
    const uint32_t number = file.fileDescriptions.Add(description.data(), description.size());
    const auto length = static_cast<unsigned char>(record.baseName[0]);
    if (length <= BaseNameFieldMaxLength) {
        file.names.Add(record.baseName + 1, length, ListAreasFile, number);
    }
}

void ForgetAreasInFile(AreaFile& file) {
    file.names.Clear(ListAreasFile);
    file.fileDescriptions.Clear();
}

AreaInFile AreaInFileHolding(const AreaFile& file, const char* baseName) {
    const uint32_t number = file.names.HolderOf(baseName, std::strlen(baseName), ListAreasFile);
    return {number, file.fileDescriptions.At(number)};
}

std::string TagAddedUnder(const AreaFile& file, const char* baseName) {
    return file.addedTags.At(file.names.HolderOf(baseName, std::strlen(baseName), ListAdded));
}

void NoteAddedTag(AreaFile& file, const char* baseName, const std::string& tag) {
    const size_t length = std::strlen(baseName);
    if (file.names.HolderOf(baseName, length, ListAdded) == 0) {
        file.names.Add(baseName, length, ListAdded, file.addedTags.Add(tag.data(), tag.size()));
    }
}

NameTaken TakenBy(AreaFile& file, DosFile* indexStream, const char* baseName) {
    if (indexStream != nullptr) {
        RefreshIndex(file, indexStream);
    }
    const NameLists lists = file.names.ListsOf(baseName, std::strlen(baseName));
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

void NoteAreaAdded(AreaFile& file, const char* baseName) {
    file.names.Add(baseName, std::strlen(baseName), ListAdded);
}

int IsIndexed(AreaFile& file, DosFile* indexStream, const char* baseName) {
    return TakenBy(file, indexStream, baseName) != NameTaken::No ? 1 : 0;
}

AppendOutcome AppendArea(AreaFile& file, MessageAreaRecord& areaTemplate, DosFile* areaStream,
                         const char* recordDescription, const char* baseName) {
    MessageAreaRecord& record = areaTemplate;
    StampAreaRecord(record, recordDescription, baseName, static_cast<uint32_t>(DosTime()));

    // Every earlier record was flushed, so the file's size is what is on disk:
    // asked once per stream, then counted on by each record written whole.
    if (file.appendStream != areaStream || file.appendSize < 0) {
        int64_t modified = 0;
        file.appendStream = areaStream;
        if (DosFileStamp(areaStream, &file.appendSize, &modified) != 0) {
            file.appendSize = DosTell(areaStream);
        }
    }
    const long sizeBefore = file.appendSize;
    size_t written = DosWrite(&record, sizeof record, 1, areaStream);
    int flushed = DosFlush(areaStream);
    if (written != 1 || flushed != 0) {
        file.appendSize = NoSize;
        return CutBack(areaStream, sizeBefore) ? AppendOutcome::CutBack
                                               : AppendOutcome::PartialLeft;
    }
    if (file.appendSize >= 0) {
        file.appendSize += static_cast<long>(sizeof record);
    }
    file.names.Add(record.baseName + 1, static_cast<unsigned char>(record.baseName[0]), ListAdded);
    return AppendOutcome::Written;
}
