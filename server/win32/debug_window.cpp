// The debug output window. It paints the reader's ring of the debug channel
// directly; the channel tells it of each new line. The display has no native
// scroll bars, so the window draws a vertical and a horizontal bar inside its
// client area and works them itself.
#include "server/win32/debug_window.h"

#include <algorithm>
#include <memory>
#include <string>

#include "library/files/dirs.h"
#include "library/text/text.h"
#include "library/trace/debug_channel.h"
#include "platform/font.h"
#include "server/win32/display_open.h"
#include "server/win32/system_colors.h"
#include "server/win32/window_proc.h"
#include "server/win32/windows_fonts.h"

namespace qe {
namespace {

constexpr char kClassName[] = "DisplayClass";
constexpr char16_t kTitle[] = u"Sarvint9";
constexpr platform::Rgb kTextColor{0xC0, 0xC0, 0xC0};
constexpr platform::Rgb kBackground{0, 0, 0};
constexpr int32_t kBar = 14;         // thickness of the scroll bars
constexpr int32_t kMinThumb = 8;
constexpr int32_t kMinSide = 4 * kBar;  // room for both bars' arrows and the text
// The ring's lines and the empty row before and after them.
constexpr int32_t kScrollSpan = DebugLineRing::kLines + 2;
constexpr int32_t kPageColumns = 8;
constexpr int32_t kWheelLines = 3;

enum class Axis { Vertical, Horizontal };
enum class Step { LineBack, LineOn, PageBack, PageOn, Start, End };

struct ScrollAxis {
  int32_t pos = 0;
  int32_t max = 0;
  int32_t visible = 0;  // whole rows (columns) in view
};

struct DebugWindow {
  platform::WindowId id = platform::kNoWindow;
  std::unique_ptr<platform::Font> font;
  int32_t char_width = 8;
  int32_t line_height = 16;
  platform::Size client;
  ScrollAxis v, h;
  int32_t lines_seen = 0;  // the ring's count when a line last came
  bool dragging = false;   // a thumb follows the pointer
  Axis drag_axis = Axis::Vertical;
  int32_t drag_grab = 0;  // pointer offset into the thumb along the bar
};

DebugWindow& window() {
  static DebugWindow w;
  return w;
}

platform::Display* display() { return screen_state().display.get(); }

// ---------------------------------------------------------------------------
// Geometry.

platform::Rect text_area(const DebugWindow& w) {
  return {0, 0, std::max(0, w.client.w - kBar), std::max(0, w.client.h - kBar)};
}

platform::Rect bar_rect(const DebugWindow& w, Axis axis) {
  const platform::Rect t = text_area(w);
  return axis == Axis::Vertical ? platform::Rect{t.right, 0, w.client.w, t.bottom}
                                : platform::Rect{0, t.bottom, t.right, w.client.h};
}

ScrollAxis& axis_of(DebugWindow& w, Axis axis) { return axis == Axis::Vertical ? w.v : w.h; }

int32_t along_start(const platform::Rect& r, Axis axis) { return axis == Axis::Vertical ? r.top : r.left; }
int32_t along_end(const platform::Rect& r, Axis axis) { return axis == Axis::Vertical ? r.bottom : r.right; }
int32_t along(platform::Point p, Axis axis) { return axis == Axis::Vertical ? p.y : p.x; }

// The part of `bar` from `from` to `to` along it.
platform::Rect span(const platform::Rect& bar, Axis axis, int32_t from, int32_t to) {
  return axis == Axis::Vertical ? platform::Rect{bar.left, from, bar.right, to}
                                : platform::Rect{from, bar.top, to, bar.bottom};
}

// A bar: an arrow button at each end, the trough between and the thumb in it.
struct BarParts {
  platform::Rect back, on, trough, thumb;
};

BarParts bar_parts(const DebugWindow& w, Axis axis) {
  const platform::Rect bar = bar_rect(w, axis);
  const ScrollAxis& a = axis == Axis::Vertical ? w.v : w.h;
  const int32_t first = along_start(bar, axis), last = along_end(bar, axis);
  BarParts p;
  p.back = span(bar, axis, first, first + kBar);
  p.on = span(bar, axis, last - kBar, last);
  const int32_t room = std::max(0, last - first - 2 * kBar);
  int32_t length = room;
  if (a.max > 0) length = std::clamp(room * a.visible / std::max(1, a.visible + a.max), kMinThumb, room);
  const int32_t at = first + kBar + (a.max > 0 ? (room - length) * a.pos / a.max : 0);
  p.trough = span(bar, axis, first + kBar, first + kBar + room);
  p.thumb = span(bar, axis, at, at + length);
  return p;
}

// Whole rows and columns of the text area and the ranges they leave.
void fit_ranges(DebugWindow& w) {
  const platform::Rect t = text_area(w);
  w.v.visible = int32_t(t.height()) / w.line_height;
  w.h.visible = int32_t(t.width()) / w.char_width;
  for (ScrollAxis* a : {&w.v, &w.h}) {
    a->max = std::max(0, kScrollSpan - a->visible);
    a->pos = std::clamp(a->pos, 0, a->max);
  }
}

// The client size may change by the user or the window manager at any time.
void follow_client_size(DebugWindow& w) {
  const auto client = display()->client_rect(w.id);
  if (!client) return;
  const platform::Size size{int32_t(client->width()), int32_t(client->height())};
  if (size == w.client) return;
  w.client = size;
  fit_ranges(w);
}

// ---------------------------------------------------------------------------
// Scrolling.

void scroll_to(DebugWindow& w, Axis axis, int32_t pos) {
  ScrollAxis& a = axis_of(w, axis);
  pos = std::clamp(pos, 0, a.max);
  if (pos == a.pos) return;
  a.pos = pos;
  display()->invalidate(w.id);
}

void scroll(DebugWindow& w, Axis axis, Step step) {
  const ScrollAxis& a = axis_of(w, axis);
  const int32_t page = axis == Axis::Vertical ? std::max(1, a.visible) : kPageColumns;
  switch (step) {
    case Step::LineBack: scroll_to(w, axis, a.pos - 1); break;
    case Step::LineOn: scroll_to(w, axis, a.pos + 1); break;
    case Step::PageBack: scroll_to(w, axis, a.pos - page); break;
    case Step::PageOn: scroll_to(w, axis, a.pos + page); break;
    case Step::Start: scroll_to(w, axis, 0); break;
    case Step::End: scroll_to(w, axis, a.max); break;
  }
}

// A new line in the ring: below the rows in view the view follows it down;
// when the ring was full, the oldest went and every line moved up one row.
void line_added() {
  DebugWindow& w = window();
  if (!w.id || !display()) return;
  const int32_t count = debug_channel_lines().count();
  if (count == w.lines_seen) {
    display()->invalidate(w.id);
    return;
  }
  w.lines_seen = count;
  const int32_t row = count - w.v.pos;  // the row the new line takes
  if (row >= w.v.visible) {
    scroll(w, Axis::Vertical, Step::LineOn);
    return;
  }
  const platform::Rect area{0, row * w.line_height, text_area(w).right, (row + 1) * w.line_height};
  display()->invalidate(w.id, &area);
}

// ---------------------------------------------------------------------------
// Painting.

platform::Rgb system_rgb(int index, platform::Rgb fallback) {
  const int32_t c = get_system_color(index);
  if (c < 0) return fallback;
  return {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
}

// A raised box in the look of the system's buttons.
void draw_raised(platform::Canvas& c, const platform::Rect& r) {
  if (r.empty()) return;
  c.fill_rect(r, system_rgb(kColorBtnFace, {0xF0, 0xF0, 0xF0}));
  const platform::Rgb light = system_rgb(kColorBtnHighlight, {0xFF, 0xFF, 0xFF});
  const platform::Rgb dark = system_rgb(kColorBtnShadow, {0xA0, 0xA0, 0xA0});
  c.fill_rect({r.left, r.top, r.right, r.top + 1}, light);
  c.fill_rect({r.left, r.top, r.left + 1, r.bottom}, light);
  c.fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, dark);
  c.fill_rect({r.right - 1, r.top, r.right, r.bottom}, dark);
}

// A small filled triangle in the middle of a button, pointing back (up or
// left) or on (down or right) along the axis.
void draw_arrow(platform::Canvas& c, const platform::Rect& r, Axis axis, bool back) {
  constexpr int32_t kHalf = 3;
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const platform::Rgb ink{0, 0, 0};
  for (int32_t i = 0; i <= kHalf; ++i) {
    const int32_t at = (back ? -kHalf / 2 + i : kHalf / 2 - i);
    if (axis == Axis::Vertical) c.fill_rect({cx - i, cy + at, cx + i + 1, cy + at + 1}, ink);
    else c.fill_rect({cx + at, cy - i, cx + at + 1, cy + i + 1}, ink);
  }
}

void draw_bar(platform::Canvas& c, const DebugWindow& w, Axis axis) {
  const BarParts p = bar_parts(w, axis);
  c.fill_rect(p.trough, system_rgb(kColorScrollbar, {0xC8, 0xC8, 0xC8}));
  for (bool back : {true, false}) {
    const platform::Rect& button = back ? p.back : p.on;
    draw_raised(c, button);
    draw_arrow(c, button, axis, back);
  }
  draw_raised(c, p.thumb);
}

std::u16string wide_text(const std::string& line) {
  std::u16string wide(line.size() + 1, u'\0');
  ansi_to_unicode(line.c_str(), wide.data());
  wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
  return wide;
}

// Row r shows line (top + r - 1) of the ring, column 1 its first character.
void paint(DebugWindow& w) {
  platform::PaintScope scope = display()->begin_paint(w.id);
  platform::Canvas& c = scope.canvas();
  const platform::Rect& area = scope.rect();
  c.fill_rect(text_area(w), kBackground);
  if (w.font) {
    c.set_text_color(kTextColor);
    const DebugLineRing& ring = debug_channel_lines();
    const int32_t first = std::max(0, w.v.pos + area.top / w.line_height - 1);
    const int32_t last = std::min(ring.count() - 1, w.v.pos + area.bottom / w.line_height);
    const int32_t x = (1 - w.h.pos) * w.char_width;
    for (int32_t i = first; i <= last; ++i)
      w.font->text_out(c, {x, (i - w.v.pos + 1) * w.line_height}, wide_text(ring.line(i)));
  }
  // The bars last: they cover what ran past the text area.
  draw_bar(c, w, Axis::Vertical);
  draw_bar(c, w, Axis::Horizontal);
  const platform::Rect t = text_area(w);
  c.fill_rect({t.right, t.bottom, w.client.w, w.client.h}, system_rgb(kColorBtnFace, {0xF0, 0xF0, 0xF0}));
}

// ---------------------------------------------------------------------------
// Input.

void press(DebugWindow& w, platform::Point p) {
  for (Axis axis : {Axis::Vertical, Axis::Horizontal}) {
    if (!bar_rect(w, axis).contains(p)) continue;
    const BarParts parts = bar_parts(w, axis);
    if (parts.back.contains(p)) scroll(w, axis, Step::LineBack);
    else if (parts.on.contains(p)) scroll(w, axis, Step::LineOn);
    else if (parts.thumb.contains(p)) {
      w.dragging = true;
      w.drag_axis = axis;
      w.drag_grab = along(p, axis) - along_start(parts.thumb, axis);
    } else if (along(p, axis) < along_start(parts.thumb, axis)) {
      scroll(w, axis, Step::PageBack);
    } else {
      scroll(w, axis, Step::PageOn);
    }
    return;
  }
}

// The thumb follows the pointer; its place in the trough gives the position.
void drag(DebugWindow& w, platform::Point p) {
  const BarParts parts = bar_parts(w, w.drag_axis);
  const ScrollAxis& a = axis_of(w, w.drag_axis);
  const int32_t free = int32_t(along_end(parts.trough, w.drag_axis) - along_start(parts.trough, w.drag_axis)) -
                       int32_t(along_end(parts.thumb, w.drag_axis) - along_start(parts.thumb, w.drag_axis));
  if (free <= 0 || a.max == 0) return;
  const int32_t offset = along(p, w.drag_axis) - w.drag_grab - along_start(parts.trough, w.drag_axis);
  scroll_to(w, w.drag_axis, (offset * a.max + free / 2) / free);
}

void key(DebugWindow& w, uint32_t vk) {
  using namespace platform::vk;
  switch (vk) {
    case kUp: scroll(w, Axis::Vertical, Step::LineBack); break;
    case kDown: scroll(w, Axis::Vertical, Step::LineOn); break;
    case kPrior: scroll(w, Axis::Vertical, Step::PageBack); break;
    case kNext: scroll(w, Axis::Vertical, Step::PageOn); break;
    case kHome: scroll(w, Axis::Vertical, Step::Start); break;
    case kEnd: scroll(w, Axis::Vertical, Step::End); break;
    case kLeft: scroll(w, Axis::Horizontal, Step::LineBack); break;
    case kRight: scroll(w, Axis::Horizontal, Step::LineOn); break;
    default: break;
  }
}

// The window's rectangle on the screen, kept for the next start.
void save_placement(const DebugWindow& w) {
  const auto st = display()->state(w.id);
  char dir[QE_USER_PATH_BUFFER] = {};
  if (!st || qe_get_sarvint9_user_pathA(dir) <= 0) return;
  const platform::Rect& r = st->outer;
  if (!write_debug_placement(dir, {r.left, r.top, r.right, r.bottom}))
    qe_dll_printf("Sarvint9: can't write %s/debug.cfg\n", dir);
}

// The placement of "debug.cfg"; the default for one too small to hold the
// window's parts or beyond the platform's limits.
platform::Rect placement() {
  char dir[QE_USER_PATH_BUFFER] = {};
  DebugPlacement p;
  if (qe_get_sarvint9_user_pathA(dir) > 0) p = read_debug_placement(dir);
  const int64_t width = int64_t(p.right) - p.left, height = int64_t(p.bottom) - p.top;
  const auto fits = [](int64_t v) { return v >= -platform::kMaxSide && v <= platform::kMaxSide; };
  if (width < kMinSide || height < kMinSide || !fits(p.left) || !fits(p.top) || !fits(p.right) || !fits(p.bottom))
    p = DebugPlacement{};
  return {p.left, p.top, p.right, p.bottom};
}

// DEFAULT_GUI_FONT: the interface font of the system look.
std::unique_ptr<platform::Font> gui_font() {
  platform::FontRequest request;
  const InterfaceFont& f = interface_font();
  request.face = f.face.empty() ? "sans-serif" : f.face;
  request.height = f.height;
  request.weight = 400;
  return platform::Font::create(request);
}

}  // namespace

void _DisplayWndProc(const platform::Event& e) {
  DebugWindow& w = window();
  if (!display() || e.window != w.id) return;
  follow_client_size(w);
  using T = platform::EventType;
  switch (e.type) {
    case T::Paint: paint(w); break;
    case T::CloseRequest: display()->show(w.id, platform::ShowCommand::Hide); break;
    case T::SizeMove:
      if (!e.gained) save_placement(w);
      break;
    case T::Configure:
      if (e.by_user) save_placement(w);  // a window manager's move has no end of its own
      break;
    case T::Key:
      if (e.down) key(w, e.key);
      break;
    case T::PointerWheel:
      scroll_to(w, Axis::Vertical, w.v.pos - e.wheel / platform::kWheelDelta * kWheelLines);
      break;
    case T::PointerButton:
      if (e.button == platform::MouseButton::Left && e.down) press(w, e.client);
      else if (e.button == platform::MouseButton::Left) w.dragging = false;
      break;
    case T::PointerMove:
      if (w.dragging && (e.buttons & platform::kMkLButton)) drag(w, e.client);
      break;
    case T::CaptureLost: w.dragging = false; break;
    default: break;
  }
}

int32_t _InitDisplay(intptr_t instance, int32_t show, platform::WindowId* out) {
  _DeinitDisplay(instance);
  platform::Display* d = display();
  if (!d) return 0;
  const platform::Rect place = placement();
  const platform::WindowId id = d->create_window(place, platform::WindowKind::Normal, kTitle, {});
  if (!id) return 0;
  // The placement is the outer rectangle: the frame comes off it.
  if (const auto frame = d->frame_extents(id); frame && *frame != platform::FrameExtents{})
    d->set_geometry(id, {place.left + frame->left, place.top + frame->top, place.right - frame->right,
                         place.bottom - frame->bottom});
  d->set_class_name(id, kClassName);
  d->set_size_limits(id, {kMinSide, kMinSide}, {platform::kMaxSide, platform::kMaxSide});
  d->redraw_on_resize(id, true);
  DebugWindow& w = window();
  w = DebugWindow{};
  w.id = id;
  w.font = gui_font();
  if (w.font) {
    const platform::TextMetrics& m = w.font->metrics();
    w.char_width = std::max(1, m.ave_char_width);
    w.line_height = std::max(1, m.height + m.external_leading);
  }
  w.lines_seen = debug_channel_lines().count();
  follow_client_size(w);
  set_own_procedure(id, _DisplayWndProc);
  set_debug_line_listener(line_added);
  if (show) d->show(id, platform::ShowCommand::Show);
  if (out) *out = id;
  return 1;
}

int32_t _DeinitDisplay(intptr_t) {
  DebugWindow& w = window();
  if (!w.id) return 0;
  set_debug_line_listener(nullptr);
  set_own_procedure(w.id, nullptr);
  if (platform::Display* d = display()) d->destroy_window(w.id);
  w = DebugWindow{};
  return 0;
}

DebugWindowView debug_window_view() {
  const DebugWindow& w = window();
  return {w.id, w.line_height, w.char_width, w.v.visible, w.h.visible, w.v.pos, w.v.max, w.h.pos, w.h.max};
}

}  // namespace qe
