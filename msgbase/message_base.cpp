// Empty JAM and Squish bases. A base whose files exist already is left alone;
// every file is created exclusively, and a creation that fails removes the
// files it made, so no half base remains.
#include "msgbase/message_base.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "host/ascii.h"
#include "msgbase/base_formats.h"
#include "msgbase/base_headers.h"
#include "platform/dos.h"

namespace {

inline constexpr const char* ModeCreateExclusive = "wbx";
inline constexpr uint64_t FnvOffsetBasis = 0xCBF29CE484222325ULL;
inline constexpr uint64_t FnvPrime = 0x100000001B3ULL;

// The files one call has created so far, removed again when a later step fails.
struct BaseCreation {
    const std::string* created[BaseFilesMost];
    size_t createdCount;
    BaseCreationReport* report;  // where to say what was made or what failed, or null
};

// An extension of the format table as the base's files get it.
std::string CreatedExtension(const char* extension, ExtensionCase extensions) {
    return extensions == ExtensionCase::Lower ? AsciiLowerCopy(extension) : std::string(extension);
}

// The files of one base lie in one directory, looked at once for all of them.
bool AnyFileExists(const std::string* names, size_t count) {
    const char* paths[BaseFilesMost];
    count = std::min(count, BaseFilesMost);
    std::transform(names, names + count, paths,
                   [](const std::string& name) { return name.c_str(); });
    return DosAnyFileExists(paths, count) != 0;
}

// Create one file that must not exist yet and write size bytes into it. A file
// that appeared since the check is someone else's and is not touched.
bool CreateBaseFile(BaseCreation& creation, const std::string& name, const void* content,
                    size_t size) {
    DosFile* file = DosOpen(name.c_str(), ModeCreateExclusive);
    if (file == nullptr) {
        if (creation.report != nullptr) {
            creation.report->failure = DosLastOpenFailure();
        }
        return false;
    }
    creation.created[creation.createdCount++] = &name;
    bool written = size == 0 || DosWrite(content, size, 1, file) == 1;
    bool closed = DosClose(file) == 0;
    if (creation.report != nullptr) {
        if (!written || !closed) {
            creation.report->failure = DosStreamFailure(file);
        } else {
            creation.report->made.push_back({name.substr(name.rfind('.')),
                                             static_cast<uint32_t>(size),
                                             BaseFileHash(content, size)});
        }
    }
    return written && closed;
}

// The name of a base's file by its role, among the names BaseFileNames gave.
struct BaseFileOf {
    const BaseFormatInfo& format;
    const std::vector<std::string>& names;

    const std::string& operator()(BaseFileRole role) const {
        return names[BaseFileIndex(format, role)];
    }
};

BaseOutcome UndoCreation(const BaseCreation& creation) {
    for (size_t i = creation.createdCount; i > 0; --i) {
        DosRemove(creation.created[i - 1]->c_str());
    }
    if (creation.report != nullptr) {
        creation.report->made.clear();
    }
    return BaseOutcome::Failed;
}

JamBaseHeader NewJamHeader() {
    JamBaseHeader jamHeader{};
    std::memcpy(jamHeader.signature, JamSignature, JamSignatureSize);
    jamHeader.creationTime = static_cast<uint32_t>(DosTime());
    jamHeader.passwordCrc = JamNoPasswordCrc;
    jamHeader.baseMessageNumber = JamFirstMessageNumber;
    return jamHeader;
}

SquishBaseHeader NewSquishHeader(const char* basePath, int16_t maxMessages, uint16_t maxDays) {
    SquishBaseHeader squishHeader{};
    squishHeader.headerLength = SquishHeaderSize;
    squishHeader.nextUniqueId = SquishFirstUniqueId;
    size_t pathLength = strnlen(basePath, SquishBasePathSize - 1);
    std::memcpy(squishHeader.basePath, basePath, pathLength);
    squishHeader.endOfFile = SquishHeaderSize;
    squishHeader.maxMessages = maxMessages;
    squishHeader.maxDays = maxDays;
    squishHeader.frameHeaderSize = SquishFrameHeaderSize;
    return squishHeader;
}

}  // namespace

std::vector<std::string> BaseFileNames(const BaseFormatInfo& format, const std::string& basePath,
                                       ExtensionCase extensions) {
    std::vector<std::string> names;
    for (size_t i = 0; i < format.fileCount; ++i) {
        names.push_back(basePath + CreatedExtension(format.files[i].extension, extensions));
    }
    return names;
}

std::vector<std::string> ExistingBaseFiles(const std::vector<std::string>& names) {
    std::vector<std::string> existing;
    if (AnyFileExists(names.data(), names.size())) {
        for (const std::string& name : names) {
            if (DosFileExists(name.c_str()) != 0) {
                existing.push_back(name);
            }
        }
    }
    return existing;
}

uint64_t BaseFileHash(const void* bytes, size_t size) {
    uint64_t hash = FnvOffsetBasis;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * FnvPrime;
    }
    return hash;
}

// Whether format code has a file of every one of roles.
constexpr bool HasFiles(uint16_t code, std::initializer_list<BaseFileRole> roles) {
    for (const BaseFormatInfo& format : BaseFormats) {
        if (format.code != code) {
            continue;
        }
        for (BaseFileRole role : roles) {
            if (BaseFileIndex(format, role) >= format.fileCount) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Every file a creator names by its role is a file of its format.
static_assert(HasFiles(BaseFormatJam, {BaseFileRole::Text, BaseFileRole::Index, BaseFileRole::Msi,
                                       BaseFileRole::Header, BaseFileRole::LastRead}));
static_assert(HasFiles(BaseFormatSquish, {BaseFileRole::LastRead, BaseFileRole::Index,
                                          BaseFileRole::Msi, BaseFileRole::Data}));

BaseOutcome CreateJamBase(const char* basePath, const BaseLimits& /*limits*/,
                          BaseCreationReport* report, ExtensionCase extensions) {
    const BaseFormatInfo& format = *FindBaseFormat(BaseFormatJam);
    const std::vector<std::string> names = BaseFileNames(format, basePath, extensions);
    const BaseFileOf file{format, names};
    if (AnyFileExists(names.data(), names.size())) {
        return BaseOutcome::Ready;
    }
    BaseCreation creation{};
    creation.report = report;
    if (!CreateBaseFile(creation, file(BaseFileRole::Text), nullptr, 0) ||
        !CreateBaseFile(creation, file(BaseFileRole::Index), nullptr, 0) ||
        !CreateBaseFile(creation, file(BaseFileRole::Msi), MsiContent, MsiSize)) {
        return UndoCreation(creation);
    }
    const JamBaseHeader jamHeader = NewJamHeader();
    if (!CreateBaseFile(creation, file(BaseFileRole::Header), &jamHeader, sizeof jamHeader) ||
        !CreateBaseFile(creation, file(BaseFileRole::LastRead), nullptr, 0)) {
        return UndoCreation(creation);
    }
    return BaseOutcome::Ready;
}

BaseOutcome CreateSquishBase(const char* basePath, const BaseLimits& limits,
                             BaseCreationReport* report, ExtensionCase extensions) {
    const BaseFormatInfo& format = *FindBaseFormat(BaseFormatSquish);
    const std::vector<std::string> names = BaseFileNames(format, basePath, extensions);
    const BaseFileOf file{format, names};
    if (AnyFileExists(names.data(), names.size())) {
        return BaseOutcome::Ready;
    }
    BaseCreation creation{};
    creation.report = report;
    if (!CreateBaseFile(creation, file(BaseFileRole::LastRead), nullptr, 0) ||
        !CreateBaseFile(creation, file(BaseFileRole::Index), nullptr, 0) ||
        !CreateBaseFile(creation, file(BaseFileRole::Msi), MsiContent, MsiSize)) {
        return UndoCreation(creation);
    }
    const SquishBaseHeader squishHeader =
        NewSquishHeader(basePath, limits.maxMessages, limits.maxDays);
    if (!CreateBaseFile(creation, file(BaseFileRole::Data), &squishHeader, sizeof squishHeader)) {
        return UndoCreation(creation);
    }
    return BaseOutcome::Ready;
}
