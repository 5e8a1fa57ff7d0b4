// The true-colour dialog: tree 13 of the current resource (the palette dialog
// makes "QeColorSelect" current), red, green and blue sliders, a brightness
// slider over a 16 x 128 gradient and a preview in a temporary palette colour.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/bmp_frame.h"
#include "library/objects/color_select.h"
#include "library/objects/colors.h"
#include "library/objects/object_desc.h"
#include "library/objects/object_request.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"

namespace qe::objects {
namespace {

constexpr int kTree = 13;
constexpr int kGradient = 159, kBrightness = 461, kField = 462, kPreview = 463;
constexpr std::array<int, 3> kSliders = {464, 466, 468};  // red, green, blue; their texts follow each
constexpr int kGradientWidth = 16, kGradientHeight = 128, kHalf = 64;
constexpr int kConfirm = -3, kCancel = -2, kClose = -8, kWindowGone = -80;

using Rgb = std::array<int, 3>;

Rgb start_rgb(int colour) {
  if (colour == -1) return {128, 128, 128};
  if (colour & int(0x80000000u)) return {(colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff};
  Rgb c{};
  qe_get_color_nr(colour, &c[0], &c[1], &c[2]);
  return c;
}

// Row i (0..63) darkens the base towards black, rows 64..127 lighten it to
// white; row 0 is the first row the bitmap stores.
Rgb gradient_row(const Rgb& base, int row) {
  Rgb c{};
  for (size_t k = 0; k < 3; ++k)
    c[k] = row < kHalf ? base[k] * row / (kHalf - 1) : base[k] + (255 - base[k]) * (row - kHalf + 1) / kHalf;
  return c;
}

// A 24-bit BMP file of the gradient.
std::vector<uint8_t> gradient_bitmap(const Rgb& base) {
  constexpr int kStride = kGradientWidth * 3;  // a multiple of 4 already
  constexpr uint32_t kHeader = 54, kPixels = kStride * kGradientHeight;
  std::vector<uint8_t> bmp = bmp_frame(kGradientWidth, kGradientHeight, 24, 0, kPixels);
  for (int row = 0; row < kGradientHeight; ++row) {
    const Rgb c = gradient_row(base, row);
    for (int x = 0; x < kGradientWidth; ++x) {
      uint8_t* p = bmp.data() + kHeader + row * kStride + x * 3;
      p[0] = uint8_t(c[2]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[0]);
    }
  }
  return bmp;
}

struct Mixer {
  Rgb colour{};
  Rgb base{};
  int temporary = -1;
};

void send_gradient(const Mixer& m) {
  const std::vector<uint8_t> bmp = gradient_bitmap(m.base);
  qe_set_bitmap(kTree, kGradient, QE_BMP_BITMAP, bmp.data(), long(bmp.size()));
}

void show_component(size_t k, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%ld", long(value));
  qe_set_text_unformatedA(kTree, kSliders[k] + 1, text, -1);
}

void show_colour(const Mixer& m) {
  qe_set_color_nr(m.temporary, m.colour[0], m.colour[1], m.colour[2]);
  qe_obj_redraw(kTree, kPreview);
}

void set_sliders(const Mixer& m) {
  for (size_t k = 0; k < 3; ++k) {
    qe_set_slider(kTree, kSliders[k], 256, m.colour[k]);
    show_component(k, m.colour[k]);
  }
}

void keep_on_screen() {
  Object w{};
  if (failed(qe_get_obj_desc(kTree, -1, &w))) return;
  int screen_w = 0, screen_h = 0;
  if (qe_get_screen_size(&screen_w, &screen_h) >= 0) {
    w.x = std::clamp(w.x, 0, std::max(screen_w - w.width, 0));
    w.y = std::clamp(w.y, 0, std::max(screen_h - w.height, 0));
  }
  w.attr = (w.attr | 0x20u) & ~0x2u;
  qe_set_obj_desc(kTree, -1, &w);
}

int slider_position(int object) {
  int length = 0, position = 0;
  qe_get_slider(kTree, object, &length, &position);
  return position;
}

// A slider moved: the colour and the gradient follow it.
void on_slider(Mixer& m, int code) {
  if (code == kBrightness) {
    m.colour = gradient_row(m.base, std::clamp(slider_position(kBrightness), 0, kGradientHeight - 1));
  } else {
    for (size_t k = 0; k < 3; ++k) m.colour[k] = std::clamp(slider_position(kSliders[k]), 0, 255);
    m.base = m.colour;
    send_gradient(m);
    qe_set_slider(kTree, kBrightness, kGradientHeight, kHalf);
    const size_t k = size_t(std::find(kSliders.begin(), kSliders.end(), code) - kSliders.begin());
    show_component(k, m.colour[k]);
  }
  show_colour(m);
}

// The colour field's pixel under a pressed pointer; false when none is pressed.
bool picked(Rgb* out) {
  int column = 0, row = 0, buttons[3] = {};
  if (qe_get_obj_cursor(kTree, kField, &column, &row, &buttons[0], &buttons[1], &buttons[2]) != 1) return false;
  if (!buttons[0] && !buttons[1] && !buttons[2]) return false;
  // The pointer may lie in the field beyond its picture, or the field may have none.
  qe_bitmap_infoheader info{};
  if (qe_get_bitmap_infoheader(kTree, kField, &info) < 0 || column >= info.width || row >= std::abs(info.height))
    return false;
  qe_pixel p{};
  p.x = int16_t(column), p.y = int16_t(row);
  p.flags[2] = 1;  // the colour as RGB, also from a picture with a colour table
  if (qe_get_pixels(kTree, kField, &p, 1) != 1) return false;
  const auto c = uint32_t(p.color);
  *out = {int(c >> 24), int(c >> 16 & 0xff), int(c >> 8 & 0xff)};
  // A field picture's brightest component may stop at 254; it means full.
  for (int& v : *out)
    if (v == 254) v = 255;
  return true;
}

void on_pick(Mixer& m, const Rgb& base) {
  m.base = base;
  send_gradient(m);
  m.colour = gradient_row(base, kHalf);
  show_colour(m);
}

// Events until the window closes: its code, or -80 when the server removed it.
int run(Mixer& m) {
  for (;;) {
    const int code = qe_check_event();
    if (code == kClose || code == kConfirm || code == kCancel || code == kWindowGone) return code;
    if (code == kBrightness || std::find(kSliders.begin(), kSliders.end(), code) != kSliders.end()) on_slider(m, code);
    if (code != -1) continue;
    if (Rgb base{}; picked(&base)) on_pick(m, base);
    tsleep(100);
  }
}

}  // namespace
}  // namespace qe::objects

using namespace qe::objects;

extern "C" QE_API int qe_select_true_color(int tree, int obj, int flags, int colour) {
  (void)tree, (void)obj, (void)flags;
  Mixer m;
  m.temporary = qe_alloc_color(10, 20, 30);
  m.colour = start_rgb(colour);
  const bool grey = m.colour[0] == m.colour[1] && m.colour[1] == m.colour[2];
  m.base = grey ? Rgb{128, 128, 128} : m.colour;
  if (m.temporary >= 0) qe_set_color(kTree, kPreview, m.temporary);
  show_colour(m);
  set_sliders(m);
  qe_set_slider(kTree, kBrightness, kGradientHeight, grey ? m.colour[0] / 2 : kHalf);
  send_gradient(m);
  keep_on_screen();
  const int window = qe_form_draw(kTree);
  const int end = window > 0 ? run(m) : -1;
  if (window > 0 && end != kWindowGone) qe_form_redraw(window);
  if (m.temporary >= 0) qe_free_color(m.temporary);
  return end == kConfirm ? (m.colour[0] << 16) | (m.colour[1] << 8) | m.colour[2] : -1;
}
