#include "server/render/group_boxes.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "server/core/core_tables.h"
#include "server/forms/draw_env.h"
#include "server/forms/style_box.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/box_fills.h"
#include "server/render/frames.h"
#include "server/render/object_text_boxes.h"
#include "server/render/text_boxes.h"
#include "server/text/font_cache.h"
#include "server/render/display_rec.h"
#include "server/render/visible_pieces.h"
#include "server/vector/cover_rects.h"
#include "server/win32/text_metrics.h"

#include "server/core/standin_server.h"
#include "server/objects/lookup.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

int32_t dark_of(int32_t colour) {
  int32_t d = colour;
  shade_colors(colour, nullptr, &d);
  return d;
}

// The palette colour nearest to three quarters of the colour's components.
int32_t three_quarters(int32_t colour) {
  const uint32_t e = palette_entry(colour);
  return find_palette_rgb(int(e >> 16 & 0xff) * 3 / 4, int(e >> 8 & 0xff) * 3 / 4, int(e & 0xff) * 3 / 4, 0);
}

}  // namespace

GroupBoxColors group_box_colors(obj_rec* o, const frame_style& f) {
  GroupBoxColors c{};
  c.background = object_color(o);
  if (o->typ == QE_REGISTER) c.second = o->ext_data[2];
  else c.second = int8_t(o->event_mode) == -1 ? c.background : int8_t(o->event_mode);
  const bool own_caption = o->active_color != 0xff;
  c.caption = own_caption ? o->active_color : design_looks().group_box_color;
  if (c.caption == -1) c.caption = c.background;
  if (f.kind == 14 || f.kind == 17) c.caption = dark_of(c.caption);
  // Without a caption colour of its own the frame still shows on its background.
  if (!own_caption && c.caption == c.background && (f.width < 1 || f.kind == 7))
    c.caption = three_quarters(c.background);
  return c;
}

void draw_group_frame_lines(obj_rec* o, const frame_style& f, const GroupBoxColors& c) {
  if (f.width < 0) return;
  const int32_t line = c.caption == c.background ? dark_of(c.caption) : c.caption;
  const int32_t x = o->x, y = o->y, w = o->width, h = o->height;
  for (int32_t i = 0; i < f.width && 2 * i < w && 2 * i < h; ++i) {
    fill_area(x + i, y + i, w - 2 * i, 1, line);
    fill_area(x + i, y + h - 1 - i, w - 2 * i, 1, line);
    fill_area(x + i, y + i, 1, h - 2 * i, line);
    fill_area(x + w - 1 - i, y + i, 1, h - 2 * i, line);
  }
  const int32_t inner_w = w - 2 * f.width, inner_h = h - 2 * f.width;
  if (o->color != 0xfe && inner_w > 0 && inner_h > 0)
    fill_area(x + f.width, y + f.width, inner_w, inner_h, c.background);
  for (int flag : {97, 119, 120, 121}) clear_state_flag(flag);
}

}  // namespace qe

namespace qe {
namespace {

constexpr int kFlagCaptionBox = 99, kFlagGradientAlongX = 97;
constexpr int kFlagCoverCaption = 183, kFlagCoverCaption2 = 225;
constexpr int kFlagTopWindowsOnly = 172;
constexpr uint32_t kAttrNoFrame = 0x800, kAttrRegisterContainer = 0x4000000;
constexpr int32_t kSeeThrough = 254;

// Puts state flags back as they were when the scope began.
class FlagsKept {
 public:
  explicit FlagsKept(std::initializer_list<int> flags) {
    for (int f : flags) kept_.push_back({f, test_state_flag(f)});
  }
  ~FlagsKept() {
    for (const auto& [f, was] : kept_) {
      if (was) set_state_flag(f);
      else clear_state_flag(f);
    }
  }
  FlagsKept(const FlagsKept&) = delete;
  FlagsKept& operator=(const FlagsKept&) = delete;

 private:
  std::vector<std::pair<int, int32_t>> kept_;
};

void ring(const QeRect& r, int32_t colour) {
  if (r.w <= 0 || r.h <= 0) return;
  fill_area(r.x, r.y, r.w, 1, colour);
  fill_area(r.x, r.y + r.h - 1, r.w, 1, colour);
  fill_area(r.x, r.y, 1, r.h, colour);
  fill_area(r.x + r.w - 1, r.y, 1, r.h, colour);
}

int32_t average_char_width() {
  const FontState& f = font_state();
  return f.char_width > 0 ? f.char_width : std::max(f.height / 2, 1);
}

int32_t design_frame0_kind() {
  const frame_style* t = core_tables().frame_styles;
  return t ? t[0].kind & 0xff : 0;
}

bool design_frame0_filled() {
  const int32_t k = design_frame0_kind();
  return k == 4 || k == 14;
}

int32_t mix(int32_t a, int32_t b, int wa, int wb) {
  const uint32_t ea = palette_entry(a), eb = palette_entry(b);
  const auto ch = [&](int s) { return int((ea >> s & 0xff) * wa + (eb >> s & 0xff) * wb) / (wa + wb); };
  return find_palette_rgb(ch(16), ch(8), ch(0), 0);
}

const qe_wchar* caption_text(const obj_rec* o) {
  if (o->text < 0) return nullptr;
  const auto* t = reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o));
  return t && *t ? t : nullptr;
}

// The frame entry and whether the frame counts as see-through (registers).
frame_style group_frame(obj_rec* o, bool* transparent) {
  frame_style f{};
  *transparent = false;
  if (o->typ == QE_REGISTER) {
    const frame_style* t = core_tables().frame_styles;
    if (t) f = t[4];
    *transparent = (o->attr & (kAttrRegisterContainer | kAttrNoFrame)) && o->color == 0xfe;
  } else {
    (void)object_frame_style(o, &f);
  }
  return f;
}

struct GroupBox {
  obj_rec* o;
  frame_style f;
  int32_t kind;  // without the blend bit
  bool blend;
  GroupBoxColors c;
  const qe_wchar* text;
  int32_t e;  // caption height
  int32_t width() const { return std::max(f.width & 0xffff, 0); }
};

// Kinds 0, 2, 8 and 9: a caption box above a 3D frame.
void draw_boxed(GroupBox& g) {
  obj_rec* o = g.o;
  if (g.kind == 0 || g.kind == 2) g.kind = design_frame0_filled() ? 4 : 2;
  FlagsKept kept{kFlagCaptionBox};
  set_state_flag(kFlagCaptionBox);
  const int32_t caption_h = g.text ? std::min(g.e + 2 * g.width(), o->height) : 0;
  if (g.text) {
    frame_style style{g.kind, g.f.width, g.f.color_1, g.f.color_2};
    if (g.kind == 9) style.kind = 8, style.width = g.width() == 1 ? 2 : style.width;
    std::u16string spaced;
    const qe_wchar* t = g.text;
    int32_t align = kAlignCentre;
    if (g.width() == 0) {  // no frame: left-aligned after a space
      spaced = u" " + std::u16string(reinterpret_cast<const char16_t*>(g.text));
      t = reinterpret_cast<const qe_wchar*>(spaced.c_str());
      align = 0;
    }
    draw_object_text_box(o, o->x, o->y + o->height - caption_h, o->width, caption_h, g.c.background, t, 0, &style,
                         align, o->attr);
  }
  const text_box_frame frame{g.kind, g.f.width, {g.f.color_1, g.f.color_2}};
  draw_text_box(o->x, o->y, o->width, o->height - caption_h, &frame, g.c.background, nullptr, g.kind == 2 ? 1 : 0,
                0, drawing_state().text_colour);
}

// Kinds 14 to 17: a rounded box with a caption bar.
void draw_rounded(GroupBox& g) {
  obj_rec* o = g.o;
  const bool lines = g.kind == 17;
  if (lines) g.kind = 14;
  const int32_t box_h = o->height - (g.kind == 14 ? g.e / 2 : 0);
  int32_t second = -1;
  if (g.blend) second = g.c.second >= 1 && g.c.second <= 149 ? g.c.second : mix(g.c.background, dark_of(g.c.background), 1, 1);
  draw_round_box(o->x, o->y, o->width, box_h, lines ? 0 : g.width(), g.c.background, second, 0);
  if (lines)
    for (int32_t i = 0; i < g.width() && 2 * i < o->width && 2 * i < box_h; ++i)
      ring(QeRect{o->x + i, o->y + i, o->width - 2 * i, box_h - 2 * i}, g.c.caption);
  if (g.kind == 14 && box_h < o->height)
    fill_object_background(o, o->x, o->y + box_h, o->width, o->height - box_h, kSeeThrough);
  if (!g.text) return;
  const int32_t top = o->y + o->height;
  QeRect bar{o->x, top - g.e, o->width, g.e};
  if (g.kind == 15 || g.kind == 16) {
    if (g.width() >= 1) bar = {o->x + 1, top - g.e - 1, o->width - (g.width() + 2), g.e};
    else bar = {o->x, top - g.e - 1, o->width, g.e + 1};
  }
  const int32_t cw = average_char_width();
  int32_t text_x = bar.x + 5, text_y = bar.y;
  if (g.kind == 14) {
    const int32_t w = std::min(text_width(g.text) + 3 * cw, o->width);
    bar = {o->x + 8, top - g.e, std::min(w, o->width - 8), g.e};
    frame_desc f{bar.w, bar.h, 0, 1, 1, 0, g.c.caption, -1, -1};
    fill_area(bar.x, bar.y, bar.w, bar.h, g.c.caption);
    draw_3d_frame(f, bar.x, bar.y);
    text_x = o->x + 13;
  } else if (g.kind == 15) {
    fill_area(bar.x, bar.y, bar.w, bar.h, g.c.background);
    if (g.width() >= 1) {
      FlagsKept kept{kFlagGradientAlongX};
      set_state_flag(kFlagGradientAlongX);
      fill_box(bar.x, bar.y, bar.w / 2, bar.h, dark_of(g.c.caption), g.c.background);
    }
    text_y += 1;
  } else {
    if (g.width() >= 2 && server_palette().depth > 8) fill_box(bar.x, bar.y, bar.w, bar.h, dark_of(g.c.caption), g.c.caption);
    else fill_area(bar.x, bar.y, bar.w, bar.h, g.c.caption);
    text_y += 2;
  }
  const text_box_frame none{8, 0, {0, 0}};
  draw_text_box(text_x, text_y, bar.w - 8, g.e, &none, -2, g.text, 0, 0, 7);
}

// Leaves the caption out of the frame drawing. Drawing into a shadow copy,
// the cover sits directly above the current window with the windows above
// cut away, so that only the caption covers the window meanwhile.
CoverSaved* cover_caption(const QeRect& screen) {
  if (!cur_shadow_display) return push_cover_rects(&screen);
  const int32_t saved_top = top_window_index;
  FlagsKept kept{kFlagTopWindowsOnly};
  top_window_index = current_window();
  set_state_flag(kFlagTopWindowsOnly);
  CoverSaved* cover = push_cover_rects(&screen);
  top_window_index = saved_top;
  return cover;
}

// Kinds 5, 6, 7 and the others: an etched frame with the caption on its top edge.
void draw_etched(GroupBox& g) {
  obj_rec* o = g.o;
  const int32_t gb_back = design_group_box_background();
  const bool own_colour = o->color != 0xff && o->color != 0xfe;
  QeRect frame{o->x, o->y, o->width, o->height - g.e};
  const bool raise = g.kind >= 5 && g.kind <= 7 && !own_colour && gb_back == -1;
  if (raise) frame.h += g.e / 2 - 2;
  const int32_t top = o->y + o->height;
  if (own_colour || gb_back != -1 || raise)
    fill_object_background(o, o->x, frame.y + frame.h, o->width, top - (frame.y + frame.h), kSeeThrough);
  int32_t fill = o->color == 0xff ? gb_back : o->color;
  if (fill == -1) fill = drawing_state().base_colour;
  if (!object_is_transparent(o) && o->color != 0xfe) {
    const int32_t in = std::min(g.width(), 3);
    if (g.blend)
      fill_box(frame.x + in, frame.y + in, frame.w - 2 * in, frame.h - 2 * in, fill,
               mix(fill, dark_of(g.c.background), 3, 1));
    else
      fill_area(frame.x + in, frame.y + in, frame.w - 2 * in, frame.h - 2 * in, fill);
    if (design_frame0_filled()) clear_box_corners(o, frame.x, frame.y, frame.w, frame.h, g.width() + 1, kSeeThrough);
  } else {
    fill_object_background(o, frame.x, frame.y, frame.w, frame.h, kSeeThrough);
  }
  CoverSaved* cover = nullptr;
  FlagsKept kept{kFlagCoverCaption, kFlagCoverCaption2};
  if (g.text) {
    const bool coloured = own_colour || gb_back != -1;
    const int32_t cw = average_char_width();
    QeRect cap{};
    frame_style style{8, 0, 0, 0};
    int32_t back = object_is_transparent(o) ? -1 : drawing_state().base_colour;
    const int32_t w = etched_caption_width(o, text_width(g.text), cw, coloured);
    if (coloured) {
      cap = {o->x, top - g.e, w, g.e};
      style = {design_frame0_kind(), 0, 0, 0};
      back = kSeeThrough;
    } else {
      cap = {o->x + 8, top - g.e - 4, w, g.e + 4};
    }
    draw_object_text_box(o, cap.x, cap.y, cap.w, cap.h, back, g.text, 0, &style, kAlignCentre, o->attr);
    const DrawingState& ds = drawing_state();
    const QeRect screen{cap.x + ds.origin_x, cap.y + ds.origin_y, cap.w, cap.h};
    set_state_flag(kFlagCoverCaption);
    set_state_flag(kFlagCoverCaption2);
    cover = cover_caption(screen);
  }
  int32_t light = g.c.caption, dark = g.c.caption;
  if (g.kind != 7) {
    shade_colors(g.c.caption, &light, &dark);
    if (g.kind != 5) std::swap(light, dark);  // dark edge first
  }
  const int32_t indent = design_frame0_filled() ? g.width() + 2 : 0;
  draw_round_frame(frame.x, frame.y, frame.w, frame.h, g.width(), indent, g.width() / 2, g.c.caption, light, dark, 0);
  if (cover) pop_cover_rects(cover);
}

}  // namespace

int32_t& design_group_box_background() {
  static int32_t colour = -1;
  return colour;
}

int32_t group_caption_height(const qe_wchar* text, int32_t kind) {
  if (!text || !*text || kind == 4) return 0;
  const FontState& f = font_state();
  const int32_t h = f.line_height > 0 ? f.line_height : f.height;
  return (h + 2) & ~1;
}

int32_t etched_caption_width(const obj_rec* o, int32_t text_w, int32_t char_w, bool own_colour) {
  const int32_t w = std::min(o->width - 16, text_w + 2 * char_w) - char_w;
  return std::max(w + (own_colour ? 4 : 0), 0);
}

void draw_group_box(obj_rec* o) {
  if (!o || o->width <= 0 || o->height <= 0) return;
  bool transparent = false;
  GroupBox g{o, group_frame(o, &transparent), 0, false, {}, nullptr, 0};
  g.kind = g.f.kind & 0xff;
  g.blend = (g.f.kind & 0x100) && server_palette().depth > 8;
  g.c = group_box_colors(o, frame_style{g.kind, g.f.width, g.f.color_1, g.f.color_2});
  g.text = caption_text(o);
  g.e = group_caption_height(g.text, g.kind);
  if (g.e > o->height) g.e = o->height;
  const DrawingState saved = drawing_state();
  if (transparent) g.f.width = 0;
  switch (g.kind) {
    case 0: case 2: case 8: case 9: draw_boxed(g); break;
    case 14: case 15: case 16: case 17: draw_rounded(g); break;
    case 18: draw_group_frame_lines(o, g.f, g.c); break;
    default: draw_etched(g); break;
  }
  for (int flag : {97, 119, 120, 121}) clear_state_flag(flag);
  drawing_state() = saved;
}

int32_t draw_group_box_obj(obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
  draw_group_box(o);
  return 1;
}

}  // namespace qe
