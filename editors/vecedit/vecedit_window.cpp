#include "editors/vecedit/vecedit_window.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_templates.h"
#include "editors/vecedit/vecedit_undo.h"
#include "form_headers/QeVecEdit.h"
#include "library/Sarvint9.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/object_desc.h"

namespace qe::vecedit {
namespace {

// The form must hold every number used here.
static_assert(CANVAS == kCanvas && STATUS_LINE == kStatusLine && RASTER_SWITCH == kRasterOption);
static_assert(LINE_TOOL == kToolLine && RECT_TOOL == kToolRect && ARC_TOOL == kToolArc &&
              POLYLINE_TOOL == kToolPolyline && CURVE_TOOL == kToolCurve && TEXT_TOOL == kToolTextBox &&
              SELECT_TOOL == kToolSelect && PICTURE_TOOL == kToolPicture);
static_assert(UNDO_BUTTON == kUndoObject && REDO_BUTTON == kRedoObject);

struct CursorIcon {
  int icon, hot_x, hot_y, style;
};
// The canvas cursors: pool icon, hot spot and the style number sent with it.
constexpr CursorIcon kCursorIcons[] = {
    {ICON_ROTATE_CURSOR, 16, 16, 8},     {ICON_SIZE_CURSOR, 16, 16, 7},  {ICON_POINT_CURSOR, 11, 19, 5},
    {ICON_ADD_POINT_CURSOR, 11, 19, 5},  {ICON_CENTRE_CURSOR, 8, 8, 5},  {ICON_SELECT_CURSOR, 0, 20, 0},
    {ICON_DRAG_CURSOR, 16, 16, 11},      {ICON_MOVE_CURSOR, 0, 0, 12},   {ICON_COPY_CURSOR, 0, 0, 11}};
constexpr int kCursorCount = static_cast<int>(std::size(kCursorIcons));

// The cursors' ids: -2 not made yet, -1 failed.
std::array<int, kCursorCount>& cursors() {
  static std::array<int, kCursorCount> ids = [] {
    std::array<int, kCursorCount> a{};
    a.fill(-2);
    return a;
  }();
  return ids;
}

int cursor_number = -1;

bool pool_icon(int icon, uint8_t (&shape)[QE_ICON_IMAGE_SIZE]) {
  return qe_get_icon(QE_ICON_POOL, icon, shape) >= 0;
}

int tool_icon(int tool) {
  switch (tool) {
    case kToolLine: return ICON_LINE_CURSOR;
    case kToolRect: return ICON_RECT_CURSOR;
    case kToolArc: return ICON_ARC_CURSOR;
    case kToolPolyline: return ICON_POLYLINE_CURSOR;
    case kToolCurve: return ICON_CURVE_CURSOR;
    case kToolTextBox: return ICON_TEXT_CURSOR;
    case kToolPicture: return ICON_PICTURE_CURSOR;
    default: return ICON_SELECT_CURSOR;
  }
}

struct CompactLayout {
  int tree, first, second;  // second -1: none
};
constexpr CompactLayout kLayouts[] = {{LINE_PANEL, LINE_PANEL_TITLE, LINE_PANEL_SETTINGS},
                                      {CONTEXT_MENU, CONTEXT_MENU_TITLE, -1},
                                      {TEXT_PANEL, TEXT_PANEL_TITLE, TEXT_PANEL_SETTINGS},
                                      {POSITION_PANEL, POSITION_PANEL_TITLE, POSITION_PANEL_SETTINGS},
                                      {CHOICE_POPUP, CHOICE_POPUP_TITLE, -1}};

}  // namespace

void load_cursors() {
  for (int i = 0; i < kCursorCount; ++i) {
    if (cursors()[static_cast<size_t>(i)] != -2) continue;
    uint8_t shape[QE_ICON_IMAGE_SIZE] = {};
    const CursorIcon& c = kCursorIcons[i];
    cursors()[static_cast<size_t>(i)] = pool_icon(c.icon, shape) ? qe_alloc_cursor(shape, c.hot_x, c.hot_y) : -1;
  }
}

int cursor_of_icon(int icon) {
  for (int i = 0; i < kCursorCount; ++i)
    if (kCursorIcons[i].icon == icon) return std::max(cursors()[static_cast<size_t>(i)], -1);
  return -1;
}

int cursor_style(int icon) {
  for (const CursorIcon& c : kCursorIcons)
    if (c.icon == icon) return c.style;
  return 0;
}

int set_tool_cursor(int cursor, int tool) {
  const int icon = tool_icon(tool);
  uint8_t shape[QE_ICON_IMAGE_SIZE] = {};
  if (!pool_icon(icon, shape)) return cursor;
  const int made = cursor == -1 ? qe_alloc_cursor(shape, 0, 20) : qe_change_cursor(cursor, shape, 8, 8);
  if (made < 0) return cursor;
  qe_set_obj_cursor_style(0, kCanvas, (made & 0xffff) | cursor_style(icon) << 16);
  cursor_number = made;
  return made;
}

int current_cursor() { return cursor_number; }

bool& raster_display() {
  static bool on = true;
  return on;
}

int& last_scroll_duration() {
  static int ms = 0;
  return ms;
}

namespace {

// The step along one axis: towards a pointer beyond a side, cut at the area.
int axis_step(int view, int size, int margin, int pointer, int step, int area, int area_size, bool clamp) {
  int d = 0;
  if (pointer > view + size - margin)
    d = step;
  else if (pointer < view + margin)
    d = -step;
  if (!clamp) return d;
  const int64_t room_high = int64_t{area} + area_size - (int64_t{view} + size);
  const int64_t room_low = int64_t{area} - view;
  if (d > 0) d = static_cast<int>(std::clamp<int64_t>(room_high, 0, d));
  if (d < 0) d = static_cast<int>(std::clamp<int64_t>(room_low, d, 0));
  return d;
}

// The whole view is the one the canvas layout sets: the zoomed minimum view
// with a margin of 100 around it.
void set_view(const vecedit_state& state, int pos_x, int pos_y) {
  constexpr int kMargin = 100;
  int w = 0, h = 0;
  minimum_view(state, state.zoom, &w, &h);
  const int mode = raster_display() ? 0xF01102 : 0xB01102;
  const int zoom = state.zoom > 1 || state.zoom < -1 ? state.zoom : 1;
  qe_set_g_view(0, kCanvas, mode, -kMargin, -(h + kMargin), w + 2 * kMargin, h + 2 * kMargin, pos_x, pos_y, zoom, zoom);
}

}  // namespace

int auto_scroll(vecedit_state& state, int view_x, int view_y, int view_w, int view_h, int* pos_x, int* pos_y,
                int margin_x, int margin_y, int pointer_x, int pointer_y, int flags) {
  if (!pos_x || !pos_y) return 0;
  qe_write_protoA("\fScroll()");
  const uint32_t began = qe_get_ticks();
  const int last = last_scroll_duration();
  int step = last <= 50 ? 10 : last > 999 ? 100 : last * 100 / 1000;
  if (state.zoom > 1) {
    margin_x /= state.zoom, margin_y /= state.zoom, step /= state.zoom;
  } else if (state.zoom < -1) {
    margin_x *= -state.zoom, margin_y *= -state.zoom, step *= -state.zoom;
  }
  step = std::max(step, 1);
  const vector_object* o = state.object;
  const int dx = axis_step(view_x, view_w, margin_x, pointer_x, step, o ? o->box_x : 0, o ? o->box_width : 0, o);
  const int dy = axis_step(view_y, view_h, margin_y, pointer_y, step, o ? o->box_y : 0, o ? o->box_height : 0, o);
  const bool moved = dx != 0 || dy != 0;
  if (moved) {
    *pos_x += dx;
    *pos_y += dy;
    if (flags & 2) {
      qe_set_attr(0, kCanvas, kScrollingAttr, 1);
      vecedit_send_elements(state, 0x100);
      qe_set_attr(0, kCanvas, kScrollingAttr, 0);
    }
    set_view(state, *pos_x, *pos_y);
    qe_flush();
  } else if (!(flags & 2)) {
    last_scroll_duration() = 0;
    qe_write_protoA("\x9dScroll() done");
    return 0;
  } else {
    vecedit_send_elements(state, 0x100);
  }
  const int took = static_cast<int>(qe_get_ticks() - began);
  if ((flags & 4) && took < 50) qe_tsleep(std::max(50 - took, 10));
  last_scroll_duration() = took;
  qe_write_protoA("\x9dScroll() done");
  return moved;
}

void adapt_to_screen(int tree) {
  const CompactLayout* layout = nullptr;
  for (const CompactLayout& l : kLayouts)
    if (l.tree == tree) layout = &l;
  if (!layout) return;
  const bool compact = qe_get_screen_size(nullptr, nullptr) < 9;
  qe_set_attr(tree, layout->first, 0x100, compact ? 1 : 0);
  Object second{};
  if (layout->second < 0 || qe_get_obj_desc(tree, layout->second, &second) < 0) return;
  second.height = compact ? 22 : 28;
  if (compact) second.x -= 4;
  qe_set_obj_desc(tree, layout->second, &second);
}

void show_tool_help(int tool) {
  static constexpr int kTools[] = {0, kToolLine, kToolRect, kToolArc, kToolPolyline, kToolCurve, kToolTextBox,
                                   kToolSelect, kToolPicture};
  if (std::find(std::begin(kTools), std::end(kTools), tool) == std::end(kTools)) return;
  char help[1024] = {};
  if (qe_get_obj_helpA(0, tool == 0 ? kToolSelect : tool, help) < 0) return;
  // The text goes as it is, whether or not the library formats texts.
  if (qe_text_formatingA(help))
    qe_change_textA(0, kStatusLine, "%s", help);
  else
    qe_change_textA(0, kStatusLine, help);
}

void minimum_view(const vecedit_state& state, int zoom, int* width, int* height) {
  int w = state.object ? state.object->box_width : 0, h = state.object ? state.object->box_height : 0;
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  if (zoom == 0) zoom = 1;
  if (zoom > 0) {
    w = std::max(w, (sw + zoom - 1) / zoom);
    h = std::max(h, (sh + zoom - 1) / zoom);
  } else {
    const int64_t z = -int64_t{zoom};
    w = static_cast<int>(std::max<int64_t>(w, sw * z));
    h = static_cast<int>(std::max<int64_t>(h, sh * z));
  }
  if (width) *width = w;
  if (height) *height = h;
}

int animation_view_active() { return vecedit_editor_mode() == 2 ? 2 : 0; }

int image_kind_text(const char16_t* name) {
  if (!name) return TXT_PICTURE_OTHER;
  switch (qe_get_bitmap_formatW(name)) {
    case QE_IMAGE_BMP: return TXT_PICTURE_BMP;
    case QE_IMAGE_PNG: return TXT_PICTURE_PNG;
    case QE_IMAGE_JPEG: return TXT_PICTURE_JPEG;
    case QE_IMAGE_ICON_FILE: return TXT_PICTURE_ICON;
    default: return TXT_PICTURE_OTHER;
  }
}

}  // namespace qe::vecedit
