#include "editors/vecedit/vecedit_figures.h"

namespace qe::vecedit {
namespace {

int kind_at(const vecedit_state& s, int i) { return kind_of(s.elements[i]); }
int length(const vecedit_state& s) { return s.elements ? s.count : 0; }
bool ends_figure(int kind) { return is_figure_starter(kind) || kind == kGroupEnd; }

// One past the last element of the plain figure that starts at s.
int plain_figure_end(const vecedit_state& state, int start) {
  int i = start + 1;
  while (i < length(state) && !ends_figure(kind_at(state, i))) ++i;
  return i;
}

}  // namespace

int figure_start(const vecedit_state& state, int index) {
  if (index <= 0 || length(state) == 0) return 0;
  if (index >= state.count) index = state.count - 1;
  for (int i = index; i > 0; --i)
    if (is_figure_starter(kind_at(state, i))) return i;
  return 0;
}

int figure_length(const vecedit_state& state, int index) {
  const int n = length(state);
  if (index < 0 || index >= n) return 0;
  if (kind_at(state, index) == kAnimationReference) {
    const int len = index + 2 < n && kind_at(state, index + 2) == kAnimateMode ? 3 : 2;
    return index + len <= n ? len : n - index;
  }
  const int start = kind_at(state, index) == kGroupStart ? index : figure_start(state, index);
  if (kind_at(state, start) == kGroupStart) {
    const int end = group_end_of(state, start);
    return (end >= 0 ? end + 1 : n) - start;
  }
  return plain_figure_end(state, start) - start;
}

int group_start_of(const vecedit_state& state, int index) {
  if (index >= length(state)) index = length(state) - 1;
  for (int i = index, open = 0; i >= 0; --i) {
    const int kind = kind_at(state, i);
    if (kind == kGroupEnd) ++open;
    if (kind == kGroupStart && open-- == 0) return i;
  }
  return -1;
}

int outermost_group(const vecedit_state& state, int index) {
  if (index < 0 || index >= length(state)) return -1;
  int g = group_start_of(state, kind_at(state, index) == kGroupStart ? index - 1 : index);
  int outer = -1;
  while (g >= 0) {
    outer = g;
    g = group_start_of(state, g - 1);
  }
  return outer;
}

int group_end_of(const vecedit_state& state, int group_start) {
  if (group_start < 0) return -1;
  for (int i = group_start + 1, nest = 0; i < length(state); ++i) {
    const int kind = kind_at(state, i);
    if (kind == kGroupStart) ++nest;
    if (kind == kGroupEnd && nest-- == 0) return i;
  }
  return -1;
}

int surrounding_box_of(const vecedit_state& state, int group_start) {
  if (group_start < 0) return -1;
  for (int i = group_start + 1; i < length(state) && !ends_figure(kind_at(state, i)); ++i)
    if (kind_at(state, i) == kSurroundingBox) return i;
  return -1;
}

int figure_type(const vecedit_state& state, int index) {
  if (index < 0 || index >= length(state)) return -1;
  const int start = kind_at(state, index) == kGroupStart ? index : figure_start(state, index);
  if (kind_at(state, start) == kGroupStart) return kGroupStart;
  const int end = plain_figure_end(state, start);
  for (int i = start; i < end; ++i) switch (kind_at(state, i)) {
      case kLine: case kRect: case kFrect: case kArrow: case kEllipse: case kFellipse: case kEllipseArc:
      case kEllipsePie: case kPosPolyline: case kTextBox: case kPosPolygon: case kBitmapBox:
        return kind_at(state, i);
      default:
        break;
    }
  return -1;
}

int figure_is_fillable(const vecedit_state& state, int index) {
  if (index < 0 || index >= length(state)) return 0;
  const int start = kind_at(state, index) == kGroupStart ? index : figure_start(state, index);
  if (kind_at(state, start) == kGroupStart) return 0;
  const int end = plain_figure_end(state, start);
  for (int i = start; i < end; ++i) {
    const int kind = kind_at(state, i);
    if (kind == kFrect || kind == kFellipse || kind == kEllipsePie || kind == kPosPolygon) return 1;
  }
  return 0;
}

int nth_point(const vector_element* elements, int count, int n) {
  for (int i = 0; elements && i < count; ++i) {
    const int kind = kind_of(elements[i]);
    if ((kind == kLine || kind == kPosPolyline || kind == kPosPolygon) && n-- == 0) return i;
  }
  return -1;
}

int count_selected_figures(const vecedit_state& state) {
  int n = 0;
  for (int i = 0; i < length(state); ++i)
    if (is_figure_starter(kind_at(state, i)) && vecedit_is_marked(state, i)) ++n;
  return n;
}

int count_marked_groups(const vecedit_state& state) {
  int n = 0;
  for (int i = 0; i < length(state); ++i)
    if ((state.elements[i].code & 0x7f) == kMarkedGroup) ++n;
  return n;
}

int set_rotation_position(vecedit_state& state, int index, int x, int y) {
  if (index < 0 || index >= length(state)) return 0;
  const int start = figure_start(state, index);
  for (int i = start + 1; i < length(state) && !is_figure_starter(kind_at(state, i)); ++i)
    if (kind_at(state, i) == kRotatePos) {
      state.elements[i].value1 = x;
      state.elements[i].value2 = y;
      return 1;
    }
  return 0;
}

TouchedRotation read_touched_rotation() {
  auto value = [](const char* name) { return qe_vector_find_by_name(nullptr, 0, name); };
  return {value("ReDiduredVectorRotate"), value("ReDiduredVectorRotateX"), value("ReDiduredVectorRotateY"),
          value("ReDiduredVectorOffsetX"), value("ReDiduredVectorOffsetY")};
}

TouchedRotation read_touched_rotation_zero() { return {0, 0, 0, 0, 0}; }

}  // namespace qe::vecedit
