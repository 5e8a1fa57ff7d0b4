#include "server/render/object_colors.h"

#include <algorithm>

#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/window_buffers.h"
#include "server/core/standin_server.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

constexpr uint32_t kAttrInvisible = 0x100;
constexpr uint32_t kAttrTransparentBack = 0x1000;
constexpr uint32_t kAttrNoFrame = 0x800;
constexpr uint32_t kAttrButtonLeft = 0x4;
constexpr uint32_t kHandleRaiseIfMouseOver = 0x10;
constexpr uint32_t kHandleSelectable = 0x1;
constexpr uint8_t kStatSelected = 0x1, kStatChecked = 0x2;
constexpr uint32_t kLookRegisterColours = 0x1000;
constexpr uint32_t kLookRegisterEntry8 = 0x800;
constexpr uint32_t kLookTopLevelDefaultsSeeThrough = 0x800000;

bool type_in(int32_t t, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), t) != set.end(); }

bool button_like(int32_t t) {
  return type_in(t, {2, 5, 9, 10, 14, 17, 18, 19, 22}) || (t >= 27 && t <= 30);
}

bool dialogue_button(int32_t t) { return type_in(t, {9, 14, 17, 18, 19}); }

uint8_t last_ext_byte(const obj_rec* o) { return o->ext_data[7]; }

// The channel average of a colour (palette index or RGB).
int32_t channel_average(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xFF) + (e >> 8 & 0xFF) + (e >> 16 & 0xFF)) / 3;
}

frame_style table_entry(int32_t n) {
  const frame_style* t = core_tables().frame_styles;
  if (!t || n < 0 || n >= kFrameStyleCount) return {};
  return t[n];
}

bool contains(const obj_rec* outer, const obj_rec* o) {
  return o->x >= outer->x && o->y >= outer->y && int64_t(o->x) + o->width <= int64_t(outer->x) + outer->width &&
         int64_t(o->y) + o->height <= int64_t(outer->y) + outer->height;
}

bool overlaps(const obj_rec* a, const obj_rec* b) {
  const QeRect ra{a->x, a->y, a->width, a->height}, rb{b->x, b->y, b->width, b->height};
  return rects_overlap(ra, rb) != 0;
}

int32_t window_colour_of(const obj_rec* window) {
  return window->color == 255 ? design_window_color() : window->color;
}

int32_t rgb_background(const obj_rec* o) {
  const uint8_t* b = o->storage;
  return int32_t(uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8);
}

// Step 2: the colour the object names itself, -1 none.
int32_t own_colour(const obj_rec* o) {
  int32_t c = o->color;
  if ((o->attr & kAttrInvisible) || c == 254 || c == 255) {
    const DesignLooks& d = design_looks();
    auto or_window = [](int32_t v) { return v == -1 ? design_window_color() : v; };
    if ((o->typ == QE_SWITCH || o->typ == QE_SWITCH_BOX) && (o->handle & kHandleSelectable)) c = or_window(d.switch_color);
    else if (o->typ == QE_GROUP_BOX) c = (o->design == 255 || o->design == 4) ? or_window(d.group_box_color) : -1;
    else if (o->typ == QE_MAIN_MENU) c = or_window(d.menu_bar_color);
    else c = -1;
  }
  if (runtime_color_flags(o) & kRgbBackground) c = rgb_background(o);
  return c;
}

// Whether an earlier record of the tree gives the object its background.
bool holds(const obj_rec* r, const obj_rec* o) {
  // Asked of every earlier record for every object drawn: a bit test.
  constexpr uint64_t kHolders = 1ull << 2 | 1ull << 6 | 1ull << 10 | 1ull << 13 | 1ull << 21 | 1ull << 24 |
                                1ull << 32 | 1ull << 33 | 1ull << 35;
  if (r->typ < 0 || r->typ > 63 || !(kHolders >> r->typ & 1)) return false;
  if (r->attr & kAttrInvisible) return false;
  if (r->refer_to_obj != o->refer_to_obj && r->name != o->refer_to_obj) return false;
  if (r->typ == QE_REGISTER && r->name == o->refer_to_obj) return contains(r, o) || overlaps(r, o);
  return contains(r, o) && r->refer_to_obj == o->refer_to_obj && r->refer_to_nr == o->refer_to_nr &&
         obj_in_group_frame(r, o);
}

// Step 3: the colour the object stands on.
int32_t colour_underneath(const obj_rec* o) {
  if (o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU) {
    const int32_t c = drawing_state().current_color;
    return c >= 0 ? c : design_window_color();
  }
  if (o->typ == QE_FIRSTOBJECT) {
    if (get_window_buffer_mode(o)) set_state_flag(kFlagOwnBuffer);
    return window_colour_of(o);
  }
  // One walk back to the window record, asking each record on the way.
  const obj_rec* r = o - 1;
  for (; r->typ != QE_FIRSTOBJECT; --r) {
    if (!holds(r, o)) continue;
    if (r->color != 254 && r->color != 255) return r->color;
    if (r->typ == QE_REGISTER || r->typ == QE_GROUP_BOX) return object_color(r);
  }
  return window_colour_of(r);
}

int32_t register_colour(const obj_rec* o, int32_t c) {
  if (!(design_looks().look_flags & kLookRegisterColours) || c != design_window_color() || (o->attr & 0x840))
    return c;
  if (c == 35) return 77;
  const int32_t lum = color_luminance(c);
  return lum > 235 ? 15 : lum > 220 ? 34 : 77;
}

// Step 7: a button without a colour of its own.
int32_t button_colour(obj_rec* o, int32_t under) {
  if ((o->handle & kHandleRaiseIfMouseOver) && !(o->stat & (kStatSelected | kStatChecked))) return under;
  if (state_colors_apply(o)) return shade_color_of(under, 0);
  if (channel_average(under) <= 240) return under;
  if (channel_average(35) > 240) return 32;
  frame_style f{};
  object_frame_style(o, &f);
  return f.kind == 14 ? 34 : 35;
}

// A frame entry from a frame number of 128 and above.
frame_style decode_high_number(const obj_rec* o, int32_t n) {
  const int32_t t = o->typ;
  const bool group = t == QE_GROUP_BOX;
  if (n == 0x80 && t != QE_ETEXT) return {};
  int32_t hi = n >> 4;
  const int32_t lo = n & 15;
  if (n == 0x80) hi = 8;
  if (hi == 15) {
    frame_style e = table_entry(group ? 4 : 0);
    if (n != 0xFF) e.width = lo;
    return e;
  }
  if (group && hi == 13 && !(last_ext_byte(o) & 1)) hi = 14;
  if (t == QE_SWITCH && last_ext_byte(o)) return {last_ext_byte(o), 2, 0, 0};
  int32_t width = (lo == 15 || n == 0x80) ? 2 : lo;
  const int32_t code = (hi & 7) + 8 * (last_ext_byte(o) & 1);
  int32_t kind = 0;
  switch (code) {
    case 1: kind = group ? 7 : 4; break;
    case 2: kind = 8; break;
    case 3: kind = group ? 5 : 12; break;
    case 4: kind = group ? 6 : 13; break;
    case 5: kind = 2; break;
    case 6: kind = group ? 9 : (t >= 27 && t <= 30 ? 10 : 9); break;
    case 8: kind = 14; break;
    case 9:
      kind = group ? 16 : 19;
      if (!group) width = 1;
      break;
    case 10: kind = group ? 15 : 17; break;
    case 11: kind = 18; break;
    default: kind = 0; break;
  }
  return {kind, width, 0, 0};
}

frame_style register_entry(const obj_rec* o) {
  const int32_t look = design_looks().look_flags;
  frame_style e = table_entry(look & kLookRegisterEntry8 ? 8 : 0);
  if (e.kind == 16 && (o->attr & 0x4)) e.kind = table_entry(0).kind == 4 ? 4 : 2;
  if (!(look & kLookRegisterEntry8)) e.width = 2;
  if (e.kind == 8) e.kind = 2;
  return e;
}

bool in_dialogue_window(const obj_rec* o) {
  const obj_rec* head = tree_head(const_cast<obj_rec*>(o));
  if (head && head->structur == kDialogueWindow) return true;
  const window_rec* w = find_window_of_obj(o);
  return w && (w->flags & kWindowDialog);
}

// Frame numbers 0..127; 20 and above have no entry (the all-zero one).
int32_t low_number_entry(obj_rec* o, frame_style* out) {
  const int32_t n = o->design;
  if (dialogue_button(o->typ)) {
    const bool dialog = in_dialogue_window(o);
    *out = table_entry(dialog ? 3 : 11);
    const int32_t menu = design_looks().menu_flags;
    o->attr &= ~0x2u;
    o->attr |= (menu & (dialog ? 0x1 : 0x2)) ? 0x1u : 0x2u;
    return 1;
  }
  if (n >= kFrameStyleCount) {
    *out = {};
    return 0;
  }
  *out = table_entry(n);
  return 1;
}

}  // namespace

uint8_t& runtime_color_flags(obj_rec* o) { return o->storage[0]; }
uint8_t runtime_color_flags(const obj_rec* o) { return o->storage[0]; }

void set_runtime_background(obj_rec* o, int32_t rgb) {
  if (rgb == -1) {
    o->storage[0] &= uint8_t(~kRgbBackground);
    return;
  }
  o->storage[0] |= kRgbBackground;
  o->storage[1] = packed_blue(rgb), o->storage[2] = packed_green(rgb), o->storage[3] = packed_red(rgb);
}

int32_t design_window_color() {
  const int32_t c = design_state().settings.window_color;
  return c >= 0 && c <= 253 ? c : 35;
}

int32_t color_luminance(int32_t entry) {
  const uint32_t e = palette_entry(entry);
  const int32_t b = int32_t(e & 0xFF), g = int32_t(e >> 8 & 0xFF), r = int32_t(e >> 16 & 0xFF);
  return (r * 299) / 1000 + (g * 587) / 1000 + (b * 114) / 1000;
}

int32_t object_color(const obj_rec* o) {
  if (!o) return -1;
  DrawingState& s = drawing_state();
  int32_t under = colour_underneath(o);
  if (under == 255) under = design_window_color();
  s.current_color = under;
  const int32_t own = own_colour(o);
  const bool button = button_like(o->typ);
  int32_t c = own;
  if (own == -1) {
    c = under;
    if ((design_looks().look_flags & kLookRegisterColours) && c == 34 && o->refer_to_obj != -1 && button)
      c = design_window_color();
  }
  if (o->typ == QE_REGISTER) c = register_colour(o, c);
  if (own != -1 && !(button && (o->handle & kHandleRaiseIfMouseOver))) return c;
  if (!button) return c;
  return button_colour(const_cast<obj_rec*>(o), own == -1 ? c : under);
}

int32_t object_shade_colors(const obj_rec* o) {
  if (!o) return -1;
  DrawingState& s = drawing_state();
  const int32_t t = o->typ == QE_SWITCH ? int16_t{QE_TEXT} : o->typ;
  const bool own = o->color != 254 && o->color != 255;
  int32_t base;
  if (t == QE_FIRSTOBJECT) {
    base = object_color(o);
    s.current_color = base;
  } else if (type_in(t, {6, 7, 8, 21, 32, 33, 34, 35}) || (!own && type_in(t, {1, 23, 25, 26}))) {
    if (theme_style_has_gradient(o->design)) {
      obj_rec copy = *o;
      copy.color = 255;
      base = object_color(&copy);
    } else {
      base = object_color(o);
    }
  } else if (own && type_in(t, {1, 23, 25, 26})) {
    base = o->color;
  } else {
    return s.base_colour;
  }
  int32_t light = s.light_shade, dark = s.dark_shade;
  if (base >= 0) shade_colors(base, &light, &dark);
  s.base_colour = base;
  s.light_shade = light;
  s.dark_shade = dark;
  return base;
}

int32_t object_frame_style(obj_rec* o, frame_style* out) {
  frame_style none{};
  if (!out) out = &none;
  *out = {};
  if (!o) return 0;
  const int32_t t = o->typ;
  if (t == QE_REGISTER) {
    *out = register_entry(o);
    return 0;
  }
  if (!type_in(t, {2, 3, 9, 10, 14, 17, 18, 19, 22, 24, 27, 28, 29, 30, 34, 36})) return 0;
  if (runtime_color_flags(o) & kThinFrame) {
    const frame_style e12 = table_entry(12);
    *out = {0, e12.kind == 0 && e12.width > 1 ? e12.width : 1, 0, 0};
    return 1;
  }
  if (o->design < 128) return low_number_entry(o, out);
  *out = decode_high_number(o, o->design);
  return 1;
}

int32_t object_frame_insets(obj_rec* o, QeRect* text, QeRect* box, frame_style* entry, frame_style* box_entry) {
  if (!o) return 0;
  const int32_t n = o->design;
  frame_style e{9, 0, 0, 0};
  if (n != 255) e = n >= 128 ? decode_high_number(o, n) : table_entry(n);
  if (n == 0 || n == 12) {
    const int32_t least = (e.kind >= 0 && e.kind <= 2) || e.kind == 8 || e.kind == 9 ? 2 : 1;
    e.width = std::max(e.width / 2, least);
  }
  int32_t size = e.width ? o->height : design_looks().check_box_size;
  size = std::max(size, 14);
  const uint8_t last = last_ext_byte(o);
  const frame_style be = table_entry(last ? last : (o->handle & 0x800) ? 16 : 9);
  if (be.kind == 11) size += 4;
  if (be.kind == 12 || be.kind == 16) size += be.width;
  size = std::min(size, o->height);
  QeRect b{0, o->y + (o->height - size) / 2, size, size};
  QeRect t{o->x, o->y, o->width - size, o->height};
  if (o->attr & kAttrButtonLeft) {
    b.x = o->x;
    t.x = o->x + size;
    if (be.kind == 12) b.x += be.width;
  } else {
    b.x = o->x + o->width - size;
    if (be.kind == 12) b.x -= be.width;
  }
  if (text) *text = t;
  if (box) *box = b;
  if (entry) *entry = e;
  if (box_entry) *box_entry = be;
  return 1;
}

int32_t object_is_transparent(const obj_rec* o) {
  if (!o) return 0;
  const uint32_t a = o->attr;
  const int32_t c = o->color;
  if (o->typ != QE_FIRSTOBJECT && (design_looks().look_flags & kLookTopLevelDefaultsSeeThrough) &&
      o->refer_to_obj == -1 && c == 255)
    return 1;
  switch (o->typ) {
    case QE_TEXT:
      if (a & kAttrTransparentBack) return 1;
      if (o->design == 0 || o->design == 12) return 0;
      return c == 255;
    case QE_SWITCH: case QE_SWITCH_BOX: case QE_SLIDER_BOX:
      return 1;
    case QE_BTEXT: case QE_BICON:
      // A mouse-over colour record of -2 would also count; none is kept yet.
      return object_without_background(o) && o->stat == 0;
    case QE_ETEXT:
      return (a & 0x1800) && c == 255;
    case QE_FIRSTOBJECT:
      return get_window_buffer_mode(o) && !((o->ext_data[5] & 1) && o->ext_data[4] != 255);
    case QE_G_BOX: {
      if (c == 254) return 1;
      if (!(a & kAttrNoFrame)) return (a & kAttrTransparentBack) != 0;
      if ((a & kAttrTransparentBack) || c == 255) return 1;
      const obj_rec* head = tree_head(const_cast<obj_rec*>(o));
      return head && (head->ext_data[5] & 2) && head->position != 0;
    }
    case QE_ICON:
      return c == 255 || (a & kAttrTransparentBack);
    case QE_H_LINE: case QE_V_LINE:
      return (o->design & 0xF0) > 32;
    case QE_GROUP_BOX: {
      if (o->design >= 128) {
        frame_style f{};
        object_frame_style(const_cast<obj_rec*>(o), &f);
        if (f.kind == 8 || f.kind == 9 || f.kind == 18) return 0;
      }
      return c == 255 || c == 254 || (a & kAttrTransparentBack);
    }
    case QE_BITMAP:
      // No bitmap carries a colour key yet.
      return (a & kAttrNoFrame) && c == 254 && (a & 0x10);
    case QE_REGISTER: {
      if (c == 254) return 1;
      if (c != 255) return 0;
      const obj_rec* head = tree_head(const_cast<obj_rec*>(o));
      return head && (head->attr & kAttrTransparentBack) && get_window_buffer_mode(head);
    }
    default:
      return c == 254;
  }
}

int32_t object_without_background(const obj_rec* o) {
  if (!o) return 0;
  if (o->handle & kHandleRaiseIfMouseOver) return 1;
  if (last_ext_byte(o)) {
    frame_style f{};
    object_frame_style(const_cast<obj_rec*>(o), &f);
    if (f.kind == 19) return o->color == 254 ? 0 : 1;
  }
  return 0;
}

}  // namespace qe
