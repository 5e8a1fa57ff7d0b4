#include "editors/vecedit/vecedit_rows.h"

#include <cstdio>
#include <cstdlib>

#include "editors/vecedit/vecedit_anim_dialog.h"
#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"

namespace qe::vecedit {

namespace {

int high_half(int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); }
int low_half(int32_t v) { return static_cast<int16_t>(v & 0xffff); }

// The definition's step range and the range of its mode (the steps' when
// it has no ANIMATE_MODE); false when the row names no definition.
struct Ranges {
  int lower, upper, mode_lower, mode_upper;
  int mode;  // index of the ANIMATE_MODE, -1: none
};
bool ranges_of(const vecedit_state& state, const AnimationRow& row, Ranges& r) {
  const int d = row.definition;
  if (!state.elements || d < 0 || d >= state.count || state.elements[d].code != kAnimationReference) return false;
  const vector_element& e = state.elements[d];
  r.lower = high_half(e.value1), r.upper = low_half(e.value1);
  r.mode_lower = r.lower, r.mode_upper = r.upper, r.mode = -1;
  if (d + 2 < state.count && state.elements[d + 1].code == kName && state.elements[d + 2].code == kAnimateMode) {
    r.mode = d + 2;
    r.mode_lower = high_half(state.elements[r.mode].value1), r.mode_upper = low_half(state.elements[r.mode].value1);
  }
  return true;
}

void show_value(int object, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  qe_set_text_unformatedA(0, object, text, 0);
}

}  // namespace

std::vector<AnimationRow>& animation_rows() {
  static std::vector<AnimationRow> rows;
  return rows;
}

const AnimationRow* row_of_event(int event) {
  if (event <= 0) return nullptr;
  for (const AnimationRow& r : animation_rows())
    if (!(r.flags & kRowHidden) && (event == r.slider || event == r.edit || event == r.remove)) return &r;
  return nullptr;
}

void animation_row_event(vecedit_state& state, const AnimationRow& row, int event, const Qe_event& ev) {
  if (event == row.slider) {
    Ranges r{};
    if (!ranges_of(state, row, r)) return;
    // Only the slider's last position counts; the first other event read
    // on the way is dropped.
    Qe_event last = ev;
    while (qe_check_event() == row.slider) qe_get_event_info(&last);
    const int number = static_cast<int8_t>(state.elements[row.definition].p3);
    show_value(row.value, preview_animation(state, number, last.source_pos + r.mode_lower));
  } else if (event == row.edit) {
    const int d = row.definition + 1;
    const bool named = state.elements && d > 0 && d < state.count && state.elements[d].code == kName;
    run_animation_dialog(state, named ? payload_text8(state.elements[d].value1) : nullptr,
                         static_cast<int>(&row - animation_rows().data()));
  } else if (event == row.remove) {
    if (delete_animation(state, row.definition)) vecedit_set_mode(state, 3);
  }
}

namespace {

constexpr int kRowStep = 60;
constexpr int kRowRegister = 261, kNewAnimation = 282, kKeepValues = 270;
constexpr int kFirstRow[] = {262, 263, 265, 565, 566, 274, 275};
constexpr int kHiddenAttr = 0x100;

void place(int object, int first, int row) {
  int x = 0, y = 0, w = 0, h = 0;
  if (qe_get_obj_size(0, first, &x, &y, &w, &h) < 0) return;
  qe_change_obj_size(0, object, x, y - kRowStep * row, w, h, 0);
}

}  // namespace

void build_animation_rows(vecedit_state& state, bool preview, int previous_mode) {
  std::vector<AnimationRow>& rows = animation_rows();
  int n = 0;
  for (int i = 0; state.elements && i + 1 < state.count; ++i) {
    if (kind_of(state.elements[i]) != kAnimationReference || kind_of(state.elements[i + 1]) != kName) continue;
    if (static_cast<size_t>(n) >= rows.size()) {
      int objects[7];
      for (int k = 0; k < 7; ++k)
        objects[k] = n == 0 ? kFirstRow[k] : qe_obj_copy(-1, 0, kFirstRow[k], -1, 0, 0x100);
      rows.push_back({objects[0], objects[1], objects[2], objects[3], objects[4], i, objects[5], objects[6], 0});
    }
    AnimationRow& row = rows[static_cast<size_t>(n)];
    row.definition = i;
    row.flags &= ~kRowHidden;
    const int objects[] = {row.name, row.slider, row.value, row.lower, row.upper, row.edit, row.remove};
    for (int k = 0; k < 7; ++k) {
      if (objects[k] < 0) continue;
      if (n > 0) place(objects[k], kFirstRow[k], n);
      qe_set_attr(0, objects[k], kHiddenAttr, 0);
    }
    Ranges r{};
    ranges_of(state, row, r);
    const int value = low_half(state.elements[i].value2);
    qe_set_slider(0, row.slider, std::abs(r.upper - r.lower) + 1, std::abs(value - r.lower));
    set_slider_ticks(0, row.slider, std::abs(r.mode_upper - r.mode_lower) + 1);
    const char* name = payload_text8(state.elements[i + 1].value1);
    qe_set_text_unformatedA(0, row.name, name ? name : "", 0);
    show_value(row.value, value);
    show_value(row.lower, r.lower);
    show_value(row.upper, r.upper);
    if (preview) preview_animation(state, static_cast<int8_t>(state.elements[i].p3), value);
    ++n;
  }
  if (n == 0)
    for (const int o : kFirstRow) qe_set_attr(0, o, kHiddenAttr, 1);
  qe_set_register_work_area(0, kRowRegister, -1, (n + 2) * kRowStep, -1, previous_mode == -1 ? 10000 : -1);
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_obj_size(0, 565, &x, &y, &w, &h);
  for (const int o : {kNewAnimation, kKeepValues}) {
    int ox = 0, oy = 0, ow = 0, oh = 0;
    if (qe_get_obj_size(0, o, &ox, &oy, &ow, &oh) >= 0)
      qe_change_obj_size(0, o, ox, n == 0 ? y : y - kRowStep * n, ow, oh, 0);
    qe_set_attr(0, o, kHiddenAttr, 0);
  }
  for (size_t k = static_cast<size_t>(n); k < rows.size(); ++k) {
    AnimationRow& row = rows[k];
    row.flags |= kRowHidden;
    for (const int o : {row.name, row.slider, row.value, row.lower, row.upper, row.edit, row.remove})
      if (k > 0) qe_set_attr(0, o, kHiddenAttr, 1);
  }
}

void animation_changed(vecedit_state& state, const Qe_event& ev) {
  for (const AnimationRow& row : animation_rows()) {
    Ranges r{};
    if (row.slider < 0 || !ranges_of(state, row, r)) continue;
    vector_element& d = state.elements[row.definition];
    if (static_cast<int8_t>(d.p3) != ev.dest_name) continue;
    const int span = r.mode_upper - r.mode_lower;
    int length = 0, position = 0;
    qe_get_slider(0, row.slider, &length, &position);
    if (span != 0)
      qe_set_slider(0, row.slider, length,
                    static_cast<int>(int64_t{r.upper - r.lower} * ev.source_pos / span - r.mode_lower));
    d.value2 = static_cast<int32_t>((static_cast<uint32_t>(d.value2) & 0xffff0000u) | (ev.dest_pos & 0xffff));
    if (r.mode >= 0) {
      vector_element& m = state.elements[r.mode];
      m.value2 = static_cast<int32_t>((static_cast<uint32_t>(m.value2) & 0xffff0000u) | (ev.source_pos & 0xffff));
      show_value(row.value, low_half(m.value2));
    } else {
      show_value(row.value, low_half(d.value2));
    }
    return;
  }
}

}  // namespace qe::vecedit
