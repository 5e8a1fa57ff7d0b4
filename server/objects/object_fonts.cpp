// Object fonts, zoom and styles, and the command that tells a client an
// object's font.
#include "server/objects/object_fonts.h"

#include <algorithm>

#include "library/core/heap.h"
#include "server/core/core_tables.h"
#include "server/core/design_colors.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/forms/theme_styles.h"
#include "server/objects/lookup.h"
#include "server/objects/window_areas.h"
#include "server/render/object_colors.h"
#include "server/text/font_cache.h"
#include "server/win32/gdi_objects.h"

namespace qe {
namespace {

constexpr int32_t kZoomUnit = 10000;
constexpr int32_t kNotZoomed = 1000;
constexpr int32_t kMinFontHeight = 8;
constexpr int32_t kMaxScaledSize = 254;

struct FontDefaults {
  int32_t size;
  int32_t font;
};

// The design's font for objects of a type.
FontDefaults type_defaults(int16_t type) {
  const design_header& d = design_state().settings;
  switch (type) {
    case QE_L_BOX:
    case QE_I_BOX:
      return {d.list_font_height, d.list_font_type};
    case 15:
    case 16:
      return {d.menu_font_height, d.menu_font_type};
    case 24:
      // The group font word: byte 0 the height, byte 1 the type.
      return {d.group_font & 0xFF, (d.group_font >> 8) & 0xFF};
    default:
      return {d.font_height, d.font_type};
  }
}

const obj_rec* window_head(const obj_rec* window, const obj_rec* object) {
  if (window && window->typ == QE_FIRSTOBJECT) return window;
  return object ? tree_head(const_cast<obj_rec*>(object)) : nullptr;
}

int32_t modulo_256(int32_t v) { return v & 0xFF; }

FrameLine text_line(const control_style& s, int first) { return {s.word[first], s.word[first + 1]}; }

// The zoom byte at `shift` of v_pos: 0 and 0xFF are made 1.
double zoom_factor(obj_rec* object, int shift, bool x_axis) {
  uint32_t v = uint32_t(object->v_pos);
  uint32_t byte = (v >> shift) & 0xFF;
  if (byte == 0 || byte == 0xFF) {
    byte = 1;
    object->v_pos = int32_t((v & ~(0xFFu << shift)) | (1u << shift));
  }
  double factor = byte;
  if (byte == 1 && obj_zoom_active(nullptr, object)) {
    const int32_t design = x_axis ? object->design_rect[2] : object->design_rect[3];
    const int32_t now = x_axis ? object->width : object->height;
    factor = design > 0 ? double(now) / design : 1.0;
  }
  return factor == 0 ? 1.0 : factor;
}

}  // namespace

int32_t obj_zoom_active(const obj_rec* window, const obj_rec* object) {
  const obj_rec* head = window_head(window, object);
  if (!head || !object) return 0;
  const bool head_zoom = (head->attr & 0x8000C000u) == 0x8000C000u;
  const bool own_zoom = (object->attr & 0x80000000u) &&
                        (object->width != object->design_rect[2] || object->height != object->design_rect[3]);
  if (!head_zoom && !own_zoom) return 0;
  if (head->design_rect[3] == head->height) return 0;
  if (object->design_rect[2] <= 0 || object->design_rect[3] <= 0) return 0;
  if (!(head->attr & 0x80000000u) && !(object->attr & 0x80000000u)) return 0;
  if (head->event_mode != 0 && (head->attr & 0x2000)) return 0;
  return 1;
}

int32_t scale_font_size(const obj_rec* window, const obj_rec* object, int32_t size) {
  if (size < -1 || size > 255) size = modulo_256(size);
  if (object && object->zoom > kNotZoomed) size = int32_t(int64_t{size} * object->zoom / kZoomUnit);
  size = std::min(size, kMaxScaledSize);
  const obj_rec* head = window_head(window, object);
  if (object && obj_zoom_active(head, object)) {
    const int32_t c = head->design_rect[3] ? int32_t(int64_t{head->height} * object->design_rect[3] /
                                                      head->design_rect[3])
                                            : object->design_rect[3];
    if (size == -1) size = object->font_height != 0xFF ? object->font_height : design_state().settings.font_height;
    return std::min(c, int32_t(int64_t{c} * size / object->design_rect[3]));
  }
  if (head && window_is_scaled(head) && in_scaled_group(object)) size = scale_percent(size);
  return size;
}

void obj_font_and_size(const obj_rec* object, int32_t* size, int32_t* font) {
  *size = *font = -1;
  if (!object) return;
  const FontDefaults defaults = type_defaults(object->typ);
  int32_t s = object->font_height;
  const bool menu = object->typ == 15 || object->typ == 16;
  if (s == 0 || s == 0xFF) {
    s = defaults.size;
    if (menu) {
      // The menu font, at its own size: menus are never zoomed.
      *size = s;
      *font = defaults.font;
      return;
    }
  } else if (s < kMinFontHeight) {
    s = kMinFontHeight;
  }
  int32_t f;
  if (object->font_type < 248) {
    f = get_obj_font_id(object);
  } else {
    f = defaults.font;
    if ((object->font_type & 7) != 7) f |= object->font_type & 7;
  }
  *size = scale_font_size(nullptr, object, s);
  *font = f;
}

int32_t select_obj_font(const obj_rec* object, int32_t foreground, int32_t background) {
  if (!object) return -1;
  const int16_t type = object->typ;
  if (type == 23 || (type >= 25 && type <= 30)) return 0;
  int32_t size, font;
  obj_font_and_size(object, &size, &font);
  const design_header& d = design_state().settings;
  if (type == QE_L_BOX) {
    if (foreground == -1) foreground = object->font_fcolor != 0xFF ? object->font_fcolor : d.text_color;
    if (background == -1) background = object->color != 0xFF ? object->color : d.list_color;
    set_text_color(foreground, background);
  } else if (type == 24 && (object->design == 255 || object->design == 4) && foreground == -1) {
    set_text_color(d.text_color, background);
  } else if (background != -1) {
    set_text_color(-1, background);
  }
  FontState& current = font_state();
  if (size == -1) size = current.height;
  if (font == -1) font = current.type;
  if (size >= -256 && size <= -2) size = modulo_256(size);
  current.height = size;
  current.type = font;
  return LoadFont(std::max(size, kMinFontHeight), nullptr, font);
}

const frame_style* get_frame_style(const obj_rec* object, int32_t number) {
  frame_style* table = core_tables().frame_styles;
  if ((number & 0x80) && object) {
    // The object's own frame, in the one record kept for it.
    static frame_style own;
    own = frame_style{};
    object_frame_style(const_cast<obj_rec*>(object), &own);
    return &own;
  }
  if (!table || number < 0 || number >= kFrameStyleCount) return nullptr;
  return &table[number];
}

const design_style* get_obj_style(const obj_rec* object) {
  design_style* table = core_tables().design_styles;
  if (!object || !table) return nullptr;
  if (object->typ == QE_REGISTER) return &table[4];
  return object->design < kDesignStyleCount ? &table[object->design] : nullptr;
}

int32_t get_text_box(const obj_rec* object, int32_t x, int32_t y, int32_t width, int32_t height, int32_t,
                     int32_t, int32_t kind, int32_t* out) {
  control_style* styles = core_tables().text_styles;
  if (!styles || !out || kind < 0 || kind >= kTextStyleCount) return -1;
  const control_style& s = styles[kind];
  const int32_t flags = design_state().settings.flags_a;
  int32_t result = 0;
  if (flags & 0x100) {
    const int32_t m = ((flags & 0x4) || s.word[14] == 4) ? 2 : s.word[15];
    x += m, y += m, width -= 2 * m, height -= 2 * m;
    result = s.word[14] == 4 ? 2 : 0;
  }
  int32_t b = s.word[18];
  if (b == 0 && core_tables().design_styles) b = core_tables().design_styles[0].word[27] & 0xFF;
  if (object && object->design_rect[3] > 0 && object->height > object->design_rect[3])
    b = int32_t(int64_t{b} * object->height / object->design_rect[3]);
  const int32_t e = s.word[10] <= 7 && s.word[10] != 2 && s.word[10] != 4 ? 1 : 0;
  auto put = [out](int at, int32_t a, int32_t bb, int32_t c, int32_t d) {
    out[at] = a, out[at + 1] = bb, out[at + 2] = c, out[at + 3] = d;
  };
  put(0, x, y, b + e, height);
  put(4, x + width - b - e, y, b + e, height);
  switch (kind) {
    case 0:
    case 3:
      put(8, x + b, y, width - 2 * b - e + both_lines_drawn(text_line(s, 14), text_line(s, 10)), height);
      break;
    case 2:
    case 5:
      put(8, x, y, width - b, height);
      put(0, -1, -1, -1, -1);
      break;
    case 8:
    case 9:
      put(8, x, y, width - b, height);
      put(0, x + width - b - e, y, b + e, height / 2);
      put(4, x + width - b - e, y + height / 2, b + e, height / 2);
      break;
    default: {
      const int32_t q = both_lines_drawn(text_line(s, 0), text_line(s, 10));
      put(12, x + b - q + e, y, width + 2 * (q - b), 8);
      put(8, out[12], y + 8, out[14], height - 8);
      break;
    }
  }
  return result;
}

double get_obj_zoom_x(obj_rec* object) { return object ? zoom_factor(object, 16, true) : 1.0; }
double get_obj_zoom_y(obj_rec* object) { return object ? zoom_factor(object, 24, false) : 1.0; }

namespace handlers {

int32_t get_obj_font(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  int32_t size, font;
  obj_font_and_size(r, &size, &font);
  for (auto [out, value] : {std::pair{c.arg[2], size}, {c.arg[3], font}})
    if (_qe_addr_check(out) && !c.reply(out, value)) return fail_request(kWrongAddress, __LINE__);
  return size;
}

}  // namespace handlers
}  // namespace qe
