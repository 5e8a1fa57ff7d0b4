#include "editors/vecedit/vecedit_send.h"

#include <algorithm>
#include <cstring>

#include "editors/vecedit/vecedit_list_view.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/vectors/graphic.h"

namespace qe::vecedit {

namespace {

vector_element make(int code, int32_t v1, int32_t v2, int p1 = 0) {
  vector_element e{};
  e.code = static_cast<uint8_t>(code);
  e.p1 = static_cast<uint8_t>(p1);
  e.value1 = v1;
  e.value2 = v2;
  return e;
}

// The cropped background picture the frame names; freed with the next frame.
int32_t& frame_picture() {
  static int32_t handle = 0;
  return handle;
}

void refresh_group_boxes(vecedit_state& state) {
  vecedit_make_transformed_copy(state);
  for (int i = 0; i < state.count; ++i) {
    if (kind_of(state.elements[i]) != kGroupStart || surrounding_box_of(state, i) >= 0) continue;
    const int end = group_end_of(state, i);
    Box box{};
    bounding_box(state, i, box, 0);
    if (end < 0 || box.x1 > box.x2) continue;
    state.elements[i].value1 = box.x1, state.elements[i].value2 = box.y1;
    state.elements[end].value1 = box.x2, state.elements[end].value2 = box.y2;
  }
  vecedit_free_transformed_copy(state);
}

bool is_animation_block(const vector_element& e) {
  return e.code == kAnimationReference || kind_of(e) == kName || e.code == kAnimateMode;
}

// Kind 1 (a path) as the animation dialog decodes a definition.
bool is_path_definition(const vector_element* e, int left) {
  if (e[0].code != kAnimationReference || left < 3 || e[1].code != kName || e[2].code != kAnimateMode) return false;
  const int kind = e[2].p1;
  return kind == 1 || (kind == 0 && e[1].value2 > 0);
}

int compare_points(const void* a, const void* b) {
  const auto* x = static_cast<const vector_element*>(a);
  const auto* y = static_cast<const vector_element*>(b);
  if (x->p1 != y->p1) return x->p1 < y->p1 ? -1 : 1;
  return x->value2 < y->value2 ? -1 : x->value2 > y->value2 ? 1 : 0;
}

bool is_point_record(const vector_element& e) { return kind_of(e) == kAnimate && (e.p1 == 24 || e.p1 == 25); }

void sort_range(vector_element* elements, int from, int to, bool points) {
  int i = from;
  while (i < to) {
    if (kind_of(elements[i]) != kAnimate || is_point_record(elements[i]) != points) {
      ++i;
      continue;
    }
    int j = i;
    while (j < to && kind_of(elements[j]) == kAnimate && is_point_record(elements[j]) == points) ++j;
    if (j - i > 1) qe_sort(elements + i, j - i, sizeof(vector_element), compare_points);
    i = j;
  }
}

// The copy: frame, then the list with the editor's conventions resolved.
std::vector<vector_element> build_copy(vecedit_state& state, int flags) {
  SendState& s = send_state();
  if (s.group_edit >= 0 && !vecedit_any_marked(state)) s.group_edit = -1;
  int skip = 0;
  // The test mode's canvas runs the animations: a send from it that would
  // drop the definitions (a path display switched, a point removed) would
  // leave the previews and the canvas's slides nothing to move.
  if (!(flags & kKeepAnimations) && vecedit_editor_mode() != 2)
    while (skip < state.count && is_animation_block(state.elements[skip])) ++skip;
  s.skipped_animations = skip;
  const int frame = static_cast<int>(s.frame.size());
  std::vector<vector_element> copy(s.frame);
  vector_element* resolved = vecedit_resolve_images(state.elements + skip, state.count - skip);
  if (!resolved) return {};
  copy.insert(copy.end(), resolved, resolved + (state.count - skip));
  qe_free(resolved);
  if (frame > 0) {
    vector_element& marker = copy[frame - 1];
    marker.p3 = s.dragging ? 2 : 3;
    marker.value1 = s.dragging ? static_cast<int32_t>(0x80494900u) : 0x494900;
    marker.value2 = s.dragging ? static_cast<int32_t>(0x800F4600u) : 0xF4600;
  }
  const int n = static_cast<int>(copy.size());
  for (int i = frame; i < n; ++i) {
    if (is_path_definition(&copy[i], n - i)) copy[i + 1].value2 += frame;
    if (s.path_display && kind_of(copy[i]) == kPosPolyline && (copy[i].p2 & kAnimationPath)) copy[i].p2 |= 0x02;
  }
  if (s.group_edit >= 0 && s.group_edit < state.count) {
    const int g = group_start_of(state, s.group_edit);
    if (g >= skip) copy[frame + g - skip].code |= 0x80;
  }
  return copy;
}

}  // namespace

SendRecord& send_record() {
  static SendRecord record;
  return record;
}

SendState& send_state() {
  static SendState s;
  return s;
}

void vecedit_sort_animations(vecedit_state& state) {
  if (state.current < 0 || state.current >= state.count) return;
  const int start = figure_start(state, state.current);
  vector_element* e = state.elements;
  int end = start + 1;
  bool animated = false;
  int first = -1, last = -1;
  for (; end < state.count; ++end) {
    const int kind = kind_of(e[end]);
    if (is_figure_starter(kind) || kind == kGroupEnd) break;
    if (kind == kAnimate) {
      animated = true;
      if (first < 0) first = end;
      last = end;
    }
    if (kind == kName && (static_cast<uint32_t>(e[end].value2) & ~0xfffu)) animated = true;
  }
  e[start].p2 &= static_cast<uint8_t>(~kAnimatedFigure);
  if (animated) e[start].p2 |= kAnimatedFigure;
  if (send_state().no_sorting || first < 0) return;
  sort_range(e, first, last + 1, true);
  sort_range(e, first, last + 1, false);
}

void vecedit_send_elements(vecedit_state& state, int flags) {
  if (!state.elements && state.count > 0) return;
  SendRecord& r = send_record();
  if (r.on) {
    r.flags.push_back(flags);
    if (r.hook) r.hook(state, flags);
  }
  SendState& s = send_state();
  qe_write_protoA("\fchange_g_obj(%d)\n", state.count);
  refresh_group_boxes(state);
  if ((flags & 0xff) == kSortAnimations) vecedit_sort_animations(state);
  show_element_list(state);
  std::vector<vector_element> copy = build_copy(state, flags);
  if (copy.empty() && (state.count > 0 || !s.frame.empty())) {
    s.last.clear();
    qe_write_protoA("\x9d" "change_g_obj() done");
    return;
  }
  s.frame_sent = static_cast<int>(s.frame.size());
  s.last = std::move(copy);
  qe_set_g_obj(0, kCanvas, s.last.data(), static_cast<int>(s.last.size()));
  qe_write_protoA("\x9d" "change_g_obj() done");
}

void vecedit_layout_canvas(vecedit_state& state, int margin) {
  vector_object* o = state.object;
  if (!o) return;
  const int w = o->box_width, h = o->box_height;
  const int z = state.zoom > 1 || state.zoom < -1 ? state.zoom : 1;
  const vector_background* bg = o->background;
  int c = bg ? bg->kind : 15;
  if (c == -1 || c == -2 || c == 254 || c == 255) c = 15;
  int vw = 0, vh = 0;
  minimum_view(state, state.zoom, &vw, &vh);
  const int mode = raster_display() ? 0xF01102 : 0xB01102;
  qe_set_g_view(0, kCanvas, mode, -margin, -(vh + margin), vw + 2 * margin, vh + 2 * margin, 0, 0, z, z);
  vecedit_layout_rulers(state);

  SendState& s = send_state();
  s.frame.clear();
  payload_release(frame_picture());
  frame_picture() = 0;
  BitmapSize cropped{};
  if (bg && bg->image && bg->size > 0) {
    long size = 0;
    if (void* picture = vecedit_crop_bitmap(bg->image, bg->size, w, h, &size, &cropped)) {
      frame_picture() = payload_new(picture, static_cast<size_t>(size));
      qe_free(picture);
      if (!frame_picture()) cropped = {};
      else cropped.size = static_cast<int32_t>(size);
    }
  }
  if (frame_picture()) {
    const int pw = cropped.width, ph = cropped.height;
    s.frame.push_back(make(kPos, 0, 1 - ph));
    s.frame.push_back(make(kBitmapMem, frame_picture(), cropped.size));
    if (pw < w) {
      s.frame.push_back(make(kPos, pw, 1 - h));
      s.frame.push_back(make(kFrect, w - 1, 0, 10));
    }
    if (ph < h) {
      s.frame.push_back(make(kPos, 0, 1 - h));
      s.frame.push_back(make(kFrect, pw - 1, -1 - ph, c));
    }
  } else {
    s.frame.push_back(make(kPos, 0, 1 - h));
    s.frame.push_back(make(kFrect, w - 1, 0, c));
  }
  if (state.zoom < 2) {
    for (int i = 1; i <= 4; ++i) {
      const int colour = 60 + i;
      s.frame.push_back(make(kPos, i, -h - i + 1));
      s.frame.push_back(make(kLine, w + i - 1, -h - i + 1, colour));
      s.frame.push_back(make(kPos, w + i - 1, -h - i + 1));
      s.frame.push_back(make(kLine, w + i - 1, -i, colour));
    }
  }
  s.frame.push_back(make(kVariableVectorMode, 0, 0));
}

void vecedit_layout_rulers(vecedit_state&) {
  int mode = 0, x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, zx = 1, zy = 1;
  if (qe_get_g_view(0, kCanvas, &mode, &x, &y, &w, &h, &sx, &sy, &zx, &zy) < 0) return;
  int cx = 0, cy = 0, cw = 0, ch = 0;
  if (qe_get_work_area_absolut(0, kCanvas, &cx, &cy, &cw, &ch) < 0) return;
  int rx = 0, ry = 0, rw = 0, rh = 0;
  Object d{};
  // The horizontal ruler spans the canvas's x range and shows its x scale.
  if (qe_get_work_area_absolut(0, kRulerX, &rx, &ry, &rw, &rh) >= 0 && qe_get_obj_desc(0, kRulerX, &d) >= 0) {
    if (rx != cx || rw != cw) qe_change_obj_size(0, kRulerX, d.x + cx - rx, -1, std::max(d.width + cw - rw, 1), -1, 0);

    qe_set_g_view(0, kRulerX, 0x100102, x, -rh, w, rh, sx, -rh, zx, 1);
  }
  // The vertical one its y range and y scale.
  if (qe_get_work_area_absolut(0, kRulerY, &rx, &ry, &rw, &rh) >= 0 && qe_get_obj_desc(0, kRulerY, &d) >= 0) {
    if (ry != cy || rh != ch) qe_change_obj_size(0, kRulerY, -1, d.y + cy - ry, -1, std::max(d.height + ch - rh, 1), 0);
    qe_set_g_view(0, kRulerY, 0x101002, 0, y, rw, h, 0, sy, 1, zy);
  }
}

void vecedit_ruler_cursors() {
  // Key frames of a line's first and second point (x, or y with +1), the
  // marker's colour, and the widest range a 16-bit step covers.
  constexpr int kFirstPoint = 47, kSecondPoint = 49, kMarkerColour = 4;
  constexpr int32_t kLow = -32768, kHigh = 32767, kReach = 1000, kOutside = -5000;
  static const int32_t name = payload_text("CURSOR");
  for (const int ruler : {kRulerX, kRulerY}) {
    const int axis = ruler == kRulerX ? 0 : 1;
    // Out of sight until the pointer comes over the canvas.
    const vector_element reference =
        make(kAnimationReference, static_cast<int32_t>(static_cast<uint32_t>(kLow) << 16 | (kHigh & 0xffff)),
             kOutside & 0xffff);
    std::vector<vector_element> list{reference, make(kName, name, 0)};
    // The line across the ruler at 0 of its axis; the key frames move both
    // ends by the animation's value.
    list.push_back(axis == 0 ? make(kPos, 0, -kReach) : make(kPos, -kReach, 0));
    // The server moves only figures whose start says they have key frames.
    list.back().p2 |= kAnimatedFigure;
    list.push_back(axis == 0 ? make(kLine, 0, kReach, kMarkerColour) : make(kLine, kReach, 0, kMarkerColour));
    for (const int point : {kFirstPoint, kSecondPoint})
      for (const int32_t step : {kLow, kHigh}) list.push_back(make(kAnimate, step, step, point + axis));
    qe_set_g_obj(0, ruler, list.data(), static_cast<int>(list.size()));
  }
}

int vecedit_pointer_state(int* x, int* y, int* b1, int* b2, int* b3) {
  int px = 0, py = 0, l = 0, m = 0, r = 0;
  const int over = qe_get_obj_cursor(0, kCanvas, &px, &py, &l, &m, &r);
  if (x) *x = px;
  if (y) *y = py;
  if (b1) *b1 = l;
  if (b2) *b2 = m;
  if (b3) *b3 = r;
  SendState& s = send_state();
  if (over > 0) {
    if (px != s.ruler_x) qe_vector_property_animate(0, kRulerX, "CURSOR", px);
    if (py != s.ruler_y) qe_vector_property_animate(0, kRulerY, "CURSOR", py);
    s.ruler_x = px, s.ruler_y = py;
    s.inside = true;
  } else if (s.inside) {
    qe_vector_property_animate(0, kRulerX, "CURSOR", -5000);
    qe_vector_property_animate(0, kRulerY, "CURSOR", -5000);
    s.ruler_x = s.ruler_y = -123456789;
    s.inside = false;
  }
  return over > 0 ? over : 0;
}

}  // namespace qe::vecedit
