// Special codes of text lines: their widths, their line art, inline icons.
#include "server/text/text_codes.h"

#include <algorithm>
#include <cstdlib>

#include "server/core/api_area_server.h"
#include "server/core/core_tables.h"
#include "server/core/request_loop.h"
#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/box_fills.h"
#include "server/render/display_rec.h"
#include "server/render/server_palette.h"
#include "server/render/draw_state.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/vector/span.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"

namespace qe {
namespace {

constexpr int32_t kWhite = 15;
constexpr int kBuiltinIconSlots = 40;

// Segments of a code in its cell.
enum Segment : unsigned {
  kVertical = 1, kHorizontal = 2, kRightHalf = 4, kLeftHalf = 8, kUpperHalf = 16, kLowerHalf = 32,
  kPlusBox = 64, kMinusBox = 128, kArrowRight = 256, kArrowLeft = 512, kArrowUp = 1024, kArrowDown = 2048,
  kQuarterLeftHalf = 4096,
};

unsigned segments_of(qe_wchar code) {
  switch (code) {
    case 12: return kArrowRight;
    case 14: return kVertical;
    case 15: return kHorizontal;
    case 17: return kVertical;
    case 18: return kVertical | kRightHalf;
    case 19: return kVertical | kRightHalf | kPlusBox;
    case 20: return kVertical | kRightHalf | kMinusBox;
    case 21: return kUpperHalf | kRightHalf;
    case 22: return kUpperHalf | kRightHalf | kPlusBox;
    case 23: return kUpperHalf | kRightHalf | kMinusBox;
    case 24: return kRightHalf | kLowerHalf;
    case 25: return kLeftHalf | kLowerHalf;
    case 26: return kLeftHalf | kUpperHalf;
    case 27: return kRightHalf | kUpperHalf;
    case 28: return kVertical | kRightHalf;
    case 29: return kHorizontal | kLowerHalf;
    case 30: return kVertical | kLeftHalf;
    case 31: return kHorizontal | kUpperHalf;
    case 151: return kHorizontal;
    case 152: return kHorizontal | kLowerHalf;
    case 153: return kQuarterLeftHalf;
    case 154: return kPlusBox;
    case 155: return kMinusBox;
    case 156: return kVertical | kHorizontal;
    case 157: return kArrowLeft;
    case 158: return kArrowUp;
    case 159: return kArrowDown;
    default: return 0;
  }
}

// The look of plus and minus boxes: plain lines for the plain design and on
// palette displays, else raised under a 3D design and soft under the others.
enum class BoxLook { plain, raised, soft };

BoxLook box_look() {
  const frame_style* t = core_tables().frame_styles;
  const int32_t kind = t ? t[0].kind & 0xff : 0;
  const display_rec* d = text_target();
  const int32_t bits = d ? d->bits_per_pixel : screen_state().bits;
  if (kind == 0 || bits <= 8) return BoxLook::plain;
  return kind == 4 || kind == 14 ? BoxLook::raised : BoxLook::soft;
}

// A plus or minus box of side 2 * (cell / 4) + 1 centred on (cx, cy).
void draw_box(int32_t cx, int32_t cy, int32_t cell, bool plus, int32_t colour) {
  const int32_t r = cell / 4, side = 2 * r + 1;
  const int32_t x0 = cx - r, y0 = cy - r, x1 = x0 + side - 1, y1 = y0 + side - 1;
  // A clear inside keeps the connector through the cell from crossing the bars.
  const int32_t bg = text_background_colour;
  int32_t inside = bg != -1 && (bg & 0xff) != 254 ? bg : kWhite;
  int32_t upper_left = colour, lower_right = colour;
  const BoxLook look = box_look();
  if (look != BoxLook::plain) {
    int32_t light = kWhite, dark = colour;
    shade_colors(design_background(), &light, &dark);
    if (look == BoxLook::raised) inside = design_background(), upper_left = kWhite, lower_right = dark;
    else inside = kWhite, upper_left = lower_right = dark;
  }
  text_fill(x0 + 1, y0 + 1, side - 2, side - 2, inside);
  text_line(x0, y0, x1, y0, upper_left);
  text_line(x0, y0, x0, y1, upper_left);
  text_line(x0 + 1, y1, x1, y1, lower_right);
  text_line(x1, y0 + 1, x1, y1, lower_right);
  if (side >= 5) {
    text_line(x0 + 2, cy, x1 - 2, cy, colour);
    if (plus) text_line(cx, y0 + 2, cx, y1 - 2, colour);
  }
}

void draw_segments(unsigned s, int32_t x, int32_t top, int32_t w, int32_t h, int32_t colour, int32_t pen) {
  const int32_t right = x + w - 1, bottom = top + h - 1;
  const int32_t cx = x + w / 2, cy = top + h / 2;
  if (s & kVertical) text_line(cx, top, cx, bottom, colour, pen);
  if (s & kHorizontal) text_line(x, cy, right, cy, colour, pen);
  if (s & kRightHalf) text_line(cx, cy, right, cy, colour, pen);
  if (s & kLeftHalf) text_line(x, cy, cx, cy, colour, pen);
  if (s & kUpperHalf) text_line(cx, top, cx, cy, colour, pen);
  if (s & kLowerHalf) text_line(cx, cy, cx, bottom, colour, pen);
  if (s & kQuarterLeftHalf) text_line(x, cy, x + w / 2, cy, colour, pen);
  if (s & (kPlusBox | kMinusBox)) draw_box(cx, cy, w, (s & kPlusBox) != 0, colour);
  if (s & (kArrowRight | kArrowLeft)) {
    text_line(x, cy, right, cy, colour, pen);
    const int32_t tip = (s & kArrowRight) ? right : x, back = (s & kArrowRight) ? -3 : 3;
    text_line(tip, cy, tip + back, cy - 3, colour);
    text_line(tip, cy, tip + back, cy + 3, colour);
  }
  if (s & (kArrowUp | kArrowDown)) {
    const int32_t y0 = top + 1, y1 = bottom - 1;
    text_line(cx, y0, cx, y1, colour, pen);
    int32_t head = std::max(1, w / 2);
    if (head % 2 == 0) --head;
    const int32_t tip = (s & kArrowUp) ? y0 : y1, back = (s & kArrowUp) ? head / 2 + 1 : -(head / 2 + 1);
    text_line(cx, tip, cx - head / 2 - 1, tip + back, colour);
    text_line(cx, tip, cx + head / 2 + 1, tip + back, colour);
  }
}

bool is_tree_code(qe_wchar c) { return (c >= 16 && c <= 23) || c == 151 || c == 152 || c == 154 || c == 155; }

// The five space-padded decimal digits of an inline icon; false for no number.
bool icon_number(const qe_wchar* digits, int32_t* out) {
  char buf[6] = {};
  for (int k = 0; k < 5; ++k) {
    if (digits[k] >= 0x80) return false;
    buf[k] = static_cast<char>(digits[k]);
  }
  char* end = nullptr;
  const long v = std::strtol(buf, &end, 10);
  if (end == buf) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

inline_image resolve_icon(const qe_wchar* icon) {
  inline_image img;
  int32_t number = 0;
  if (!icon_number(icon + 3, &number) || number == -1) return img;
  number &= 0x7fff;
  const qe_wchar rc = icon[1];
  const uint8_t tree = static_cast<uint8_t>(icon[2] - 48);
  if (rc == u'+') {
    const int32_t task = int32_t(icon[2]) - 48;
    if (task >= 0 && task < server_area().tasks()) img = {InlineImageKind::task_icon, task, -1, -1};
    return img;
  }
  RscScope scope;
  // A resource that is not there has no such object either.
  if (rc != u'/' && rs_change((int32_t(rc) - 48) & 0x7f) < 0) return {InlineImageKind::builtin_slot, 1, -1, -1};
  const int32_t resource = current_rsc();
  if (tree == 255) {
    if (number < kBuiltinIconSlots) return {InlineImageKind::builtin_slot, number, -1, -1};
  } else if (tree == 253 || tree == 249) {
    return {tree == 253 ? InlineImageKind::icon_pool : InlineImageKind::vector_pool, number, resource, -1};
  } else {
    const obj_rec* o = find_obj(tree, number);
    if (o && (o->typ == QE_ICON || o->typ == QE_BICON)) return {InlineImageKind::object, number, resource, tree};
  }
  return {InlineImageKind::builtin_slot, 1, -1, -1};
}

}  // namespace

int32_t text_tab_factor = 8;
static int32_t g_line_top = 0;

void set_text_line_top(int32_t y) { g_line_top = y; }

TextObjectFlags& text_object_flags() {
  static TextObjectFlags flags;
  return flags;
}

display_rec* text_target() { return vector_target ? vector_target : cur_shadow_display; }

void text_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
  if (w <= 0 || h <= 0) return;
  if (display_rec* d = text_target()) {
    surface_fill_rect(d, x, y, w, h, uint32_t(colour));
    return;
  }
  const int32_t saved = fill_brush().color;
  fill_brush().color = colour;
  const int32_t r[4] = {x, 2 * g_line_top - (y + h - 1), w, h};
  fill_rect(r);
  fill_brush().color = saved;
}

void text_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour, int32_t thickness) {
  thickness = std::max(1, thickness);
  if (y0 == y1) return text_fill(std::min(x0, x1), y0, std::abs(x1 - x0) + 1, thickness, colour);
  if (x0 == x1) return text_fill(x0, std::min(y0, y1), thickness, std::abs(y1 - y0) + 1, colour);
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  for (int32_t err = dx + dy;;) {
    text_fill(x0, y0, 1, 1, colour);
    if (x0 == x1 && y0 == y1) break;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

bool in_horizontal_clip(int32_t x, int32_t w) {
  if (const display_rec* d = text_target()) {
    const int32_t x0 = d->clip_on ? d->clip_x0 : 0, x1 = d->clip_on ? d->clip_x1 : d->width - 1;
    return x <= x1 && x + w - 1 >= x0;
  }
  const DrawingState& s = drawing_state();
  return !s.clip_on || (x <= s.clip.x + s.clip.w - 1 && x + w - 1 >= s.clip.x);
}

bool is_line_art_code(qe_wchar code) { return segments_of(code) != 0 || code == 16; }

void draw_special_code(qe_wchar code, int32_t x, int32_t top, int32_t width, int32_t height, int32_t colour,
                       bool engraved) {
  const unsigned s = segments_of(code);
  if (!s) return;
  // Tree cells keep their connector in the middle of a square-ish cell.
  const int32_t pen = std::max(1, width / 16);
  if (engraved) draw_segments(s, x + 1, top + 1, width, height, kWhite, pen);
  draw_segments(s, x, top, width, height, colour, pen);
}

int32_t special_char_width(qe_wchar code) {
  const FontState& f = font_state();
  const int32_t w = f.char_width, h = f.line_height;
  if (code == 12 || code == 14 || code == 15 || (code >= 24 && code <= 31) || (code >= 156 && code <= 159)) return w;
  if (is_tree_code(code)) return std::max(16, h);
  if (code == 153) return std::max(16, h) / 4;
  if (code == 0x3000) return h;
  if (code == 0x303F) return h / 2;
  return 0;
}

int32_t fixed_font_offset() {
  // Only italic fixed-pitch Windows fonts are shifted; bitmap fonts never.
  return 0;
}

bool is_wide_cjk_char(qe_wchar c) {
  return (c >= 0x1101 && c <= 0x11FF) || (c >= 0x3000 && c <= 0xD7AF) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

inline_image text_inline_icon(const qe_wchar* text) {
  if (!text) return {};
  const int32_t saved_error = error_word;
  inline_image img;
  for (int i = 0; text[i];) {
    if (text[i] == 0xFFFF) {
      int k = 0;
      while (k < 4 && text[i]) ++i, ++k;
      continue;
    }
    if (text[i] == 4) {
      int n = 0;
      while (n < 8 && text[i + n]) ++n;
      if (n == 8) img = resolve_icon(text + i);
      break;
    }
    ++i;
  }
  error_word = saved_error;
  return img;
}

}  // namespace qe

int32_t bidi_list_memory_pos(const qe::list_rec* list, int32_t line, int32_t column) {
  if (list && line >= 0 && list->line_count > 0 && line >= list->line_count) return 0;
  return column;
}
