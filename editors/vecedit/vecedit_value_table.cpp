#include "editors/vecedit/vecedit_value_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_points.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/color_select.h"

namespace qe::vecedit {

namespace {

constexpr int T = kValueTableTree, P = kPointTree;
constexpr int kPropertyLabel = 474, kPointList = 476, kNewPoint = 480, kChangeButton = 481, kDeleteButton = 482;
constexpr int kAnimationChoice = 559;
constexpr int kSwitches[] = {466, 467, 468, 469, 470, 471, 472, 484, 485, 486, 487, 488, 489, 101};
constexpr int kNotBoundText = 51, kPointCaption = 52;
constexpr int kStepSlider = 499, kStepText = 500, kTransparency = 502, kTransparencyText = 503, kAngleSlider = 506,
              kAngleText = 507, kFirstValue = 513, kSecondValue = 515, kWidth = 517, kHeight = 519, kTextValue = 539,
              kFirstColour = 556, kSecondColour = 558, kFirstStep = 563, kLastStep = 564, kPages = 495;
constexpr int kGradientButtons[] = {546, 547, 548, 549, 550, 551, 552, 553};
constexpr int kGradientModes[] = {1, 17, 33, 49, 2, 18, 34, 50};
constexpr int kPages_[] = {0, 1, 0, 1, 6, 7, 8, 12, 13, 3, 4, 5, 2, 2, 11, 10, 0, 2, -1, -1, 4, 5, 3, 9, 4, 5, 3, 3};

std::u16string switch_text(int entry) {
  char16_t t[256] = {};
  if (entry >= 0 && entry < 14) qe_get_textW(T, kSwitches[entry], reinterpret_cast<qe_wchar*>(t), 0);
  return t;
}

void show(int tree, int object, long value) {
  qe_set_text_unformatedA(tree, object, std::to_string(value).c_str(), 0);
}
// A slider's event carries the position it was moved to; the slider is put
// there too, so that an event queued by another task shows as well.
int moved_to(int tree, int object, const Qe_event& ev) {
  int length = 0, position = 0;
  qe_get_slider(tree, object, &length, &position);
  if (ev.source_pos >= 0 && ev.source_pos < length && ev.source_pos != position) {
    position = ev.source_pos;
    qe_set_slider(tree, object, length, position);
  }
  return position;
}

}  // namespace

int32_t new_point_step(const std::vector<vector_element>& points, int32_t first, int32_t last) {
  if (points.empty()) return last;
  const int32_t tail = points.back().value2;
  if (tail < last - 1) return static_cast<int32_t>((int64_t{tail} + last - first) / 2);
  if (points.size() < 2) return static_cast<int32_t>((int64_t{first} + tail) / 2);
  return static_cast<int32_t>((int64_t{points[points.size() - 2].value2} + tail) / 2);
}

int point_page(int kind) { return kind >= 0 && kind < static_cast<int>(std::size(kPages_)) ? kPages_[kind] : -1; }

int32_t percent_of_transparency(int32_t value) { return static_cast<int32_t>(int64_t{value} * 100 / 255); }
int32_t transparency_of_percent(int32_t percent) { return static_cast<int32_t>(int64_t{percent} * 255 / 100); }

ValueTableDialog::ValueTableDialog(vecedit_state& state, int x, int y) : s(state) {
  if (!s.elements || s.count <= 0) return;
  int at = -1;
  // The main window names no position: the current figure is meant.
  if (x == kNoPosition && y == kNoPosition) at = s.current >= 0 && s.current < s.count ? s.current : -1;
  else at = vecedit_hit_test(s, x, y, 0);
  if (at < 0 || at >= s.count) return;
  const bool on_point = s.polygon_point > at && s.polygon_point < s.count &&
                        (kind_of(s.elements[figure_start(s, at)]) == kPosPolyline ||
                         kind_of(s.elements[figure_start(s, at)]) == kPosPolygon);
  int figure = figure_start(s, at);
  if (!group_edit().on) {
    const int group = group_start_of(s, at);
    if (group >= 0) figure = group;
  }
  s.current = on_point ? s.polygon_point : figure;
  found = true;
  saved = copy_elements(s.elements, s.count);
  saved_count = s.count;
  vecedit_update_panels(s, T);
  fill(0);
  window = qe_form_draw(T);
}

ValueTableDialog::~ValueTableDialog() {
  if (found && !ended) end(-8);
}

std::vector<vector_element> ValueTableDialog::points() const {
  if (kind < 0) return {};
  return collect_points(s, s.current, kind, -1, s.polygon_point);
}

void ValueTableDialog::fill(int e) {
  entry = std::clamp(e, 0, 13);
  kind = panel_of_entry()[entry];
  s.current = figure_start(s, s.current);
  const std::u16string label = switch_text(entry);
  qe_set_text_unformatedW(T, kPropertyLabel, reinterpret_cast<const qe_wchar*>(label.c_str()), 0);
  for (int i = 0; i < 14; ++i) qe_set_state(T, kSwitches[i], kSelectedState, i == entry ? 1 : 0);
  const std::vector<vector_element> pts = points();
  number = pts.empty() ? -1 : static_cast<int8_t>(pts.back().p3);
  const std::vector<animation_info> all = collect_animations(s);
  char none[128] = {};
  qe_get_textA(-2, kNotBoundText, none, 0);
  std::vector<const char*> names{none};
  std::vector<int32_t> values{0};
  int chosen = 0;
  for (const animation_info& a : all) {
    if (a.number == number) chosen = static_cast<int>(names.size());
    names.push_back(a.name);
    values.push_back(static_cast<int32_t>(values.size()));
  }
  if (chosen == 0) number = -1;
  qe_set_para_objA(T, kAnimationChoice, names.data(), values.data(), static_cast<int>(names.size()), chosen);
  std::string lines;
  for (const vector_element& p : pts) {
    char line[64];
    std::snprintf(line, sizeof line, "%ld\tValue = %ld", static_cast<long>(p.value2), static_cast<long>(p.value1));
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  qe_set_text_unformatedA(T, kPointList, lines.c_str(), 0);
  for (int o : {kNewPoint, kChangeButton, kDeleteButton}) qe_set_handling(T, o, QE_SELECTABLE, number >= 0 ? 1 : 0);
}

int ValueTableDialog::handle(int e, const Qe_event& ev) {
  if (e == -26 && ev.button == 27) e = -2;
  if (e == -2 || e == -3 || e == -8) return e;
  if (e == kNewPoint || e == kChangeButton || e == kDeleteButton) {
    if (number < 0 || kind < 0) return 0;
    const int line = std::max(0, qe_get_pos(T, kPointList));
    const int64_t point = e == kNewPoint ? -1 : line | (e == kChangeButton ? kChangePoint : kDeletePoint);
    run_point_dialog(s, number, kind, point);
    fill(entry);
  } else if (e == kAnimationChoice) {
    const std::vector<animation_info> all = collect_animations(s);
    const int chosen = ev.source_pos;
    std::vector<vector_element> pts = points();
    if (chosen >= 1 && chosen <= static_cast<int>(all.size())) {
      const int to = all[static_cast<size_t>(chosen - 1)].number;
      replace_points(s, s.current, -1, kind, {}, s.polygon_point);
      for (vector_element& p : pts) p.p3 = static_cast<uint8_t>(to);
      replace_points(s, s.current, to, kind, pts, s.polygon_point);
      number = to;
    } else {
      replace_points(s, s.current, -1, kind, {}, s.polygon_point);
      number = -1;
    }
    vecedit_send_elements(s, 0x106);
    fill(entry);
  } else {
    for (int i = 0; i < 14; ++i)
      if (e == kSwitches[i]) fill(i);
  }
  return 0;
}

int ValueTableDialog::end(int how) {
  if (!found || ended) return 0;
  ended = true;
  if (window > 0) qe_form_redraw(window);
  window = 0;
  int result = 0;
  if (how == -3) {
    // Texts are compared by content: the copy holds copies of them.
    result = elements_differ(s.elements, s.count, saved, saved_count) ? 1 : 0;
  } else if (saved || saved_count == 0) {
    free_elements(s.elements, s.count);
    s.elements = saved ? saved : vecedit_alloc_elements(0);
    s.count = saved_count;
    saved = nullptr;
    if (s.current >= s.count) s.current = -1;
    vecedit_send_elements(s, 0x100);
  }
  if (saved) free_elements(saved, saved_count);
  saved = nullptr;
  return result;
}

int run_value_table_dialog(vecedit_state& s, int x, int y) {
  ValueTableDialog dialog(s, x, y);
  // A position with no element changes nothing.
  if (!dialog.found) return 0;
  Qe_event ev{};
  int how = 0;
  while (how == 0) {
    const int e = qe_event();
    qe_get_event_info(&ev);
    how = dialog.handle(e, ev);
  }
  return dialog.end(how);
}

int run_point_dialog(vecedit_state& s, int number, int kind, int64_t point) {
  const int d = find_animation_element(s, number);
  animation_info a{};
  if (d < 0 || !decode_animation(s.elements + d, s.count - d, &a) || s.current < 0 || s.current >= s.count) return 0;
  std::vector<vector_element> pts = collect_points(s, s.current, kind, -1, s.polygon_point);
  const bool is_new = point < 0;
  const int n = is_new ? -1 : static_cast<int>(point & 0x3fffffff);
  if (!is_new && (n < 0 || n >= static_cast<int>(pts.size()))) return 0;
  if (!is_new && (point & kDeletePoint)) {
    pts.erase(pts.begin() + n);
    replace_points(s, s.current, number, kind, pts, s.polygon_point);
    vecedit_send_elements(s, 0x100);
    return 1;
  }
  int32_t colour1 = s.fill_colour & 0xff, colour2 = s.fill_gradient_colour & 0xff, mode = s.fill_gradient & 0xff;
  int32_t step = new_point_step(pts, a.lower, a.upper), value = 0;
  if (!is_new) {
    step = pts[static_cast<size_t>(n)].value2;
    value = pts[static_cast<size_t>(n)].value1;
    if (kind == 1) colour1 = value & 0xff, colour2 = (value >> 8) & 0xff, mode = (value >> 16) & 0xff;
  }
  char16_t caption[300] = {};
  qe_get_textW(-2, kPointCaption, reinterpret_cast<qe_wchar*>(caption), 0);
  char16_t label[256] = {};
  for (int i = 0; i < 14; ++i)
    if (panel_of_entry()[i] == kind) {
      qe_get_textW(T, kSwitches[i], reinterpret_cast<qe_wchar*>(label), 0);
      break;
    }
  const std::u16string title = std::u16string(caption) + u" - " + label;
  qe_set_textW(P, 0, reinterpret_cast<const qe_wchar*>(title.c_str()), 0);
  qe_set_pos(P, kPages, std::max(point_page(kind), 0));
  show(P, kFirstStep, a.lower);
  show(P, kLastStep, a.upper);
  qe_set_slider(P, kStepSlider, std::abs(a.upper - a.lower) + 1, step - a.lower);
  show(P, kStepText, step - a.lower);
  const bool angle = kind == 9 || kind == 22 || kind == 26 || kind == 27;
  // The sliders' positions as the dialog last heard of them.
  int32_t degrees = std::clamp<int32_t>(value / 1000, 0, 360), percent = std::clamp(percent_of_transparency(value), 0, 100);
  if (angle) {
    qe_set_slider(P, kAngleSlider, 361, degrees);
    show(P, kAngleText, degrees);
  }
  if (kind == 12) {
    qe_set_slider(P, kTransparency, 101, percent);
    show(P, kTransparencyText, percent);
  }
  if (kind == 15) show(P, kTextValue, value);
  if (kind == 20 || kind == 24) show(P, kFirstValue, value);
  if (kind == 21 || kind == 25) show(P, kSecondValue, value);
  if (kind == 7) show(P, kWidth, value);
  if (kind == 8) show(P, kHeight, value);
  show(P, kFirstColour, colour1);
  show(P, kSecondColour, colour2);
  const int window = qe_form_draw(P);
  int how = 0;
  Qe_event ev{};
  while (how == 0) {
    int e = qe_event();
    qe_get_event_info(&ev);
    if (e == -26 && ev.button == 27) e = -2;
    if (e == -2 || e == -3 || e == -8) {
      how = e;
    } else if (e == kStepSlider) {
      step = a.lower + moved_to(P, kStepSlider, ev);
      show(P, kStepText, step);
    } else if (e == kTransparency) {
      percent = moved_to(P, kTransparency, ev);
      show(P, kTransparencyText, transparency_of_percent(percent));
    } else if (e == kAngleSlider) {
      degrees = moved_to(P, kAngleSlider, ev);
      show(P, kAngleText, degrees);
    } else if (e == kFirstColour || e == kSecondColour) {
      int32_t& c = e == kFirstColour ? colour1 : colour2;
      const int chosen = qe_select_color(P, e, 20, c, -1);
      if (chosen >= 0 && chosen < 256) c = chosen;
      show(P, e, c);
    } else {
      for (size_t i = 0; i < std::size(kGradientButtons); ++i)
        if (e == kGradientButtons[i]) mode = kGradientModes[i];
    }
  }
  if (window > 0) qe_form_redraw(window);
  if (how != -3) return 0;
  vector_element p{};
  if (!is_new) p = pts[static_cast<size_t>(n)];
  p.code = kAnimate;
  p.p1 = static_cast<uint8_t>(kind);
  p.p3 = static_cast<uint8_t>(number);
  p.value2 = step;
  switch (kind) {
    case 1: value = (colour1 & 0xff) | (colour2 & 0xff) << 8 | (mode & 0xff) << 16; break;
    case 7: value = vecedit_read_number(P, kWidth); break;
    case 8: value = vecedit_read_number(P, kHeight); break;
    case 9: case 22: case 26: case 27: value = degrees * 1000; break;
    case 10: case 20: case 24: value = vecedit_read_number(P, kFirstValue); break;
    case 11: case 21: case 25: value = vecedit_read_number(P, kSecondValue); break;
    case 12: value = transparency_of_percent(percent); break;
    case 15: value = vecedit_read_number(P, kTextValue); break;
    default: break;
  }
  p.value1 = value;
  if (is_new) pts.push_back(p);
  else pts[static_cast<size_t>(n)] = p;
  std::stable_sort(pts.begin(), pts.end(), [](const vector_element& l, const vector_element& r) { return l.value2 < r.value2; });
  replace_points(s, s.current, number, kind, pts, s.polygon_point);
  vecedit_send_elements(s, 0x106);
  return 1;
}

}  // namespace qe::vecedit
