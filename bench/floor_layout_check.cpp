// The floor's constants (floor_layout.h) against the program's own records and
// tables: a change to either that the other lacks stops the build.
#include <cstddef>
#include <iterator>
#include <string_view>

extern "C" {
#include "bench/floor_layout.h"
}

#include "areas/area_records.h"
#include "areas/path_chain.h"
#include "echoes/echo_entry.h"
#include "journal/journal.h"
#include "msgbase/base_formats.h"
#include "msgbase/base_headers.h"
#include "platform/dos_name.h"

namespace {

constexpr bool Same(std::string_view a, std::string_view b) {
    return a == b;
}

// The extensions of format, in creation order, are those the floor makes.
template <size_t N>
constexpr bool SameFiles(uint16_t code, const char* const (&extensions)[N]) {
    const BaseFormatInfo* format = FindBaseFormat(code);
    if (format == nullptr || format->fileCount != N) {
        return false;
    }
    for (size_t i = 0; i < N; ++i) {
        if (!Same(format->files[i].extension, extensions[i])) {
            return false;
        }
    }
    return true;
}

constexpr const char* JamFiles[] = FLOOR_JAM_EXTENSIONS;
constexpr const char* SquishFiles[] = FLOOR_SQUISH_EXTENSIONS;
constexpr const char* DeviceNames[] = FLOOR_DEVICE_NAMES;

constexpr bool SameDevices() {
    if (std::size(DeviceNames) != std::size(ReservedDeviceNames)) {
        return false;
    }
    for (size_t i = 0; i < std::size(DeviceNames); ++i) {
        if (!Same(DeviceNames[i], ReservedDeviceNames[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

static_assert(FloorMainSize == sizeof(MainConfig));
static_assert(FloorMainSystemDirectory == offsetof(MainConfig, systemDirectory));
static_assert(FloorMainCreateBases == offsetof(MainConfig, createBases));
static_assert(FloorDirectoryField == DirectoryFieldSize);

static_assert(FloorDefaultsSize == sizeof(DefaultsConfig));
static_assert(FloorDefaultsBaseFormat == offsetof(DefaultsConfig, baseFormat));
static_assert(FloorDefaultsSetting271 == offsetof(DefaultsConfig, setting271));
static_assert(FloorDefaultsSetting330 == offsetof(DefaultsConfig, setting330));
static_assert(FloorDefaultsSetting329 == offsetof(DefaultsConfig, setting329));
static_assert(FloorDefaultsSetting325 == offsetof(DefaultsConfig, setting325));
static_assert(FloorDefaultsSetting326 == offsetof(DefaultsConfig, setting326));
static_assert(FloorDefaultsSetting339 == offsetof(DefaultsConfig, setting339));
static_assert(FloorDefaultsSetting327 == offsetof(DefaultsConfig, setting327));
static_assert(FloorDefaultsSetting328 == offsetof(DefaultsConfig, setting328));
static_assert(FloorDefaultsMaxMessages == offsetof(DefaultsConfig, maxMessages));
static_assert(FloorDefaultsMaxDays == offsetof(DefaultsConfig, maxDays));
static_assert(FloorDefaultsFlag0 == offsetof(DefaultsConfig, flag0));
static_assert(FloorDefaultsFlag0 + 2 * (FloorDefaultsFlagCount - 1) ==
              offsetof(DefaultsConfig, flag10));
static_assert(FloorDefaultsBaseDirectory == offsetof(DefaultsConfig, baseDirectory));
static_assert(FloorDefaultsText100 == offsetof(DefaultsConfig, text100));
static_assert(FloorDefaultsText141 == offsetof(DefaultsConfig, text141));
static_assert(FloorDefaultsText182 == offsetof(DefaultsConfig, text182));
static_assert(FloorDefaultsText223 == offsetof(DefaultsConfig, text223));
static_assert(FloorDefaultsText274 == offsetof(DefaultsConfig, text274));
static_assert(FloorDefaultsText274Size == sizeof(DefaultsConfig::text274));

static_assert(FloorTelegardSize == sizeof(TelegardConfig));
static_assert(FloorTelegardDataPath == offsetof(TelegardConfig, dataPath));

static_assert(FloorRecordSize == sizeof(MessageAreaRecord));
static_assert(FloorRecordDescription == offsetof(MessageAreaRecord, description));
static_assert(FloorRecordDescriptionSize == sizeof(MessageAreaRecord::description));
static_assert(FloorRecordBaseDirectory == offsetof(MessageAreaRecord, baseDirectory));
static_assert(FloorRecordBaseName == offsetof(MessageAreaRecord, baseName));
static_assert(FloorRecordBaseNameSize == sizeof(MessageAreaRecord::baseName));
static_assert(FloorRecordText91 == offsetof(MessageAreaRecord, text91));
static_assert(FloorRecordText100 == offsetof(MessageAreaRecord, text100));
static_assert(FloorRecordText141 == offsetof(MessageAreaRecord, text141));
static_assert(FloorRecordText182 == offsetof(MessageAreaRecord, text182));
static_assert(FloorRecordText223 == offsetof(MessageAreaRecord, text223));
static_assert(FloorRecordTextSize == sizeof(MessageAreaRecord::text100));
static_assert(FloorRecordTextSize == sizeof(MessageAreaRecord::baseDirectory));
static_assert(FloorRecordMaxMessages == offsetof(MessageAreaRecord, maxMessages));
static_assert(FloorRecordMaxDays == offsetof(MessageAreaRecord, maxDays));
static_assert(FloorRecordAreaFlags == offsetof(MessageAreaRecord, areaFlags));
static_assert(FloorRecordBaseFormat == offsetof(MessageAreaRecord, baseFormat));
static_assert(FloorRecordSetting271 == offsetof(MessageAreaRecord, setting271));
static_assert(FloorRecordSetting272 == offsetof(MessageAreaRecord, setting272));
static_assert(FloorRecordSetting273 == offsetof(MessageAreaRecord, setting273));
static_assert(FloorRecordText274 == offsetof(MessageAreaRecord, text274));
static_assert(FloorRecordText274Size == sizeof(MessageAreaRecord::text274));
static_assert(FloorRecordSetting325 == offsetof(MessageAreaRecord, setting325));
static_assert(FloorRecordSetting326 == offsetof(MessageAreaRecord, setting326));
static_assert(FloorRecordSetting327 == offsetof(MessageAreaRecord, setting327));
static_assert(FloorRecordSetting328 == offsetof(MessageAreaRecord, setting328));
static_assert(FloorRecordSetting329 == offsetof(MessageAreaRecord, setting329));
static_assert(FloorRecordSetting330 == offsetof(MessageAreaRecord, setting330));
static_assert(FloorRecordCreationTime == offsetof(MessageAreaRecord, creationTime));
static_assert(FloorRecordSequence == offsetof(MessageAreaRecord, sequenceNumber));
static_assert(FloorRecordSetting339 == offsetof(MessageAreaRecord, setting339));

static_assert(FloorIndexEntrySize == sizeof(AreaIndexEntry));
static_assert(FloorIndexNameMost == IndexNameMaxLength);

static_assert(FloorTagMost == TagMaxLength);
static_assert(FloorLineRestMost == LineRestMaxLength);
static_assert(FloorDescriptionMost == DescriptionMaxLength);
static_assert(FloorRecordDescriptionMost == RecordDescriptionMaxLength);
static_assert(FloorBaseNameMost == BaseNameMaxLength);
static_assert(FLOOR_COMMENT_MARK == CommentMark);

static_assert(FloorFormatJam == BaseFormatJam && FloorFormatSquish == BaseFormatSquish);
static_assert(SameFiles(BaseFormatJam, JamFiles));
static_assert(SameFiles(BaseFormatSquish, SquishFiles));
static_assert(FLOOR_BASE_FILES_MOST == BaseFilesMost);

static_assert(FloorJamHeaderSize == sizeof(JamBaseHeader));
static_assert(FloorJamCreationTime == offsetof(JamBaseHeader, creationTime));
static_assert(FloorJamPasswordCrc == offsetof(JamBaseHeader, passwordCrc));
static_assert(FloorJamBaseMessageNumber == offsetof(JamBaseHeader, baseMessageNumber));
static_assert(FLOOR_JAM_NO_PASSWORD_CRC == JamNoPasswordCrc);
static_assert(FLOOR_JAM_FIRST_MESSAGE == JamFirstMessageNumber);

static_assert(FloorSquishHeaderSize == sizeof(SquishBaseHeader));
static_assert(FloorSquishHeaderLength == offsetof(SquishBaseHeader, headerLength));
static_assert(FloorSquishNextUniqueId == offsetof(SquishBaseHeader, nextUniqueId));
static_assert(FloorSquishBasePath == offsetof(SquishBaseHeader, basePath));
static_assert(FloorSquishBasePathSize == SquishBasePathSize);
static_assert(FloorSquishEndOfFile == offsetof(SquishBaseHeader, endOfFile));
static_assert(FloorSquishMaxMessages == offsetof(SquishBaseHeader, maxMessages));
static_assert(FloorSquishMaxDays == offsetof(SquishBaseHeader, maxDays));
static_assert(FloorSquishFrameHeaderSize == offsetof(SquishBaseHeader, frameHeaderSize));
static_assert(FloorSquishFrameHeader == SquishFrameHeaderSize);
static_assert(FLOOR_SQUISH_FIRST_UNIQUE_ID == SquishFirstUniqueId);

static_assert(FloorMsiSize == MsiSize && MsiContent[0] == FloorMsiByte &&
              MsiContent[1] == FloorMsiByte);

static_assert(Same(FLOOR_JOURNAL_NAME, JournalFileName));
static_assert(Same(FLOOR_MAIN_CONFIG_NAME, MainConfigFileName));
static_assert(Same(FLOOR_DEFAULTS_CONFIG_NAME, DefaultsConfigFileName));
static_assert(Same(FLOOR_TELEGARD_CONFIG_NAME, TelegardConfigFileName));
static_assert(Same(FLOOR_AREAS_FILE_NAME, AreasFileName));
static_assert(Same(FLOOR_AREA_INDEX_NAME, AreaIndexFileName));
static_assert(Same(FLOOR_STRIP_SET, BaseNameStripSet));
static_assert(Same(FLOOR_DOS_REFUSED_PRINTABLE, DosRefusedPrintable));
static_assert(FLOOR_FIRST_DOS_NAME_BYTE == FirstDosNameByte);
static_assert(FLOOR_DOS_DELETE_BYTE == DosDeleteByte);
static_assert(SameDevices());
