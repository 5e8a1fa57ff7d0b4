// Fuzz harness of the API book's topic index files (libFuzzer, -DQE_FUZZ=ON):
// the first byte gives the number of names and a cut, the rest is split into
// a .zuo and a .que image; both are read as the index loader reads them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/QeManual/topic_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t names = data[0] % 64, cut = std::min<size_t>(size - 1, size_t(data[1]) * 4);
  const std::vector<uint8_t> zuo(data + 2, data + 2 + std::min(cut, size - 2)),
      que(data + 2 + std::min(cut, size - 2), data + size);
  qe::manual::TopicIndex index;
  const int64_t stamp = zuo.size() >= 4 ? int64_t(zuo[0] | zuo[1] << 8 | zuo[2] << 16 | uint32_t(zuo[3]) << 24) : 0;
  qe::manual::parse_topic_index(zuo, &que, names, stamp, 100000, &index);
  qe::manual::parse_topic_index(zuo, nullptr, names, stamp, 100000, &index);
  return 0;
}
