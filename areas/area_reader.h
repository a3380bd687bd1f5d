// The one reader of MAREAS.DAT's records: whole records only, each in turn or
// from a record's number on, over the file the caller has open, a DOS stream
// (the run, and the readers that load the configuration as it does) or a host
// descriptor (zovekcfg's commands, undo through the one it holds), so that
// the file read is the one opened and held.
#pragma once

#include <cstddef>
#include <string>

#include "areas/area_records.h"

struct DosFile;

// Why the reader gives no further record.
enum class RecordStop {
    None,        // it has not stopped
    End,         // the file's whole records (or the records asked for) are all read
    ReadFailed,  // a read failed (Error tells why)
    SeekFailed,  // the seek to a record's number failed (Error tells why)
};

class AreaRecordReader {
  public:
    // A DOS stream, opened for reading and at its start: read a record at a
    // time through the stream's buffer.
    static AreaRecordReader OnStream(DosFile* stream);
    // A host descriptor and the path it has open (for the host I/O table):
    // read recordsPerRead records at a time, from the descriptor's place on.
    static AreaRecordReader OnDescriptor(int fd, std::string path, size_t recordsPerRead);

    // At most this many records from the first one read (the rest of the
    // file by default).
    void Limit(size_t records);

    // The next whole record; false at the end of the whole records or on a
    // failed read (Stop tells which).
    bool Next(MessageAreaRecord* record);
    // Record number (1 is the first) read from there on: the next one Next
    // gives. A descriptor seeks unless the record is the next one anyway.
    bool At(size_t number, MessageAreaRecord* record);

    // The number of the last record given (0 before the first), and of the
    // first record not given whole once the reader stopped (a failed read
    // gives none of the records it had begun).
    size_t Number() const { return number_; }
    size_t FirstUnread() const { return number_ + lost_ + 1; }
    // The bytes read after the last whole record: a partial record at the
    // file's end (after Stop gives End).
    size_t TailBytes() const { return tail_; }
    RecordStop Stop() const { return stop_; }
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }

  private:
    AreaRecordReader(DosFile* stream, int fd, std::string path, size_t recordsPerRead);
    bool Fill();

    DosFile* stream_;
    int fd_;
    std::string path_;
    size_t recordsPerRead_;
    size_t limit_;
    size_t taken_ = 0;         // records given since the reading started or moved
    size_t number_ = 0;        // of the last record given
    std::string block_;        // what the last read of a descriptor gave
    size_t blockAt_ = 0;       // the next record's place in block_
    bool lastBlock_ = false;   // the last read gave less than it asked for
    bool positioned_ = false;  // At has placed the reading (Next reads on from anywhere)
    size_t lost_ = 0;          // whole records of a failed read, not given
    size_t tail_ = 0;
    RecordStop stop_ = RecordStop::None;
    int error_ = 0;
};
