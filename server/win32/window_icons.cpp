#include "server/win32/window_icons.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "library/trace/debug_channel.h"
#include "server/core/window_stack.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/objects/task_registration.h"
#include "server/render/display_rec.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/icon_convert.h"
#include "server/render/pictures/image_draw.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"

namespace qe {
namespace {

constexpr int32_t kSide = 32;
constexpr size_t kPixelsAt = 126, kMaskAt = 638;
constexpr int kFlagNoRemember = 56;

bool masked(const uint8_t* mask, int32_t i) { return mask && (mask[i / 8] >> (i % 8) & 1); }

int32_t nibble(const uint8_t* pixels, int32_t i) { return (pixels[i / 2] >> ((i & 1) ? 0 : 4)) & 15; }

// The side x side 4-bit pixels as a premultiplied picture, top row first;
// masked pixels black and clear.
std::unique_ptr<platform::Surface> icon_surface(const uint8_t* pixels, const uint8_t* mask, int32_t side) {
  auto s = platform::Surface::create(platform::PixelFormat::Argb8888Premul, {side, side});
  if (!s) return nullptr;
  for (int32_t row = 0; row < side; ++row)
    for (int32_t col = 0; col < side; ++col) {
      const int32_t i = row * side + col;
      platform::Rgb c{0, 0, 0, 0};
      if (!masked(mask, i)) {
        uint8_t bgra[4] = {};
        icon_pixel_rgba(icon_color_map()[size_t(nibble(pixels, i))], row, col, bgra);
        c = platform::Rgb{bgra[2], bgra[1], bgra[0], 255};
      }
      s->set_pixel({col, side - 1 - row}, s->encode(c));
    }
  return s;
}

// A 24- or 32-bit BMP image as a picture (alpha kept for 32 bits).
std::unique_ptr<platform::Surface> bmp_surface(const uint8_t* bmp, long size) {
  BmpLayout l{};
  if (!read_bmp_layout(bmp, size, &l) || l.info.width < 1 || l.rows < 1) return nullptr;
  const int32_t bits = l.info.bit_count;
  if (bits != 24 && bits != 32) return nullptr;
  const int32_t w = l.info.width, h = int32_t(l.rows);
  auto s = platform::Surface::create(platform::PixelFormat::Argb8888Premul, {w, h});
  if (!s) return nullptr;
  const bool top_down = l.info.height < 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = bmp + l.pixel_offset + int64_t(y) * l.line_bytes;
    const int32_t out_y = top_down ? y : h - 1 - y;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + int64_t(x) * (bits / 8);
      s->set_pixel({x, out_y}, s->encode(platform::Rgb{p[2], p[1], p[0], uint8_t(bits == 32 ? p[3] : 255)}));
    }
  }
  return s;
}

IconHandle made(std::unique_ptr<platform::Surface> picture) {
  const IconHandle icon = picture ? create_icon(std::move(picture)) : 0;
  if (!icon) qe_dll_printf("CreateIcon() failed, (%d)%s\n", 8, "Not enough memory resources are available");
  return icon;
}

bool has_canvas() { return screen_state().display && (current_canvas() || cur_shadow_display); }

// The window the task's icon goes on: the first stack window of the task
// that shows a tree, else its last window; 0 none.
platform::WindowId icon_window(int32_t task) {
  for (const window_rec& w : window_stack())
    if (w.task == task && w.tree && w.window) return platform::WindowId(w.window);
  return platform::WindowId(task_last_window(task));
}

// The kinds are told apart within `size` bytes: the library's type test may
// read a whole icon directory.
bool is_png(const uint8_t* d, size_t size) { return size >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0; }
bool is_icon_file(const uint8_t* d, size_t size) {
  return size >= 22 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && (d[4] | d[5]) != 0;
}

bool blank(const uint8_t* image, size_t size) {
  return !image || size == 0 || std::all_of(image, image + size, [](uint8_t b) { return b == 0; });
}

}  // namespace

uint32_t make_icon_from_image(const uint8_t* pixels, const uint8_t* mask, int32_t depth, int32_t hot_x,
                              int32_t hot_y) {
  (void)depth;  // every picture is made at 32 bits
  if (!pixels) return 0;
  std::unique_ptr<platform::Surface> picture = icon_surface(pixels, mask, kSide);
  if (hot_x == kIconHotSpot) return made(std::move(picture));
  platform::Display* d = screen_state().display.get();
  if (!d || !picture) return 0;
  const platform::CursorId c = d->cursor_create(*picture, {hot_x, hot_y});
  return c == platform::kNoCursor ? 0 : c;
}

IconHandle make_icon_handle(const uint8_t* image, size_t size, const uint8_t* mask, int32_t depth) {
  if (!image) return 0;
  if (mask) return size >= kIconImageBytes ? make_icon_from_image(image + kPixelsAt, mask, depth, kIconHotSpot, kIconHotSpot) : 0;
  long bmp_size = 0;
  void* bmp = nullptr;
  const long bytes = long(std::min<size_t>(size, size_t(INT32_MAX)));
  if (is_png(image, size)) {
    bmp = qe_convert_png_to_bmp(image, bytes, &bmp_size, 0);
  } else if (is_icon_file(image, size)) {
    int entry = 0;
    bmp = qe_convert_icon_to_bmp(image, bytes, &bmp_size, &entry, 0);
  } else {
    qe_dll_printf("ERROR: wrong icon format\n");
    return 0;
  }
  std::unique_ptr<platform::Surface> picture = bmp ? bmp_surface(static_cast<const uint8_t*>(bmp), bmp_size) : nullptr;
  qe_free(bmp);
  return made(std::move(picture));
}

IconHandle task_icon_handle(int32_t task) {
  size_t size = 0;
  const uint8_t* image = task_icon(task, &size);
  if (blank(image, size)) return 0;
  return size == kIconImageBytes
             ? make_icon_from_image(image + kPixelsAt, image + kMaskAt, 24, kIconHotSpot, kIconHotSpot)
             : make_icon_handle(image, size, nullptr, 24);
}

int32_t set_task_window_icon(int32_t task) {
  size_t size = 0;
  const uint8_t* image = task_icon(task, &size);
  if (blank(image, size)) return -1;
  const platform::WindowId window = icon_window(task);
  if (!window) return 0;
  const IconHandle icon = task_icon_handle(task);
  if (!icon) {
    qe_dll_printf("Sarvint9:  can't creat icon\n");
    return 0;
  }
  platform::WindowId group[kClassIconWindowsLooked];
  const int32_t n = get_task_windows(int32_t(window), group, int32_t(kClassIconWindowsLooked));
  (void)set_class_icon(n > 0 ? group[0] : window, icon);
  (void)set_class_icon(0, 0);  // icons no window shows any more
  return 0;
}

int32_t draw_icon_image(int32_t x, int32_t y, const uint8_t* pixels, const uint8_t* mask) {
  if (!has_canvas() || !pixels) return 0;
  const int32_t side = test_state_flag(kFlagSmoothIcons) ? kSide / 2 : kSide;
  // Small icons: each 2 x 2 block gives its first opaque pixel, transparent
  // only when all four are.
  uint8_t small_pixels[128] = {}, small_mask[32] = {};
  if (side != kSide) {
    for (int32_t row = 0; row < side; ++row)
      for (int32_t col = 0; col < side; ++col) {
        const int32_t i = row * side + col;
        int32_t value = -1;
        for (int32_t k = 0; k < 4 && value < 0; ++k) {
          const int32_t j = (2 * row + k / 2) * kSide + 2 * col + k % 2;
          if (!masked(mask, j)) value = nibble(pixels, j);
        }
        if (value < 0) small_mask[i / 8] |= uint8_t(1u << (i % 8));
        else small_pixels[i / 2] |= uint8_t(value << ((i & 1) ? 0 : 4));
      }
    pixels = small_pixels, mask = small_mask;
  }
  const int remembered = clear_state_flag(kFlagNoRemember);
  std::unique_ptr<platform::Surface> s = icon_surface(pixels, mask, side);
  if (!s) {
    state_flag(kFlagNoRemember, remembered);
    return 0;
  }
  // Straight BGRA rows, bottom-up, for the blending row writer.
  std::vector<uint8_t> rows(size_t(side) * size_t(side) * 4);
  for (int32_t r = 0; r < side; ++r)
    for (int32_t c = 0; c < side; ++c) {
      const platform::Rgb p = s->decode(s->pixel({c, side - 1 - r}));
      uint8_t* o = &rows[(size_t(r) * size_t(side) + size_t(c)) * 4];
      o[0] = p.b, o[1] = p.g, o[2] = p.r, o[3] = p.a;
    }
  const int saved = set_state_flag(kFlagPutWithAlpha);
  put_pixel_rows(x, y, side, side, 32, rows.data(), -1, 1, 1, nullptr);
  state_flag(kFlagPutWithAlpha, saved);
  state_flag(kFlagNoRemember, remembered);
  return 1;
}

}  // namespace qe
