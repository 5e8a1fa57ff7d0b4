// The per-process cache of font sizes and metric records, found by (height,
// font id). Entries are never removed; a failed request is never stored.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "library/objects/colors.h"

namespace qe::objects {

// In-process only: the metric record is held by pointer.
struct FontCacheEntry {
  int32_t height = 0;
  int32_t font = 0;
  int32_t value1 = 0;  // the two size values of command 68, 0 until read
  int32_t value2 = 0;
  int32_t result = 0;  // the answer of the request that filled the entry
  std::unique_ptr<std::array<uint8_t, QE_FONT_METRIC_SIZE>> metric;
};

[[nodiscard]] FontCacheEntry* font_cache_find(int32_t height, int32_t font);
// Finds or appends the entry; values are set only when non-zero, the metric
// record only when given, the result always.
void font_cache_store(int32_t height, int32_t font, int32_t value1, int32_t value2, int32_t result,
                      const uint8_t* metric);
// Empties the cache (tests start afresh).
void forget_font_cache();

}  // namespace qe::objects
