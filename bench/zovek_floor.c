/* zovek_floor: the least a run of zovek must do, in plain C on the host's own
   calls, the floor the process benchmark (process_bench.py) measures the run
   against. Run like zovek, in the installation's directory:

       zovek_floor ECHOLIST

   It reads zovek.dat, default.dat, CONFIG.TG, MAREAS.DAT, MAREAS.IDX and the
   echolist once each (MAREAS.DAT held with flock, as the run holds it), and
   with bases lists the base directory once. The journal's run line goes to
   ZOVEK.LOG and to stable storage (with the directory when the journal is
   new) before the first record. Then, per new area: one write of its 380-byte
   record, the files of its base (each created exclusively, its bytes written
   in one write), and one write of its area line with the line's CRC-32; per
   skipped echo one write of its skip line. At the end MAREAS.DAT goes to
   stable storage (fsync; with bases syncfs, which makes every new file's
   directory entry durable in one call), then the end line with an fsync.
   The bytes are the run's: the same records (but for their creation times),
   the same base files (but for JAM's creation time) and the same journal
   lines (but for the run's id and time, and the checks that cover them);
   process_bench.py compares them.

   What it does not do, as the benchmark's lists do not need it: drive
   letters in the configuration's paths (a relative or host path only),
   zovek.ini ([select], [names], the extensions; none is read), echolists
   beyond ASCII (refused: the judgement of the encoding is the ASCII scan),
   and the journal's earlier runs (a skip for a name MAREAS.IDX or MAREAS.DAT
   holds does not say which earlier run added it). It prints the run's
   summary line. Exit status 0, 1 when a file fails, 2 on bad use or input
   it does not take. */
#define _GNU_SOURCE

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include "bench/floor_layout.h"

enum {
    ExitFailed = 1,
    ExitBadUse = 2,
    KeyMost = 12, /* an 8.3 file name, the longest key the sets hold */
    ListIndex = 1,
    ListAreasFile = 2,
    ListAdded = 4,
    ListBaseFile = 8,
    NanosecondsPerSecond = 1000000000,
    CtrlZ = 0x1A,
    FirstBeyondAscii = 0x80,
    LengthByteMost = 255
};

static const mode_t NewFileMode = 0666;
static const char EscapeMark = '%';

/* ---- Failures ------------------------------------------------------------ */

static void Fail(const char* what, const char* path) {
    fprintf(stderr, "zovek_floor: %s %s: %s\n", what, path, strerror(errno));
    exit(ExitFailed);
}

static void Refuse(const char* why) {
    fprintf(stderr, "zovek_floor: %s\n", why);
    exit(ExitBadUse);
}

static void* Allocate(size_t size) {
    void* memory = malloc(size);
    if (memory == NULL) {
        Refuse("out of memory");
    }
    return memory;
}

/* ---- Files --------------------------------------------------------------- */

struct Bytes {
    char* data;
    size_t length;
};

/* The whole file open on fd, from where it is. */
static struct Bytes ReadRest(int fd, const char* path) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        Fail("cannot read", path);
    }
    struct Bytes bytes = {Allocate((size_t)info.st_size + 1), 0};
    for (;;) {
        ssize_t got = read(fd, bytes.data + bytes.length, (size_t)info.st_size - bytes.length);
        if (got < 0) {
            Fail("cannot read", path);
        }
        if (got == 0) {
            break;
        }
        bytes.length += (size_t)got;
    }
    bytes.data[bytes.length] = '\0';
    return bytes;
}

static struct Bytes ReadWhole(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot open", path);
    }
    struct Bytes bytes = ReadRest(fd, path);
    close(fd);
    return bytes;
}

static void WriteAll(int fd, const void* bytes, size_t length, const char* path) {
    if (write(fd, bytes, length) != (ssize_t)length) {
        Fail("cannot write", path);
    }
}

/* A DOS path of the configuration as the host names it: backslashes become
   slashes; a drive letter is not taken. */
static char* HostPath(const char* dosPath) {
    if (isalpha((unsigned char)dosPath[0]) && dosPath[1] == ':') {
        Refuse("the configuration names a drive: the floor takes relative or host paths");
    }
    char* host = strdup(dosPath);
    if (host == NULL) {
        Refuse("out of memory");
    }
    for (char* c = host; *c != '\0'; ++c) {
        if (*c == '\\') {
            *c = '/';
        }
    }
    return host;
}

static char* Joined(const char* a, const char* b) {
    char* joined = Allocate(strlen(a) + strlen(b) + 1);
    strcpy(joined, a);
    strcat(joined, b);
    return joined;
}

/* The absolute host path of a relative one, as the journal records it. */
static char* Absolute(const char* cwd, const char* path) {
    if (path[0] == '/') {
        return strdup(path);
    }
    char* withSlash = Joined(cwd, "/");
    char* absolute = Joined(withSlash, strncmp(path, "./", 2) == 0 ? path + 2 : path);
    free(withSlash);
    return absolute;
}

static uint16_t Word(const char* at) {
    uint16_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

static void PutWord(char* at, uint16_t value) {
    memcpy(at, &value, sizeof value);
}

static uint32_t Long(const char* at) {
    uint32_t value;
    memcpy(&value, at, sizeof value);
    return value;
}

static void PutLong(char* at, uint32_t value) {
    memcpy(at, &value, sizeof value);
}

/* ---- Names --------------------------------------------------------------- */

/* The names the run checks each echo against, folded to upper case, each with
   its lists and who holds it there. Open addressing, grown at three quarters
   full. */
struct Name {
    char key[KeyMost + 1];
    uint8_t lists;
    uint32_t holder; /* MAREAS.DAT: the area's number; added: the echo's in the
                        tags (a name MAREAS.DAT holds is never added); from 1 */
};

struct NameSet {
    struct Name* slots;
    size_t mask;
    size_t used;
};

static char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

static size_t Hash(const char* key) {
    uint64_t hash = FLOOR_FNV_OFFSET_BASIS;
    for (; *key != '\0'; ++key) {
        hash = (hash ^ (unsigned char)*key) * FLOOR_FNV_PRIME;
    }
    return (size_t)hash;
}

static void SetInit(struct NameSet* set, size_t expected) {
    size_t capacity = 64;
    while (3 * capacity < 4 * expected) {
        capacity *= 2;
    }
    set->slots = calloc(capacity, sizeof *set->slots);
    if (set->slots == NULL) {
        Refuse("out of memory");
    }
    set->mask = capacity - 1;
    set->used = 0;
}

static struct Name* Slot(const struct NameSet* set, const char* key) {
    size_t at = Hash(key) & set->mask;
    while (set->slots[at].key[0] != '\0' && strcmp(set->slots[at].key, key) != 0) {
        at = (at + 1) & set->mask;
    }
    return &set->slots[at];
}

static struct Name* Find(const struct NameSet* set, const char* key) {
    struct Name* slot = Slot(set, key);
    return slot->key[0] != '\0' ? slot : NULL;
}

static struct Name* Add(struct NameSet* set, const char* key) {
    if (4 * (set->used + 1) > 3 * (set->mask + 1)) {
        struct NameSet grown;
        SetInit(&grown, set->mask + 1);
        for (size_t i = 0; i <= set->mask; ++i) {
            if (set->slots[i].key[0] != '\0') {
                *Slot(&grown, set->slots[i].key) = set->slots[i];
                ++grown.used;
            }
        }
        free(set->slots);
        *set = grown;
    }
    struct Name* slot = Slot(set, key);
    if (slot->key[0] == '\0') {
        strcpy(slot->key, key);
        ++set->used;
    }
    return slot;
}

/* The folded key of at most length bytes of name (up to a zero byte); false
   when it is longer than any key. */
static int Key(char* key, const char* name, size_t length) {
    size_t i = 0;
    for (; i < length && name[i] != '\0'; ++i) {
        if (i == KeyMost) {
            return 0;
        }
        key[i] = Upper(name[i]);
    }
    key[i] = '\0';
    return 1;
}

/* ---- Records ------------------------------------------------------------- */

/* Telegard's length-prefixed strings, converted in place as the run does. */
static void ToLengthPrefixed(char* field, size_t size) {
    size_t capacity = size - 1 < LengthByteMost ? size - 1 : LengthByteMost;
    const char* zero = memchr(field, '\0', capacity);
    size_t length = zero != NULL ? (size_t)(zero - field) : capacity;
    memmove(field + 1, field, length);
    field[0] = (char)length;
}

static void CopyWithZero(char* field, size_t size, const char* value) {
    size_t length = 0;
    while (length < size - 1 && value[length] != '\0') {
        ++length;
    }
    memcpy(field, value, length);
    field[length] = '\0';
}

static void CopyDefaultText(char* field, size_t size, const char* text) {
    size_t capacity = size - 1;
    size_t length = (unsigned char)text[0] < capacity ? (unsigned char)text[0] : capacity;
    field[0] = (char)length;
    memcpy(field + 1, text + 1, length);
    if (length >= 1 && length < capacity) {
        field[length + 1] = '\0';
    }
}

static uint8_t LowByte(const char* defaults, size_t offset) {
    return (uint8_t)(Word(defaults + offset) & 0xFF);
}

/* The new areas' record: the last record of MAREAS.DAT with default.dat's
   values over it. */
static void BuildTemplate(char* record, char* defaults) {
    static const struct {
        size_t from, to, fromSize, toSize;
    } texts[] = {
        {FloorDefaultsBaseDirectory, FloorRecordBaseDirectory, FloorDirectoryField,
         FloorRecordTextSize},
        {FloorDefaultsText100, FloorRecordText100, FloorRecordTextSize, FloorRecordTextSize},
        {FloorDefaultsText141, FloorRecordText141, FloorRecordTextSize, FloorRecordTextSize},
        {FloorDefaultsText182, FloorRecordText182, FloorRecordTextSize, FloorRecordTextSize},
        {FloorDefaultsText223, FloorRecordText223, FloorRecordTextSize, FloorRecordTextSize},
        {FloorDefaultsText274, FloorRecordText274, FloorDefaultsText274Size,
         FloorRecordText274Size},
    };
    static const struct {
        size_t from, to;
    } settings[] = {
        {FloorDefaultsSetting325, FloorRecordSetting325},
        {FloorDefaultsSetting326, FloorRecordSetting326},
        {FloorDefaultsSetting327, FloorRecordSetting327},
        {FloorDefaultsSetting328, FloorRecordSetting328},
        {FloorDefaultsSetting329, FloorRecordSetting329},
        {FloorDefaultsSetting330, FloorRecordSetting330},
        {FloorDefaultsSetting339, FloorRecordSetting339},
        {FloorDefaultsSetting271, FloorRecordSetting271},
        {FloorDefaultsBaseFormat, FloorRecordBaseFormat},
    };
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        ToLengthPrefixed(defaults + texts[i].from, texts[i].fromSize);
        CopyDefaultText(record + texts[i].to, texts[i].toSize, defaults + texts[i].from);
    }
    PutWord(record + FloorRecordMaxMessages, Word(defaults + FloorDefaultsMaxMessages));
    PutWord(record + FloorRecordMaxDays, Word(defaults + FloorDefaultsMaxDays));
    for (size_t i = 0; i < sizeof settings / sizeof settings[0]; ++i) {
        record[settings[i].to] = (char)LowByte(defaults, settings[i].from);
    }
    record[FloorRecordSetting272] = 1;
    record[FloorRecordSetting273] = 1;
    uint16_t flags = 0;
    for (unsigned bit = 0; bit < FloorDefaultsFlagCount; ++bit) {
        if ((Word(defaults + FloorDefaultsFlag0 + 2 * bit) & 1) != 0) {
            flags = (uint16_t)(flags | (1u << bit));
        }
    }
    PutWord(record + FloorRecordAreaFlags, flags);
    record[FloorRecordText91] = 0;
}

/* ---- Journal lines ------------------------------------------------------- */

/* One line at a time, built in one buffer that is reused. */
struct Line {
    char* text;
    size_t length;
    size_t capacity;
};

static void Reserve(struct Line* line, size_t more) {
    if (line->length + more <= line->capacity) {
        return;
    }
    while (line->length + more > line->capacity) {
        line->capacity = line->capacity == 0 ? 4096 : 2 * line->capacity;
    }
    line->text = realloc(line->text, line->capacity);
    if (line->text == NULL) {
        Refuse("out of memory");
    }
}

static void Put(struct Line* line, const char* bytes, size_t length) {
    Reserve(line, length);
    memcpy(line->text + line->length, bytes, length);
    line->length += length;
}

static void PutText(struct Line* line, const char* text) {
    Put(line, text, strlen(text));
}

/* "\tkey=value", the value's control bytes and '%' as %XX. */
static void Field(struct Line* line, const char* key, const char* value, size_t length) {
    static const char hex[] = "0123456789ABCDEF";
    Reserve(line, strlen(key) + 2 + 3 * length);
    line->text[line->length++] = '\t';
    PutText(line, key);
    line->text[line->length++] = '=';
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = (unsigned char)value[i];
        if (byte < ' ' || byte == FLOOR_DOS_DELETE_BYTE || value[i] == EscapeMark) {
            line->text[line->length++] = EscapeMark;
            line->text[line->length++] = hex[byte >> 4];
            line->text[line->length++] = hex[byte & 0xF];
        } else {
            line->text[line->length++] = value[i];
        }
    }
}

static void TextField(struct Line* line, const char* key, const char* value) {
    Field(line, key, value, strlen(value));
}

static void NumberField(struct Line* line, const char* key, unsigned long long value) {
    char digits[24];
    int length = snprintf(digits, sizeof digits, "%llu", value);
    Field(line, key, digits, (size_t)length);
}

/* The check, the CRC-32 of the bytes before it, and the line end. */
static void EndLine(struct Line* line) {
    uLong check = crc32(0L, (const Bytef*)line->text, (uInt)line->length);
    char tail[32];
    int length = snprintf(tail, sizeof tail, "\tcrc=%08lx\n", check);
    Put(line, tail, (size_t)length);
}

static void StartLine(struct Line* line, const char* kind, const char* runId) {
    line->length = 0;
    PutText(line, kind);
    TextField(line, "run", runId);
}

static void JournalTime(char* text, size_t size, time_t seconds) {
    struct tm utc;
    gmtime_r(&seconds, &utc);
    strftime(text, size, "%Y-%m-%dT%H:%M:%SZ", &utc);
}

/* ---- Bases --------------------------------------------------------------- */

struct Format {
    const char* name;
    const char* const* extensions;
    size_t fileCount;
};

static const char* const JamExtensions[] = FLOOR_JAM_EXTENSIONS;
static const char* const SquishExtensions[] = FLOOR_SQUISH_EXTENSIONS;
static const struct Format Jam = {"jam", JamExtensions,
                                  sizeof JamExtensions / sizeof JamExtensions[0]};
static const struct Format Squish = {"squish", SquishExtensions,
                                     sizeof SquishExtensions / sizeof SquishExtensions[0]};

static uint64_t FileHash(const void* bytes, size_t size) {
    uint64_t hash = FLOOR_FNV_OFFSET_BASIS;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ ((const unsigned char*)bytes)[i]) * FLOOR_FNV_PRIME;
    }
    return hash;
}

/* Creates one file of a base with its bytes and puts ".EXT:size:hash" on the
   files field; 0 when the file cannot be made (one made before it stays,
   where the run would remove it: the benchmark's bases are all made). */
static int CreateBaseFile(const char* path, const char* extension, const void* bytes, size_t size,
                          struct Line* files) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
    if (fd < 0) {
        return 0;
    }
    int written = size == 0 || write(fd, bytes, size) == (ssize_t)size;
    int closed = close(fd) == 0;
    if (!written || !closed) {
        return 0;
    }
    char text[64];
    int length = snprintf(text, sizeof text, "%s%s:%zu:%016llx", files->length > 0 ? "," : "",
                          extension, size, (unsigned long long)FileHash(bytes, size));
    Put(files, text, (size_t)length);
    return 1;
}

/* ---- The run ------------------------------------------------------------- */

struct Run {
    const char* echolistName;
    char* areasDos;
    char* areasHost;
    char* areasHostAbsolute;
    char* indexHost;
    char baseDirectory[FloorDirectoryField + 1]; /* as default.dat has it, zero-terminated */
    char* baseHostDirectory;                     /* absolute, with its slash */
    const struct Format* format;                 /* null: no bases */
    int16_t maxMessages;
    uint16_t maxDays;
    char defaults[FloorDefaultsSize];
    char record[FloorRecordSize];
    struct Bytes areasRecords;
    struct NameSet names;
    struct NameSet baseFiles; /* the base directory's files, folded */
    const char** addedTags;   /* the tag of each added echo, by number from 1 */
    size_t* addedTagLengths;
    uint32_t addedCount;
    char runId[24];
    int areas;
    int journal;
    struct Line line;
    struct Line files;
    struct Line reason;
    long added;
    long skipped;
    long basesNotMade;
};

static void ReadConfiguration(struct Run* run, const char* cwd) {
    struct Bytes main = ReadWhole(FLOOR_MAIN_CONFIG_NAME);
    struct Bytes defaults = ReadWhole(FLOOR_DEFAULTS_CONFIG_NAME);
    if (main.length < FloorMainSize || defaults.length < FloorDefaultsSize) {
        Refuse("zovek.dat or default.dat is short");
    }
    char systemDirectory[FloorDirectoryField + 1] = {0};
    memcpy(systemDirectory, main.data + FloorMainSystemDirectory, FloorDirectoryField);
    char* telegardDos = Joined(systemDirectory, FLOOR_TELEGARD_CONFIG_NAME);
    char* telegardHost = HostPath(telegardDos);
    struct Bytes telegard = ReadWhole(telegardHost);
    if (telegard.length < FloorTelegardSize) {
        Refuse("CONFIG.TG is short");
    }
    size_t dataLength = (unsigned char)telegard.data[FloorTelegardDataPath];
    char dataPath[LengthByteMost + 1] = {0};
    memcpy(dataPath, telegard.data + FloorTelegardDataPath + 1, dataLength);
    dataPath[strnlen(dataPath, dataLength)] = '\0';
    run->areasDos = Joined(dataPath, FLOOR_AREAS_FILE_NAME);
    run->areasHost = HostPath(run->areasDos);
    run->areasHostAbsolute = Absolute(cwd, run->areasHost);
    char* indexDos = Joined(dataPath, FLOOR_AREA_INDEX_NAME);
    run->indexHost = HostPath(indexDos);

    memcpy(run->baseDirectory, defaults.data + FloorDefaultsBaseDirectory, FloorDirectoryField);
    run->maxMessages = (int16_t)Word(defaults.data + FloorDefaultsMaxMessages);
    run->maxDays = Word(defaults.data + FloorDefaultsMaxDays);
    uint16_t format = Word(defaults.data + FloorDefaultsBaseFormat);
    if (Word(main.data + FloorMainCreateBases) == 1) {
        run->format = format == FloorFormatJam      ? &Jam
                      : format == FloorFormatSquish ? &Squish
                                                    : NULL;
    }
    char* baseHost = HostPath(run->baseDirectory);
    char* absolute = Absolute(cwd, baseHost[0] != '\0' ? baseHost : ".");
    size_t length = strlen(absolute);
    run->baseHostDirectory =
        length > 0 && absolute[length - 1] == '/' ? absolute : Joined(absolute, "/");
    /* MAREAS.DAT, held for the run: every record's name is taken, the last is
       the template of the new ones. */
    run->areas = open(run->areasHost, O_RDWR | O_APPEND | O_CLOEXEC);
    if (run->areas < 0) {
        Fail("cannot open", run->areasHost);
    }
    while (flock(run->areas, LOCK_EX) != 0) {
        if (errno != EINTR) {
            Fail("cannot hold", run->areasHost);
        }
    }
    memcpy(run->defaults, defaults.data, FloorDefaultsSize);
    free(main.data);
    free(telegardDos);
    free(telegardHost);
    free(telegard.data);
    free(indexDos);
    free(baseHost);
    free(defaults.data);
}

/* MAREAS.DAT's records and MAREAS.IDX's names into the set. */
static void ReadAreas(struct Run* run, size_t echoes) {
    struct Bytes areas = ReadRest(run->areas, run->areasHost);
    struct Bytes index = ReadWhole(run->indexHost);
    if (areas.length % FloorRecordSize != 0) {
        Refuse("MAREAS.DAT ends in a partial record");
    }
    SetInit(&run->names,
            areas.length / FloorRecordSize + index.length / FloorIndexEntrySize + echoes);
    char key[KeyMost + 1];
    for (size_t at = 0; at + FloorRecordSize <= areas.length; at += FloorRecordSize) {
        const char* record = areas.data + at;
        size_t length = (unsigned char)record[FloorRecordBaseName];
        if (length < FloorRecordBaseNameSize &&
            Key(key, record + FloorRecordBaseName + 1, length)) {
            struct Name* name = Add(&run->names, key);
            if ((name->lists & ListAreasFile) == 0) {
                name->holder = (uint32_t)(at / FloorRecordSize + 1);
            }
            name->lists |= ListAreasFile;
        }
    }
    /* The new areas' record: the last one with default.dat's values over it. */
    memset(run->record, 0, sizeof run->record);
    if (areas.length > 0) {
        memcpy(run->record, areas.data + areas.length - FloorRecordSize, FloorRecordSize);
    }
    BuildTemplate(run->record, run->defaults);
    for (size_t at = 0; at + FloorIndexEntrySize <= index.length; at += FloorIndexEntrySize) {
        size_t length = (unsigned char)index.data[at];
        if (length <= FloorIndexNameMost && Key(key, index.data + at + 1, length)) {
            Add(&run->names, key)->lists |= ListIndex;
        }
    }
    run->areasRecords = areas; /* the descriptions a skip names */
    free(index.data);
}

/* With bases: the base directory's files, listed once, so that a base whose
   files exist (in any case) is left as it is without a look per file. */
static void ListBaseDirectory(struct Run* run) {
    SetInit(&run->baseFiles, 0);
    if (run->format == NULL) {
        return;
    }
    DIR* directory = opendir(run->baseHostDirectory);
    if (directory == NULL) {
        Fail("cannot list", run->baseHostDirectory);
    }
    char key[KeyMost + 1];
    for (struct dirent* entry = readdir(directory); entry != NULL; entry = readdir(directory)) {
        if (Key(key, entry->d_name, strlen(entry->d_name))) {
            Add(&run->baseFiles, key)->lists |= ListBaseFile;
        }
    }
    closedir(directory);
}

/* ZOVEK.LOG for appending (one that ends in a torn line, which the run would
   cut back, is refused: the benchmark's journals have none), and the run
   line on stable storage before anything else is written. */
static void BeginJournal(struct Run* run, const char* cwd) {
    int created = 1;
    run->journal =
        open(FLOOR_JOURNAL_NAME, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
    if (run->journal < 0 && errno == EEXIST) {
        created = 0;
        run->journal = open(FLOOR_JOURNAL_NAME, O_RDWR | O_APPEND | O_CLOEXEC);
    }
    if (run->journal < 0) {
        Fail("cannot open", FLOOR_JOURNAL_NAME);
    }
    if (!created) {
        off_t size = lseek(run->journal, 0, SEEK_END);
        char last = '\n';
        if (size > 0 && pread(run->journal, &last, 1, size - 1) != 1) {
            Fail("cannot read", FLOOR_JOURNAL_NAME);
        }
        if (last != '\n') {
            Refuse("ZOVEK.LOG ends in a torn line: the floor does not cut it back");
        }
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    snprintf(run->runId, sizeof run->runId, "%lld",
             (long long)now.tv_sec * NanosecondsPerSecond + now.tv_nsec);
    char started[32];
    JournalTime(started, sizeof started, now.tv_sec);
    struct stat areas;
    if (fstat(run->areas, &areas) != 0) {
        Fail("cannot read", run->areasHost);
    }
    struct Line* line = &run->line;
    line->length = 0;
    PutText(line, "run");
    TextField(line, "id", run->runId);
    TextField(line, "started", started);
    TextField(line, "echolist", run->echolistName);
    TextField(line, "areas", run->areasDos);
    TextField(line, "host", run->areasHostAbsolute);
    NumberField(line, "size", (unsigned long long)areas.st_size);
    EndLine(line);
    WriteAll(run->journal, line->text, line->length, FLOOR_JOURNAL_NAME);
    if (fsync(run->journal) != 0) {
        Fail("cannot flush", FLOOR_JOURNAL_NAME);
    }
    if (created) {
        int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0 || fsync(directory) != 0) {
            Fail("cannot flush", cwd);
        }
        close(directory);
    }
}

/* The files of the base at basePath (the DOS path; the host path is the
   directory's and its stem), on the files field; 0 when one cannot be made. */
static int CreateBase(struct Run* run, const char* basePath, const char* stem) {
    const struct Format* format = run->format;
    char key[KeyMost + 1];
    char name[KeyMost + 8];
    for (size_t i = 0; i < format->fileCount; ++i) {
        snprintf(name, sizeof name, "%s%s", stem, format->extensions[i]);
        if (Key(key, name, strlen(name)) && Find(&run->baseFiles, key) != NULL) {
            return 1; /* there already: left as it is, nothing made */
        }
    }
    static const char msi[FloorMsiSize] = {FloorMsiByte, FloorMsiByte};
    static char header[FloorJamHeaderSize];
    size_t directoryLength = strlen(run->baseHostDirectory);
    size_t stemLength = strlen(stem);
    char* path = Allocate(directoryLength + stemLength + 8);
    memcpy(path, run->baseHostDirectory, directoryLength);
    memcpy(path + directoryLength, stem, stemLength);
    char* extension = path + directoryLength + stemLength;
    int made = 1;
    for (size_t i = 0; made && i < format->fileCount; ++i) {
        const char* ext = format->extensions[i];
        strcpy(extension, ext);
        const void* bytes = NULL;
        size_t size = 0;
        if (strcmp(ext, ".MSI") == 0) {
            bytes = msi;
            size = sizeof msi;
        } else if (strcmp(ext, ".JHR") == 0) {
            memset(header, 0, FloorJamHeaderSize);
            memcpy(header, "JAM", 4);
            PutLong(header + FloorJamCreationTime, (uint32_t)time(NULL));
            PutLong(header + FloorJamPasswordCrc, FLOOR_JAM_NO_PASSWORD_CRC);
            PutLong(header + FloorJamBaseMessageNumber, FLOOR_JAM_FIRST_MESSAGE);
            bytes = header;
            size = FloorJamHeaderSize;
        } else if (strcmp(ext, ".SQD") == 0) {
            memset(header, 0, FloorSquishHeaderSize);
            PutWord(header + FloorSquishHeaderLength, FloorSquishHeaderSize);
            PutLong(header + FloorSquishNextUniqueId, FLOOR_SQUISH_FIRST_UNIQUE_ID);
            strncpy(header + FloorSquishBasePath, basePath, FloorSquishBasePathSize - 1);
            PutLong(header + FloorSquishEndOfFile, FloorSquishHeaderSize);
            PutLong(header + FloorSquishMaxMessages, (uint32_t)(int32_t)run->maxMessages);
            PutWord(header + FloorSquishMaxDays, run->maxDays);
            PutWord(header + FloorSquishFrameHeaderSize, FloorSquishFrameHeader);
            bytes = header;
            size = FloorSquishHeaderSize;
        }
        made = CreateBaseFile(path, ext, bytes, size, &run->files);
    }
    free(path);
    return made;
}

static int IsBlank(char c) {
    return (c >= '\t' && c <= '\r') || c == ' ';
}

static int IsDosRefused(const char* name) {
    for (const char* c = name; *c != '\0'; ++c) {
        unsigned char byte = (unsigned char)*c;
        if (byte < FLOOR_FIRST_DOS_NAME_BYTE || byte == FLOOR_DOS_DELETE_BYTE ||
            strchr(FLOOR_DOS_REFUSED_PRINTABLE, byte) != NULL) {
            return 1;
        }
    }
    return 0;
}

static int IsDevice(const char* name) {
    static const char* const devices[] = FLOOR_DEVICE_NAMES;
    for (size_t i = 0; i < sizeof devices / sizeof devices[0]; ++i) {
        if (strcmp(name, devices[i]) == 0) {
            return 1;
        }
    }
    return 0;
}

/* One echo of the list, as the run reads it. */
struct Entry {
    const char* wholeTag;
    size_t wholeTagLength;
    char tag[FloorTagMost + 1];
    char description[FloorDescriptionMost + 1];
    /* The journal's description: the whole rest of the line up to a zero
       byte, its blanks trimmed. */
    const char* wholeDescription;
    size_t wholeDescriptionLength;
};

/* The next entry from *at on; 0 at the end of the text. Comment lines are
   passed over. */
static int NextEntry(const char** at, const char* end, struct Entry* entry) {
    for (;;) {
        const char* c = *at;
        while (c < end && IsBlank(*c)) {
            ++c;
        }
        if (c == end) {
            *at = c;
            return 0;
        }
        entry->wholeTag = c;
        while (c < end && !IsBlank(*c)) {
            ++c;
        }
        entry->wholeTagLength = (size_t)(c - entry->wholeTag);
        size_t tagLength =
            entry->wholeTagLength < FloorTagMost ? entry->wholeTagLength : FloorTagMost;
        memcpy(entry->tag, entry->wholeTag, tagLength);
        entry->tag[tagLength] = '\0';
        /* The rest of the line, from the blank that ended the tag to its line
           end, at most LineRest bytes of it, its blanks trimmed. */
        const char* rest = c;
        const char* lineEnd = memchr(rest, '\n', (size_t)(end - rest));
        const char* whole = rest;
        const char* wholeEnd = lineEnd != NULL ? lineEnd : end;
        const char* wholeZero = memchr(whole, '\0', (size_t)(wholeEnd - whole));
        if (wholeZero != NULL) {
            wholeEnd = wholeZero;
        }
        while (wholeEnd > whole && IsBlank(wholeEnd[-1])) {
            --wholeEnd;
        }
        while (whole < wholeEnd && IsBlank(*whole)) {
            ++whole;
        }
        entry->wholeDescription = whole;
        entry->wholeDescriptionLength = (size_t)(wholeEnd - whole);
        const char* restEnd = rest;
        while (restEnd < end && (size_t)(restEnd - rest) < FloorLineRestMost) {
            if (*restEnd++ == '\n') {
                break;
            }
        }
        c = restEnd;
        if (!(restEnd > rest && restEnd[-1] == '\n')) {
            while (c < end && *c++ != '\n') {
            }
        }
        *at = c;
        if (entry->tag[0] == FLOOR_COMMENT_MARK) {
            continue;
        }
        const char* zero = memchr(rest, '\0', (size_t)(restEnd - rest));
        if (zero != NULL) {
            restEnd = zero;
        }
        while (restEnd > rest && IsBlank(restEnd[-1])) {
            --restEnd;
        }
        while (rest < restEnd && IsBlank(*rest)) {
            ++rest;
        }
        size_t length = (size_t)(restEnd - rest);
        if (length > FloorDescriptionMost) {
            length = FloorDescriptionMost;
        }
        memcpy(entry->description, rest, length);
        entry->description[length] = '\0';
        return 1;
    }
}

static void Skip(struct Run* run, const struct Entry* entry, const char* baseName, const char* code,
                 const char* reason, const char* more, size_t moreLength) {
    struct Line* text = &run->reason;
    text->length = 0;
    PutText(text, reason);
    Put(text, more, moreLength);
    struct Line* line = &run->line;
    StartLine(line, "skip", run->runId);
    Field(line, "tag", entry->wholeTag, entry->wholeTagLength);
    TextField(line, "base", baseName);
    TextField(line, "skip", code);
    Field(line, "reason", text->text, text->length);
    EndLine(line);
    WriteAll(run->journal, line->text, line->length, FLOOR_JOURNAL_NAME);
    ++run->skipped;
}

static void AddArea(struct Run* run, const struct Entry* entry, const char* baseName,
                    const char* basePath, const char* recordDescription) {
    char* record = run->record;
    CopyWithZero(record + FloorRecordDescription, FloorRecordDescriptionSize, recordDescription);
    CopyWithZero(record + FloorRecordBaseName, FloorRecordBaseNameSize, baseName);
    uint32_t sequence = Long(record + FloorRecordSequence) + 1;
    PutLong(record + FloorRecordSequence, sequence);
    PutLong(record + FloorRecordCreationTime, (uint32_t)time(NULL));
    ToLengthPrefixed(record + FloorRecordDescription, FloorRecordDescriptionSize);
    ToLengthPrefixed(record + FloorRecordBaseName, FloorRecordBaseNameSize);
    WriteAll(run->areas, record, FloorRecordSize, run->areasHost);
    ++run->added;

    char key[KeyMost + 1];
    Key(key, baseName, strlen(baseName));
    struct Name* name = Add(&run->names, key);
    if ((name->lists & ListAdded) == 0) {
        name->holder = ++run->addedCount;
        run->addedTags[run->addedCount] = entry->wholeTag;
        run->addedTagLengths[run->addedCount] = entry->wholeTagLength;
    }
    name->lists |= ListAdded;

    const char* stem = basePath + strlen(run->baseDirectory);
    run->files.length = 0;
    int made = run->format == NULL || CreateBase(run, basePath, stem);
    if (!made) {
        run->files.length = 0; /* nothing of a base that failed is recorded */
    }
    struct Line* line = &run->line;
    StartLine(line, "area", run->runId);
    NumberField(line, "seq", sequence);
    Field(line, "tag", entry->wholeTag, entry->wholeTagLength);
    TextField(line, "base", baseName);
    TextField(line, "path", basePath);
    size_t directoryLength = strlen(run->baseHostDirectory);
    size_t stemLength = strlen(stem);
    char host[FloorDirectoryField + FloorBaseNameMost + PATH_MAX];
    if (directoryLength + stemLength >= sizeof host) {
        Refuse("a base path is too long");
    }
    memcpy(host, run->baseHostDirectory, directoryLength);
    memcpy(host + directoryLength, stem, stemLength + 1);
    TextField(line, "host", host);
    TextField(line, "format", run->format != NULL ? run->format->name : "none");
    Field(line, "files", run->files.text != NULL ? run->files.text : "", run->files.length);
    Field(line, "desc", entry->wholeDescription, entry->wholeDescriptionLength);
    if (!made) {
        ++run->basesNotMade;
        TextField(line, "made", "no");
    }
    EndLine(line);
    WriteAll(run->journal, line->text, line->length, FLOOR_JOURNAL_NAME);
}

/* One echo judged as the run judges it, then added or skipped. */
static void TakeEntry(struct Run* run, const struct Entry* entry) {
    char baseName[FloorBaseNameMost + 1];
    size_t length = strnlen(entry->tag, FloorBaseNameMost);
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        if (strchr(FLOOR_STRIP_SET, entry->tag[i]) == NULL) {
            baseName[kept++] = entry->tag[i];
        }
    }
    baseName[kept] = '\0';
    char basePath[FloorDirectoryField + FloorBaseNameMost + 1];
    snprintf(basePath, sizeof basePath, "%s%s", run->baseDirectory, baseName);
    char key[KeyMost + 1];
    Key(key, baseName, kept);
    const struct Name* taken = Find(&run->names, key);
    for (size_t i = 0; i < kept; ++i) {
        baseName[i] = Upper(baseName[i]);
    }
    if (IsDosRefused(baseName)) {
        Skip(run, entry, baseName, "dosName", "a base name DOS cannot use", "", 0);
    } else if (taken != NULL && (taken->lists & ListIndex) != 0) {
        Skip(run, entry, baseName, "indexed", "listed in MAREAS.IDX", "", 0);
    } else if (taken != NULL && (taken->lists & ListAreasFile) != 0) {
        const char* record = run->areasRecords.data + (size_t)(taken->holder - 1) * FloorRecordSize;
        size_t descriptionLength = (unsigned char)record[FloorRecordDescription];
        if (descriptionLength > FloorRecordDescriptionSize - 1) {
            descriptionLength = FloorRecordDescriptionSize - 1;
        }
        descriptionLength = strnlen(record + FloorRecordDescription + 1, descriptionLength);
        char more[FloorRecordDescriptionSize + 32];
        int moreLength = descriptionLength > 0
                             ? snprintf(more, sizeof more, ", area %u (%.*s)", taken->holder,
                                        (int)descriptionLength, record + FloorRecordDescription + 1)
                             : snprintf(more, sizeof more, ", area %u", taken->holder);
        Skip(run, entry, baseName, "inAreasFile", "already in MAREAS.DAT", more,
             (size_t)moreLength);
    } else if (taken != NULL && (taken->lists & ListAdded) != 0) {
        size_t tagLength = run->addedTagLengths[taken->holder];
        char* more = Allocate(tagLength + 8);
        memcpy(more, ", by ", 5);
        memcpy(more + 5, run->addedTags[taken->holder], tagLength);
        Skip(run, entry, baseName, "addedEarlier", "added earlier in this list", more,
             tagLength > 0 ? tagLength + 5 : 0);
        free(more);
    } else if (IsDevice(baseName)) {
        Skip(run, entry, baseName, "device", "a DOS device name", "", 0);
    } else if (baseName[0] == '\0') {
        Skip(run, entry, baseName, "noBaseName", "an empty base name", "", 0);
    } else {
        char recordDescription[FloorRecordDescriptionMost + 1];
        size_t descriptionLength = strnlen(entry->description, FloorRecordDescriptionMost);
        memcpy(recordDescription, entry->description, descriptionLength);
        recordDescription[descriptionLength] = '\0';
        AddArea(run, entry, baseName, basePath, recordDescription);
    }
}

/* The encoding's judgement: an echolist beyond ASCII is not the floor's. */
static size_t TextLength(const struct Bytes* echolist) {
    const char* ctrlZ = memchr(echolist->data, CtrlZ, echolist->length);
    size_t length = ctrlZ != NULL ? (size_t)(ctrlZ - echolist->data) : echolist->length;
    unsigned char any = 0;
    for (size_t i = 0; i < length; ++i) {
        any |= (unsigned char)echolist->data[i];
    }
    if ((any & FirstBeyondAscii) != 0) {
        Refuse("the echolist holds bytes beyond ASCII: the floor takes ASCII echolists");
    }
    return length;
}

static void EndJournal(struct Run* run) {
    struct Line* line = &run->line;
    StartLine(line, "end", run->runId);
    TextField(line, "how", "finished");
    NumberField(line, "added", (unsigned long long)run->added);
    NumberField(line, "skipped", (unsigned long long)run->skipped);
    if (run->basesNotMade > 0) {
        NumberField(line, "notmade", (unsigned long long)run->basesNotMade);
    }
    EndLine(line);
    WriteAll(run->journal, line->text, line->length, FLOOR_JOURNAL_NAME);
    if (fsync(run->journal) != 0) {
        Fail("cannot flush", FLOOR_JOURNAL_NAME);
    }
    close(run->journal);
}

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        fprintf(stderr, "usage: zovek_floor ECHOLIST (in the installation's directory)\n");
        return ExitBadUse;
    }
    static struct Run run;
    char* echolistName = strdup(argv[1]);
    if (echolistName == NULL) {
        Refuse("out of memory");
    }
    for (char* c = echolistName; *c != '\0'; ++c) {
        *c = Upper(*c);
    }
    run.echolistName = echolistName;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == NULL) {
        Fail("cannot find", ".");
    }
    ReadConfiguration(&run, cwd);
    struct Bytes echolist = ReadWhole(argv[1]);
    size_t textLength = TextLength(&echolist);
    /* At most one echo per line of the list. */
    size_t lines = 1;
    for (const char* c = memchr(echolist.data, '\n', textLength); c != NULL;
         c = memchr(c + 1, '\n', textLength - (size_t)(c + 1 - echolist.data))) {
        ++lines;
    }
    ReadAreas(&run, lines);
    ListBaseDirectory(&run);
    run.addedTags = Allocate((lines + 1) * sizeof *run.addedTags);
    run.addedTagLengths = Allocate((lines + 1) * sizeof *run.addedTagLengths);

    BeginJournal(&run, cwd);
    struct Entry entry;
    const char* at = echolist.data;
    while (NextEntry(&at, echolist.data + textLength, &entry)) {
        TakeEntry(&run, &entry);
    }
    /* What the run wrote, on stable storage before it says it is done. */
    if ((run.format == NULL ? fsync(run.areas) : syncfs(run.areas)) != 0) {
        Fail("cannot flush", run.areasHost);
    }
    EndJournal(&run);
    close(run.areas);
    printf(" - Areas added: %ld, skipped: %ld\n", run.added, run.skipped);
    return 0;
}
