// A directory's names as the DOS paths look them up: each name once, found
// by its folded form (ASCII letters a-z as A-Z), kept in one buffer with an
// open-addressing table of them, so that a directory of millions of files
// (the message bases of a large run) costs some twenty bytes a name. For
// platform/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class NameListing {
  public:
    // The names lie in blocks of this many bytes, each name in one with its
    // zero byte; their places are 32-bit, so a listing holds names of at
    // most MaxBytes in all.
    static constexpr size_t BlockSize = size_t{1} << 16;
    static constexpr size_t MaxBytes = UINT32_MAX - BlockSize;

    void Clear();
    // False, with nothing added, when the names would pass MaxBytes (or the
    // name a block).
    bool Add(std::string_view name);
    void Remove(std::string_view name);
    // The name itself when the listing has it as given, else its first
    // case-blind match in byte order; empty when none (CaseBlindPick's
    // answer for the listing's names).
    std::string Pick(std::string_view name) const;
    // The bytes the names take up, from the start of the first block.
    size_t Bytes() const { return used_; }

  private:
    static constexpr uint32_t Free = 0;
    static constexpr uint32_t Removed = UINT32_MAX;

    std::string_view NameAt(uint32_t slot) const;
    size_t FirstSlot(std::string_view name) const;
    // The name copied into the blocks: its place and 1.
    uint32_t Keep(std::string_view name);
    void Grow();

    // The names' bytes, in blocks that never move: the buffer grows without
    // a copy of what it holds.
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;
    std::vector<uint32_t> slots_;  // a name's place and 1; Free or Removed
    size_t taken_ = 0;             // the slots that are neither Free nor Removed
    size_t removed_ = 0;
};
