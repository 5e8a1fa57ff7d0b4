// Pictures for the picture tests: 766-byte icon images in the server's
// layout, vector objects as file bytes, and a window whose cache is in use.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/images/icon.h"
#include "library/vectors/vector.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/pictures/display_images.h"
#include "server/win32/display_open.h"

namespace qe::test {

inline void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A 32 x 32 icon image: pixel (x, y) has colour colour(x, y), and is opaque
// inside the rectangle [x0, x0 + w) x [y0, y0 + h) only (rows bottom-up).
template <class Colour>
std::vector<uint8_t> icon_fixture(Colour colour, int32_t x0 = 0, int32_t y0 = 0, int32_t w = 32, int32_t h = 32) {
  std::vector<uint8_t> b(QE_ICON_IMAGE_SIZE, 0);
  auto* icon = reinterpret_cast<icon_image*>(b.data());
  icon->directory[2] = 1, icon->directory[4] = 1;
  icon->entry[0] = 32, icon->entry[1] = 32, icon->entry[2] = 16, icon->entry[4] = 1;
  put_le32(icon->entry + 8, 744), put_le32(icon->entry + 12, 22);
  put_le32(icon->info, 40), put_le32(icon->info + 4, 32), put_le32(icon->info + 8, 64);
  icon->info[12] = 1, icon->info[14] = 4;
  for (int i = 0; i < 16; ++i)  // a palette whose entries tell the colours apart
    icon->palette[i * 4] = uint8_t(i * 16), icon->palette[i * 4 + 1] = uint8_t(255 - i * 16), icon->palette[i * 4 + 2] = uint8_t(i * 7);
  std::memset(icon->mask, 0xff, sizeof icon->mask);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      icon->colour[y * 16 + x / 2] |= uint8_t((colour(x, y) & 15) << ((x & 1) ? 0 : 4));
      if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) icon->mask[y * 4 + x / 8] &= uint8_t(~(1u << (x % 8)));
    }
  return b;
}

// File bytes of a vector object with box width x height holding the elements.
inline std::vector<uint8_t> vector_fixture(int32_t width, int32_t height, std::vector<vector_element> elements) {
  element_list list{};
  list.count = int32_t(elements.size());
  list.elements = elements.data();
  vector_object o{};
  o.version = 2, o.header_size = QE_VO_HEADER_SIZE, o.box_width = width, o.box_height = height;
  o.list_count = 1, o.lists = &list;
  const long n = qe_vector_object_saveW(nullptr, &o, QE_VO_SAVE_MEMORY);
  std::vector<uint8_t> bytes(size_t(n > 0 ? n : 0));
  if (n > 0) qe_vector_object_saveW(bytes.data(), &o, QE_VO_SAVE_MEMORY);
  return bytes;
}

// One window at stack index 1, current, with a live tree; a 1024 x 768 screen
// for off-screen surfaces.
class PictureWindow {
 public:
  PictureWindow() {
    ScreenState& s = screen_state();
    saved_w_ = s.width_1, saved_h_ = s.height_1;
    s.width_1 = 1023, s.height_1 = 767;
    saved_window_ = drawing_state().target_window_index;
    std::vector<window_rec>& stack = window_stack();
    saved_count_ = stack.size();
    stack.resize(saved_count_ + 1);
    tree_ = static_cast<obj_rec*>(qe_alloc(long(sizeof(obj_rec))));
    stack.back().tree = tree_;
    drawing_state().target_window_index = int32_t(saved_count_);
  }
  ~PictureWindow() {
    // A fixture's own tear-down may have cleared the stack already.
    if (window_stack().size() > saved_count_) free_image_cache(&window());
    window_stack().resize(saved_count_);
    qe_free(tree_);
    drawing_state().target_window_index = saved_window_;
    screen_state().width_1 = saved_w_, screen_state().height_1 = saved_h_;
  }
  window_rec& window() { return window_stack()[saved_count_]; }

 private:
  obj_rec* tree_ = nullptr;
  size_t saved_count_ = 0;
  int32_t saved_window_ = 0, saved_w_ = 0, saved_h_ = 0;
};

}  // namespace qe::test
