#include "server/vector/gbox/element_drag.h"

#include <algorithm>
#include <vector>

#include "library/vectors/vector.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/forms/draw_env.h"
#include "server/forms/press_wait.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/edit_handles.h"
#include "server/vector/gbox/element_commands.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/gbox_events.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/geometry.h"
#include "server/win32/pointer_confine.h"

namespace qe {
namespace {

// change_g_obj modes: append or replace keeping pictures, 12 bytes each, redrawn by rectangles.
constexpr int32_t kAppendDrawn = 0xc003, kReplaceDrawn = 0xc005, kFinalDrawn = 0xe000 | 0x5;
constexpr int32_t kPassMs = 50;
constexpr int32_t kFullTurn = 360000;
constexpr uint8_t kElemSized = 0x2;

// The button whose edit mode counts: middle before right before left.
int pressed_button() {
  const uint32_t b = pointer_button_word();
  return (b & kButtonMiddle) ? 1 : (b & kButtonRight) ? 2 : 0;
}

bool is_line_kind(int k) { return k == kVLine || k == kVArrow || k == kVArrow2; }
bool is_box_kind(int k) {
  return k == kVRect || k == kVFrect || k == kVEllipse || k == kVEllipseArc || k == kVEllipsePie;
}
// Elements whose two words are a picture point (a sized box's are its size).
bool holds_point(const vector_element& e) {
  const int k = kind_of(e);
  if (is_figure_start_kind(k) || k == kVRotatePos || is_line_kind(k)) return true;
  return (is_box_kind(k) || k == kVTextBox || k == kVBitmapBox) && !(e.p2 & kElemSized);
}

// The element as the stream would carry it, with its text or name, so that a
// write-back keeps what it refers to.
StreamElement as_stream(const vector_element& e) {
  StreamElement s;
  s.e = e;
  const int k = kind_of(e);
  if (k == kVTextW) {
    if (const char16_t* t = payload_text16(e.value1)) s.text = t, s.has_text = true;
  } else if (k == kVText) {
    if (const char* t = payload_text8(e.value1)) {
      for (const char* c = t; *c; ++c) s.text.push_back(char16_t(uint8_t(*c)));
      s.has_text = true;
    }
  } else if (k == kVName || k == kVBitmap) {
    if (const char* t = payload_text8(e.value1)) s.name = t, s.has_text = true;
  }
  return s;
}

int32_t to_pixels(int32_t v, int32_t num, int32_t den) { return den ? int32_t(int64_t(v) * num / den) : v; }
int32_t to_picture(int32_t v, int32_t num, int32_t den) { return num ? int32_t(int64_t(v) * den / num) : v; }

class EditDrag {
 public:
  EditDrag(obj_rec* o, int32_t handle, int32_t mode, int32_t x, int32_t y)
      : o_(o), box_(gbox_of_object(o)), handle_(handle), mode_(mode), x_(x), y_(y) {}
  int32_t run();

 private:
  vector_element* elements() { return static_cast<vector_element*>(box_->elements); }
  bool picture_point(int32_t x, int32_t y, int32_t* px, int32_t* py);
  bool start_figure();
  void unturn(int32_t* px, int32_t* py) const;
  void step(int32_t px, int32_t py);
  void move(int32_t px, int32_t py);
  void rotate(int32_t px, int32_t py);
  void reshape(int32_t px, int32_t py);
  void write_back(int32_t first, const std::vector<vector_element>& changed, int32_t mode);

  obj_rec* o_;
  gbox_rec* box_;
  int32_t handle_, mode_, x_, y_;
  int32_t px_ = 0, py_ = 0;  // the press in picture units (unturned for mode 22)
  int32_t start_ = -1, end_ = -1;
  std::vector<vector_element> at_press_;  // the figure as the press found it
  int32_t cx_ = 0, cy_ = 0, angle_ = 0, angle_element_ = -1;
  bool appended_ = false;
  int32_t count_ = 0;  // the element count the figure's indexes hold for
};

bool EditDrag::picture_point(int32_t x, int32_t y, int32_t* px, int32_t* py) {
  return gbox_cursor_cell(o_, x, y, px, py);
}

// The pointer seen in the figure's own frame: turned back about its centre.
void EditDrag::unturn(int32_t* px, int32_t* py) const {
  if (mode_ != kEditShape || angle_ == 0) return;
  const int32_t* z = box_->zoom_pairs;
  int32_t x = to_pixels(*px, z[0], z[1]), y = to_pixels(*py, z[2], z[3]);
  (void)qe_vector_rotate(cx_, cy_, -angle_, &x, &y);
  *px = to_picture(x, z[0], z[1]), *py = to_picture(y, z[2], z[3]);
}

bool EditDrag::start_figure() {
  const int32_t n = box_->elements ? box_->element_count : 0;
  if (handle_ < 0) {
    if (mode_ != kEditNewLine) return true;
    StreamElement first, second;
    first.e = vector_element{uint8_t(kVPos), 0, 0, 0, px_, py_};
    second.e = vector_element{uint8_t(kVLine), uint8_t(new_figure_colour(o_, box_, pressed_button())), 0, 0, px_, py_};
    if (change_g_obj(o_, box_, {first, second}, true, 2, n, kAppendDrawn) < 0) return false;
    start_ = n, end_ = n + 2;
    handle_ = 1;  // the new line's end follows the pointer
    appended_ = true;
  } else {
    const vector_element* f = handle_figure(box_, &handle_, &cx_, &cy_, &angle_, &angle_element_);
    if (!f) return false;
    figure_range(elements(), n, int32_t(f - elements()), &start_, &end_);
    unturn(&px_, &py_);
  }
  at_press_.assign(elements() + start_, elements() + end_);
  return true;
}

void EditDrag::write_back(int32_t first, const std::vector<vector_element>& changed, int32_t mode) {
  std::vector<StreamElement> stream;
  stream.reserve(changed.size());
  for (const vector_element& e : changed) stream.push_back(as_stream(e));
  (void)change_g_obj(o_, box_, stream, true, int32_t(changed.size()), first, mode);
}

void EditDrag::move(int32_t px, int32_t py) {
  const int32_t dx = px - px_, dy = py - py_;
  std::vector<vector_element> figure = at_press_;
  for (vector_element& e : figure)
    if (holds_point(e)) e.value1 += dx, e.value2 += dy;
  EventPosition& ep = event_position();
  ep.x1 = figure[0].value1, ep.y1 = figure[0].value2;
  write_back(start_, figure, kReplaceDrawn);
  edit_drag_memory().figure = start_;
}

void EditDrag::rotate(int32_t px, int32_t py) {
  const int32_t* z = box_->zoom_pairs;
  const int32_t from = vector_angle(to_pixels(px_, z[0], z[1]) - cx_, to_pixels(py_, z[2], z[3]) - cy_);
  const int32_t to = vector_angle(to_pixels(px, z[0], z[1]) - cx_, to_pixels(py, z[2], z[3]) - cy_);
  int32_t a = (angle_ + to - from) % kFullTurn;
  if (a < 0) a += kFullTurn;
  EventPosition& ep = event_position();
  ep.x1 = a, ep.y1 = ep.x2 = ep.y2 = 0;
}

// Corners 0..3 in the order the walk draws a box (x0 y0, x1 y0, x1 y1,
// x0 y1), then its edges y0, x1, y1, x0; 8 the second corner.
void EditDrag::reshape(int32_t px, int32_t py) {
  if (at_press_.size() < 2) return;
  std::vector<vector_element> pair(at_press_.begin(), at_press_.begin() + 2);
  vector_element &a = pair[0], &b = pair[1];
  const int k = kind_of(b);
  EventPosition& ep = event_position();
  if (is_line_kind(k)) {
    if (handle_ != 0 && handle_ != 1) return;
    vector_element& end = handle_ == 0 ? a : b;
    end.value1 = px, end.value2 = py;
    ep.x1 = px, ep.y1 = py, ep.x2 = ep.y2 = 0;
  } else if (is_box_kind(k)) {
    const bool sized = b.p2 & kElemSized;
    int32_t c[4] = {a.value1, a.value2, sized ? a.value1 + b.value1 : b.value1, sized ? a.value2 + b.value2 : b.value2};
    static constexpr int8_t kTakesX[9] = {0, 2, 2, 0, -1, 2, -1, 0, 2};
    static constexpr int8_t kTakesY[9] = {1, 1, 3, 3, 1, -1, 3, -1, 3};
    if (handle_ < 0 || handle_ > 8) return;
    if (kTakesX[handle_] >= 0) c[kTakesX[handle_]] = px;
    if (kTakesY[handle_] >= 0) c[kTakesY[handle_]] = py;
    a.value1 = c[0], a.value2 = c[1];
    b.value1 = sized ? c[2] - c[0] : c[2], b.value2 = sized ? c[3] - c[1] : c[3];
    ep.x1 = std::min(c[0], c[2]), ep.y1 = std::min(c[1], c[3]);
    ep.x2 = std::max(c[0], c[2]), ep.y2 = std::max(c[1], c[3]);
  } else {
    return;
  }
  write_back(start_, pair, kReplaceDrawn);
}

void EditDrag::step(int32_t px, int32_t py) {
  if (start_ < 0) {
    EventPosition& ep = event_position();
    ep.x2 = px, ep.y2 = py;
    return;
  }
  if (mode_ == kEditMove) move(px, py);
  else if (mode_ == kEditRotate) rotate(px, py);
  else if (mode_ == kEditShape || (mode_ >= 1 && mode_ <= kEditLastFigureMode)) reshape(px, py);
}

int32_t EditDrag::run() {
  if (!box_) return -1;
  EditDragMemory& memory = edit_drag_memory();
  if (mode_ == kEditFromLastEnd && memory.has_end) x_ = memory.end_x, y_ = memory.end_y;
  if (!picture_point(x_, y_, &px_, &py_)) return 0;
  if (!start_figure()) return -1;
  count_ = box_->element_count;
  draw_env* env = alloc_env();
  int32_t x = x_, y = y_, last_px = px_, last_py = py_;
  bool held = true, broken = false;
  while (held) {
    int32_t nx = x, ny = y;
    obj_rec* o = o_;
    held = wait_while_pressed(kPassMs, &nx, &ny, &o, nullptr) != 0;
    if (!o || !(box_ = gbox_of_object(o))) {
      free_env(env);
      return -1;
    }
    o_ = o;
    if (nx == x && ny == y) continue;
    x = nx, y = ny;
    int32_t px = 0, py = 0;
    if (!picture_point(x, y, &px, &py)) continue;  // off the picture: the figure stays where it was
    // A client that changed the elements meanwhile moved the figure's indexes: nothing more is written.
    if (box_->element_count != count_) broken = true;
    if (broken) continue;
    unturn(&px, &py);
    last_px = px, last_py = py;
    step(px, py);
  }
  // Elements a client added meanwhile stay: the range would end the array.
  if (appended_ && !broken && box_->element_count == end_)
    write_back(start_, std::vector<vector_element>(elements() + start_, elements() + end_), kFinalDrawn);
  free_env(env);
  memory.has_end = true, memory.end_x = x, memory.end_y = y;
  if (broken) return -1;
  const bool moved = last_px != px_ || last_py != py_;
  if (!moved && start_ >= 0 && mode_ == kEditMove) memory.figure = -1;
  return moved ? 1 : 0;
}

int32_t edit_mode_left(const gbox_rec* box) {
  const int32_t m = box->stored[kGboxEditModes];
  return m == -1 ? 0 : m;
}

bool drags_without_handle(int32_t mode) { return mode == 2 || mode == 3 || mode == 5 || mode == 9 || mode == 10; }

}  // namespace

EditDragMemory& edit_drag_memory() {
  static EditDragMemory m;
  return m;
}

int32_t element_drag(obj_rec* object, int32_t handle, int32_t mode, int32_t x, int32_t y) {
  return EditDrag(object, handle, mode, x, y).run();
}

int32_t gbox_edit_press(obj_rec* object, int32_t mode, int32_t x, int32_t y) {
  gbox_rec* box = gbox_of_object(object);
  if (!box) return -1;
  const int32_t number = object->name;
  area_rec areas{};
  (void)calc_obj_work_area(object, &areas, -1, -1);
  const QeRect client = areas.rect[kAreaClient];
  int32_t handle = -1;
  const std::vector<GboxHandle>& handles = gbox_handles(box);
  if (!handles.empty()) {
    if (edit_mode_left(box) == kEditMove) {
      // The move tool always takes the first handle; other buttons start on its centre.
      handle = 0;
      if (mode != kEditMove) {
        x = client.x + handles[0].x, y = client.y + handles[0].y;
        set_cursor_pos(x, y);
      }
    } else {
      handle = gbox_handle_at(box, x - client.x, y - client.y);
    }
  }
  int32_t result = -1;
  if (mode == kEditPick) result = number;
  else if (handle >= 0 || drags_without_handle(mode))
    result = element_drag(object, handle, mode, x, y) == 1 ? number : -1;
  set_pointer_flags(nullptr, 0);
  return result;
}

}  // namespace qe
