// Fuzz harness of to_display_order (libFuzzer). Built with -DQE_FUZZ=ON (tests/fuzz), or
// by hand, for example:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. -Ilibrary \
//     tests/fuzz/display_order_fuzz.cpp server/text/*.cpp -Lbuild/bin -lqe_zer6 \
//     -Wl,-rpath,$PWD/build/bin -o display_order_fuzz && ./display_order_fuzz -max_total_time=60
// Blocks come from malloc so that every bound is checked, and the text is exactly
// as long as its units and terminator.
#include <cstdint>
#include <cstdlib>

#include "server/text/bidi.h"

namespace {

void* fuzz_alloc(long bytes) { return std::malloc(static_cast<size_t>(bytes)); }
void fuzz_free(void* block) { std::free(block); }

// Two bytes make one unit; the first mostly picks a block the conversion cares about.
qe_wchar unit(uint8_t block, uint8_t low) {
  switch (block & 7) {
    case 0: return static_cast<qe_wchar>(low & 0x7F);
    case 1: return static_cast<qe_wchar>(0x0590 + low);
    case 2: return static_cast<qe_wchar>(0x0600 + low);
    case 3: return static_cast<qe_wchar>(0x0900 + (low & 0x7F));
    case 4: return static_cast<qe_wchar>(0x0980 + (low & 0x7F));
    case 5: return static_cast<qe_wchar>(0x2000 + (low & 0x3F));
    case 6: return static_cast<qe_wchar>(0xE000 + low);
    default: return static_cast<qe_wchar>(block << 8 | low);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int flags = data[0] & 3;
  const bool in_place = data[0] & 4;
  const size_t n = (size - 1) / 2;
  auto* text = static_cast<qe_wchar*>(std::malloc((n + 1) * sizeof(qe_wchar)));
  for (size_t i = 0; i < n; ++i) text[i] = unit(data[1 + 2 * i], data[2 + 2 * i]);
  text[n] = 0;
  size_t length = 0;
  while (text[length]) ++length;

  qe::set_display_order_heap(fuzz_alloc, fuzz_free);
  qe_wchar* converted = nullptr;
  int* map = nullptr;
  const int result = qe::to_display_order(text, in_place ? nullptr : &converted, &map, flags);
  if (result < 0 || (in_place && static_cast<size_t>(result) > length)) std::abort();
  if (converted) {
    size_t converted_length = 0;
    while (converted[converted_length]) ++converted_length;
    if (converted_length < static_cast<size_t>(result)) std::abort();
    std::free(converted);
  }
  if (map) {
    for (int i = 0; i < result; ++i)
      if (map[i] != i) std::abort();
    std::free(map);
  }
  (void)qe::logical_to_visual_pos(text, result);
  qe::set_display_order_heap(nullptr, nullptr);
  std::free(text);
  return 0;
}
