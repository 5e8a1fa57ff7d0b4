// Crafted requests through the file service's fuzz harness, in every build:
// each read-only request with fields that lie about their sizes, cut after
// every byte, in both byte orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

TEST(FileRequestInputs, LyingFieldsCutAnywhere) {
  Bytes fields;
  for (uint32_t v : {0x7fffff02u, 0x7fffffffu, 0xffffffffu, 0x80000000u, 2u, 0u})
    for (int k = 0; k < 4; ++k) fields.push_back(uint8_t(v >> (8 * k)));
  const char texts[] = "/\0t\0m\0p\0\\\0\0\0*\0 \0?nodisp\0x";
  fields.insert(fields.end(), texts, texts + sizeof texts - 1);
  for (uint8_t pick = 0; pick < 13; ++pick)
    for (const uint8_t order : {uint8_t(0), uint8_t(0x80)})
      for (size_t n = 0; n <= fields.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "request " << int(pick) << ", " << n << " bytes");
        Bytes in{uint8_t(pick | order)};
        in.insert(in.end(), fields.begin(), fields.begin() + long(n));
        LLVMFuzzerTestOneInput(in.data(), in.size());
      }
}

}  // namespace
