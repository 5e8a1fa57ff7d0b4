// Vector objects built in memory for the tests, and their file-byte twins.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "library/vectors/vector_internal.h"

namespace qe::test {

inline vector_element element(int code, int x = 0, int y = 0, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0) {
  return vector_element{static_cast<uint8_t>(code), p1, p2, p3, x, y};
}

// An element whose payload is a copy of the bytes, held through a handle.
inline vector_element payload_element(int code, const void* bytes, size_t n, int value2 = 0) {
  void* block = qe_alloc(static_cast<long>(n));
  std::memcpy(block, bytes, n);
  return vector_element{static_cast<uint8_t>(code), 0, 0, 0, qe_vector_handle_add(block), value2};
}
inline vector_element text8_element(int code, const char* text) {
  return payload_element(code, text, std::strlen(text) + 1);
}
inline vector_element text16_element(const std::u16string& text) {
  return payload_element(QE_GTEXTW, text.c_str(), 2 * (text.size() + 1));
}

// A 2 x 1 24-bit BMP of 62 bytes.
inline std::vector<uint8_t> tiny_bmp() {
  std::vector<uint8_t> b(62, 0);
  b[0] = 'B';
  b[1] = 'M';
  store_le32(b.data() + 2, 62);
  store_le32(b.data() + 10, 54);
  store_le32(b.data() + 14, 40);
  store_le32(b.data() + 18, 2);
  store_le32(b.data() + 22, 1);
  b[26] = 1;
  b[28] = 24;
  for (size_t i = 54; i < 62; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// A structure with the given lists, owned by the checked heap like a parsed one.
inline vector_object* make_object(const std::vector<std::vector<vector_element>>& lists, bool background = false) {
  auto* o = static_cast<vector_object*>(qe_alloc(sizeof(vector_object)));
  o->version = 2;
  o->header_size = QE_VO_HEADER_SIZE;
  o->box_x = -10;
  o->box_y = 20;
  o->box_width = 300;
  o->box_height = 200;
  o->attributes = 0x1234;
  o->reserved = 77;
  o->list_count = static_cast<int32_t>(lists.size());
  o->lists = static_cast<element_list*>(qe_alloc(static_cast<long>(lists.size() * sizeof(element_list))));
  for (size_t l = 0; l < lists.size(); ++l) {
    element_list& list = o->lists[l];
    for (int k = 0; k < 10; ++k) list.values[k] = static_cast<int32_t>(100 * l + k);
    list.count = static_cast<int32_t>(lists[l].size());
    if (!lists[l].empty()) {
      list.elements = static_cast<vector_element*>(qe_alloc(static_cast<long>(lists[l].size() * 12)));
      std::memcpy(list.elements, lists[l].data(), lists[l].size() * 12);
    }
  }
  if (background) {
    auto* bg = static_cast<vector_background*>(qe_alloc(sizeof(vector_background)));
    const auto image = tiny_bmp();
    *bg = vector_background{0, 2, 1, 5, 6, static_cast<int32_t>(image.size()), qe_alloc(62)};
    std::memcpy(bg->image, image.data(), image.size());
    o->background = bg;
  }
  return o;
}

// Every element kind the format names, and a few it does not.
inline vector_object* every_kind_object() {
  const auto bmp = tiny_bmp();
  std::vector<vector_element> first = {
      element(QE_GPOS, 1, 2),          element(QE_GLINE, 3, -4, 0x20),  element(QE_GRECT, 5, 6),
      element(QE_GFRECT, 7, 8),        text8_element(QE_GTEXT, "Hello"), element(QE_GLINEATTR, 3, 0x12345, 0, 7, 9),
      element(QE_GARROW, 1, 1),        element(QE_GARROW2, 2, 2),       element(QE_GELLIPSE, 9, 9),
      element(QE_GFELLIPSE, 8, 8),     element(QE_GROTATE, 45000, 0),   element(QE_GROTATE_POS, 4, 4, 8),
      element(QE_GELLIPSE_ARC, 1, 2),  element(QE_GELLIPSE_PIE, 3, 4),  element(QE_GANGLE, 1000, 90000),
      payload_element(QE_GBITMAP_MEM, bmp.data(), bmp.size(), static_cast<int>(bmp.size())),
      element(QE_GPOS_POLYLINE, 0, 0, 0x10), element(QE_GTEXT_BOX, 40, 50),
      element(QE_GPOS_POLYGON, 1, 1, 0, 3, 4), text16_element(u"\u00c4 \u4e2d"),
      element(QE_GGROUP, 10, 10),      element(QE_GGROUP_END, 20, 20),   text8_element(QE_GNAME, "name"),
      element(QE_GPOS_NAMED, 5, 5),    element(41, 100, 100),           element(63, -1, -2, 1, 2, 3)};
  std::vector<vector_element> second = {element(QE_GPOS, 7, 7), text8_element(QE_GTEXT, "")};
  return make_object({first, {}, second}, true);
}

inline std::vector<uint8_t> write_to_memory(vector_object* o, int flags = 0) {
  const long n = qe_vector_object_saveW(nullptr, o, flags);
  std::vector<uint8_t> bytes(n > 0 ? static_cast<size_t>(n) : 0);
  if (n > 0) qe_vector_object_saveW(bytes.data(), o, flags | QE_VO_SAVE_MEMORY);
  return bytes;
}

// The same object in the other byte order: every 32-bit field of the format
// swapped, element bytes 0-3 and payloads left as they are.
inline std::vector<uint8_t> byte_swapped(std::vector<uint8_t> b) {
  auto swap_at = [&](size_t at) { store_le32(b.data() + at, swap32(load_le32(b.data() + at))); };
  const int32_t lists = load_le32(b.data() + 40);
  const int32_t flags = load_le32(b.data() + 24);
  for (size_t k = 0; k < 13; ++k) swap_at(4 * k);
  size_t pos = 52;
  for (int32_t l = 0; l < lists; ++l) {
    const int32_t count = load_le32(b.data() + pos + 40);
    for (size_t k = 0; k < 12; ++k) swap_at(pos + 4 * k);
    pos += 48;
    const size_t elements = pos;
    pos += 12 * static_cast<size_t>(count);
    for (int32_t i = 0; i < count; ++i) {
      const size_t at = elements + 12 * static_cast<size_t>(i);
      const int kind = b[at] & 0x3f;
      if (kind == QE_GTEXT || kind == QE_GNAME || kind == QE_GTEXTW) {
        pos += std::strlen(reinterpret_cast<const char*>(b.data() + pos)) + 1;
        swap_at(at + 8);
      } else if (kind == QE_GBITMAP_MEM) {
        pos += static_cast<size_t>(load_le32(b.data() + at + 8));
        swap_at(at + 8);
      } else {
        swap_at(at + 4);
        swap_at(at + 8);
      }
    }
  }
  if (flags & QE_VO_BACKGROUND)
    for (size_t k = 0; k < 7; ++k) swap_at(pos + 4 * k);
  return b;
}

// The same bytes marked as version 1.
inline std::vector<uint8_t> version1(std::vector<uint8_t> b) {
  store_le32(b.data(), 1);
  return b;
}

}  // namespace qe::test
