#include "editors/vecedit/vecedit_ops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_templates.h"
#include "editors/vecedit/vecedit_undo.h"
#include "library/Sarvint9.h"
#include "library/core/heap.h"
#include "library/remote/remote.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"

namespace qe::vecedit {
namespace {

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int kind_at(const vecedit_state& s, int i) { return kind_of(s.elements[i]); }
bool is_marked_group(const vector_element& e) { return (e.code & 0x7f) == kMarkedGroup; }

int plain_end(const vecedit_state& s, int start) {
  int i = start + 1;
  while (i < s.count && !is_figure_starter(kind_at(s, i)) && kind_at(s, i) != kGroupEnd) ++i;
  return i;
}

// Whether the figure at a starter counts as selected; a group by its own mark.
bool figure_selected(const vecedit_state& s, int start) {
  return kind_at(s, start) == kGroupStart ? is_marked_group(s.elements[start]) : vecedit_is_marked(s, start) != 0;
}

// Elements of the figure at start: a group with its end, else up to the next
// starter or GROUP_END.
int figure_span(const vecedit_state& s, int start) {
  if (kind_at(s, start) == kGroupStart) {
    const int end = group_end_of(s, start);
    return (end >= 0 ? end + 1 : s.count) - start;
  }
  return plain_end(s, start) - start;
}

int matching_start(const vecedit_state& s, int end) {
  for (int i = end - 1, nest = 0; i >= 0; --i) {
    const int k = kind_at(s, i);
    if (k == kGroupEnd) ++nest;
    if (k == kGroupStart && nest-- == 0) return i;
  }
  return -1;
}

void add_point(vector_element& e, int64_t dx, int64_t dy) {
  e.value1 = clamp32(e.value1 + dx);
  e.value2 = clamp32(e.value2 + dy);
}

// The block [from, from + n) moved in front of index `to` (original indexes).
void move_block(vecedit_state& s, int from, int n, int to) {
  vector_element* e = s.elements;
  if (to < from) std::rotate(e + to, e + from, e + from + n);
  else if (to > from + n) std::rotate(e + from, e + from + n, e + to);
}

// The first member position of a group: behind the start's attributes.
int first_member(const vecedit_state& s, int g) {
  int i = g + 1;
  while (i < s.count && !is_figure_starter(kind_at(s, i)) && kind_at(s, i) != kGroupEnd) ++i;
  return i;
}

bool relative_kind(int k) { return is_figure_starter(k) || is_point_shape(k) || k == kRotatePos; }

UndoStack& undo() { return undo_stack(); }

int g_mode = -1;
int g_mode_nesting = 0;
vector_element* g_test_copy = nullptr;
int g_test_copy_count = 0;

}  // namespace

void vecedit_push_undo(vecedit_state& s) {
  if (!s.elements) return;
  push_undo(undo(), s.elements, s.count, kDeepCopy);
}

// ---- The relative form ----

void vecedit_make_group_relative(vecedit_state& s, int g) {
  if (!s.elements || g < 0 || g >= s.count || kind_at(s, g) != kGroupStart) return;
  if (s.elements[g].p2 & kRelative) return;
  int end = group_end_of(s, g);
  if (end < 0) return;
  if (surrounding_box_of(s, g) < 0) {
    vector_element box{};
    box.code = kSurroundingBox;
    box.value1 = clamp32(int64_t{s.elements[end].value1} - s.elements[g].value1 + 1);
    box.value2 = clamp32(int64_t{s.elements[end].value2} - s.elements[g].value2 + 1);
    const int at = g + 1 < s.count && kind_at(s, g + 1) == kName ? g + 2 : g + 1;
    if (!vecedit_insert_elements(s, at, &box, 1)) return;
    end = group_end_of(s, g);
  }
  const vector_element reference = s.elements[g];
  for (int i = first_member(s, g); i < end && i < s.count;) {
    const int k = kind_at(s, i);
    if (k == kGroupStart) {
      vecedit_make_group_relative(s, i);
      end = group_end_of(s, g);
      const int nested_end = group_end_of(s, i);
      if (nested_end < 0) break;
      make_relative(reference, s.elements[i]);
      make_relative(reference, s.elements[nested_end]);
      i = nested_end + 1;
      continue;
    }
    if (is_figure_starter(k) && !(s.elements[i].p2 & kRelative)) {
      const int fend = plain_end(s, i);
      make_relative(reference, s.elements[i]);
      for (int j = i + 1; j < fend; ++j)
        if (is_point_shape(kind_at(s, j)) || kind_at(s, j) == kRotatePos) make_relative(reference, s.elements[j]);
      i = fend;
      continue;
    }
    ++i;
  }
}

void vecedit_make_group_absolute(vecedit_state& s, int g, bool deep) {
  if (!s.elements || g < 0 || g >= s.count || kind_at(s, g) != kGroupStart) return;
  const int end = group_end_of(s, g);
  if (end < 0) return;
  const int64_t gx = s.elements[g].value1, gy = s.elements[g].value2;
  for (int i = g + 1; i < end;) {
    vector_element& e = s.elements[i];
    const int k = kind_of(e);
    if (k == kGroupStart) {
      const int nested_end = group_end_of(s, i);
      if (nested_end < 0) break;
      for (int j : {i, nested_end})
        if (s.elements[j].p2 & kRelative) {
          s.elements[j].p2 &= static_cast<uint8_t>(~kRelative);
          add_point(s.elements[j], gx, gy);
        }
      if (deep) vecedit_make_group_absolute(s, i, true);
      i = nested_end + 1;
      continue;
    }
    if (k != kScale && k != kScaleMark && (e.p2 & kRelative) && relative_kind(k)) {
      e.p2 &= static_cast<uint8_t>(~kRelative);
      add_point(e, gx, gy);
    }
    ++i;
  }
}

// ---- Groups ----

void vecedit_group(vecedit_state& s) {
  if (!s.elements || s.count <= 0) return;
  std::vector<vector_element> first, second;
  first.reserve(static_cast<size_t>(s.count) + 10);
  int group_at = -1;
  Box all{kBoxMin, kBoxMin, kBoxMax, kBoxMax};
  for (int i = 0; i < s.count;) {
    const int k = kind_at(s, i);
    const int n = is_figure_starter(k) ? figure_span(s, i) : 1;
    if (is_figure_starter(k) && figure_selected(s, i)) {
      if (group_at < 0) {
        first.assign(s.elements, s.elements + i);
        vector_element start{};
        start.code = kMarkedGroup;
        group_at = i;
        first.push_back(start);
      }
      first.insert(first.end(), s.elements + i, s.elements + i + n);
      Box b{};
      bounding_box(s, i, b, 0);
      if (b.x1 <= b.x2 && b.x1 != kBoxMin) {
        all.x1 = std::min(all.x1, b.x1), all.y1 = std::min(all.y1, b.y1);
        all.x2 = std::max(all.x2, b.x2), all.y2 = std::max(all.y2, b.y2);
      }
    } else if (group_at >= 0) {
      second.insert(second.end(), s.elements + i, s.elements + i + n);
    }
    i += n;
  }
  if (group_at < 0) return;
  if (all.x1 > all.x2) all = {0, 0, 0, 0};
  vecedit_push_undo(s);
  vector_element end{};
  end.code = kGroupEnd;
  end.value1 = all.x2, end.value2 = all.y2;
  first.push_back(end);
  first.insert(first.end(), second.begin(), second.end());
  for (vector_element& e : first) e.code &= static_cast<uint8_t>(~kMarked);
  first[static_cast<size_t>(group_at)].code = kMarkedGroup;
  first[static_cast<size_t>(group_at)].value1 = all.x1;
  first[static_cast<size_t>(group_at)].value2 = all.y1;
  const int n = static_cast<int>(first.size());
  vector_element* array = vecedit_alloc_elements(n);
  if (!array) return;
  std::memcpy(array, first.data(), first.size() * sizeof(vector_element));
  qe_free(s.elements);
  s.elements = array;
  s.count = n;
  vecedit_set_count(s, n);
  s.current = group_at;
  vecedit_make_group_relative(s, group_at);
  const int gend = group_end_of(s, group_at);
  if (gend >= group_at + 5) {
    for (int i = group_at + 1; i < s.count && i <= group_at + 10; ++i) {
      vector_element& e = s.elements[i];
      const int k = kind_of(e);
      if (k == kGroupEnd || k == kGroupStart || qe_vector_starting_point(&e)) break;
      if (k == kRotate)
        e.value2 = static_cast<int32_t>((static_cast<uint32_t>(all.y2) & 0xffffu) + static_cast<uint32_t>(all.x2) * 65536u);
      if (k == kRotatePos) {
        e.value1 = clamp32((int64_t{all.x1} + all.x2) / 2);
        e.value2 = clamp32((int64_t{all.y1} + all.y2) / 2);
        break;
      }
    }
  }
  vecedit_send_elements(s, 0x100);
  vecedit_update_panels(s, 0);
}

void vecedit_ungroup(vecedit_state& s) {
  if (!s.elements) return;
  bool pushed = false;
  int first_marked = -1;
  for (int i = 0; i < s.count;) {
    if (!is_marked_group(s.elements[i])) {
      ++i;
      continue;
    }
    const int end = group_end_of(s, i);
    if (end < 0) {
      ++i;
      continue;
    }
    if (!pushed) {
      vecedit_push_undo(s);
      pushed = true;
    }
    vecedit_make_group_absolute(s, i, false);
    const int members = first_member(s, i);
    const int removed = members - i;
    vecedit_remove_elements(s, i, removed);
    const int new_end = end - removed;
    for (int j = i; j < new_end;) {
      const int k = kind_at(s, j);
      if (k == kGroupStart) {
        s.elements[j].code = kMarkedGroup;
        if (first_marked < 0) first_marked = j;
        const int e = group_end_of(s, j);
        j = e < 0 ? new_end : e + 1;
        continue;
      }
      if ((is_figure_starter(k) || is_point_shape(k)) && k != kPosPolyline && k != kPosPolygon) {
        s.elements[j].code |= kMarked;
        if (first_marked < 0) first_marked = j;
      }
      ++j;
    }
    vecedit_remove_elements(s, new_end, 1);
    i = new_end;
  }
  if (!pushed) return;
  vecedit_set_count(s, s.count);
  vecedit_send_elements(s, 0x100);
  if (first_marked >= 0) s.current = first_marked;
  vecedit_update_panels(s, 0);
}

// ---- Stacking order ----

namespace {

std::vector<int> selected_figures(const vecedit_state& s) {
  std::vector<int> starts;
  for (int i = 0; i < s.count;) {
    const int k = kind_at(s, i);
    if (!is_figure_starter(k)) {
      ++i;
      continue;
    }
    if (figure_selected(s, i)) {
      starts.push_back(i);
      i += figure_span(s, i);
    } else {
      ++i;
    }
  }
  return starts;
}

}  // namespace

void vecedit_to_front(vecedit_state& s) {
  if (!s.elements) return;
  const std::vector<int> starts = selected_figures(s);
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const int i = *it, n = figure_span(s, i);
    const int g = outermost_group(s, i);
    const int to = g >= 0 ? group_end_of(s, g) : s.count;
    if (to > i + n) move_block(s, i, n, to);
  }
  vecedit_set_count(s, s.count);
}

void vecedit_to_back(vecedit_state& s) {
  if (!s.elements) return;
  for (int i = 1; i < s.count;) {
    const int k = kind_at(s, i);
    if (!is_figure_starter(k) || !figure_selected(s, i)) {
      ++i;
      continue;
    }
    const int n = figure_span(s, i);
    const int g = outermost_group(s, i);
    const int to = g >= 0 ? first_member(s, g) : 0;
    if (to < i) move_block(s, i, n, to);
    i += n;
  }
  vecedit_set_count(s, s.count);
}

void vecedit_forward(vecedit_state& s) {
  if (!s.elements) return;
  const std::vector<int> starts = selected_figures(s);
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const int i = *it, n = figure_span(s, i);
    const int next = i + n;
    if (next >= s.count || !is_figure_starter(kind_at(s, next))) continue;
    const int m = figure_span(s, next);
    move_block(s, next, m, i);
  }
  vecedit_set_count(s, s.count);
}

void vecedit_backward(vecedit_state& s) {
  if (!s.elements) return;
  for (int i = 1; i < s.count;) {
    const int k = kind_at(s, i);
    if (!is_figure_starter(k) || !figure_selected(s, i)) {
      ++i;
      continue;
    }
    const int n = figure_span(s, i);
    int previous = -1;
    if (kind_at(s, i - 1) == kGroupEnd) previous = matching_start(s, i - 1);
    else previous = figure_start(s, i - 1);
    const int own = group_start_of(s, kind_at(s, i) == kGroupStart ? i - 1 : i);
    const bool inside = previous >= 0 && is_figure_starter(kind_at(s, previous)) && previous > own &&
                        !(kind_at(s, previous) == kGroupStart && group_end_of(s, previous) >= i);
    if (inside) move_block(s, i, n, previous);
    i += n;
  }
  vecedit_set_count(s, s.count);
}

// ---- Delete and move ----

int vecedit_delete_at(vecedit_state& s, int index, int undo_entry) {
  if (!s.elements || index < 0 || index >= s.count) return 0;
  if (undo_entry) vecedit_push_undo(s);
  const int k = kind_at(s, index);
  if (k == kAnimationReference) {
    delete_animation(s, index);
    return 1;
  }
  if (is_figure_starter(k)) {
    vecedit_remove_elements(s, index, figure_span(s, index));
  } else {
    if (k == kSurroundingBox) vecedit_make_group_absolute(s, group_start_of(s, index), true);
    vecedit_remove_elements(s, index, 1);
  }
  if (s.current >= s.count) s.current = -1;
  vecedit_set_count(s, s.count);
  vecedit_send_elements(s, 0x100);
  return 1;
}

int vecedit_delete_selected(vecedit_state& s) {
  if (!s.elements) return 0;
  if (s.construction_count > 0) {
    s.count = std::max(0, s.count - s.construction_count);
    s.construction_count = 0;
  }
  bool deleted = false;
  for (int i = 0; i < s.count;) {
    if (!(s.elements[i].code & kMarked)) {
      ++i;
      continue;
    }
    const int start = kind_at(s, i) == kGroupStart ? i : figure_start(s, i);
    if (!deleted) vecedit_push_undo(s);
    deleted = true;
    const int before = s.count;
    vecedit_delete_at(s, start, 0);
    if (s.count == before) ++i;
    else i = start;
  }
  if (deleted) s.current = -1;
  return deleted ? 1 : 0;
}

void vecedit_move_selected(vecedit_state& s, int dx, int dy) {
  if (!s.elements) return;
  auto move_kind = [](int k) {
    switch (k) {
      case kPos: case kLine: case kRect: case kFrect: case kArrow: case kEllipse: case kFellipse: case kRotatePos:
      case kEllipseArc: case kEllipsePie: case kPosPolyline: case kTextBox: case kPosPolygon: case kBitmapBox:
      case kGroupStart: case kGroupEnd:
        return true;
      default:
        return false;
    }
  };
  auto move_range = [&](int from, int to, bool skip_relative) {
    for (int j = from; j < to; ++j) {
      vector_element& e = s.elements[j];
      const int k = kind_of(e);
      if (skip_relative && (e.p2 & kRelative)) continue;
      if (move_kind(k)) {
        add_point(e, dx, dy);
      } else if (k == kClipping) {
        const uint32_t w = static_cast<uint32_t>(e.value1);
        const uint32_t x = (w + static_cast<uint32_t>(dx)) & 0xffffu;
        const uint32_t y = ((w >> 16) + static_cast<uint32_t>(dy)) & 0xffffu;
        e.value1 = static_cast<int32_t>(x | y << 16);
      }
    }
  };
  for (int i = 0; i < s.count - 1;) {
    const int k = kind_at(s, i);
    if (!is_figure_starter(k) || !figure_selected(s, i)) {
      ++i;
      continue;
    }
    const int n = figure_span(s, i);
    if (k == kGroupStart) {
      const int end = i + n - 1;
      if (surrounding_box_of(s, i) >= 0) {
        add_point(s.elements[i], dx, dy);
        if (kind_at(s, end) == kGroupEnd && !(s.elements[end].p2 & kRelative)) add_point(s.elements[end], dx, dy);
      } else {
        move_range(i, i + n, true);
      }
    } else {
      move_range(i, i + n, false);
    }
    i += n;
  }
}

// ---- Clipboard ----

namespace {

// The clip list: the used animation definitions, then the selected figures
// with their points absolute.
std::vector<vector_element> clip_list(const vecedit_state& s) {
  std::vector<vector_element> clip;
  const std::vector<int> starts = selected_figures(s);
  for (int a = 0; a < s.count; ++a) {
    if (kind_at(s, a) != kAnimationReference) continue;
    bool used = false;
    for (const int st : starts)
      for (int j = st, end = st + figure_span(s, st); j < end && !used; ++j)
        used = kind_at(s, j) == kAnimate && s.elements[j].p3 == s.elements[a].p3;
    if (used) copy_animation_definition(const_cast<vecedit_state&>(s), a, &clip);
  }
  for (const int st : starts) {
    const int n = figure_span(s, st);
    const size_t at = clip.size();
    clip.insert(clip.end(), s.elements + st, s.elements + st + n);
    const int g = outermost_group(s, st);
    if (g < 0) continue;
    const int64_t gx = s.elements[g].value1, gy = s.elements[g].value2;
    vector_element& head = clip[at];
    const bool group = kind_of(head) == kGroupStart;
    if (head.p2 & kRelative) {
      head.p2 &= static_cast<uint8_t>(~kRelative);
      add_point(head, gx, gy);
    }
    if (group) {
      vector_element& end = clip.back();
      if (kind_of(end) == kGroupEnd && (end.p2 & kRelative)) {
        end.p2 &= static_cast<uint8_t>(~kRelative);
        add_point(end, gx, gy);
      }
      continue;
    }
    for (size_t j = at + 1; j < clip.size(); ++j) {
      vector_element& e = clip[j];
      if ((e.p2 & kRelative) && (is_point_shape(kind_of(e)) || kind_of(e) == kRotatePos)) {
        e.p2 &= static_cast<uint8_t>(~kRelative);
        add_point(e, gx, gy);
      }
    }
  }
  return clip;
}

}  // namespace

void vecedit_copy(vecedit_state& s) {
  if (!s.elements) return;
  std::vector<vector_element> clip = clip_list(s);
  if (clip.empty()) return;
  for (vector_element& e : clip) e.code &= static_cast<uint8_t>(~kMarked);
  vector_object* o = new_object_header(0, 0);
  if (!o) return;
  o->version = 1;
  // One group record and nothing else.
  if (o->background) qe_free(o->background);
  o->background = nullptr;
  o->flags &= ~QE_VO_BACKGROUND;
  Box box{};
  vecedit_state view{};
  view.elements = clip.data();
  view.count = static_cast<int>(clip.size());
  bounding_box(view, -1, box, 0);
  if (box.x1 <= box.x2 && box.x1 != kBoxMin) {
    o->box_x = box.x1, o->box_y = box.y1;
    o->box_width = clamp32(int64_t{box.x2} - box.x1 + 1), o->box_height = clamp32(int64_t{box.y2} - box.y1 + 1);
  }
  o->lists[0].elements = vecedit_resolve_images(clip.data(), view.count);
  o->lists[0].count = o->lists[0].elements ? view.count : 0;
  const long size = qe_vector_object_saveW(nullptr, o, 0);
  std::string data;
  if (size > 0) {
    data.resize(static_cast<size_t>(size));
    if (qe_vector_object_saveW(reinterpret_cast<const qe_wchar*>(data.data()), o, QE_VO_SAVE_MEMORY) != size)
      data.clear();
  }
  // The texts and images stay the list's own.
  if (o->lists[0].elements) qe_free(o->lists[0].elements);
  o->lists[0].elements = nullptr;
  o->lists[0].count = 0;
  qe_vector_object_free(o);
  if (data.empty()) return;
  qe_set_data(-8, -1, 6, data.data(), static_cast<long>(data.size()));
  qe_set_handling(0, kPasteItem, QE_SELECTABLE, 1);
  qe_set_handling(0, kPasteButton, QE_SELECTABLE, 1);
  qe_set_handling(kMenuTree, kMenuPaste, QE_SELECTABLE, 1);
}

int vecedit_paste_data(vecedit_state& s, const void* data, long size, int x, int y) {
  if (!data || size <= 0) return 0;
  vector_object* o = qe_vector_object_structur_get(data, size);
  if (!o) return 0;
  if (!o->lists || o->list_count < 1 || o->lists[0].count <= 0 || !o->lists[0].elements) {
    qe_vector_object_free(o);
    return 0;
  }
  Box box{};
  bounding_box(o, -1, box, 0);
  vecedit_edit(s, kEditNoSend, 0);
  const int merged = vecedit_merge(s, nullptr, -1, o);
  qe_vector_object_free(o);
  if (!merged) return 0;
  if (box.x1 != kBoxMin && box.x1 <= box.x2)
    vecedit_move_selected(s, clamp32(int64_t{x} - box.x1), clamp32(int64_t{y} - box.y2));
  vecedit_send_elements(s, 0x100);
  return 1;
}

void vecedit_paste(vecedit_state& s, int x, int y) {
  long size = 0;
  void* data = qe_get_data(-8, -1, 6, nullptr, &size);
  if (!data) return;
  vecedit_paste_data(s, data, size, x, y);
  qe_free(data);
}

// ---- Merge ----

namespace {

bool same_name(const vecedit_state& s, int ref, const char* name) {
  if (ref + 1 >= s.count || kind_at(s, ref + 1) != kName) return false;
  const char* other = payload_text8(s.elements[ref + 1].value1);
  return other && name && std::strcmp(other, name) == 0;
}

int definition_named(const vecedit_state& s, const char* name) {
  for (int i = 0; i < s.count; ++i)
    if (kind_at(s, i) == kAnimationReference && same_name(s, i, name)) return i;
  return -1;
}

int free_animation_number(const vecedit_state& s) {
  for (int n = 1; n < 256; ++n) {
    bool used = false;
    for (int i = 0; i < s.count && !used; ++i) used = kind_at(s, i) == kAnimationReference && s.elements[i].p3 == n;
    if (!used) return n;
  }
  return 0;
}

// A new definition in the list from the merged one; its number.
int add_definition(vecedit_state& s, const vector_element* def, int n, const char* name) {
  std::string unique = name ? name : "";
  for (long k = 1; definition_named(s, unique.c_str()) >= 0 && k < 100000; ++k) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s%03ld", name ? name : "", k);
    unique = buffer;
  }
  const int number = free_animation_number(s);
  std::vector<vector_element> add(def, def + n);
  add[0].p3 = static_cast<uint8_t>(number);
  add[1].value1 = payload_text(unique.c_str());
  int at = 0;
  while (at < s.count && (kind_at(s, at) == kAnimationReference || kind_at(s, at) == kName || kind_at(s, at) == kAnimateMode))
    ++at;
  if (!vecedit_insert_elements(s, at, add.data(), n)) {
    payload_release(add[1].value1);
    return number;
  }
  if (s.current >= 0) s.current += n;
  return number;
}

void merge_animations(vecedit_state& s, std::vector<vector_element>& l) {
  for (size_t i = 0; i + 1 < l.size();) {
    if (kind_of(l[i]) != kAnimationReference || kind_of(l[i + 1]) != kName) {
      ++i;
      continue;
    }
    const int n = i + 2 < l.size() && kind_of(l[i + 2]) == kAnimateMode ? 3 : 2;
    const char* name = payload_text8(l[i + 1].value1);
    const int old_number = l[i].p3;
    int number = -1;
    const int same = definition_named(s, name);
    if (same >= 0) {
      animation_info a{}, b{};
      decode_animation(s.elements + same, s.count - same, &a);
      decode_animation(l.data() + i, static_cast<int>(l.size() - i), &b);
      if (std::memcmp(&a, &b, sizeof a) == 0) number = s.elements[same].p3;
    }
    if (number < 0) number = add_definition(s, l.data() + i, n, name);
    for (vector_element& e : l)
      if (kind_of(e) == kAnimate && e.p3 == old_number && !(e.p2 & 0x80)) {
        e.p3 = static_cast<uint8_t>(number);
        e.p2 |= 0x80;
      }
    payload_release(l[i + 1].value1);
    l.erase(l.begin() + static_cast<long>(i), l.begin() + static_cast<long>(i + n));
  }
  vecedit_clear_renumber_marks(l.data(), static_cast<int>(l.size()));
}

}  // namespace

int vecedit_merge(vecedit_state& s, const char16_t* file, int target, vector_object* object) {
  vector_element* aside = s.elements;
  const int aside_count = s.count;
  vector_object* aside_object = s.object;
  const int aside_current = s.current;
  FileState& fs = file_state();
  const bool suspended = fs.suspended;
  const std::u16string name = fs.name;
  fs.suspended = true;
  auto restore = [&] {
    s.elements = aside, s.count = aside_count, s.object = aside_object, s.current = aside_current;
    fs.suspended = suspended;
    fs.name = name;
  };
  std::vector<vector_element> l;
  if (file) {
    if (qe_accessW(file, 0) != 0) {
      restore();
      return 0;
    }
    s.elements = nullptr, s.count = 0, s.object = nullptr;
    const std::string reference = fs.reference;
    const int opened = vecedit_open(s, file, 1);
    fs.reference = reference;
    if (opened && s.elements) l.assign(s.elements, s.elements + s.count);
    // The list's own texts and images pass to the merged copy.
    if (s.elements) qe_free(s.elements);
    if (s.object) qe_vector_object_free(s.object);
    if (!opened) {
      restore();
      return 0;
    }
  } else if (object && object->lists && object->list_count >= 1 && object->lists[0].elements) {
    vector_element* copy = copy_elements(object->lists[0].elements, std::max(object->lists[0].count, 0));
    if (copy) {
      vecedit_register_images(copy, object->lists[0].count);
      l.assign(copy, copy + object->lists[0].count);
      qe_free(copy);
    }
  }
  restore();
  if (l.empty()) return 0;
  vecedit_state view{};
  view.elements = l.data();
  view.count = static_cast<int>(l.size());
  if (target >= 0 && target < s.count) {
    Box box{};
    bounding_box(view, -1, box, 0);
    const vector_element& t = s.elements[target];
    if (box.x1 != kBoxMin && box.x1 <= box.x2) {
      const int64_t dx = int64_t{t.value1} - box.x1, dy = int64_t{t.value2} - box.y1;
      for (vector_element& e : l)
        if (!(e.p2 & kRelative) && (relative_kind(kind_of(e)) || kind_of(e) == kGroupEnd)) add_point(e, dx, dy);
      const int g = group_start_of(s, target);
      const int sb = g >= 0 ? surrounding_box_of(s, g) : -1;
      if (sb >= 0) {
        s.elements[sb].value1 = clamp32(int64_t{box.x2} - box.x1 + 2);
        s.elements[sb].value2 = clamp32(int64_t{box.y2} - box.y1 + 2);
        for (vector_element& e : l)
          if (relative_kind(kind_of(e)) || kind_of(e) == kGroupEnd) make_relative(t, e);
      }
    }
  }
  vecedit_push_undo(s);
  merge_animations(s, l);
  const int current = s.current;
  if (target < 0 || current < 0 || current >= s.count || kind_at(s, current) != kGroupStart) {
    for (size_t i = 0, depth = 0; i < l.size(); ++i) {
      const int k = kind_of(l[i]);
      if (depth == 0 && (is_figure_starter(k) || is_point_shape(k))) l[i].code |= kMarked;
      if (k == kGroupStart) ++depth;
      if (k == kGroupEnd && depth > 0) --depth;
    }
    if (!l.empty()) vecedit_insert_elements(s, s.count, l.data(), static_cast<int>(l.size()));
  } else {
    const int g = current;
    s.elements[g].code = kMarkedGroup;
    int end = group_end_of(s, g);
    if (end >= 0) {
      const int from = first_member(s, g);
      if (end > from) vecedit_remove_elements(s, from, end - from);
      end = group_end_of(s, g);
      if (end >= 0) vecedit_insert_elements(s, end, l.data(), static_cast<int>(l.size()));
    }
  }
  vecedit_send_elements(s, 0x100);
  return 1;
}

// ---- Names, rectangles, polylines ----

int vecedit_set_name(vecedit_state& s, int i, const char* text) {
  if (!s.elements || i < 0 || i >= s.count) return 0;
  const bool has = i + 1 < s.count && kind_at(s, i + 1) == kName;
  if (!text || !text[0]) {
    if (!has) return 0;
    payload_release(s.elements[i + 1].value1);
    vecedit_remove_elements(s, i + 1, 1);
    return 1;
  }
  if (!has) {
    vector_element name{};
    name.code = kName;
    name.value1 = payload_text(text);
    if (!vecedit_insert_elements(s, i + 1, &name, 1)) {
      payload_release(name.value1);
      return 0;
    }
    return 1;
  }
  const char* old = payload_text8(s.elements[i + 1].value1);
  if (old && std::strcmp(old, text) == 0) return 0;
  payload_release(s.elements[i + 1].value1);
  s.elements[i + 1].value1 = payload_text(text);
  return 1;
}

int vecedit_normalise(vecedit_state& s) {
  if (!s.elements) return 0;
  int changed = 0;
  auto order = [&changed](vector_element& a, vector_element& b) {
    if (b.value1 < a.value1) std::swap(a.value1, b.value1), changed = 1;
    if (b.value2 < a.value2) std::swap(a.value2, b.value2), changed = 1;
  };
  for (int i = 0; i < s.count; ++i) {
    const int k = kind_at(s, i);
    if (k == kPos) {
      for (int j = i + 1, end = plain_end(s, i); j < end; ++j)
        if (is_point_shape(kind_at(s, j))) {
          if (kind_at(s, j) != kLine) order(s.elements[i], s.elements[j]);
          break;
        }
    } else if (k == kGroupStart) {
      const int end = group_end_of(s, i);
      if (end >= 0 && !(s.elements[end].p2 & kRelative)) order(s.elements[i], s.elements[end]);
    }
  }
  return changed;
}

void vecedit_remove_duplicate_points(vecedit_state& s, int start) {
  if (!s.elements || start < 0 || start >= s.count) return;
  const int k = s.elements[start].code;
  if (k != kPosPolyline && k != kPosPolygon) return;
  int i = start + 1;
  while (i < s.count && kind_at(s, i) != kLine && !is_figure_starter(kind_at(s, i)) && kind_at(s, i) != kGroupEnd) ++i;
  int previous = start;
  while (i < s.count && kind_at(s, i) == kLine) {
    if (s.elements[i].value1 == s.elements[previous].value1 && s.elements[i].value2 == s.elements[previous].value2) {
      vecedit_remove_elements(s, i, 1);
      continue;
    }
    previous = i++;
  }
}

// ---- Pictures and the image table ----

namespace {

int bitmap_preview(const qe_wchar* path, int32_t w3, int32_t w0, int32_t w1, int32_t w2) {
  return qe_bitmap_previewW(path, w3, w0, w1, w2);
}

bool slow_link() {
  if (!qe_is_task_redirected()) return false;
  Qe_remote_info info{};
  return qe_get_remote_info(-1, &info) >= 0 && info.baudrate > 0 && info.baudrate <= 100000;
}

}  // namespace

bool vecedit_choose_picture(std::string* data) {
  FileState& fs = file_state();
  if (!slow_link()) qe_fsel_previewW(33, bitmap_preview);
  std::vector<qe_wchar> chosen(4096, 0);
  std::copy(fs.last_picture.begin(), fs.last_picture.begin() + std::min<size_t>(fs.last_picture.size(), 1000),
            chosen.begin());
  const int r = qe_fselW(nullptr, chosen.data(), picture_filters(), 6, chosen.data(), 0x4820);
  data->clear();
  if (r == 1 || (r < 0 && r != -1)) {
    fs.last_picture = chosen.data();
    const int id = qe_openW(chosen.data(), 0x400);
    if (id >= 0) {
      const long size = qe_lseek(id, 0, 2);
      if (size > 0 && size < (1L << 28) && qe_lseek(id, 0, 0) == 0) {
        data->resize(static_cast<size_t>(size));
        if (qe_read(id, data->data(), static_cast<int>(size)) != size) data->clear();
      }
      qe_close(id);
    }
  }
  qe_fsel_previewW(0, nullptr);
  return !data->empty();
}

void vecedit_insert_picture(vecedit_state& s) {
  std::string data;
  if (vecedit_choose_picture(&data)) {
    vecedit_push_undo(s);
    const int image = vecedit_image_add(data.data(), static_cast<int32_t>(data.size()));
    if (image >= 0 && append_tool_template(s, kToolPicture, false, image)) vecedit_send_elements(s, 0x100);
  }
  vecedit_collect_images(s);
}

void vecedit_collect_images(vecedit_state& s) {
  const int n = image_table_length();
  if (n <= 0) return;
  std::vector<bool> used(static_cast<size_t>(n), false);
  auto mark_used = [&](const vector_element* e, int count) {
    for (int i = 0; e && i < count; ++i)
      if (kind_of(e[i]) == kBitmapMem && e[i].value1 >= 0 && e[i].value1 < n) used[static_cast<size_t>(e[i].value1)] = true;
  };
  mark_used(s.elements, s.count);
  for (UndoStack* st : {&undo_stack(), &redo_stack()})
    for (int i = 0; i < st->count; ++i) mark_used(st->entries[i].elements, st->entries[i].count);
  image_table_release_unused(used);
}

// ---- Undo and redo ----

namespace {

void refresh_stack_controls() {
  const bool can_undo = undo_stack().count > 0, can_redo = redo_stack().count > 0;
  qe_set_handling(0, kUndoObject, QE_SELECTABLE, can_undo);
  qe_set_handling(0, kRedoKeyObject, QE_SELECTABLE, can_undo);
  qe_set_handling(0, kRedoAltObject, QE_SELECTABLE, can_redo);
}

void swap_in(vecedit_state& s, UndoStack& from, UndoStack& to) {
  if (from.count <= 0 || !s.elements) return;
  UndoEntry top = from.entries[--from.count];
  if (to.count >= kUndoEntries) {
    free_elements(to.entries[0].elements, to.entries[0].count);
    std::memmove(to.entries, to.entries + 1, static_cast<size_t>(to.count - 1) * sizeof(UndoEntry));
    --to.count;
  }
  to.entries[to.count++] = {s.elements, s.count};
  s.elements = top.elements;
  s.count = top.count;
  s.construction_count = 0;
  if (s.current >= s.count) s.current = -1;
  vecedit_set_count(s, top.count);
  vecedit_send_elements(s, vecedit_editor_mode() == 2 ? 0x700 : 0x500);
  refresh_chart_after_undo(s);
  refresh_stack_controls();
  vecedit_collect_images(s);
  vecedit_set_mode(s, 3);
}

}  // namespace

void vecedit_undo(vecedit_state& s) {
  // Panel edits not yet on the stack are the first step back.
  flush_panel_undo();
  swap_in(s, undo_stack(), redo_stack());
}
void vecedit_redo(vecedit_state& s) { swap_in(s, redo_stack(), undo_stack()); }

// ---- Editor modes ----

int vecedit_editor_mode() { return g_mode; }

void drop_test_copy() {
  if (g_test_copy) free_elements(g_test_copy, g_test_copy_count);
  g_test_copy = nullptr;
  g_test_copy_count = 0;
}

namespace {

void test_mode_refresh(vecedit_state& s, int mode) {
  if (!s.elements) return;
  if (mode == 2) {
    if (!g_test_copy) {
      g_test_copy = copy_elements(s.elements, s.count);
      g_test_copy_count = g_test_copy ? s.count : 0;
      for (int i = 0; i < s.count; ++i) s.elements[i].code &= static_cast<uint8_t>(~kMarked);
      vecedit_send_elements(s, 0x300);
    }
    return;
  }
  if (g_test_copy) {
    auto first_figure = [](const vector_element* e, int n) {
      int i = 0;
      while (i < n && kind_of(e[i]) != kPos && kind_of(e[i]) != kPosPolyline && kind_of(e[i]) != kPosPolygon) ++i;
      return i;
    };
    int i = first_figure(s.elements, s.count), j = first_figure(g_test_copy, g_test_copy_count);
    for (;;) {
      while (i < s.count && kind_at(s, i) == kAnimate) ++i;
      while (j < g_test_copy_count && kind_of(g_test_copy[j]) == kAnimate) ++j;
      if (i >= s.count || j >= g_test_copy_count) break;
      const vector_element &a = s.elements[i], &b = g_test_copy[j];
      if (kind_of(a) != kind_of(b) || a.p1 != b.p1 || (a.p2 & 0x7f) != (b.p2 & 0x7f) || a.p3 != b.p3 ||
          a.value1 != b.value1 || a.value2 != b.value2)
        break;
      s.elements[i].code = b.code;
      ++i, ++j;
    }
    drop_test_copy();
  }
  if (mode != 3) vecedit_send_elements(s, 0x100);
}

void set_state3(int a, int b, int c) {
  qe_set_state(0, 33, 1, a);
  qe_set_state(0, 39, 1, b);
  qe_set_state(0, 46, 1, c);
}

}  // namespace

void vecedit_set_mode(vecedit_state& s, int mode) {
  const int previous = g_mode;
  ++g_mode_nesting;
  if (mode == 2 || mode == 3) {
    if (mode == 3 || previous != 2) vecedit_restore_animation_values(s.elements, s.count);
    qe_set_attr(0, 282, 0x100, 1);
    qe_set_attr(0, 270, 0x100, 1);
    build_animation_rows(s, mode == 2 && previous != 2, previous);
    qe_set_handling(0, 0, 0x2000, 1);
    set_state3(0, 0, 1);
  } else if (mode == 1 && previous != 1) {
    qe_set_handling(0, 0, 0x2000, 0);
    vecedit_update_panels(s, 0);
    set_state3(0, 1, 0);
  } else if (mode == 0 && previous != 0) {
    qe_set_handling(0, 0, 0x2000, 0);
    set_state3(1, 0, 0);
  }
  const int effective = mode == 3 ? previous : mode;
  for (int tool : {21, 13, 18, 14, 15, 19, 20, 272}) qe_set_handling(0, tool, QE_SELECTABLE, effective != 2);
  if (previous != 3 && mode != 3) g_mode = mode;
  if (g_mode != 2 && mode != 3 && s.elements) vecedit_clear_variable_values(s.elements, s.count);
  test_mode_refresh(s, mode == 3 ? g_mode : mode);
  --g_mode_nesting;
}

}  // namespace qe::vecedit
