#include "areas/area_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "host/host_io.h"
#include "platform/dos.h"

namespace {

constexpr size_t NoLimit = std::numeric_limits<size_t>::max();
constexpr int NoDescriptor = -1;

}  // namespace

AreaRecordReader::AreaRecordReader(DosFile* stream, int fd, std::string path, size_t recordsPerRead)
    : stream_(stream),
      fd_(fd),
      path_(std::move(path)),
      recordsPerRead_(std::max<size_t>(recordsPerRead, 1)),
      limit_(NoLimit) {}

AreaRecordReader AreaRecordReader::OnStream(DosFile* stream) {
    return AreaRecordReader(stream, NoDescriptor, std::string(), 1);
}

AreaRecordReader AreaRecordReader::OnDescriptor(int fd, std::string path, size_t recordsPerRead) {
    return AreaRecordReader(nullptr, fd, std::move(path), recordsPerRead);
}

void AreaRecordReader::Limit(size_t records) {
    limit_ = records;
}

// The next block of records from the descriptor, as many as asked for and the
// limit leaves; false when it holds no whole record (Stop then says why).
bool AreaRecordReader::Fill() {
    block_.clear();
    blockAt_ = 0;
    if (lastBlock_) {
        stop_ = RecordStop::End;
        return false;
    }
    const size_t want = std::min(recordsPerRead_, limit_ - taken_);
    errno = 0;
    const bool read = HostReadAll(fd_, path_.c_str(), &block_, want * MessageAreaRecordSize);
    tail_ = block_.size() % MessageAreaRecordSize;
    if (!read) {
        error_ = errno;
        stop_ = RecordStop::ReadFailed;
        lost_ = block_.size() / MessageAreaRecordSize;
        block_.clear();
        return false;
    }
    lastBlock_ = block_.size() < want * MessageAreaRecordSize;
    block_.resize(block_.size() - tail_);
    if (block_.empty()) {
        stop_ = RecordStop::End;
        return false;
    }
    return true;
}

bool AreaRecordReader::Next(MessageAreaRecord* record) {
    if (stop_ != RecordStop::None) {
        return false;
    }
    if (taken_ >= limit_) {
        stop_ = RecordStop::End;
        return false;
    }
    if (stream_ != nullptr) {
        const size_t count = DosRead(record, 1, sizeof *record, stream_);
        if (count != sizeof *record) {
            tail_ = count;
            stop_ = DosError(stream_) != 0 ? RecordStop::ReadFailed : RecordStop::End;
            return false;
        }
    } else {
        if (blockAt_ >= block_.size() && !Fill()) {
            return false;
        }
        std::memcpy(record, block_.data() + blockAt_, sizeof *record);
        blockAt_ += sizeof *record;
    }
    ++taken_;
    ++number_;
    return true;
}

bool AreaRecordReader::At(size_t number, MessageAreaRecord* record) {
    // The next record is read on from where the reading stands; any other is
    // sought.
    if (!positioned_ || number != number_ + 1 || stop_ != RecordStop::None) {
        const long offset =
            static_cast<long>(number - 1) * static_cast<long>(MessageAreaRecordSize);
        errno = 0;
        const bool moved = stream_ != nullptr
                               ? DosSeek(stream_, offset) == 0
                               : HostSeek(fd_, path_.c_str(), offset, SEEK_SET) == offset;
        block_.clear();
        blockAt_ = 0;
        lastBlock_ = false;
        lost_ = 0;
        tail_ = 0;
        taken_ = 0;
        number_ = number - 1;
        positioned_ = true;
        if (!moved) {
            error_ = errno;
            stop_ = RecordStop::SeekFailed;
            return false;
        }
        stop_ = RecordStop::None;
    }
    return Next(record);
}
