// The one reader of MAREAS.DAT over a DOS stream and over a host descriptor:
// whole records in turn, the fragment after them counted, a record by its
// number, a limit, and a failed read or seek said as such.
#include "areas/area_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/io_faults.h"
#include "platform/dos.h"
#include "tests/support/fixtures.h"

namespace {

constexpr size_t Fragment = 7;

class AreaReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir("reader");
        path = dir + "MAREAS.DAT";
        WriteFile(path,
                  AreaFileBytes({MakeAreaRecord("one", "ONE", 1), MakeAreaRecord("two", "TWO", 2),
                                 MakeAreaRecord("three", "THREE", 3)}) +
                      std::string(Fragment, 'x'));
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        ClearIoFaults();
        close(fd);
        RemoveTree(dir);
    }
    std::vector<uint32_t> InTurn(AreaRecordReader& reader) {
        std::vector<uint32_t> sequences;
        MessageAreaRecord record;
        while (reader.Next(&record)) {
            const uint32_t sequence = record.sequenceNumber;
            sequences.push_back(sequence);
        }
        return sequences;
    }
    std::string dir;
    std::string path;
    int fd = -1;
};

TEST_F(AreaReaderTest, WholeRecordsInTurnOverADescriptorAndAStream) {
    AreaRecordReader onDescriptor = AreaRecordReader::OnDescriptor(fd, path, 2);
    EXPECT_EQ(InTurn(onDescriptor), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(onDescriptor.Stop(), RecordStop::End);
    EXPECT_EQ(onDescriptor.TailBytes(), Fragment);
    EXPECT_EQ(onDescriptor.FirstUnread(), 4u);

    DosFile* stream = DosOpen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    AreaRecordReader onStream = AreaRecordReader::OnStream(stream);
    EXPECT_EQ(InTurn(onStream), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(onStream.Stop(), RecordStop::End);
    EXPECT_EQ(onStream.TailBytes(), Fragment);
    DosClose(stream);
}

TEST_F(AreaReaderTest, ARecordByItsNumberAndALimit) {
    AreaRecordReader reader = AreaRecordReader::OnDescriptor(fd, path, 2);
    MessageAreaRecord record;
    ASSERT_TRUE(reader.At(3, &record));
    EXPECT_EQ(LengthPrefixedText(record.baseName), "THREE");
    ASSERT_TRUE(reader.At(1, &record));
    EXPECT_EQ(LengthPrefixedText(record.baseName), "ONE");
    ASSERT_TRUE(reader.At(2, &record));  // read on, from the block in hand
    EXPECT_EQ(LengthPrefixedText(record.baseName), "TWO");
    EXPECT_FALSE(reader.At(4, &record));  // the fragment is no record
    EXPECT_EQ(reader.Stop(), RecordStop::End);
    EXPECT_EQ(reader.TailBytes(), Fragment);

    reader.Limit(2);
    ASSERT_TRUE(reader.At(2, &record));
    ASSERT_TRUE(reader.Next(&record));
    EXPECT_FALSE(reader.Next(&record));  // two records from the second
    EXPECT_EQ(reader.Stop(), RecordStop::End);
    EXPECT_EQ(reader.Number(), 3u);
}

// A read that fails gives none of the records it had begun (the host reads
// 4 KiB at a time: ten whole records came before the failure); the first
// record not given counts them. A seek that fails is said apart.
TEST_F(AreaReaderTest, AFailedReadOrSeekStopsTheReading) {
    std::vector<MessageAreaRecord> records;
    for (uint32_t sequence = 1; sequence <= 12; ++sequence) {
        records.push_back(MakeAreaRecord("area", "AREA", sequence));
    }
    WriteFile(path, AreaFileBytes(records));
    InjectIoFault(IoOperation::Read, "MAREAS.DAT", 2, EIO);
    AreaRecordReader reader = AreaRecordReader::OnDescriptor(fd, path, records.size());
    EXPECT_EQ(InTurn(reader), (std::vector<uint32_t>{}));
    EXPECT_EQ(reader.Stop(), RecordStop::ReadFailed);
    EXPECT_EQ(reader.Error(), EIO);
    EXPECT_EQ(reader.FirstUnread(), 11u);

    ClearIoFaults();
    InjectIoFault(IoOperation::Seek, "MAREAS.DAT", 1, ESPIPE);
    AreaRecordReader seeking = AreaRecordReader::OnDescriptor(fd, path, 2);
    MessageAreaRecord record;
    EXPECT_FALSE(seeking.At(2, &record));
    EXPECT_EQ(seeking.Stop(), RecordStop::SeekFailed);
    EXPECT_EQ(seeking.Error(), ESPIPE);
}

}  // namespace
