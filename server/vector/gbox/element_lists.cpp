#include "server/vector/gbox/element_lists.h"

namespace qe {

const uint8_t kind_class_table[64] = {
    0,  2,  2,  2,  2,  2,  6,  9,  9,  9,  10, 10, 2,  2,  2,  2,    // 0..15
    9,  9,  2,  2,  2,  2,  9,  23, 2,  10, 0,  2,  0,  6,  9,  31,   // 16..31
    32, 9,  2,  35, 36, 37, 38, 39, 9,  41, 9,  9,  9,  9,  9,  9,    // 32..47
    9,  49, 50, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};

const uint8_t figure_boundary_table[64] = {
    1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0,
    0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

int32_t g_group_end(const vector_element* elements, int32_t count) {
  int32_t depth = 0;
  for (int32_t i = 0; elements && i < count; ++i) {
    const int k = kind_of(elements[i]);
    if (k == kVGroupStart) ++depth;
    else if (k == kVGroupEnd && --depth == 0) return i;
  }
  return -1;
}

int32_t g_element_span(const vector_element* element, int32_t count) {
  if (!element || count <= 0) return 0;
  if (kind_of(*element) == kVGroupStart) {
    const int32_t end = g_group_end(element, count);
    return end < 0 ? count : end + 1;
  }
  for (int32_t i = 1; i < count; ++i)
    if (figure_boundary_table[kind_of(element[i])]) return i;
  return count;
}

int32_t g_group_start(const vector_element* elements, int32_t index) {
  if (!elements || index < 0) return 0;
  if (kind_of(elements[index]) == kVGroupEnd) {
    int32_t depth = 0;
    for (int32_t i = index; i >= 0; --i) {
      const int k = kind_of(elements[i]);
      if (k == kVGroupEnd) ++depth;
      else if (k == kVGroupStart && --depth == 0) return i;
    }
    return 0;
  }
  const int32_t at = figure_start_before(elements, index, true);
  return at < 0 ? 0 : at;
}

int32_t figure_start_before(const vector_element* elements, int32_t index, bool with_groups) {
  for (int32_t i = index; elements && i >= 0; --i) {
    const int k = kind_of(elements[i]);
    if (is_figure_start_kind(k) || (with_groups && k == kVGroupStart)) return i;
  }
  return -1;
}

const vector_element* next_drawn_element(const vector_element* element, int32_t count) {
  if (!element || count <= 0) return nullptr;
  if (kind_of(*element) == kVGroupStart) {
    const int32_t end = g_group_end(element, count);
    return end < 0 ? nullptr : element + end;
  }
  for (int32_t i = 0; i < count; ++i)
    if (is_drawn_class(class_of(element[i]))) return element + i;
  return nullptr;
}

int32_t count_polyline_lines(const vector_element* elements, int32_t count) {
  int32_t lines = 1;
  for (int32_t i = 1; elements && i < count; ++i) {
    const int k = kind_of(elements[i]);
    if (figure_boundary_table[k]) break;
    if (k == kVLine) ++lines;
  }
  return lines;
}

int32_t join_line_runs(vector_element* elements, int32_t count) {
  int32_t joined = 0;
  for (int32_t i = 0; elements && i < count; ++i) {
    if (kind_of(elements[i]) != kVPos) continue;
    int32_t run = 0, j = i + 1;
    uint8_t colour = 0;
    bool cancelled = false;
    for (; j < count; ++j) {
      const vector_element& e = elements[j];
      if (e.code == kVLine) {
        if (run > 0 && e.p1 != colour) {
          cancelled = true;
          break;
        }
        colour = e.p1;
        ++run;
        continue;
      }
      const uint8_t c = class_of(e);
      if (c == kClassFigure || c == kClassText || c == kClassBitmap || c == kVSurroundingBox) {
        cancelled = true;
        break;
      }
      if (run > 0) break;
    }
    if (!cancelled && run >= 2 && colour != 255) {
      elements[i].code = static_cast<uint8_t>((elements[i].code & ~0x3f) | kVPosPolyline);
      elements[i].p1 = colour;
      ++joined;
    }
    i = j - 1;  // resume at the element that ended the run
  }
  return joined;
}

bool has_animation_elements(const vector_element* elements, int32_t count) {
  for (int32_t i = 0; elements && i < count; ++i)
    if (elements[i].code == kVAnimationReference || elements[i].code == kVAnimateMode) return true;
  return false;
}

bool has_animate_mode(const vector_element* reference) {
  const vector_element& mode = reference[2];
  return mode.code == kVAnimateMode && ((mode.p1 >= 1 && mode.p1 <= 5) || (reference->p2 & 0x03));
}

}  // namespace qe
