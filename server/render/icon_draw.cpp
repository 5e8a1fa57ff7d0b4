#include "server/render/icon_draw.h"

#include <algorithm>
#include <array>

// The object model first: its pool kinds are names the image header would take.
#include "server/objects/object.h"
#include "library/images/bitmap.h"
#include "server/core/design_colors.h"
#include "server/core/design_load.h"
#include "server/forms/draw_env.h"
#include "server/forms/focus.h"
#include "server/forms/theme_styles.h"
#include "server/render/arrows.h"
#include "server/render/button_draw.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/frames.h"
#include "server/render/gradients.h"
#include "server/render/pictures/display_images.h"
#include "server/render/pictures/image_draw.h"
#include "server/render/redraw_state.h"
#include "server/render/server_palette.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"

namespace qe {

std::function<void(const IconCall&)> icon_call_observer;

namespace {

constexpr int kFlagKeepDisabledColours = 48;
constexpr int kFlagDisabledAnyway1 = 1, kFlagDisabledAnyway2 = 18;
constexpr int kFlagNoRaise = 28, kFlagNoFocusMark = 32;
constexpr int kFlagArrowRoom = 81, kFlagSubmenuRoom = 125;
constexpr int32_t kSlotLeftArrow = 6, kSlotUpArrow = 8, kSlotDownArrow = 9;

const uint8_t* slot_image(int n) { return image_slots()[n].buffer; }

bool is_vector(const void* image) { return qe_get_image_type(image) == QE_IMAGE_VECTOR_OBJECT; }

// The state flags, draw mode and colour tables draw_icon changes, put back at
// the end of the call.
struct IconDrawScope {
  int32_t flags[3];
  int16_t mode = server_draw_mode;
  std::array<uint8_t, 16> shades = shade_table();
  std::array<uint8_t, 16> map = icon_color_map();
  IconDrawScope() : flags{test_state_flag(kFlagSmallImages), test_state_flag(kFlagDisabledByBackground), test_state_flag(kFlagNoRings)} {}
  ~IconDrawScope() {
    state_flag(kFlagSmallImages, flags[0]);
    state_flag(kFlagDisabledByBackground, flags[1]);
    state_flag(kFlagNoRings, flags[2]);
    server_draw_mode = mode;
    shade_table() = shades;
    icon_color_map() = map;
  }
};

bool in(int32_t v, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Style kinds 10 and 11 draw the arrow the image stands for.
void draw_arrow_icon(const QeRect& r, const void* image, const frame_style& f, int32_t colour, int32_t state) {
  const int32_t kind = image == slot_image(kSlotUpArrow)     ? kArrowUp
                       : image == slot_image(kSlotDownArrow) ? kArrowDown
                       : image == slot_image(kSlotLeftArrow) ? kArrowLeft
                                                             : kArrowRight;
  const int32_t width = f.width & 0xffff;
  draw_arrow_symbol(r, (f.kind & 0xff) == 11 ? -width : width, kind, colour, state == 1 ? 1 : 0, f.kind, 0);
}

// The colour tables of the flat look and of the disabled look.
void choose_colour_tables(int32_t colour, int32_t attr, int32_t handle) {
  const ButtonDesign& design = button_design();
  if (design.flat && design.button_color >= 0 && (handle & kIconHandleSelectable)) {
    fill_shade_table(design.button_color);
    shade_table()[15] = 62;
  }
  if (handle == kNoObjectHandle || (handle & kIconHandleSelectable)) return;
  if (test_state_flag(kFlagKeepDisabledColours) && !test_state_flag(kFlagDisabledAnyway2) &&
      !test_state_flag(kFlagDisabledAnyway1))
    return;
  const uint8_t* table = (attr & kIconKeepColoured) ? pale_colors : disabled_colors;
  std::copy(table, table + 16, icon_color_map().begin());
  if (colour >= 1 && colour <= 253) set_state_flag(kFlagDisabledByBackground);
}

QeRect shrink(const QeRect& r, int32_t by) { return {r.x + by, r.y + by, r.w - 2 * by, r.h - 2 * by}; }

// The background and the frame of the box; true when the frame is to
// be drawn again after the label.
bool draw_icon_box(const QeRect& r, const frame_style& f, int32_t colour, int32_t state, int32_t handle) {
  int32_t kind = f.kind & 0xff, width = f.width & 0xffff;
  if ((handle & kIconHandleRaise) && !test_state_flag(kFlagNoRaise)) {
    if (!in(kind, {4, 12, 14, 19})) kind = 2;
    const bool keeps = (kind == 0 && (state & 8)) || (in(kind, {4, 14, 19}) && state == 1);
    if (!keeps) width = 0;
    if (state == 0) colour = drawing_state().background_colour;
  }
  text_box_frame box{kind, width, {0, 0}};
  if (state == 0 && width == 0) {
    draw_text_box_rec(r, &box, colour, nullptr, 0, 0, -1);
    return false;
  }
  const bool raised = state == 0 && kind != 19;
  if (raised) set_state_flag(kFlagNoRings);
  // A pressed button shows its rings sunken.
  draw_text_box_rec(r, &box, colour, nullptr, state == 1 ? 5 : state > 2 ? 6 : 0, 0, -1);
  if (raised) clear_state_flag(kFlagNoRings);
  return raised && kind != 14 && width > 0;
}

// The height all the label's lines take in a box `width` wide.
int32_t label_height(const qe_wchar* text, int32_t width) {
  int32_t widest = 0, total = 0, most = 0, count = 0;
  measure_text_lines(text, std::max(width, 1), 1 << 20, &widest, &total, &most, &count);
  return total;
}

struct IconLayout {
  QeRect image;  // x, y lower left; w = h = the image size
  QeRect label;
};

// The image above the label.
void place_centred(IconLayout* l, const QeRect& r, const QeRect& content, const qe_wchar* text, bool vector,
                   int32_t s) {
  const int32_t line = std::max(font_state().line_height, drawing_state().cell_height);
  int32_t label = 0;
  if (text) {
    label = std::min(label_height(text, content.w), content.h - s);
    label = std::max(label, line + 2);
  }
  if (vector) {
    int32_t room = text ? content.h * 2 / 3 : content.h;
    const bool inset = content.w < r.w;
    if (inset) room -= room / 16 * (text ? 1 : 2);
    int32_t size = room, lift = 0;
    if (size > content.w) {
      size = content.w - (inset ? 2 * (content.w / 16) : 0);
      lift = (room - size) / 2;
    }
    size = std::max(size, 1);
    if (text) label = content.h - content.h * 2 / 3;
    l->image = {content.x + (content.w - size) / 2, content.y + label + lift, size, size};
    l->label = {content.x, content.y, content.w, label};
    return;
  }
  if (!text && test_state_flag(kFlagTaskbarIcons) && s == 32 && (content.w < s || content.h < s)) {
    const int32_t side = std::max(std::min(content.w, content.h), 1);
    l->image = {content.x + (content.w - side) / 2, content.y + (content.h - side) / 2, side, side};
    return;
  }
  const int32_t x = r.x + (r.w - s) / 2;
  if (!text) {
    l->image = {x, r.y + (r.h - s) / 2, s, s};
    return;
  }
  int32_t y = content.y + label;
  if (s + label < content.h) {
    y += (content.h - s - label) * 3 / 4;
    label = y - content.y;
  }
  l->image = {x, y, s, s};
  l->label = {content.x, content.y, content.w, label};
}

// The image beside the label.
void place_beside(IconLayout* l, const QeRect& r, const QeRect& content, const qe_wchar* text, int32_t attr,
                  int32_t s, int32_t margin) {
  int32_t column = s == 32 ? 40 : 24;
  if (r.h < 36 && !test_state_flag(kFlagSmallImages)) column = std::max(s, r.h - 4) + 8;
  int32_t width = content.w - column - margin + 2;
  if (text && !(attr & kIconFixedColumn))
    while (column - 2 >= s && label_height(text, width) > content.h) width += 2, column -= 2;
  const int32_t spare = (column - s) / 2, y = r.y + (r.h - s) / 2;
  if (attr & kIconRightAligned) {
    l->image = {content.x + margin + spare, y, s, s};
    l->label = {content.x + margin + column, content.y, width, content.h};
  } else {
    l->image = {content.x + content.w - margin - spare - s, y, s, s};
    l->label = {content.x, content.y, width, content.h};
  }
}

// A vector image in an object, sized to the content.
void size_vector(IconLayout* l, const QeRect& r, const QeRect& content, bool centred, int32_t attr) {
  const int32_t label = centred ? l->label.h : 0;
  int32_t s = content.h - 4 - label;
  const bool by_width = content.w - 4 < s;
  if (by_width) s = content.w - 4;
  s = std::max(s, 16);
  const int32_t middle = l->image.y + l->image.h / 2;
  l->image.y = middle - s / 2;
  l->image.w = l->image.h = s;
  if (centred || by_width) {
    l->image.x = content.x + (content.w - s) / 2;
    return;
  }
  const int32_t in = std::max((r.h - s) / 2 + 2, 0);
  if (attr & kIconRightAligned) {
    l->image.x = content.x + in;
    l->label.x = l->image.x + s + 4;
    l->label.w = std::max(content.x + content.w - l->label.x, 0);
  } else {
    l->image.x = std::min(content.x + content.w - in, content.x + content.w - s);
    l->label.x = content.x;
    l->label.w = std::max(l->image.x - content.x, 0);
  }
}

int32_t label_alignment(int32_t attr) {
  if (attr & kIconTextLeft) return 0;
  if (attr & kIconTextRight) return kAlignRight;
  return kAlignCentre;
}

bool focused(int32_t handle) {
  return handle != kNoObjectHandle && (handle & kIconHandleFocus) && !(handle & kIconHandleMovable) &&
         !test_state_flag(kFlagNoFocusMark) && design_state().settings.focus_style > 0;
}

// The drawing state with the clip and whether it applies, put back at the end.
struct KeepClip {
  int32_t on = drawing_state().clip_on;
  draw_env* env = alloc_env();
  ~KeepClip() {
    free_env(env);
    (void)set_clip_on(on);
  }
  KeepClip() = default;
  KeepClip(const KeepClip&) = delete;
  KeepClip& operator=(const KeepClip&) = delete;
};

// Sets the clip to the object rectangle within the current clip; false when
// nothing of it shows.
bool clip_to(const QeRect& r) {
  DrawingState& ds = drawing_state();
  QeRect screen{r.x + ds.origin_x, r.y + ds.origin_y, r.w, r.h};
  if (ds.clip_on && !intersect_rects(screen, ds.clip, &screen)) return false;
  if (screen.w <= 0 || screen.h <= 0) return false;
  set_clip_xywh(screen.x, screen.y, screen.w, screen.h);
  (void)set_clip_on(1);
  return true;
}

}  // namespace

int32_t draw_icon(const QeRect& r, const void* image, const void* label, int32_t colour, int32_t state,
                  const frame_style* frame, int32_t attr, int32_t handle) {
  if (icon_call_observer) {
    icon_call_observer({r, image, colour, state, frame ? *frame : frame_style{}, label, attr, handle});
    fill_area_rec(r, colour);
    return 0;
  }
  const frame_style f = frame ? *frame : frame_style{};
  if (image && ((f.kind & 0xff) == 10 || (f.kind & 0xff) == 11)) {
    draw_arrow_icon(r, image, f, colour, state);
    return 0;
  }
  IconDrawScope scope;
  if (colour == -1) colour = state != 0 ? button_design().pressed_color : button_design().button_color;
  if (colour == -1) colour = drawing_state().base_colour;
  colour &= 0x7fffffff;
  const bool vector = image && is_vector(image);
  if ((attr & kIconShrink) && !vector) set_state_flag(kFlagSmallImages);
  if (server_draw_mode != 0 && server_draw_mode != 4) server_draw_mode = 0;
  choose_colour_tables(colour, attr, handle);
  const int32_t flags = handle == kNoObjectHandle ? 0 : handle;
  // The content inside the frame.
  const int32_t inset = std::max<int32_t>(int16_t(f.width & 0xffff), 0);
  QeRect content = shrink(r, inset);
  if (test_state_flag(kFlagArrowRoom) || test_state_flag(kFlagSubmenuRoom)) content.w -= 12;
  const KeepClip keep;
  if (!clip_to(r)) return 0;
  bool final_frame = false;
  if (image) {
    frame_style box = f;
    if (handle == kNoObjectHandle && (box.width & 0xffff) == 0) box.kind = 0;
    final_frame = draw_icon_box(r, box, colour, state, flags);
  }
  const int32_t margin = r.h < 36 ? 2 : std::max((r.h - 36) / 4 + 1, 5);
  const qe_wchar* text = static_cast<const qe_wchar*>(label);
  if (text && !*text) text = nullptr;
  const int32_t s = test_state_flag(kFlagSmallImages) ? 16 : 32;
  const bool centred = attr & kIconCentred;
  IconLayout l{};
  if (centred) place_centred(&l, r, content, text, vector, s);
  else place_beside(&l, r, content, text, attr, s, margin);
  if (vector && handle != kNoObjectHandle) size_vector(&l, r, content, centred, attr);
  // Sunken and themed kinds keep a pixel clear round the content.
  const int32_t kind = f.kind & 0xff;
  if (in(kind, {5, 6, 7}) || (kind <= 9 && (flags & 0x1000004) && !(flags & 0x800000))) content = shrink(content, 1);
  // The rounded kinds' corners reach into small objects: the image keeps clear of them.
  const bool rounded_small = in(kind, {12, 13}) && ((r.w >= 21 && r.w <= 39) || (r.h >= 21 && r.h <= 39));
  if (rounded_small) l.image = shrink(l.image, std::max((std::min(r.w, r.h) - 10) / 5, 0));
  if (image) {
    const int32_t effect = handle == kNoObjectHandle && drawing_depth() > 8 ? 5 : 0;
    int32_t x = l.image.x, y = l.image.y;
    if (test_state_flag(kFlagImageHigher)) {
      ++y;
      if ((image == slot_image(kSlotUpArrow) || image == slot_image(kSlotDownArrow)) && (r.w & 1)) ++x;
    }
    draw_image_effect(effect, x, y, vector || rounded_small ? l.image.w : 32, image, -1, 1, 1);
  }
  const bool focus = focused(handle);
  if (focus && !final_frame) draw_cell_focus(content, 0);
  if (text) {
    const int32_t without = kind == 19 ? kIconHandleMovable : kIconHandleMovable | kIconHandleFocus;
    const QeRect& b = l.label;
    draw_text_lines(b.x, b.y, b.w, b.h, 0, 0, text, 0, drawing_state().text_colour, flags & ~without,
                    label_alignment(attr));
  }
  if (final_frame) {
    text_box_frame again{kind, f.width & 0xffff, {0, 0}};
    // Bit 31 keeps the inside as it is while the rings take the colour's shades.
    draw_text_box_rec(r, &again, int32_t(uint32_t(colour) | 0x80000000u), nullptr, 0, 0, -1);
    if (focus) draw_cell_focus(content, 0);
  }
  return 0;
}

void draw_image_effect(int32_t effect, int32_t x, int32_t y, int32_t size, const void* image, int32_t colour,
                       int32_t zoom_x, int32_t zoom_y) {
  if (!image) return;
  const long bytes = qe_get_image_size(image);
  if (bytes <= 0) return;
  const bool icon = bytes == long(kIconImageBytes);
  if (!icon) effect = 0;
  if (icon && test_state_flag(kFlagPressedIcons)) effect = 1;
  if (test_state_flag(kFlagSmallImages) && effect == 1) effect = 0;
  const KeepFlag tinted(kFlagMenuTinted, test_state_flag(kFlagMenuTinted));
  const std::array<uint8_t, 16> map = icon_color_map(), shades = shade_table();
  int32_t background = -1;
  if (test_state_flag(kFlagMenuTinted)) {
    if (effect == 1 || effect == 5) ++x, --y;
    if (effect == 2 || effect == 3) {
      clear_state_flag(kFlagMenuTinted);
      background = colour;
    }
  } else if (effect == 1) {
    ++x, --y;  // pressed: one pixel right and down
  } else if (effect == 2 || effect == 4) {
    int32_t c = colour == -1 ? 61 : colour;
    if (c < -1 || c > 255) {
      const uint32_t v = uint32_t(c);
      c = rgb_to_index(int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff));
    }
    const uint32_t e = palette_entry(c);
    const int32_t entry = find_palette_near(int(e >> 16 & 0xff), int(e >> 8 & 0xff), int(e & 0xff), 0, 150);
    fill_shade_table(entry >= 0 ? entry : c);
    icon_color_map() = shade_table();
  }
  draw_image_at(x, y, size, static_cast<const uint8_t*>(image), bytes, background, std::max(zoom_x, 1),
                std::max(zoom_y, 1));
  icon_color_map() = map;
  shade_table() = shades;
}

namespace {

struct EdgeColours {
  int32_t first, second;  // left and upper, right and lower
};

EdgeColours image_text_edges(int32_t state, int32_t colour) {
  int32_t light = drawing_state().light_shade, dark = drawing_state().dark_shade;
  if (colour == 15) light = dark = 7;
  if (state == 2 || state == 6) return {dark, light};
  if (state == 1 || state == 4 || state == 5 || state == 7 || state > 9) return {light, dark};
  return {colour, colour};
}

}  // namespace

void draw_image_text(int32_t x, int32_t y, const void* image, const qe_wchar* text, int32_t colour, int32_t mode,
                     int32_t zoom_x, int32_t zoom_y) {
  zoom_x = std::max(zoom_x, 1), zoom_y = std::max(zoom_y, 1);
  const int32_t state = int8_t(mode & 0xff), effect = int32_t(uint32_t(mode) >> 24);
  // -1 is no state at all, not a selected one.
  const bool selected = state != -1 && (state & 1);
  const int32_t select = design_state().select_color >= 0 ? design_state().select_color : 12;
  const int32_t saved_text = drawing_state().text_colour, saved_line = drawing_state().line_colour;
  const int32_t saved_index = drawing_state().colour_index;
  if (state != 2 && state != 3)
    draw_image_effect(effect, x, y, 32, image, selected ? select : colour, zoom_x, zoom_y);
  const bool label = text && *text;
  const int32_t ch = std::max(font_state().line_height, drawing_state().cell_height);
  const int32_t middle = x + 16 * zoom_x;
  int32_t v = 0, box_x = 0;
  if (label) {
    const int32_t tw = measure_text(text, int32_t(wlen(reinterpret_cast<const char16_t*>(text))), 1);
    v = std::max(tw, 8 * std::max(font_state().char_width, 1));
    box_x = middle - v / 2 - 2;
    if (state != 3) {
      const int32_t back = selected ? select : colour;
      if ((back & 0xff) < 254) fill_area(box_x, y - ch - 4, v + 5, ch + 3, back);
      int32_t tc = saved_text;
      if (selected && design_state().select_text_color >= 0) tc = design_state().select_text_color;
      draw_text(middle - tw / 2, y - 3, reinterpret_cast<const char16_t*>(text), tc);
    }
  }
  if (state > 1) {
    const EdgeColours e = image_text_edges(state, colour);
    const int32_t left = x - (label ? 2 : 1), right = x + 32 * zoom_x + (label ? 1 : 0);
    const int32_t top = y + 32 * zoom_y + 1, bottom = y - 1;
    if (!label) {
      draw_line_colored(left, bottom, left, top, e.first);
      draw_line_colored(left, top, right, top, e.first);
      draw_line_colored(right, top, right, bottom, e.second);
      draw_line_colored(right, bottom, left, bottom, e.second);
    } else {
      const int32_t bl = box_x - 1, br = box_x + v + 5, bb = y - ch - 5;
      draw_line_colored(left, top, right, top, e.first);
      draw_line_colored(right, top, right, bottom, e.second);
      draw_line_colored(right, bottom, br, bottom, e.second);
      draw_line_colored(br, bottom, br, bb, e.second);
      draw_line_colored(br, bb, bl, bb, e.second);
      draw_line_colored(bl, bb, bl, bottom, e.first);
      draw_line_colored(bl, bottom, left, bottom, e.first);
      draw_line_colored(left, bottom, left, top, e.first);
    }
  }
  drawing_state().text_colour = saved_text;
  (void)set_colors(saved_line, saved_index);
}

void draw_menu_icon(int32_t x, int32_t y, const void* image, int32_t text_colour, int32_t item_height) {
  (void)text_colour;
  if (!image) return;
  const int32_t in = item_height >= 32 || test_state_flag(kFlagSmallImages) ? 0 : 8;
  const int32_t side = item_height >= 32 ? 32 : 16;
  const KeepClip keep;
  if (clip_to(QeRect{x + in, y + in, side, side})) draw_image_effect(0, x, y, 32, image, -1, 1, 1);
}

}  // namespace qe
