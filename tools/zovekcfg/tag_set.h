// The tags export and areafix have given already, told apart as DOS tells
// names apart, without regard to letter case. A million tags of a run fit in
// a few bytes over their own length each: the folded tags stand end to end
// in one block, and an open table holds their numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TagSet {
  public:
    bool Contains(const std::string& tag) const;
    // False when the set holds the tag already.
    bool Insert(const std::string& tag);

  private:
    std::string_view Key(uint32_t number) const;
    // The slot that holds key, or the free slot where it would go.
    size_t Slot(std::string_view key, size_t hash) const;
    void Grow();

    std::string folded_;           // every tag, folded, end to end
    std::vector<size_t> starts_;   // where each begins in folded_
    std::vector<uint32_t> slots_;  // 0: free; else a tag's number and 1
};
