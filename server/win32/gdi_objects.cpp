// Counted drawing objects, the pen of the line state and the colour setters.
#include "server/win32/gdi_objects.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "library/trace/debug_channel.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/windows.h"
#include "server/win32/windows_palette.h"

namespace qe {
namespace {

enum class Kind : uint8_t { Pen, Brush, Font, Region };

struct GdiObject {
  Kind kind = Kind::Pen;
  platform::Pen pen;
  platform::Brush brush;
  std::unique_ptr<platform::Font> font;
};

struct GdiState {
  std::map<GdiHandle, GdiObject> objects;
  GdiHandle next = 0x10;
  GdiHandle pen = kStockPen, brush = kStockBrush, font = kStockFont;
  GdiHandle default_brush = 0, default_pen = 0, default_font = 0;
  platform::Rop2 rop = platform::Rop2::Copy;
  platform::Rgb text_rgb{0, 0, 0};
  int32_t text_color = 0;
  int32_t text_index = 15;
  int32_t text_index_shadow = -1;
  platform::Size cell{6, 12};
};

GdiState& gdi() {
  static GdiState s;
  return s;
}

GdiHandle add(GdiObject o) {
  GdiState& g = gdi();
  const GdiHandle h = g.next++;
  g.objects.emplace(h, std::move(o));
  return h;
}

GdiObject* find(GdiHandle h, Kind kind) {
  auto it = gdi().objects.find(h);
  return it != gdi().objects.end() && it->second.kind == kind ? &it->second : nullptr;
}

platform::WindowId current_window() {
  const WindowRecords& r = window_records();
  return r.current >= 0 && r.current < r.count ? r.records[r.current].window : 0;
}

platform::Rgb rgb_of(const platform::Color& c) {
  if (c.index < 0) return c.rgb;
  return screen_state().display ? screen_state().display->system_palette()[uint8_t(c.index)] : c.rgb;
}

// Removes a handle; false for a stock object or one of another kind.
bool erase(GdiHandle h, Kind kind) {
  if (h <= kStockFont || !find(h, kind)) return false;
  GdiState& g = gdi();
  g.objects.erase(h);
  // A deleted object that is still selected leaves the DC with the stock one.
  if (g.pen == h) g.pen = kStockPen;
  if (g.brush == h) g.brush = kStockBrush;
  if (g.font == h) g.font = kStockFont;
  return true;
}

}  // namespace

GdiCounters& gdi_counters() {
  static GdiCounters c;
  return c;
}

LineState& line_state() {
  static LineState l;
  return l;
}

FillBrush& fill_brush() {
  static FillBrush b;
  return b;
}

void gdi_failed(const char* call) {
  qe_dll_printf("%s failed, %s\n", call, std::strerror(errno ? errno : EINVAL));
}

namespace {
platform::Canvas* g_shadow_canvas = nullptr;
}  // namespace

void set_shadow_canvas(platform::Canvas* canvas) {
  g_shadow_canvas = canvas;
  apply_selections();
}

platform::Canvas* shadow_canvas() { return g_shadow_canvas; }

platform::Canvas* current_canvas() {
  if (g_shadow_canvas) return g_shadow_canvas;
  const ScreenState& s = screen_state();
  return s.display ? s.display->client_canvas(current_window()) : nullptr;
}

namespace {

// The record of the current DC; none while a shadow canvas stands in for it
// (nothing is remembered for a shadow DC).
window_dc_rec* current_dc_record() {
  WindowRecords& r = window_records();
  if (g_shadow_canvas || r.current < 0 || r.current >= std::max(r.count, 1)) return nullptr;
  return &r.records[size_t(r.current)];
}

// A window's DC holds the stock objects until the server's first selection
// into it: that is what its record gives back, never the object another
// window had selected before.
void remember_first_selection() {
  window_dc_rec* rec = current_dc_record();
  if (!rec) return;
  if (!rec->previous_pen) rec->previous_pen = kStockPen;
  if (!rec->previous_brush) rec->previous_brush = kStockBrush;
  if (!rec->previous_font) rec->previous_font = kStockFont;
}

}  // namespace

void give_back_dc_objects() {
  window_dc_rec* rec = current_dc_record();
  if (!rec) return;
  if (platform::Canvas* c = current_canvas()) {
    const platform::Pen* pen = pen_of(GdiHandle(rec->previous_pen));
    if (rec->previous_pen) c->set_pen(pen ? *pen : platform::Pen{});
    const platform::Brush* brush = brush_of(GdiHandle(rec->previous_brush));
    if (rec->previous_brush) c->set_brush(brush ? *brush : platform::Brush{});
  }
  if (rec->previous_palette) select_palette(rec->window, platform::PaletteId(rec->previous_palette), true);
  rec->previous_palette = rec->previous_font = rec->previous_pen = rec->previous_brush = 0;
}

void apply_selections() {
  platform::Canvas* c = current_canvas();
  if (!c) return;
  remember_first_selection();
  const GdiState& g = gdi();
  const platform::Pen* pen = pen_of(g.pen);
  c->set_pen(pen ? *pen : platform::Pen{});
  const platform::Brush* brush = brush_of(g.brush);
  c->set_brush(brush ? *brush : platform::Brush{});
  c->set_rop2(g.rop);
  c->set_text_color(g.text_rgb);
}

const platform::Pen* pen_of(GdiHandle h) {
  const GdiObject* o = find(h, Kind::Pen);
  return o ? &o->pen : nullptr;
}
const platform::Brush* brush_of(GdiHandle h) {
  const GdiObject* o = find(h, Kind::Brush);
  return o ? &o->brush : nullptr;
}
const platform::Font* font_of(GdiHandle h) {
  const GdiObject* o = find(h, Kind::Font);
  return o ? o->font.get() : nullptr;
}
GdiHandle current_pen() { return gdi().pen; }
GdiHandle current_brush() { return gdi().brush; }
GdiHandle current_font() { return gdi().font; }

// ---------------------------------------------------------------------------
// Brushes, pens, fonts, regions.

GdiHandle CreateBrush() {
  const FillBrush& f = fill_brush();
  GdiObject o;
  o.kind = Kind::Brush;
  o.brush.style = f.style == 1 ? platform::BrushStyle::Null : platform::BrushStyle::Solid;  // BS_NULL is 1
  o.brush.color = windows_color(current_window(), f.color);
  const GdiHandle h = add(std::move(o));
  ++gdi_counters().brushes;
  return h;
}

GdiHandle SelectBrush(GdiHandle brush) {
  GdiState& g = gdi();
  if (!brush) return 0;
  if (!brush_of(brush) && brush != kStockBrush) {
    gdi_failed("SelectBrush()");
    return 0;
  }
  const GdiHandle out = g.brush;
  g.brush = brush;
  remember_first_selection();
  apply_selections();
  return out;
}

int32_t DeleteBrush(GdiHandle brush) {
  if (!erase(brush, Kind::Brush)) {
    qe_dll_printf("DeleteBrush(0x%x) failed, %s\n", brush, std::strerror(EINVAL));
    return 0;
  }
  --gdi_counters().brushes;
  return 1;
}

GdiHandle create_pen(const platform::Pen& pen) {
  GdiObject o;
  o.kind = Kind::Pen;
  o.pen = pen;
  const GdiHandle h = add(std::move(o));
  ++gdi_counters().pens;
  return h;
}

GdiHandle select_pen_object(GdiHandle pen) {
  GdiState& g = gdi();
  const GdiHandle out = g.pen;
  g.pen = pen;
  remember_first_selection();
  apply_selections();
  return out;
}

int32_t DeletePen(GdiHandle pen) {
  GdiCounters& c = gdi_counters();
  if (!erase(pen, Kind::Pen)) {
    qe_dll_printf("DeletePen(0x%x) failed, %s\n", pen, std::strerror(EINVAL));
    return c.pens;
  }
  if (c.pens > 0) --c.pens;
  for (int32_t i = 0; i < window_records().count; ++i)
    if (window_records().records[i].previous_pen == intptr_t(pen)) window_records().records[i].previous_pen = 0;
  if (c.pens != c.pens_printed) {
    debug_protocol_printf("DeletePen(0x%x), remaining=%d\n", pen, c.pens);
    c.pens_printed = c.pens;
  }
  return c.pens;
}

GdiHandle create_font(const platform::FontRequest& request) {
  auto font = platform::Font::create(request);
  if (!font) return 0;
  GdiObject o;
  o.kind = Kind::Font;
  o.font = std::move(font);
  const GdiHandle h = add(std::move(o));
  ++gdi_counters().fonts;
  return h;
}

GdiHandle SelectFont(int32_t, GdiHandle font) {
  GdiState& g = gdi();
  if (!font_of(font) && font != kStockFont) {
    gdi_failed("SelectFont()");
    return 0;
  }
  const GdiHandle out = g.font;
  g.font = font;
  remember_first_selection();
  return out;
}

int32_t DeleteFont(GdiHandle font) {
  if (!erase(font, Kind::Font)) {
    qe_dll_printf("DeleteFont(0x%x) failed, %s\n", font, std::strerror(EINVAL));
    return 0;
  }
  --gdi_counters().fonts;
  return 1;
}

int32_t DeleteRgn(GdiHandle region) {
  // The region counter falls also when the deletion fails.
  --gdi_counters().regions;
  if (!erase(region, Kind::Region)) {
    gdi_failed("DeleteRgn()");
    return 0;
  }
  return 1;
}

GdiHandle select_object_checked(int32_t dc, GdiHandle object) {
  if (!object) return 0;
  if (pen_of(object) || object == kStockPen) return select_pen_object(object);
  if (brush_of(object) || object == kStockBrush) return SelectBrush(object);
  if (font_of(object) || object == kStockFont) return SelectFont(dc, object);
  qe_dll_printf("SelectObject(hdc=0x%x,hgdiobj=0x%x)=0x%x, %s\n", uint32_t(dc), object, 0u, std::strerror(EINVAL));
  return 0;
}

// ---------------------------------------------------------------------------
// The line state's pen and the colour setters.

namespace {

// PS_ codes kept in the low byte of the line style.
constexpr int32_t kPsSolid = 0, kPsDash = 1, kPsDashDot = 3, kPsDashDotDot = 4, kPsAlternate = 8;

platform::PenStyle style_of(int32_t ps) {
  switch (ps) {
    case kPsDash: return platform::PenStyle::Dash;
    case kPsDashDot: return platform::PenStyle::DashDot;
    case kPsDashDotDot: return platform::PenStyle::DashDotDot;
    case kPsAlternate: return platform::PenStyle::Alternate;
    default: return platform::PenStyle::Solid;
  }
}

}  // namespace

void select_pen() {
  if (!current_canvas()) return;
  const LineState& l = line_state();
  platform::Pen pen;
  pen.color = windows_color(current_window(), l.color);
  const int32_t w = l.width < 0 ? 1 : l.width;
  if (w <= 1) {
    // Cosmetic: one pixel, flat ends; width 0 draws nothing.
    pen.width = 1;
    pen.style = w <= 0 ? platform::PenStyle::Null : style_of(l.style & 0xff);
    pen.cap = platform::LineCap::Flat;
    pen.join = platform::LineJoin::Bevel;
  } else {
    pen.width = w;
    pen.style = platform::PenStyle::Solid;
    const int32_t ends = l.style & 0xff000;
    pen.cap = ends == 0x2000 ? platform::LineCap::Flat : ends == 0x4000 ? platform::LineCap::Square
                                                                        : platform::LineCap::Round;
    pen.join = ends == 0x2000 || ends == 0x4000 ? platform::LineJoin::Bevel : platform::LineJoin::Round;
  }
  const GdiHandle fresh = create_pen(pen);
  const GdiHandle out = select_pen_object(fresh);
  if (out != fresh && out > kStockFont) DeletePen(out);
}

int32_t set_line_width(int32_t width) {
  line_state().width = width <= 0 ? 1 : width;
  select_pen();
  return line_state().width;
}

int32_t set_line_style(int32_t style) {
  if (style == -1) return -1;
  LineState& l = line_state();
  int32_t ps = kPsSolid;
  switch (style & 0xff) {
    case 1: ps = kPsDash; break;
    case 2: ps = kPsAlternate; break;
    case 3: ps = kPsDashDot; break;
    case 4: ps = kPsDashDotDot; break;
    default: break;
  }
  const int32_t mapped = (style & ~0xff) | ps;
  if (mapped != l.style) {
    l.style = mapped;
    select_pen();
  }
  return style & ~0xff;
}

void set_line_color(int32_t colour, int32_t index) {
  LineState& l = line_state();
  if (index >= 0) l.color_index = index > screen_state().colors - 1 ? 15 : index;
  if (colour != -1) {
    l.color = colour;
    select_pen();
  }
}

int32_t set_text_color(int32_t colour, int32_t index) {
  GdiState& g = gdi();
  if (colour == -1) return 0;
  const int32_t previous = g.text_color;
  if (colour >= -128 && colour <= -1) colour &= 0xff;
  g.text_color = colour;
  g.text_rgb = rgb_of(windows_color(current_window(), colour));
  apply_selections();
  if (index == -1) return previous;
  g.text_index = index < 0 || index >= screen_state().colors ? 0 : index;
  if (g.text_index_shadow != -1) g.text_index_shadow = g.text_index;
  return previous;
}

int32_t set_draw_mode(int32_t mode) {
  static constexpr platform::Rop2 kRops[] = {platform::Rop2::Copy, platform::Rop2::Xor, platform::Rop2::And,
                                             platform::Rop2::Or};
  if ((mode < 0 || mode > 4) && mode != kModePixelList) return 0;
  if (mode == kModeAlpha && blend_table()[255][255] == 0) make_blend_table();
  if (cur_shadow_display) cur_shadow_display->draw_mode = int16_t(mode);
  server_draw_mode = int16_t(mode);
  if (mode == kModeAlpha || mode == kModePixelList) return mode;
  gdi().rop = kRops[mode];
  apply_selections();
  return mode;
}

int32_t pack_rgb(int first, int second, int third) {
  return int32_t(uint32_t(third & 0xff) << 16 | uint32_t(first & 0xff) << 8 | uint32_t(second & 0xff));
}

// ---------------------------------------------------------------------------
// The default objects of display opening and closing.

void create_default_objects() {
  GdiState& g = gdi();
  g.pen = kStockPen, g.brush = kStockBrush, g.font = kStockFont;
  fill_brush() = FillBrush{};
  g.default_brush = CreateBrush();
  if (!g.default_brush) gdi_failed("CreateBrush()");
  else if (!SelectBrush(g.default_brush)) gdi_failed("SelectBrush()");

  platform::Pen pen;
  pen.color = windows_color(current_window(), 0);
  g.default_pen = create_pen(pen);
  select_pen_object(g.default_pen);

  platform::FontRequest request;
  request.height = 8;
  request.width = 6;
  request.weight = 400;
  request.charset = 255;  // OEM
  g.default_font = create_font(request);
  if (g.default_font) {
    SelectFont(0, g.default_font);
    const platform::TextMetrics& m = font_of(g.default_font)->metrics();
    g.cell = {m.ave_char_width, m.height};
  } else {
    gdi_failed("CreateFont()");
  }
  const platform::Color text = windows_color(current_window(), 0);
  g.text_rgb = rgb_of(text);
  g.text_color = 0;
  g.text_index = screen_state().colors > 15 ? 15 : 0;
  apply_selections();
}

void delete_default_objects() {
  GdiState& g = gdi();
  const GdiHandle font = SelectFont(0, kStockFont);
  if (font > kStockFont) DeleteFont(font);
  const GdiHandle pen = select_pen_object(kStockPen);
  if (pen > kStockFont) DeletePen(pen);
  const GdiHandle brush = SelectBrush(kStockBrush);
  if (brush > kStockFont) DeleteBrush(brush);
  g.default_brush = g.default_pen = g.default_font = 0;
}

platform::Size default_char_cell() { return gdi().cell; }

}  // namespace qe
