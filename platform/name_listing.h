// A directory's names as the DOS paths look them up: each name once, found
// by its folded form (ASCII letters a-z as A-Z), kept in one buffer with an
// open-addressing table of them, so that a directory of millions of files
// (the message bases of a large run) costs some twenty bytes a name. For
// platform/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NameListing {
  public:
    // The buffer's offsets are 32-bit: a listing holds names of at most this
    // many bytes in all (with a zero byte each).
    static constexpr size_t MaxBytes = UINT32_MAX - 1;

    void Clear();
    // False, with nothing added, when the names would pass MaxBytes.
    bool Add(std::string_view name);
    void Remove(std::string_view name);
    // The name itself when the listing has it as given, else its first
    // case-blind match in byte order; empty when none (CaseBlindPick's
    // answer for the listing's names).
    std::string Pick(std::string_view name) const;
    size_t Bytes() const { return text_.size(); }

  private:
    static constexpr uint32_t Free = 0;
    static constexpr uint32_t Removed = UINT32_MAX;

    std::string_view NameAt(uint32_t slot) const;
    size_t FirstSlot(std::string_view name) const;
    void Grow();

    std::string text_;             // the names, each followed by a zero byte
    std::vector<uint32_t> slots_;  // a name's offset and 1; Free or Removed
    size_t taken_ = 0;             // the slots that are neither Free nor Removed
    size_t removed_ = 0;
};
