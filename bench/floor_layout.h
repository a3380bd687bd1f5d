/* The sizes, offsets and texts the floor program (zovek_floor.c) writes and
   reads by, in plain C. floor_layout_check.cpp holds each against the
   program's own records and tables at compile time, so the floor cannot drift
   from what the run writes. */
#ifndef ZOVEK_BENCH_FLOOR_LAYOUT_H
#define ZOVEK_BENCH_FLOOR_LAYOUT_H

enum {
    /* zovek.dat (MainConfig) */
    FloorMainSize = 134,
    FloorMainSystemDirectory = 0,
    FloorMainCreateBases = 41,
    FloorDirectoryField = 41,
    /* default.dat (DefaultsConfig) */
    FloorDefaultsSize = 330,
    FloorDefaultsBaseFormat = 0,
    FloorDefaultsSetting271 = 2,
    FloorDefaultsSetting330 = 4,
    FloorDefaultsSetting329 = 6,
    FloorDefaultsSetting325 = 8,
    FloorDefaultsSetting326 = 10,
    FloorDefaultsSetting339 = 12,
    FloorDefaultsSetting327 = 14,
    FloorDefaultsSetting328 = 16,
    FloorDefaultsMaxMessages = 18,
    FloorDefaultsMaxDays = 20,
    FloorDefaultsFlag0 = 22,
    FloorDefaultsFlagCount = 11,
    FloorDefaultsBaseDirectory = 44,
    FloorDefaultsText100 = 85,
    FloorDefaultsText141 = 126,
    FloorDefaultsText182 = 167,
    FloorDefaultsText223 = 208,
    FloorDefaultsText274 = 249,
    FloorDefaultsText274Size = 81,
    /* CONFIG.TG (TelegardConfig): the length byte of dataPath, then its text */
    FloorTelegardSize = 7076,
    FloorTelegardDataPath = 2,
    /* MAREAS.DAT (MessageAreaRecord) */
    FloorRecordSize = 380,
    FloorRecordDescription = 0,
    FloorRecordDescriptionSize = 41,
    FloorRecordBaseDirectory = 41,
    FloorRecordBaseName = 82,
    FloorRecordBaseNameSize = 9,
    FloorRecordText91 = 91,
    FloorRecordText100 = 100,
    FloorRecordText141 = 141,
    FloorRecordText182 = 182,
    FloorRecordText223 = 223,
    FloorRecordTextSize = 41,
    FloorRecordMaxMessages = 264,
    FloorRecordMaxDays = 266,
    FloorRecordAreaFlags = 268,
    FloorRecordBaseFormat = 270,
    FloorRecordSetting271 = 271,
    FloorRecordSetting272 = 272,
    FloorRecordSetting273 = 273,
    FloorRecordText274 = 274,
    FloorRecordText274Size = 51,
    FloorRecordSetting325 = 325,
    FloorRecordSetting326 = 326,
    FloorRecordSetting327 = 327,
    FloorRecordSetting328 = 328,
    FloorRecordSetting329 = 329,
    FloorRecordSetting330 = 330,
    FloorRecordCreationTime = 331,
    FloorRecordSequence = 335,
    FloorRecordSetting339 = 339,
    /* MAREAS.IDX (AreaIndexEntry) */
    FloorIndexEntrySize = 11,
    FloorIndexNameMost = 10,
    /* The echo entry */
    FloorTagMost = 39,
    FloorLineRestMost = 99,
    FloorDescriptionMost = 98,
    FloorRecordDescriptionMost = 38,
    FloorBaseNameMost = 8,
    /* The base formats' codes */
    FloorFormatJam = 1,
    FloorFormatSquish = 2,
    /* JAM's .JHR header (JamBaseHeader) */
    FloorJamHeaderSize = 1024,
    FloorJamCreationTime = 4,
    FloorJamPasswordCrc = 16,
    FloorJamBaseMessageNumber = 20,
    /* Squish's .SQD header (SquishBaseHeader) */
    FloorSquishHeaderSize = 256,
    FloorSquishHeaderLength = 0,
    FloorSquishNextUniqueId = 20,
    FloorSquishBasePath = 24,
    FloorSquishBasePathSize = 80,
    FloorSquishEndOfFile = 120,
    FloorSquishMaxMessages = 124,
    FloorSquishMaxDays = 128,
    FloorSquishFrameHeaderSize = 130,
    FloorSquishFrameHeader = 28,
    /* The two bytes of every base's .MSI file */
    FloorMsiByte = 1,
    FloorMsiSize = 2
};

#define FLOOR_JAM_NO_PASSWORD_CRC 0xFFFFFFFFu
#define FLOOR_JAM_FIRST_MESSAGE 1u
#define FLOOR_SQUISH_FIRST_UNIQUE_ID 1u

/* The files of a base in the order the run creates them: JAM's text, index,
   .MSI, header and lastread files; Squish's lastread, index, .MSI and data. */
#define FLOOR_JAM_EXTENSIONS \
    { ".JDT", ".JDX", ".MSI", ".JHR", ".JLR" }
#define FLOOR_SQUISH_EXTENSIONS \
    { ".SQL", ".SQI", ".MSI", ".SQD" }
#define FLOOR_BASE_FILES_MOST 5

#define FLOOR_JOURNAL_NAME "ZOVEK.LOG"
#define FLOOR_MAIN_CONFIG_NAME "zovek.dat"
#define FLOOR_DEFAULTS_CONFIG_NAME "default.dat"
#define FLOOR_TELEGARD_CONFIG_NAME "CONFIG.TG"
#define FLOOR_AREAS_FILE_NAME "MAREAS.DAT"
#define FLOOR_AREA_INDEX_NAME "MAREAS.IDX"
#define FLOOR_COMMENT_MARK ';'
#define FLOOR_STRIP_SET "./\\><|&+^%:;=[]{}*"
#define FLOOR_DOS_REFUSED_PRINTABLE "\",?"
#define FLOOR_FIRST_DOS_NAME_BYTE 0x21
#define FLOOR_DOS_DELETE_BYTE 0x7F
#define FLOOR_DEVICE_NAMES                                                                  \
    {                                                                                       \
        "NUL", "PRN", "CON", "AUX", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", \
            "COM8", "LPT1", "LPT2", "LPT3", "LPT4", "CLOCK$"                                \
    }
/* The FNV-1a hash of a base file's bytes that the area line records. */
#define FLOOR_FNV_OFFSET_BASIS 0xCBF29CE484222325ULL
#define FLOOR_FNV_PRIME 0x100000001B3ULL

#endif
