#include "server/vector/figure_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "library/vectors/vector.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/changed_box.h"
#include "server/render/draw_state.h"
#include "server/render/text_boxes.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/vector/coverage_pixels.h"
#include "server/vector/geometry.h"
#include "server/vector/geometry/path_walk.h"
#include "server/vector/glyph_strings.h"
#include "server/vector/stroke/end_stamps.h"
#include "server/vector/surface.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

inline constexpr int32_t kQuarterTurn = 90000, kHalfTurn = 180000;
inline constexpr int32_t kFaceKind = 4;
// Units of the working copy: "..." and the terminator always fit behind the line.
inline constexpr int32_t kWorkUnits = int32_t(kTextWorkBytes / 2);
inline constexpr int32_t kEllipsisUnits = 3;

int32_t units(const qe_wchar* t) {
  int32_t n = 0;
  while (t[n]) ++n;
  return n;
}

int32_t to_pixels(int64_t v) { return int32_t(v >> 8); }

struct Vec {
  int64_t x, y;
};

Vec turned(int64_t length, int32_t angle) {
  // Font heights and line widths times 256 stay far inside 32 bits.
  int x = int(std::clamp<int64_t>(length, -(int64_t(1) << 30), int64_t(1) << 30)), y = 0;
  qe_vector_rotate(0, 0, angle, &x, &y);
  return {x, y};
}

bool negative(int32_t v) { return v < 0; }

// The group mirrors the figure when exactly one of its axes is turned over.
bool mirrored(const figure_style* s) {
  const uint32_t tf = s->mode_flags | s->transform_flags;
  if (!(s->flags & kStyleGroup) && !(tf & kTfGroup)) return false;
  const bool x = negative(s->mirror[0]) != negative(s->mirror[1]);
  const bool y = negative(s->mirror[2]) != negative(s->mirror[3]);
  return x != y;
}

// The start of a line of the vector W (line width) and H (line height) by the anchor.
Vec line_start(const path_point* p, int32_t count, int32_t anchor, const Vec& w, const Vec& h) {
  const int64_t x0 = p[0].x, y0 = p[0].y;
  if (count < 3) {
    if (anchor == 2) return {x0 - w.x / 2, y0};
    if (anchor == 1) return {x0 - w.x, y0};
    return {x0, y0};
  }
  const int64_t x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
  const int64_t x3 = count > 3 ? p[3].x : x0, y3 = count > 3 ? p[3].y : y0;
  switch (anchor) {
    case kAnchorBottomLeft: return {x0, y0};
    case kAnchorBottomCentre: return {(x1 - w.x + x0) / 2, (y1 - w.y + y0) / 2};
    case kAnchorBottomRight: return {x1 - w.x, y1 - w.y};
    case kAnchorCentre: return {(x2 - w.x - h.x + x0) / 2, (y2 - w.y - h.y + y0) / 2};
    case kAnchorRight: return {(x2 - h.x + x1) / 2 - w.x, (y2 + y1 - h.y) / 2 - w.y};
    case kAnchorTopCentre: return {(x3 - w.x + x2) / 2 - h.x, (y3 + y2 - w.y) / 2 - h.y};
    case kAnchorTopLeft: return {x3 - h.x, y3 - h.y};
    case kAnchorTopRight: return {x2 - w.x - h.x, y2 - w.y - h.y};
    default: return {(x3 - h.x + x0) / 2, (y3 - h.y + y0) / 2};
  }
}

// Line i of n moves this many half line heights in y.
int64_t line_halves(int32_t anchor, int32_t i, int32_t n) {
  switch (anchor) {
    case kAnchorTopRight: case kAnchorTopCentre: case kAnchorTopLeft: return -2 * int64_t(i);
    case kAnchorBottomRight: case kAnchorBottomCentre: case kAnchorBottomLeft: return 2 * (int64_t(n) - 1 - i);
    default: return int64_t(n) - 1 - 2 * int64_t(i);
  }
}

int32_t stamp_for_blur(int32_t blur) {
  if (blur <= 0) return 0;
  if (blur <= 2) return 1;
  if (blur <= 4) return 2;
  return 3;
}

// What the text stage changes of the server and puts back.
struct TextStage {
  display_rec* d;
  display_rec* target = vector_target;
  const rotation_record* origin = text_origin;
  int32_t stamp = point_stamp;
  int32_t colour = font_state().text_colour;
  int16_t mode, alpha;
  bool figure_text = test_state_flag(kFlagFigureText) != 0;
  explicit TextStage(display_rec* s) : d(s), mode(s->draw_mode), alpha(s->alpha) {}
  ~TextStage() {
    if (!figure_text) clear_state_flag(kFlagFigureText);
    point_stamp = 0;
    (void)stamp;
    text_origin = origin;
    font_state().text_colour = colour;
    vector_target = target;
    const bool changed = d->draw_mode != mode;
    d->draw_mode = mode, d->alpha = alpha;
    if (changed) set_display_callbacks(d);
  }
  TextStage(const TextStage&) = delete;
  TextStage& operator=(const TextStage&) = delete;
};

// One line as it is drawn: its own copy, so the caller's text is never written to.
struct Line {
  std::u16string own;
  const qe_wchar* text = nullptr;  // null: not drawn (no working copy)
};

}  // namespace

void draw_figure_text(display_rec* d, const path_point* p, int32_t count, figure_style* s) {
  if (!d || !s || !p || count < 1) return;
  const auto* text = reinterpret_cast<const qe_wchar*>(s->text_chars);
  const uint32_t tf = s->mode_flags | s->transform_flags;
  // 1. The box and the lines.
  int32_t width = 0, height = 0;
  if (count >= 2) {
    const GeoPoint a{to_pixels(p[0].x), to_pixels(p[0].y)}, b{to_pixels(p[1].x), to_pixels(p[1].y)};
    width = point_distance(&a, &b);
    if (count >= 3) {
      const GeoPoint c{to_pixels(p[2].x), to_pixels(p[2].y)};
      height = point_distance(&b, &c);
    }
  }
  int32_t lines = 1;
  if (text && *text) measure_text_lines(text, width, height, nullptr, nullptr, nullptr, &lines);
  lines = std::max(lines, 1);
  const bool breaks = text && count_newline_escapes(text) > 0;
  // 2. The angles.
  int32_t angle = 0;
  if (count >= 2) angle = direction64(int64_t(p[1].x) - p[0].x, int64_t(p[1].y) - p[0].y);
  else if (s->flags & kStyleRotate) angle = s->rotate_angle;
  const bool mirror = mirrored(s);
  const int32_t height_angle = mirror ? angle - kQuarterTurn : angle + kQuarterTurn;
  const int32_t draw_angle = mirror ? angle + kHalfTurn : angle;
  const bool exact_angle = (draw_angle % 360000) != 0;
  const bool anti_aliased = test_state_flag(kFlagAntiAliasing) != 0;

  TextStage stage(d);
  vector_target = d;
  set_state_flag(kFlagFigureText);
  if (s->draw_flags & kDrawIntoSlot1) point_stamp = stamp_for_blur(s->effects[0].blur);
  font_state().text_colour = s->text.index;
  {
    int16_t mode = d->draw_mode;
    d->alpha = int16_t(figure_alpha(d, s->text_tr[0], s->text_mode, &mode));
    if (mode != d->draw_mode) d->draw_mode = mode, set_display_callbacks(d);
  }
  const bool measure_only = s->draw_flags & kDrawKeepCollector;
  const bool draw = s->effects[1].kind != kFaceKind;
  const int32_t line_height = font_state().line_height > 0 ? font_state().line_height : font_state().height;
  const int64_t h_len = int64_t(line_height) * 256;
  const Vec h = turned(h_len, height_angle);
  rotation_record record{};
  qe_wchar* work = nullptr;

  const qe_wchar* at = text;
  for (int32_t i = 0; i < lines; ++i) {
    // 1. The line's units.
    Line line;
    if (!at || !*at) {
      line.own.clear();
      line.text = reinterpret_cast<const qe_wchar*>(line.own.c_str());
    } else if (lines == 1) {
      line.text = at;
    } else {
      if (is_newline_escape(at, 0)) at += 2;
      if (!breaks)
        while (is_blank_char(*at)) ++at;
      int32_t n = 0;
      if (!next_text_line(at, &n, width, nullptr, 0)) n = 0;
      n = std::clamp(n, 0, units(at));
      const bool goes_on = i + 1 == lines && at[n] != 0;
      if (goes_on) {
        if (!work) work = static_cast<qe_wchar*>(mem_alloc_raw(kTextWorkBytes));
        if (work) {
          // A line longer than the copy is cut where "..." and the terminator still fit.
          const int32_t kept = std::min(n, kWorkUnits - kEllipsisUnits - 1);
          std::memcpy(work, at, size_t(kept) * sizeof(qe_wchar));
          for (int32_t k = 0; k < kEllipsisUnits; ++k) work[kept + k] = u'.';
          work[kept + kEllipsisUnits] = 0;
          line.text = work;
        }
      } else {
        line.own.assign(reinterpret_cast<const char16_t*>(at), size_t(n));
        line.text = reinterpret_cast<const qe_wchar*>(line.own.c_str());
      }
      at += n;
    }
    // 3. W along the line, the start by the anchor, the line's offset.
    const int32_t line_width = line.text && *line.text ? text_width(line.text) : 0;
    const Vec w = turned(int64_t(line_width) * 256, angle);
    Vec start = line_start(p, count, s->text_align, w, h);
    if (mirror) start.x += w.x, start.y += w.y;
    const int64_t offset = line_halves(s->text_align, i, lines) * h_len / 2;
    // 4. Exact placement.
    const bool fraction = ((start.x | start.y) & 255) != 0;
    if (exact_angle || (anti_aliased && !(tf & kTfWholeTextPixels) && fraction)) {
      record.angle = draw_angle;
      record.cx = int32_t(std::clamp<int64_t>(start.x, INT32_MIN, INT32_MAX));
      record.cy = int32_t(std::clamp<int64_t>(start.y, INT32_MIN, INT32_MAX));
      if (tf & kTfWholeTextPixels) record.cx &= ~255, record.cy &= ~255;
      text_origin = &record;
    } else {
      text_origin = stage.origin;
    }
    // 5. Drawing.
    const int32_t x = int32_t(std::clamp<int64_t>(start.x >> 8, INT32_MIN / 2, INT32_MAX / 2));
    const int32_t y = int32_t(std::clamp<int64_t>((start.y + offset) >> 8, INT32_MIN / 2, INT32_MAX / 2));
    if (!line.text) continue;
    if (!*line.text) {
      if (d->changed_box) extend_bounding_box(d, x, y, x, y);
      continue;
    }
    if (!draw) continue;
    const bool no_pixels = measure_only && !test_state_flag(kFlagNoCoverageText);
    if (no_pixels) set_state_flag(kFlagNoCoverageText);
    render_text(x, y, line.text);
    if (no_pixels) clear_state_flag(kFlagNoCoverageText);
  }
  mem_free(work);
}

}  // namespace qe
