/* The floor the run is measured against (see floor_io.h). Built into the
   comparison benchmark, and with FLOOR_IO_MAIN as a program of its own to
   trace: floor_io areas ROOT, floor_io jam DIRECTORY COUNT. */
#define _POSIX_C_SOURCE 200809L

#include "bench/floor_io.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Sizes and offsets in bytes. An index entry is a length byte and up to ten characters; a key has
   one byte more than the longest index name, for its closing zero. */
enum {
    RecordSize = 380,
    RecordBaseNameOffset = 82,
    IndexEntrySize = 11,
    IndexNameMost = 10,
    BaseNameMost = 8,
    KeySize = IndexNameMost + 1,
    JamHeaderSize = 1024,
    ReadChunk = 1 << 16,
    PathMost = 256
};

static const mode_t NewFileMode = 0666;

/* A set of names of at most 10 characters, open addressing. */
struct NameSet {
    /* A slot whose first byte is zero is free, so the empty name cannot be a member. */
    char (*keys)[KeySize];
    /* The capacity less one; as the capacity is a power of two, an AND with it wraps a slot
       number. */
    size_t mask;
};

static int SetInit(struct NameSet* set, size_t most) {
    size_t capacity = 16;
    /* Doubles until the table has twice the room asked for, so it is at most half full with most
       names in it: for 100 names, 16 grows to 256. */
    while (capacity < 2 * most) {
        capacity *= 2;
    }
    /* The zeroed memory is what marks every slot free. */
    set->keys = calloc(capacity, KeySize);
    set->mask = capacity - 1;
    return set->keys != NULL ? 0 : -1;
}

static size_t Hash(const char* key) {
    uint64_t hash = 1469598103934665603ULL;
    for (; *key != '\0'; ++key) {
        /* The cast keeps bytes above 127 from being sign-extended into the upper bits of the hash. */
        hash = (hash ^ (unsigned char)*key) * 1099511628211ULL;
    }
    return (size_t)hash;
}

/* Adds key; gives 1 when it was there already. */
static int SetAdd(struct NameSet* set, const char* key) {
    /* Linear probing: from its hashed slot the key moves on past other names, round the end of the
       table if need be, until it meets itself or a free slot. The search relies on a free slot
       being there. An empty key changes nothing, since storing it leaves the slot free. */
    size_t slot = Hash(key) & set->mask;
    while (set->keys[slot][0] != '\0') {
        if (strcmp(set->keys[slot], key) == 0) {
            return 1;
        }
        slot = (slot + 1) & set->mask;
    }
    strcpy(set->keys[slot], key);
    return 0;
}

static char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

static char* ReadWhole(const char* path, size_t* length) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return NULL;
    }
    size_t capacity = ReadChunk;
    size_t used = 0;
    /* The extra byte is for the zero written after the last byte read. */
    char* bytes = malloc(capacity + 1);
    for (;;) {
        if (bytes == NULL) {
            close(fd);
            return NULL;
        }
        ssize_t got = read(fd, bytes + used, capacity - used);
        if (got <= 0) {
            break;
        }
        used += (size_t)got;
        /* Grows as soon as the buffer is full, since a read of zero bytes would give 0 and look
           like the end of the file. */
        if (used == capacity) {
            capacity *= 2;
            char* grown = realloc(bytes, capacity + 1);
            /* realloc leaves the old block alone when it fails, so it is freed here; the check at
               the top of the loop then closes the file and gives NULL. */
            if (grown == NULL) {
                free(bytes);
            }
            bytes = grown;
        }
    }
    close(fd);
    bytes[used] = '\0';
    *length = used;
    return bytes;
}

static int IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/* Loads the index names into the set, then walks the echolist and appends a record for each tag
   whose folded, shortened name is new. Gives the number of records written, or -1 when a file
   cannot be read or opened, memory runs out, or a write or the close fails. */
long FloorAddAreas(const char* root) {
    char path[PathMost];
    size_t echolistLength = 0;
    size_t indexLength = 0;
    snprintf(path, sizeof path, "%s/ECHOES.NA", root);
    char* echolist = ReadWhole(path, &echolistLength);
    snprintf(path, sizeof path, "%s/tg/MAREAS.IDX", root);
    char* index = ReadWhole(path, &indexLength);
    snprintf(path, sizeof path, "%s/tg/MAREAS.DAT", root);
    int areas = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    struct NameSet names = {NULL, 0};
    /* SetInit comes last, so in this branch the set never holds memory; free accepts the NULL of a
       file that was not read. */
    if (echolist == NULL || index == NULL || areas < 0 ||
        SetInit(&names, indexLength / IndexEntrySize + echolistLength / BaseNameMost) != 0) {
        free(echolist);
        free(index);
        if (areas >= 0) {
            close(areas);
        }
        return -1;
    }
    char key[KeySize];
    /* An incomplete entry at the end is left out: 25 bytes hold two entries, and the last three
       bytes are ignored. */
    for (size_t at = 0; at + IndexEntrySize <= indexLength; at += IndexEntrySize) {
        size_t length = (unsigned char)index[at];
        /* Entries with a length above ten are passed over, which also keeps key within its bounds. */
        if (length <= IndexNameMost) {
            size_t i = 0;
            for (; i < length && index[at + 1 + i] != '\0'; ++i) {
                key[i] = Upper(index[at + 1 + i]);
            }
            key[i] = '\0';
            SetAdd(&names, key);
        }
    }
    char record[RecordSize];
    /* One zeroed record serves for all areas; only the name's length and characters are set before
       each write. */
    memset(record, 0, sizeof record);
    long written = 0;
    const char* line = echolist;
    const char* end = echolist + echolistLength;
    while (line < end) {
        /* Line ends count as space, so this skips blank lines as well as indentation. */
        while (line < end && IsSpace(*line)) {
            ++line;
        }
        const char* tag = line;
        while (line < end && !IsSpace(*line)) {
            ++line;
        }
        size_t length = (size_t)(line - tag);
        while (line < end && *line != '\n') {
            ++line;
        }
        /* Only trailing space at the end of the echolist leads here, so the outer loop then ends. */
        if (length == 0) {
            continue;
        }
        /* Shortened before the lookup, so tags alike in their first eight characters count as one:
           after FIDONET.A, FIDONET.B is skipped. */
        if (length > BaseNameMost) {
            length = BaseNameMost;
        }
        for (size_t i = 0; i < length; ++i) {
            key[i] = Upper(tag[i]);
        }
        key[length] = '\0';
        /* Looks up and remembers in one step, so a tag repeated later in the echolist adds no
           second record. */
        if (SetAdd(&names, key) != 0) {
            continue;
        }
        record[RecordBaseNameOffset] = (char)length;
        memcpy(record + RecordBaseNameOffset + 1, key, length);
        if (write(areas, record, sizeof record) != (ssize_t)sizeof record) {
            written = -1;
            break;
        }
        ++written;
    }
    free(names.keys);
    free(echolist);
    free(index);
    /* A close can report a write error that came late, so its failure overrides the count. */
    if (close(areas) != 0) {
        return -1;
    }
    return written;
}

static int CreateFile(const char* basePath, const char* extension, const void* bytes,
                      size_t length) {
    char path[PathMost];
    snprintf(path, sizeof path, "%s%s", basePath, extension);
    /* O_EXCL makes an existing file a failure, so the bases must be gone before the same paths are
       used again. */
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
    if (fd < 0) {
        return -1;
    }
    int failed = length > 0 && write(fd, bytes, length) != (ssize_t)length;
    /* The file is closed first, whether or not the write succeeded. */
    return (close(fd) != 0 || failed) ? -1 : 0;
}

long FloorCreateJamBases(const char* const* basePaths, long count) {
    static const unsigned char msi[] = {1, 1};
    static unsigned char header[JamHeaderSize];
    /* Four bytes: the three letters and the string's closing zero. The rest of the static header
       is zero, and the same block is written for every base. */
    memcpy(header, "JAM", 4);
    header[20] = 1; /* base message number */
    for (long i = 0; i < count; ++i) {
        /* The first failure ends the whole call; files created up to then stay. */
        if (CreateFile(basePaths[i], ".JDT", NULL, 0) != 0 ||
            CreateFile(basePaths[i], ".JDX", NULL, 0) != 0 ||
            CreateFile(basePaths[i], ".MSI", msi, sizeof msi) != 0 ||
            CreateFile(basePaths[i], ".JHR", header, sizeof header) != 0 ||
            CreateFile(basePaths[i], ".JLR", NULL, 0) != 0) {
            return -1;
        }
    }
    return count;
}

#ifdef FLOOR_IO_MAIN
int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "areas") == 0) {
        long added = FloorAddAreas(argv[2]);
        printf("%ld records\n", added);
        return added < 0;
    }
    if (argc == 4 && strcmp(argv[1], "jam") == 0) {
        long count = atol(argv[3]);
        char** paths = calloc((size_t)count, sizeof *paths);
        for (long i = 0; paths != NULL && i < count; ++i) {
            paths[i] = malloc(PathMost);
            /* Odd numbers only, as BenchEcholist gives its E names when half the echoes are
               indexed: E0000001, E0000003, E0000005. */
            snprintf(paths[i], PathMost, "%s/E%07ld", argv[2], 2 * i + 1);
        }
        long made = paths == NULL ? -1 : FloorCreateJamBases((const char* const*)paths, count);
        printf("%ld bases\n", made);
        return made < 0;
    }
    fprintf(stderr, "usage: floor_io areas ROOT | floor_io jam DIRECTORY COUNT\n");
    return 2;
}
#endif
