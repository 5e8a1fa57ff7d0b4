// The Unicode blocks the block list offers.
#pragma once
#include <cstdint>
#include <vector>

namespace qe::showfont {

struct UnicodeBlock {
  const char* name;
  uint32_t first;
  uint32_t count;
};

// The 82 blocks in code order.
const std::vector<UnicodeBlock>& unicode_blocks();
// The same, sorted by name, as the list shows them.
std::vector<UnicodeBlock> blocks_by_name();
// The index (in the sorted list) of the block holding `code`, or -1.
int block_of(const std::vector<UnicodeBlock>& sorted, uint32_t code);

}  // namespace qe::showfont
