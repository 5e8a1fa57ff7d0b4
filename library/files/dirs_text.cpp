// Substring search, lower-casing, the Shell sort and byte-order swapping.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "library/files/dirs.h"
#include "library/core/heap.h"

namespace {

bool valid_address(const void* p) { return _qe_addr_check(reinterpret_cast<intptr_t>(p)); }

template <typename Char>
size_t length_of(const Char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

template <typename Char>
int find_text(int start, const Char* text, const Char* pattern) {
  if (start < 1 || !valid_address(text) || !valid_address(pattern) || !*pattern) return 0;
  const size_t size = length_of(text), wanted = length_of(pattern);
  // A start at or beyond the terminator finds nothing.
  if (static_cast<size_t>(start) > size) return 0;
  for (size_t at = static_cast<size_t>(start) - 1; at + wanted <= size; ++at)
    if (std::equal(pattern, pattern + wanted, text + at)) return static_cast<int>(at + 1);
  return 0;
}

// Exchanges two elements: 32-bit ones as words, others through `spare`.
void exchange(unsigned char* a, unsigned char* b, int size, unsigned char* spare) {
  if (size == 4) {
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    std::memcpy(a, &y, 4);
    std::memcpy(b, &x, 4);
    return;
  }
  const size_t n = static_cast<size_t>(size);
  std::memcpy(spare, a, n);
  std::memcpy(a, b, n);
  std::memcpy(b, spare, n);
}

}  // namespace

extern "C" {

QE_API int qe_findstrA(int start, const char* text, const char* pattern) { return find_text(start, text, pattern); }

QE_API int qe_findstrW(int start, const qe_wchar* text, const qe_wchar* pattern) {
  return find_text(start, text, pattern);
}

QE_API int tolowerW(int c) { return c >= 0 && c < 256 ? std::tolower(c) : c; }

QE_API int qe_calculate_binary_search_size(int n) {
  int size = 2;
  while (size <= n && size < 0x40000000) size *= 2;
  return size;
}

QE_API int qe_sort(void* base, int count, int size, int (*compare)(const void*, const void*)) {
  if (!valid_address(base) || count < 2 || size <= 0 || !compare) return 0;
  auto* e = static_cast<unsigned char*>(base);
  std::vector<unsigned char> spare(size == 4 ? 0 : static_cast<size_t>(size));
  const size_t width = static_cast<size_t>(size);
  const int first_gap = qe_calculate_binary_search_size(count) / 2;
  // The whole gap sequence runs again while it still exchanges, and fewer
  // times than before (gap 1 sorts fully, so at most one repeat).
  long previous = -1;
  for (;;) {
    long exchanges = 0;
    for (int gap = first_gap; gap >= 1; gap /= 2) {
      if (gap >= count) continue;
      for (int k = gap; k < count; ++k)
        for (int j = k - gap; j >= 0; j -= gap) {
          unsigned char* earlier = e + static_cast<size_t>(j) * width;
          unsigned char* later = earlier + static_cast<size_t>(gap) * width;
          if (compare(earlier, later) <= 0) break;
          exchange(earlier, later, size, spare.data());
          ++exchanges;
        }
    }
    if (exchanges == 0 || (previous >= 0 && exchanges >= previous)) return static_cast<int>(exchanges);
    previous = exchanges;
  }
}

QE_API void qe_swap_short(void* data, int n) {
  if (!valid_address(data) || n <= 0) return;
  auto* p = static_cast<unsigned char*>(data);
  for (int i = 0; i < n; ++i, p += 2) std::swap(p[0], p[1]);
}

QE_API void qe_swap_long(void* data, int n) {
  if (!valid_address(data) || n <= 0) return;
  auto* p = static_cast<unsigned char*>(data);
  for (int i = 0; i < n; ++i, p += 4) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
}

}  // extern "C"
