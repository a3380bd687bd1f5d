#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/host_clock.h"
#include "host/host_display.h"
#include "host/host_io.h"
#include "host/host_process.h"
#include "platform/dos_internal.h"
#include "platform/dos_path.h"
#include "platform/platform_internal.h"

namespace {

inline constexpr mode_t NewFilePermissions = 0666;

}  // namespace

DosFile streams[DosStreamCapacity];
FileFailure lastOpenFailure;

namespace {

// The stream failed: keep the system's reason (a write that took nothing
// without one is taken as a device error).
void NoteStreamFailure(DosFile* file) {
    file->failed = true;
    file->error = errno != 0 ? errno : EIO;
}

}  // namespace

// A host path as a person can find it again: relative ones from the current
// directory.
std::string AbsoluteHostPath(const std::string& host) {
    if (host.empty() || host[0] == '/') {
        return host;
    }
    const std::string directory = HostCurrentDirectory();
    return directory.empty() ? host : directory + "/" + host;
}

namespace {

DosFile* OpenStream(const char* path, const char* mode);

bool IsDosWhitespace(int byte) {
    return (byte >= '\t' && byte <= '\r') || byte == ' ';
}

// Every byte to the file, across short writes; false when a write fails or
// takes nothing.
bool WriteAll(DosFile* file, const uint8_t* bytes, size_t length) {
    NoteStreamWritten(file);
    return HostWriteAll(file->fd, file->hostPath.c_str(), bytes, length);
}

}  // namespace

int FlushPending(DosFile* file) {
    if (file->state != StreamState::Writing || file->pending == 0) {
        return 0;
    }
    const bool whole = WriteAll(file, file->buffer, file->pending);
    file->pending = 0;
    if (!whole) {
        NoteStreamFailure(file);
        return -1;
    }
    return 0;
}

namespace {

// Leaves reading for writing: the file position goes back to what the reader
// has consumed.
bool BeginWriting(DosFile* file) {
    if (file->state == StreamState::Reading) {
        const off_t unread =
            static_cast<off_t>(file->readEnd - file->readBegin) + (file->pushedBack != NoByte);
        if (!file->append && unread > 0 &&
            HostSeek(file->fd, file->hostPath.c_str(), -unread, SEEK_CUR) < 0) {
            file->failed = true;
            return false;
        }
        file->readBegin = file->readEnd = 0;
        file->pushedBack = NoByte;
    }
    file->state = StreamState::Writing;
    return true;
}

bool BeginReading(DosFile* file) {
    if (file->state == StreamState::Writing && FlushPending(file) != 0) {
        return false;
    }
    file->state = StreamState::Reading;
    return true;
}

bool Refill(DosFile* file) {
    if (file->readFailed) {
        return false;
    }
    if (file->mayBlock) {
        // The read may wait: whatever the screen shows now must be visible meanwhile.
        CallDisplayHook(&HostDisplayHooks::beforeWait);
    }
    for (;;) {
        const ssize_t got =
            HostRead(file->fd, file->hostPath.c_str(), file->buffer, DosStreamBufferSize);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // The bytes after a lost block would read as if they followed the
            // ones before it: the file ends for this stream here.
            NoteStreamFailure(file);
            file->readFailed = true;
            return false;
        }
        if (got == 0) {
            file->endOfFile = true;
            return false;
        }
        file->readBegin = 0;
        file->readEnd = static_cast<size_t>(got);
        return true;
    }
}

// The next byte as the stream's mode delivers it, or NoByte at the end.
int NextByteSlowly(DosFile* file);

// The common case inline: a stream already reading, with a byte waiting in its
// buffer that its mode passes as it is; every other case out of line.
inline int NextByte(DosFile* file) {
    if (file->state == StreamState::Reading && file->pushedBack == NoByte && !file->ctrlZSeen &&
        file->readBegin < file->readEnd) {
        const uint8_t byte = file->buffer[file->readBegin];
        if (!file->text || (byte != CarriageReturn && byte != DosCtrlZ)) {
            ++file->readBegin;
            return byte;
        }
    }
    return NextByteSlowly(file);
}

// The bytes waiting in a reading stream's buffer that its mode passes as they
// are, up to most bytes and, with untilLineFeed, up to and including a line
// feed, copied to out in one pass; how many. None with a byte pushed back or
// after a Ctrl-Z: NextByte deals with those, with the byte that stopped the
// run and with an empty buffer.
size_t TakeWaiting(DosFile* file, uint8_t* out, size_t most, bool untilLineFeed) {
    if (file->state != StreamState::Reading || file->pushedBack != NoByte || file->ctrlZSeen) {
        return 0;
    }
    const uint8_t* waiting = file->buffer + file->readBegin;
    size_t take = std::min(file->readEnd - file->readBegin, most);
    if (untilLineFeed) {
        const void* lineFeed = std::memchr(waiting, LineFeed, take);
        if (lineFeed != nullptr) {
            take = static_cast<size_t>(static_cast<const uint8_t*>(lineFeed) - waiting) + 1;
        }
    }
    if (file->text) {
        const int stops[] = {CarriageReturn, DosCtrlZ};
        for (const int stop : stops) {
            const void* found = std::memchr(waiting, stop, take);
            if (found != nullptr) {
                take = static_cast<size_t>(static_cast<const uint8_t*>(found) - waiting);
            }
        }
    }
    std::memcpy(out, waiting, take);
    file->readBegin += take;
    return take;
}

int NextByteSlowly(DosFile* file) {
    if (file->pushedBack != NoByte) {
        const int byte = file->pushedBack;
        file->pushedBack = NoByte;
        return byte;
    }
    if (!file->readable || !BeginReading(file)) {
        file->failed = file->failed || !file->readable;
        return NoByte;
    }
    if (file->ctrlZSeen) {
        file->endOfFile = true;
        return NoByte;
    }
    for (;;) {
        if (file->readBegin == file->readEnd && !Refill(file)) {
            return NoByte;
        }
        const uint8_t byte = file->buffer[file->readBegin++];
        if (file->text && byte == CarriageReturn) {
            if (file->crLineEnds) {
                return LineFeed;
            }
            continue;
        }
        if (file->text && byte == DosCtrlZ) {
            file->ctrlZSeen = true;
            file->endOfFile = true;
            return NoByte;
        }
        return byte;
    }
}

// One unit of output: into the buffer when it fits, after a flush when it does
// not, straight to the file when it is larger than the buffer. So a unit never
// reaches the file in two writes of the buffer.
bool PutUnit(DosFile* file, const uint8_t* bytes, size_t length) {
    if (length > DosStreamBufferSize - file->pending && FlushPending(file) != 0) {
        return false;
    }
    if (length > DosStreamBufferSize) {
        if (!WriteAll(file, bytes, length)) {
            file->failed = true;
            return false;
        }
        return true;
    }
    std::memcpy(file->buffer + file->pending, bytes, length);
    file->pending += length;
    return true;
}

struct OpenMode {
    bool valid;
    int flags;
    bool text, readable, writable, append;
    bool regularOnly;  // "n": a regular file named directly, or nothing
};

// "r", "w" or "a", then in any order "b" or "t", "+", "x" (create only: the
// file must not exist and a symbolic link is never followed) and "n" (no
// link: a symbolic link under the name is never followed, and only a regular
// file opens; the open never waits, for a FIFO without a writer either).
OpenMode ParseMode(const char* mode) {
    OpenMode parsed{true, 0, true, false, false, false, false};
    bool update = false;
    bool exclusive = false;
    for (const char* c = mode + 1; *c != '\0'; ++c) {
        switch (*c) {
            case 'b':
                parsed.text = false;
                break;
            case 't':
                parsed.text = true;
                break;
            case '+':
                update = true;
                break;
            case 'x':
                exclusive = true;
                break;
            case 'n':
                parsed.regularOnly = true;
                break;
            default:
                parsed.valid = false;
                break;
        }
    }
    switch (mode[0]) {
        case 'r':
            parsed.readable = true;
            parsed.writable = update;
            parsed.flags = update ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            parsed.writable = true;
            parsed.readable = update;
            parsed.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            if (exclusive) {
                parsed.flags |= O_EXCL | O_NOFOLLOW;
            }
            break;
        case 'a':
            parsed.writable = parsed.append = true;
            parsed.readable = update;
            parsed.flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            parsed.valid = false;
            break;
    }
    if (exclusive && mode[0] != 'w') {
        parsed.valid = false;
    }
    if (parsed.regularOnly) {
        // O_NONBLOCK changes nothing for a regular file's reads and writes.
        parsed.flags |= O_NOFOLLOW | O_NONBLOCK;
    }
    return parsed;
}

}  // namespace

// ---- Streams ------------------------------------------------------------

DosFile* DosOpen(const char* path, const char* mode) {
    NotePlatformWork();
    lastOpenFailure = FileFailure{.dosPath = path};
    DosFile* file = OpenStream(path, mode);
    if (file == nullptr) {
        lastOpenFailure.error = errno != 0 ? errno : EIO;
    }
    return file;
}

FileFailure DosLastOpenFailure() {
    FileFailure failure = lastOpenFailure;
    failure.hostPath = AbsoluteHostPath(failure.hostPath);
    return failure;
}

FileFailure DosStreamFailure(DosFile* file) {
    return FileFailure{.dosPath = file->dosPath,
                       .hostPath = AbsoluteHostPath(file->hostPath),
                       .error = file->error};
}

namespace {

// A stream slot not in use; null with errno EMFILE when all are.
DosFile* FreeSlot() {
    for (DosFile& slot : streams) {
        if (!slot.inUse) {
            return &slot;
        }
    }
    errno = EMFILE;
    return nullptr;
}

// The slot made a stream of mode over fd, open on the file info describes.
void SetUpStream(DosFile* file, int fd, const OpenMode& parsed, const struct stat& info,
                 bool created, const std::string& host, const char* path) {
    file->inUse = true;
    file->fd = fd;
    file->text = parsed.text;
    file->readable = parsed.readable;
    file->writable = parsed.writable;
    file->append = parsed.append;
    file->endOfFile = file->failed = file->readFailed = file->ctrlZSeen = false;
    file->crLineEnds = false;
    file->mayBlock = !S_ISREG(info.st_mode);
    file->created = created;
    file->onHold = false;
    file->pushedBack = NoByte;
    file->state = StreamState::Idle;
    file->readBegin = file->readEnd = file->pending = 0;
    file->hostPath = host;
    file->dosPath = path;
    file->error = 0;
}

DosFile* OpenStream(const char* path, const char* mode) {
    const OpenMode parsed = ParseMode(mode);
    if (!parsed.valid) {
        errno = EINVAL;
        return nullptr;
    }
    DosFile* file = FreeSlot();
    if (file == nullptr) {
        return nullptr;
    }
    // An exclusive create needs no fresh look at the directory: the host
    // refuses it when a file of that name appeared meanwhile.
    const bool exclusive = (parsed.flags & O_EXCL) != 0;
    std::string host;
    bool existed = false;
    if (!ResolveDosPathForUse(path, host, &existed,
                              exclusive ? DosLookup::Recent : DosLookup::Checked)) {
        errno = ENOENT;
        return nullptr;
    }
    lastOpenFailure.hostPath = host;
    int fd = HostOpen(host.c_str(), parsed.flags | O_CLOEXEC, NewFilePermissions);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && ForgetDosPathDirectory(path)) {
        // The directory was resolved earlier and is not there as it was.
        const int error = errno;
        std::string again;
        if (!ResolveDosPathForUse(path, again, &existed) || again == host) {
            errno = error;
            return nullptr;
        }
        host = again;
        lastOpenFailure.hostPath = host;
        fd = HostOpen(host.c_str(), parsed.flags | O_CLOEXEC, NewFilePermissions);
    }
    if (fd < 0) {
        if (parsed.regularOnly && errno == ELOOP) {
            lastOpenFailure.why = DosSymbolicLinkReason;
        }
        return nullptr;
    }
    // A file made by an exclusive create is a new regular file on the file
    // system of the directory it was made in; that needs no fstat when the
    // directory was just looked at.
    struct stat info;
    info.st_mode = S_IFREG;
    bool known = false;
    if (!existed && (parsed.flags & O_CREAT) != 0) {
        known = NoteDosPathCreated(host, &info.st_dev) && exclusive;
    }
    known = known || HostFileStatus(fd, host.c_str(), &info) == 0;
    const bool refused = known && parsed.regularOnly && !S_ISREG(info.st_mode);
    if (!known || S_ISDIR(info.st_mode) || refused) {
        // A directory is no file to DOS.
        const int reason = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        if (refused && !S_ISDIR(info.st_mode)) {
            lastOpenFailure.why = DosNotRegularFileReason;
        }
        HostClose(fd, host.c_str());
        errno = reason;
        return nullptr;
    }
    const bool created = !existed && (parsed.flags & O_CREAT) != 0;
    SetUpStream(file, fd, parsed, info, created, host, path);
    // A new file or an emptied one has changed its file system already.
    RememberWrittenFileSystem(file, info, created || (parsed.flags & O_TRUNC) != 0);
    return file;
}

}  // namespace

DosFile* DosOpenShared(const char* path, const char* mode) {
    return DosOpen(path, mode);
}

DosFile* DosOpenHeld(const char* mode) {
    NotePlatformWork();
    HeldFileView held{};
    const OpenMode parsed = ParseMode(mode);
    if (!HeldFile(&held)) {
        lastOpenFailure = FileFailure{.error = EBADF};
        return nullptr;
    }
    lastOpenFailure = FileFailure{.dosPath = *held.dos, .hostPath = *held.host};
    const bool appending = parsed.append && !parsed.readable;
    const bool reading = parsed.flags == O_RDONLY;
    if (!parsed.valid || (!appending && !reading)) {
        lastOpenFailure.error = EINVAL;
        return nullptr;
    }
    if (appending && held.writeRefusal != 0) {
        lastOpenFailure.error = held.writeRefusal;
        return nullptr;
    }
    DosFile* file = FreeSlot();
    if (file == nullptr) {
        lastOpenFailure.error = errno;
        return nullptr;
    }
    const int fd = HostDuplicate(held.fd, held.host->c_str());
    struct stat info;
    if (fd < 0 || HostFileStatus(fd, held.host->c_str(), &info) != 0 ||
        (reading && HostSeek(fd, held.host->c_str(), 0, SEEK_SET) != 0)) {
        lastOpenFailure.error = errno != 0 ? errno : EIO;
        if (fd >= 0) {
            HostClose(fd, held.host->c_str());
        }
        return nullptr;
    }
    SetUpStream(file, fd, parsed, info, false, *held.host, held.dos->c_str());
    file->onHold = true;
    RememberWrittenFileSystem(file, info, false);
    return file;
}

void CloseStreamsOnHold() {
    for (DosFile& file : streams) {
        if (file.inUse && file.onHold) {
            DosClose(&file);
        }
    }
}

size_t DosRead(void* buffer, size_t size, size_t count, DosFile* file) {
    NotePlatformWork();
    if (size == 0 || count == 0) {
        return 0;
    }
    const size_t wanted = size * count;
    if (wanted / count != size) {
        return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    if (file->text) {
        while (got < wanted) {
            got += TakeWaiting(file, out + got, wanted - got, false);
            if (got == wanted) {
                break;
            }
            const int byte = NextByte(file);
            if (byte == NoByte) {
                break;
            }
            out[got++] = static_cast<uint8_t>(byte);
        }
        return got / size;
    }
    if (file->pushedBack != NoByte) {
        out[got++] = static_cast<uint8_t>(NextByte(file));
    }
    if (!file->readable || !BeginReading(file)) {
        file->failed = true;
        return got / size;
    }
    while (got < wanted) {
        if (file->readBegin == file->readEnd && !Refill(file)) {
            break;
        }
        const size_t take = std::min(wanted - got, file->readEnd - file->readBegin);
        std::memcpy(out + got, file->buffer + file->readBegin, take);
        file->readBegin += take;
        got += take;
    }
    return got / size;
}

size_t DosWrite(const void* buffer, size_t size, size_t count, DosFile* file) {
    NotePlatformWork();
    if (size == 0 || count == 0) {
        return 0;
    }
    const size_t total = size * count;
    if (total / count != size || !file->writable) {
        file->failed = true;
        return 0;
    }
    if (!BeginWriting(file)) {
        return 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (!file->text) {
        return PutUnit(file, bytes, total) ? count : 0;
    }
    // Text: each LF goes out as CR LF, a block at a time.
    std::string block;
    for (size_t i = 0; i < count; ++i) {
        block.clear();
        for (size_t j = 0; j < size; ++j) {
            const char c = static_cast<char>(bytes[i * size + j]);
            if (c == LineFeed) {
                block += CarriageReturn;
            }
            block += c;
        }
        if (!PutUnit(file, reinterpret_cast<const uint8_t*>(block.data()), block.size())) {
            return i;
        }
    }
    return count;
}

int DosFlush(DosFile* file) {
    NotePlatformWork();
    return FlushPending(file);
}

int DosEof(DosFile* file) {
    return file->endOfFile ? 1 : 0;
}

int DosError(DosFile* file) {
    return file->failed ? 1 : 0;
}

int DosGetc(DosFile* file) {
    NotePlatformWork();
    const int byte = NextByte(file);
    return byte == NoByte ? DosEndOfFile : byte;
}

int DosUngetc(int byte, DosFile* file) {
    if (byte == DosEndOfFile || file->pushedBack != NoByte) {
        return DosEndOfFile;
    }
    file->pushedBack = static_cast<uint8_t>(byte);
    file->endOfFile = false;
    return file->pushedBack;
}

int DosScanWord(DosFile* file, char* word, size_t capacity) {
    NotePlatformWork();
    if (capacity < 2) {
        return 0;
    }
    int byte = NextByte(file);
    while (byte != NoByte && IsDosWhitespace(byte)) {
        byte = NextByte(file);
    }
    if (byte == NoByte) {
        return 0;
    }
    size_t length = 0;
    while (byte != NoByte && !IsDosWhitespace(byte) && length < capacity - 1) {
        word[length++] = static_cast<char>(byte);
        if (length < capacity - 1) {
            byte = NextByte(file);
        } else {
            byte = NoByte;  // width reached: the rest of the word stays unread
        }
    }
    if (byte != NoByte) {
        DosUngetc(byte, file);
    }
    word[length] = '\0';
    return 1;
}

char* DosReadLine(char* buffer, int size, DosFile* file) {
    if (size <= 0) {
        NotePlatformWork();
        return nullptr;
    }
    const size_t length = DosReadLineLength(buffer, static_cast<size_t>(size), file);
    return (length == 0 && size > 1) ? nullptr : buffer;
}

size_t DosReadLineLength(char* buffer, size_t size, DosFile* file) {
    NotePlatformWork();
    if (size == 0) {
        return 0;
    }
    size_t length = 0;
    while (length < size - 1) {
        const size_t taken =
            TakeWaiting(file, reinterpret_cast<uint8_t*>(buffer) + length, size - 1 - length, true);
        length += taken;
        if ((taken > 0 && buffer[length - 1] == LineFeed) || length == size - 1) {
            break;
        }
        const int byte = NextByte(file);
        if (byte == NoByte) {
            break;
        }
        buffer[length++] = static_cast<char>(byte);
        if (byte == LineFeed) {
            break;
        }
    }
    buffer[length] = '\0';
    return length;
}

size_t DosPeek(DosFile* file, const uint8_t** bytes) {
    NotePlatformWork();
    *bytes = file->buffer;
    if (!file->readable || !BeginReading(file) || file->ctrlZSeen) {
        return 0;
    }
    if (file->readBegin == file->readEnd && !Refill(file)) {
        return 0;
    }
    *bytes = file->buffer + file->readBegin;
    return file->readEnd - file->readBegin;
}

int DosStreamMayBlock(DosFile* file) {
    return file->mayBlock ? 1 : 0;
}

void DosTextCrEndsLines(DosFile* file) {
    file->crLineEnds = file->text;
}

int DosRewind(DosFile* file) {
    return DosSeek(file, 0);
}

int DosSeek(DosFile* file, long offset) {
    NotePlatformWork();
    const int flushed = FlushPending(file);
    file->state = StreamState::Idle;
    file->readBegin = file->readEnd = file->pending = 0;
    file->pushedBack = NoByte;
    file->endOfFile = file->ctrlZSeen = file->readFailed = false;
    if (HostSeek(file->fd, file->hostPath.c_str(), static_cast<off_t>(offset), SEEK_SET) < 0 ||
        flushed != 0) {
        return -1;
    }
    file->failed = false;
    return 0;
}

long DosTell(DosFile* file) {
    if (file->append) {
        if (FlushPending(file) != 0) {
            return -1;
        }
        return static_cast<long>(HostSeek(file->fd, file->hostPath.c_str(), 0, SEEK_END));
    }
    const off_t position = HostSeek(file->fd, file->hostPath.c_str(), 0, SEEK_CUR);
    if (position < 0) {
        return -1;
    }
    if (file->state == StreamState::Writing) {
        return static_cast<long>(position) + static_cast<long>(file->pending);
    }
    const long unread =
        static_cast<long>(file->readEnd - file->readBegin) + (file->pushedBack != NoByte ? 1 : 0);
    return static_cast<long>(position) - unread;
}

int DosTruncate(DosFile* file, long length) {
    NotePlatformWork();
    if (FlushPending(file) != 0) {
        return -1;
    }
    NoteStreamWritten(file);
    if (HostTruncate(file->fd, file->hostPath.c_str(), static_cast<off_t>(length)) != 0) {
        NoteStreamFailure(file);
        return -1;
    }
    if (file->state == StreamState::Reading) {
        file->readBegin = file->readEnd = 0;
        file->pushedBack = NoByte;
    }
    return 0;
}

int DosFileStamp(DosFile* file, long* size, int64_t* modified) {
    if (FlushPending(file) != 0) {
        return -1;
    }
    struct stat info;
    if (HostFileStatus(file->fd, file->hostPath.c_str(), &info) != 0) {
        return -1;
    }
    *size = static_cast<long>(info.st_size);
    *modified = NanosecondsOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return 0;
}

int DosClose(DosFile* file) {
    if (file == nullptr || !file->inUse) {
        return -1;
    }
    NotePlatformWork();
    const int flushed = FlushPending(file);
    const int closed = HostClose(file->fd, file->hostPath.c_str());
    if (closed != 0) {
        NoteStreamFailure(file);
    }
    file->inUse = false;
    file->fd = -1;
    return (flushed != 0 || closed != 0) ? -1 : 0;
}

void DosCloseAll() {
    for (DosFile& file : streams) {
        if (file.inUse) {
            DosClose(&file);
        }
    }
}

int DosFileExists(const char* path) {
    std::string host;
    bool exists = false;
    return (ResolveDosPathForUse(path, host, &exists) && exists) ? 1 : 0;
}

int DosAnyFileExists(const char* const* paths, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The first name checks the directory; the others read the same listing.
        std::string host;
        bool exists = false;
        if (ResolveDosPathForUse(paths[i], host, &exists,
                                 i == 0 ? DosLookup::Checked : DosLookup::Recent) &&
            exists) {
            return 1;
        }
    }
    return 0;
}

int DosRemove(const char* path) {
    std::string host;
    if (!ResolveDosPathForUse(path, host)) {
        return -1;
    }
    if (HostUnlink(host.c_str()) != 0) {
        return -1;
    }
    NoteDosPathRemoved(host);
    return 0;
}

int DosCheckWritable(const char* path, DosEntryKind kind, FileFailure* failure) {
    const bool directory = kind == DosEntryKind::Directory;
    // An empty directory is the current one, where DOS finds a bare file name.
    const bool current = directory && path[0] == '\0';
    failure->dosPath = current ? DosCurrentDirectoryName : path;
    failure->hostPath.clear();
    failure->error = 0;
    std::string host;
    if (!current && !ResolveDosPathForUse(path, host)) {
        failure->error = ENOENT;
        return -1;
    }
    // A directory is checked by its own name, without the separator that
    // ends a configured directory.
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    failure->hostPath = host.empty() ? HostCurrentDirectory() : AbsoluteHostPath(host);
    const char* checked = host.empty() ? "." : host.c_str();
    struct stat info;
    if (HostPathStatus(checked, &info, true) != 0) {
        failure->error = errno;
        return -1;
    }
    if (directory != S_ISDIR(info.st_mode)) {
        failure->error = directory ? ENOTDIR : EISDIR;
        return -1;
    }
    if (HostCheckWritable(checked, directory) != 0) {
        failure->error = errno;
        return -1;
    }
    return 0;
}

std::string DosHostPath(const char* dosPath) {
    const ResolvedDosPath resolved = ResolveDosPath(dosPath);
    if (!resolved.mapped) {
        return std::string();
    }
    // An empty path (a directory field left empty) is the current directory.
    return resolved.host.empty() ? HostCurrentDirectory() : AbsoluteHostPath(resolved.host);
}
