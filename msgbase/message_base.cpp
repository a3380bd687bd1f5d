// Empty JAM and Squish bases. A base whose files exist already is left alone;
// every file is created exclusively, and a creation that fails removes the
// files it made, so no half base remains.
#include "msgbase/message_base.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "msgbase/base_headers.h"
#include "platform/dos.h"

namespace {

inline constexpr int BaseCreated = 0;
inline constexpr int BaseFailed = 1;
inline constexpr size_t BaseFilesMost = 5;
inline constexpr const char* ModeCreateExclusive = "wbx";

JamBaseHeader jamHeader;
SquishBaseHeader squishHeader;

// The files one call has created so far, removed again when a later step fails.
struct BaseCreation {
    const std::string* created[BaseFilesMost];
    size_t createdCount;
};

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
        return false;
    }
    creation.created[creation.createdCount++] = &name;
    bool written = size == 0 || DosWrite(content, size, 1, file) == 1;
    bool closed = DosClose(file) == 0;
    return written && closed;
}

int UndoCreation(const BaseCreation& creation) {
    for (size_t i = creation.createdCount; i > 0; --i) {
        DosRemove(creation.created[i - 1]->c_str());
    }
    return BaseFailed;
}

void FillJamHeader() {
    jamHeader = JamBaseHeader{};
    std::memcpy(jamHeader.signature, JamSignature, JamSignatureSize);
    jamHeader.creationTime = static_cast<uint32_t>(DosTime());
    jamHeader.baseMessageNumber = JamFirstMessageNumber;
}

void FillSquishHeader(const char* basePath, int16_t maxMessages, uint16_t maxDays) {
    squishHeader = SquishBaseHeader{};
    squishHeader.headerLength = SquishHeaderSize;
    squishHeader.nextUniqueId = SquishFirstUniqueId;
    size_t pathLength = strnlen(basePath, SquishBasePathSize - 1);
    std::memcpy(squishHeader.basePath, basePath, pathLength);
    squishHeader.endOfFile = SquishHeaderSize;
    squishHeader.maxMessages = maxMessages;
    squishHeader.maxDays = maxDays;
    squishHeader.frameHeaderSize = SquishFrameHeaderSize;
}

}  // namespace

int CreateJamBase(const char* basePath) {
    const std::string base(basePath);
    const std::string names[] = {base + ExtensionJamText, base + ExtensionJamIndex,
                                 base + ExtensionMsi, base + ExtensionJamHeader,
                                 base + ExtensionJamLastRead};
    const auto& [textName, indexName, msiName, headerName, lastReadName] = names;
    if (AnyFileExists(names, std::size(names))) {
        return BaseCreated;
    }
    BaseCreation creation{};
    if (!CreateBaseFile(creation, textName, nullptr, 0) ||
        !CreateBaseFile(creation, indexName, nullptr, 0) ||
        !CreateBaseFile(creation, msiName, MsiContent, MsiSize)) {
        return UndoCreation(creation);
    }
    FillJamHeader();
    if (!CreateBaseFile(creation, headerName, &jamHeader, sizeof jamHeader) ||
        !CreateBaseFile(creation, lastReadName, nullptr, 0)) {
        return UndoCreation(creation);
    }
    return BaseCreated;
}

int CreateSquishBase(const char* basePath, int16_t maxMessages, uint16_t maxDays) {
    const std::string base(basePath);
    const std::string names[] = {base + ExtensionSquishLastRead, base + ExtensionSquishIndex,
                                 base + ExtensionMsi, base + ExtensionSquishData};
    const auto& [lastReadName, indexName, msiName, dataName] = names;
    if (AnyFileExists(names, std::size(names))) {
        return BaseCreated;
    }
    BaseCreation creation{};
    if (!CreateBaseFile(creation, lastReadName, nullptr, 0) ||
        !CreateBaseFile(creation, indexName, nullptr, 0) ||
        !CreateBaseFile(creation, msiName, MsiContent, MsiSize)) {
        return UndoCreation(creation);
    }
    FillSquishHeader(basePath, maxMessages, maxDays);
    if (!CreateBaseFile(creation, dataName, &squishHeader, sizeof squishHeader)) {
        return UndoCreation(creation);
    }
    return BaseCreated;
}
