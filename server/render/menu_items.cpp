#include "server/render/menu_items.h"

#include <algorithm>
#include <string>

#include "library/objects/texts.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/window_stack.h"
#include "server/core/standin_server.h"
#include "server/forms/draw_env.h"
#include "server/forms/theme_styles.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/box_fills.h"
#include "server/render/button_draw.h"
#include "server/render/check_marks.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/gradients.h"
#include "server/render/object_colors.h"
#include "server/render/object_text_boxes.h"
#include "server/render/redraw_state.h"
#include "server/render/server_palette.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "platform/menu.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr uint32_t kAttrInvisible = 0x100, kAttrSeparator = 0x1000000, kAttrIconPool = 0x100000;
constexpr uint8_t kStatChecked = 0x2, kStatMarked = 0x10;
constexpr uint32_t kSelectable = 0x1;
constexpr int kFlagMenuItem = 200, kFlagDisabledLook = 27, kFlagIconTransparent = 56, kFlagColumnGradient = 97;
constexpr int32_t kSeeThrough = 254, kWhite = 15, kDotted = 2, kDrawCopy = 0, kDrawAlpha = 4;

int32_t colour_or(int32_t value, int32_t fallback) {
  const int32_t c = design_colour_index(value);
  return c < 0 ? fallback : c;
}

int32_t mean_channel(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return int32_t((e & 0xFF) + (e >> 8 & 0xFF) + (e >> 16 & 0xFF)) / 3;
}

int32_t light_of(int32_t colour) {
  int32_t light = colour, dark = colour;
  shade_colors(colour, &light, &dark);
  return light;
}

int32_t dark_of(int32_t colour) {
  int32_t light = colour, dark = colour;
  shade_colors(colour, &light, &dark);
  return dark;
}

bool white(int32_t colour) { return (palette_entry(colour) & 0xFFFFFF) == 0xFFFFFF; }

// The item's text; null for none or an empty one.
const char16_t* item_text(const obj_rec* o) {
  const char16_t* t = o->text >= 0 ? get_obj_text_ptr(o) : nullptr;
  return t && *t ? t : nullptr;
}

// Puts back the pen, text colour, clip and the state flags a drawer sets.
struct KeepDrawing {
  DrawingState state = drawing_state();
  int32_t width = line_state().width, style = line_state().style;
  int32_t flag56 = test_state_flag(kFlagIconTransparent);
  ~KeepDrawing() {
    DrawingState& s = drawing_state();
    (void)set_colors(state.line_colour, state.colour_index);
    (void)set_line_width(width);
    (void)set_line_style(style);
    s.text_colour = state.text_colour;
    s.text_background = state.text_background;
    s.clip = state.clip;
    s.clip_on = state.clip_on;
    reselect_clip();
    if (flag56) set_state_flag(kFlagIconTransparent);
    else clear_state_flag(kFlagIconTransparent);
  }
};

void clip_to(const QeRect& r) {
  const DrawingState& s = drawing_state();
  set_clip_xywh(r.x + s.origin_x, r.y + s.origin_y, r.w, r.h);
  (void)set_clip_on(1);
}

// What one item is drawn with.
struct ItemLook {
  QeRect r;
  bool highlighted, enabled, selection;
  int32_t frame_width, column, back, text;
  MenuColours c;
};

ItemLook item_look(const obj_rec* o, bool highlighted) {
  ItemLook l{};
  l.r = {o->x, o->y, o->width, o->height};
  l.highlighted = highlighted;
  l.enabled = o->handle & kSelectable;
  l.c = menu_colours();
  const int32_t flags = design_looks().menu_flags;
  l.selection = (flags & kMenuFlatLook) && highlighted;
  const frame_style* entries = core_tables().frame_styles;
  l.frame_width = l.selection || !entries ? 0 : entries[(flags & kMenuFrameEntry2) ? 2 : 1].width;
  menu_metrics m;
  (void)calc_menu_metrics(o, &m);
  l.column = m.left;
  const bool selected = highlighted && l.enabled;
  l.back = selected ? l.c.select_back : l.c.back;
  l.text = selected ? l.c.select_text : l.c.text;
  if (l.selection) {
    l.back = l.c.select_back;
    l.text = mean_channel(l.c.select_back) >= 128 ? 0 : l.c.select_text;
  }
  return l;
}

void item_background(const ItemLook& l) {
  const QeRect& r = l.r;
  const int32_t look = design_looks().look_flags;
  DrawingState& s = drawing_state();
  if (l.selection) {
    int32_t from = l.c.select_back;
    if (l.c.select_back != l.c.menu && (look & kLookGradients)) {
      const int32_t twice = light_of(light_of(l.c.select_back));
      if (!white(twice)) from = twice;
    }
    fill_box(r.x, r.y, r.w, r.h, from, l.c.select_back);
    (void)set_colors(l.c.select_back, l.c.select_back);
    draw_rect(r.x, r.y, r.w, r.h, -1);
    if (from != l.c.select_back) s.text_background = kSeeThrough;
    return;
  }
  const bool deep = drawing_depth() > 8;
  if (deep && (look & kLookGradients)) {
    const int32_t light = light_of(l.c.back), dark = dark_of(l.c.back);
    const KeepFlag across(kFlagColumnGradient, true);
    fill_box(r.x, r.y, l.column, r.h, light, dark);
    if (light != dark) s.text_background = kSeeThrough;
  } else {
    fill_area(r.x, r.y, l.column, r.h, l.c.back);
  }
  fill_area(r.x + l.column, r.y, r.w - l.column, r.h, l.back);
  clear_state_flag(kFlagColumnGradient);
}

void separator(const ItemLook& l) {
  const QeRect& r = l.r;
  const int32_t mid = r.y + r.h / 2;
  const int32_t left = l.c.menu != l.back ? r.x + l.column : r.x;
  const int32_t right = r.x + r.w - 1;
  if (!white(l.back)) draw_line_colored(left, mid + 1, right, mid + 1, dark_of(l.back));
  draw_line_colored(left, mid, right, mid, light_of(l.back) == l.back ? dark_of(l.back) : light_of(l.back));
}

// The 3D frame round an item, from the icon column on when the column has
// its own colour.
void item_frames(const ItemLook& l) {
  if (!(design_looks().menu_flags & kMenu3dFrames) || l.frame_width <= 0) return;
  const int32_t base = l.highlighted ? l.c.select_back : l.back;
  const int32_t x = l.c.menu != l.back ? l.r.x + l.column : l.r.x;
  for (int32_t i = 0; i < std::min(l.frame_width, 2); ++i) {
    const int32_t left = x + i, bottom = l.r.y + i, right = l.r.x + l.r.w - 1 - i, top = l.r.y + l.r.h - 1 - i;
    draw_line_colored(left, bottom, left, top, light_of(base));
    draw_line_colored(left, top, right, top, light_of(base));
    draw_line_colored(right, bottom, right, top, dark_of(base));
    draw_line_colored(left, bottom, right, bottom, dark_of(base));
  }
}

int32_t text_margin(int32_t column) {
  if (column > 20 && design_text_margin != 18) return (column - 16) / 2;
  if (column > 16) return 2;
  return design_text_margin;
}

int32_t palette_clamped(int32_t colour) { return colour >= 0 && colour >= server_palette().palette_size ? 0 : colour; }

// The inline icon code the item starts with, made from its icon number when
// it has one; empty without.
std::u16string icon_code(const obj_rec* o, const char16_t** text) {
  if ((o->attr & kAttrIconPool) && (o->structur >= 0 || (uint16_t(o->structur) >> 8) != 0x80)) {
    char16_t code[16] = {};
    const int32_t kind = o->structur < 0 ? -3 : -1;
    if (qe_make_text_iconW(code, -1, kind, o->structur & 0x7fff) > 0) return code;
  }
  if (*text && (*text)[0] == 4) {
    const std::u16string code(*text, std::min<size_t>(8, std::char_traits<char16_t>::length(*text)));
    *text += code.size();
    return code;
  }
  return {};
}

int32_t line_height() {
  const FontState& f = font_state();
  int32_t cell = f.char_width, line = f.line_height;
  (void)get_font_metrics(f.height, f.type, &cell, &line, nullptr);
  return line > 0 ? line : f.height;
}

void item_texts(const obj_rec* o, const ItemLook& l, const char16_t* text) {
  std::u16string label(text);
  std::u16string accel;
  if (const size_t tab = label.rfind(u'\t'); tab != std::u16string::npos) {
    accel = label.substr(tab + 1);
    label.erase(tab);
  }
  const char16_t* rest = label.c_str();
  const std::u16string icon = icon_code(o, &rest);
  const int32_t colour = palette_clamped(l.text);
  // Text is placed by its top row.
  const int32_t y = l.r.y + (l.r.h + line_height()) / 2 - 1;
  if (!icon.empty()) (void)draw_text(l.r.x + 2, y, icon.c_str(), colour);
  const int32_t x = l.r.x + (icon.empty() ? text_margin(l.column) + l.column : l.column + 4 + text_margin(l.column));
  qe_wchar marked[kHotkeyBufferUnits];
  const bool hot = l.enabled && o->hotkey > 0;
  (void)draw_text(x, y, hot ? mark_hotkey(rest, o->hotkey, marked) : rest, colour);
  if (accel.empty()) return;
  menu_metrics m;
  (void)calc_menu_metrics(o, &m);
  // The accelerators line up where the widest label of the popup ends.
  const int32_t at = std::max(x + text_width(rest) + m.gap, l.r.x + l.r.w - m.right - text_width(accel.c_str()));
  (void)draw_text(at, y, accel.c_str(), colour);
}

void check_mark(const ItemLook& l) {
  frame_style entry{0, 0, l.text, l.text};
  const int32_t side = l.r.h >= 32 ? 16 : std::min(l.r.h - 4, 12);
  if (side <= 0) return;
  draw_check_mark(l.r.x + 2, l.r.y + (l.r.h - side) / 2, side, side, 0, kSelectable, entry);
}

}  // namespace

MenuColours menu_colours() {
  const DesignState& d = design_state();
  const design_header& s = d.settings;
  MenuColours c;
  c.menu = colour_or(s.menu_color, 7);
  c.back = c.menu;
  c.text = colour_or(s.menu_text_color, d.text_color < 0 ? 0 : d.text_color);
  c.bar = design_looks().menu_bar_color < 0 ? design_window_color() : design_looks().menu_bar_color;
  c.highlight = d.select_color < 0 ? 1 : d.select_color;
  c.select_back = colour_or(s.menu_select_back_color, c.highlight);
  c.select_text = colour_or(s.menu_select_text_color, d.select_text_color < 0 ? kWhite : d.select_text_color);
  c.frame = colour_or(s.menu_select_color, c.select_back);
  return c;
}

int32_t draw_menu_item(obj_rec* o, int32_t highlighted) {
  if (!o || (o->attr & kAttrInvisible)) return 0;
  const bool is_separator = o->attr & kAttrSeparator;
  const char16_t* text = item_text(o);
  if (!is_separator && !text) return 0;
  const KeepDrawing keep;
  const KeepFlag item(kFlagMenuItem, true);
  const ItemLook l = item_look(o, highlighted != 0);
  clip_to(l.r);
  item_background(l);
  const KeepFlag disabled(kFlagDisabledLook, !l.enabled || test_state_flag(kFlagDisabledLook));
  if (is_separator) {
    separator(l);
  } else {
    item_texts(o, l, text);
    item_frames(l);
  }
  if (!is_separator && (o->stat & kStatChecked)) check_mark(l);
  return 1;
}

namespace {

void pressed_look(const QeRect& r, const MenuColours& c, int32_t* text_colour) {
  fill_area(r.x, r.y, r.w, r.h, c.menu);
  const int32_t light = light_of(c.menu);
  int32_t mean = mean_channel(light);
  if (drawing_depth() > 8 && (design_looks().look_flags & kLookGradients)) {
    fill_box(r.x + 1, r.y, r.w - 3, r.h - 2, light_of(c.back), dark_of(c.back));
    mean = mean_channel(light_of(c.back));
  } else {
    fill_area(r.x + 1, r.y, r.w - 3, r.h - 2, light);
  }
  if (mean >= 128) *text_colour = 0;
  const int32_t shade = dark_of(c.bar);
  const int32_t right = r.x + r.w - 1, b = r.y + r.h - 2;
  draw_line_colored(r.x, r.y, r.x, b, shade);
  draw_line_colored(r.x + 1, b, right - 2, b, shade);
  draw_line_colored(right - 2, r.y, right - 2, b, shade);
  // A soft shadow on the right: two lines blended over what lies there.
  (void)set_draw_mode(kDrawAlpha);
  (void)set_draw_alpha(64);
  draw_line_colored(right - 1, r.y, right - 1, b - 1, shade);
  (void)set_draw_alpha(128);
  draw_line_colored(right, r.y, right, b - 2, shade);
  (void)set_draw_alpha(0);
  (void)set_draw_mode(kDrawCopy);
}

void selected_look(const obj_rec* o, const QeRect& r, const MenuColours& c) {
  const bool menu = o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU;
  const int32_t fill = menu ? c.select_back : label_color_for(c.highlight);
  const int32_t outline = menu ? c.frame : c.highlight;
  if (design_looks().look_flags & kLookGradients) {
    const int32_t first = light_of(fill);
    fill_box(r.x, r.y + 1, r.w, r.h - 2, white(first) ? first : light_of(first), fill);
  } else {
    fill_area(r.x, r.y + 1, r.w, r.h - 2, fill);
  }
  (void)set_colors(outline, outline);
  draw_rect(r.x, r.y + 1, r.w, r.h - 1, -1);
}

}  // namespace

void draw_item_text(obj_rec* o, int32_t mode) {
  if (!o) return;
  const KeepDrawing keep;
  const QeRect r{o->x, o->y, o->width, o->height};
  const MenuColours c = menu_colours();
  const char16_t* text = item_text(o);
  qe_wchar marked[kHotkeyBufferUnits];
  if (text && (o->handle & kSelectable)) text = mark_hotkey(text, o->hotkey, marked);
  int32_t text_colour = -1;
  if (mode == kItemPressed) pressed_look(r, c, &text_colour);
  else if (mode == kItemSelected) selected_look(o, r, c);
  else fill_area(r.x, r.y, r.w, r.h, c.menu);
  if (text_colour != -1) drawing_state().text_colour = font_state().text_colour = text_colour;
  const text_box_frame none{0, 0, {0, 0}};
  draw_text_box(r.x, r.y, r.w, r.h, &none, kSeeThrough, text ? text : u"", 0, kAlignCentre, -1);
  if (o->stat & kStatMarked) {
    (void)set_line_style(kDotted);
    (void)set_colors(0, 0);
    draw_rect(r.x - 1, r.y - 1, r.w + 2, r.h + 2, -1);
  }
}

}  // namespace qe

namespace qe {
namespace {

constexpr uint8_t kStatSelected = 0x1, kStatPressed = 0x8;
constexpr uint32_t kAttrHalfIntensity = 0x10;
constexpr int32_t kMenuThickSelection = 0x100000, kMenuItemLookOnBar = 0x4000000;
constexpr int kFlagMouseOverLook = 89;

// The width the bar's frame is drawn with; the entry's own width is kept aside.
int32_t bar_frame_width(const obj_rec* o, const frame_style& f, bool selected) {
  const int32_t flags = design_looks().menu_flags;
  if (flags & kMenuThickSelection) {
    if (!selected) return 0;
    return f.kind == 8 && f.width != 1 ? 3 : 2;
  }
  if (f.kind == 8 && f.width > 0 && !object_without_background(o)) return f.width + 1;
  return 0;
}

// Handle and attr as the text box may see them while the entry is drawn.
struct KeepBits {
  obj_rec* o;
  uint32_t handle = o->handle, attr = o->attr;
  ~KeepBits() { o->handle = handle, o->attr = attr; }
};

}  // namespace

int32_t draw_main_menu_obj(obj_rec* o, obj_rec* window, const frame_style&, int32_t, int32_t) {
  // A window with a menu bar shows its titles there, drawn through the menu client.
  const window_rec* w = find_window_of_obj(o);
  platform::Display* display = screen_state().display.get();
  if (w && display && display->menus().bar_of(platform::WindowId(w->window)) != platform::kNoMenu) return 1;
  const design_header& d = design_state().settings;
  set_font(d.menu_font_height, d.menu_font_type);
  if (window && o->x + o->width > window->width) o->width = std::max(0, window->width - o->x);
  const KeepDrawing keep;
  clip_to({o->x, o->y, o->width, o->height});
  const MenuColours c = menu_colours();
  const int32_t flags = design_looks().menu_flags;
  const frame_style* entries = core_tables().frame_styles;
  frame_style f = entries ? entries[1] : frame_style{};
  bool selected = o->stat & (kStatSelected | kStatPressed);
  if (f.width == 0 && selected && !(flags & kMenuItemLookOnBar)) selected = false;
  int32_t back = selected ? c.select_back : c.back, text = selected ? c.select_text : c.text;
  if (selected && (flags & kMenuFlatLook)) back = button_pressed_colors(o, &text, nullptr);
  o->attr &= ~kAttrHalfIntensity;
  if (selected && (flags & kMenuItemLookOnBar) &&
      !(test_state_flag(kFlagMouseOverLook) && !(o->stat & kStatPressed))) {
    draw_item_text(o, (o->stat & kStatPressed) ? kItemPressed : kItemSelected);
    return 1;
  }
  f.width = bar_frame_width(o, f, selected);
  const char16_t* t = item_text(o);
  qe_wchar marked[kHotkeyBufferUnits];
  if (t && (o->handle & kSelectable)) t = mark_hotkey(t, o->hotkey, marked);
  drawing_state().text_colour = font_state().text_colour = text;
  const KeepBits bits{o};
  o->handle &= ~0x600u;
  draw_object_text_box_at(o, back, t, 0, &f, 0, o->attr & 0xc6fffdbfu);
  return 1;
}

}  // namespace qe
