#include "editors/vecedit/vecedit_selectors.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_scale.h"
#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_points.h"
#include "editors/vecedit/vecedit_send.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/popups.h"

namespace qe::vecedit {

namespace {

constexpr int kHidden = 0x100;
constexpr int kFillPanel = 3, kLinePanel = 4, kTextPanel = 5, kAnimationPanel = 12, kPlainPanel = 13;
constexpr int kNotBoundText = 51, kPanelTitle = 153;
constexpr int kKeyEvent = -26, kRightReleased = -37;
constexpr int kGraphicType = 21;

struct Selector {
  int object, caption, kind;
};
constexpr Selector kSelectors[] = {
    {75, 113, 27},  {76, 114, 26},  {77, 115, 4},   {85, 116, 35},  {86, 117, 36},  {87, 118, 37},  {88, 119, 38},
    {91, 120, 39},  {92, 127, 40},  {93, 121, 41},  {102, 125, 45}, {107, 130, 47}, {110, 131, 48}, {111, 96, 7},
    {112, 97, 8},   {113, 126, 46}, {114, 98, 9},   {115, 99, 10},  {116, 100, 11}, {117, 122, 42}, {121, 94, 20},
    {153, 94, 20},  {122, 95, 21},  {155, 95, 21},  {132, 123, 43}, {134, 124, 44}, {149, 130, 49}, {151, 131, 50},
    {193, 132, 51}, {268, 152, 45}, {284, 151, 46}, {287, 154, 14},
};
// Hidden with the selectors while no vector object is open. 93, 268 and 284
// stand in the selectors' grid as well: they go with the others.
constexpr int kShownWithSelectors[] = {591, 596, 114, 115, 116, 107, 149, 110, 151, 111, 112, 153, 155, 121, 122, 131, 133, 77,
                                       287, 75,  76,  85,  86,  87,  88,  91,  92,  117, 132, 134, 193, 102, 113, 242, 93, 268, 284};

int nesting = 0;          // set while a property is being bound: end points may be made
int panel_before = -1;    // the panel shown before the animation panel
int selectors_on = -1;

// Key events and the mouse's own events name their object in the event.
int event_object(int event, Qe_event* ev) {
  *ev = Qe_event{};
  qe_get_event_info(ev);
  if (event == -37 || event == -36 || event == -34 || event == -33 || event == kKeyEvent) return ev->object;
  return event;
}

// A selector's drawing keeps "DIRECTION" at 1 from the press until it is
// set back here. The point table is a list without a drawing, and the
// server answers an animation of an object without one with an error box.
bool drawn_as_vector(int object) {
  Object d{};
  return qe_get_obj_desc(0, object, &d) >= 0 && d.typ == kGraphicType;
}

bool panel_object(int object) {
  return object == kLeavePanel || object == kChartObject || object == kAnimationChoice || object == kPlainTable ||
         object == kColourTable;
}

void fill_choice(vecedit_state& s, int number) {
  const std::vector<animation_info> all = collect_animations(s);
  char none[128] = {};
  qe_get_textA(-2, kNotBoundText, none, 0);
  std::vector<const char*> lines{none};
  std::vector<int32_t> values{0};
  int current = 0;
  for (const animation_info& a : all) {
    lines.push_back(a.name);
    values.push_back(static_cast<int32_t>(values.size()));
    if (a.number == number) current = static_cast<int>(lines.size()) - 1;
  }
  qe_set_para_objA(0, kAnimationChoice, lines.data(), values.data(), static_cast<int>(lines.size()), current);
}

int first_point_number(const vecedit_state& s, int kind) {
  const std::vector<vector_element> points = collect_points(s, s.current, kind, -1, s.polygon_point);
  return points.empty() ? -1 : static_cast<int8_t>(points.front().p3);
}

bool end_points_for(vecedit_state& s, int number) {
  const AnimationPanel& p = animation_panel();
  const int d = find_animation_element(s, number);
  animation_info a{};
  if (d < 0 || !decode_animation(s.elements + d, s.count - d, &a)) return false;
  ++nesting;
  const bool added = ensure_end_points(s, s.current, number, p.kind, a.lower, a.upper, s.polygon_point);
  --nesting;
  return added;
}

void select_property(vecedit_state& s, int object, const Qe_event& ev) {
  const SelectorProperty prop = selector_property(object, active_panel(), ev.cursor_x1);
  if (prop.kind < 0 || !s.elements || s.current < 0 || s.current >= s.count) return;
  AnimationPanel& p = animation_panel();
  if (kind_of(s.elements[s.current]) == kGroupStart && (object == 111 || object == 112))
    update_surrounding_box(s, s.current, -1, -1);
  if ((prop.kind == 9 || prop.kind == 10 || prop.kind == 11) && s.rotation == 0) vecedit_edit(s, 2, 0x8000);
  ++nesting;
  const bool first = p.kind < 0;
  p.kind = prop.kind;
  p.selected_row = 0;
  const bool colour = property_class(prop.kind) == PropertyClass::kColour;
  qe_set_attr(0, kPlainTable, kHidden, colour ? 1 : 0);
  qe_set_attr(0, kColourTable, kHidden, colour ? 0 : 1);
  p.number = first_point_number(s, prop.kind);
  if (p.number >= 0) end_points_for(s, p.number);
  fill_choice(s, p.number);
  refresh_chart(s);
  const int shown = active_panel();
  if (shown != kAnimationPanel && shown != kPlainPanel) panel_before = shown;
  if (first) qe_set_attr(0, kLeavePanel, kHidden, 0);
  qe_vector_property_animate(0, kChartObject, "SLIDER_VISIBILITY", colour ? 1 : 0);
  p.selector = object;
  char title[128] = {}, caption[128] = {}, joined[260] = {};
  qe_get_textA(-2, kPanelTitle, title, 0);
  qe_get_textA(-2, prop.caption, caption, 0);
  std::snprintf(joined, sizeof joined, "%s %s", title, caption);
  show_panel(s, collect_animations(s).empty() ? kPlainPanel : kAnimationPanel, joined);
  vecedit_set_mode(s, 2);
  --nesting;
}

void table_event(vecedit_state& s, int table, const Qe_event& ev) {
  AnimationPanel& p = animation_panel();
  const int column = ev.cursor_x1, row = ev.cursor_y1, key = ev.button;
  std::vector<vector_element> points = collect_points(s, s.current, p.kind, p.number, s.polygon_point);
  const int n = static_cast<int>(points.size());
  const int remove_column = table == kPlainTable ? 3 : 4;
  const bool inner = row > 0 && row < n - 1;
  const bool remove = (column == remove_column && ev.cursor_x2 == 0) || (key == 127 && column > 1);
  // The first and last point hold the animation's ends: they are not removed.
  if (remove && inner) {
    vecedit_push_undo(s);
    points.erase(points.begin() + row);
    replace_points(s, s.current, p.number, p.kind, points, s.polygon_point);
    vecedit_send_elements(s, 0x100);
    p.selected_row = std::min(p.selected_row, n - 2);
    refresh_chart(s);
    edit_table_cell(s, row, -1);
    return;
  }
  bool acts = !remove;
  if (property_class(p.kind) == PropertyClass::kColour && (column == 2 || column == 3)) {
    const bool single = p.kind == 0 || p.kind == 2 || p.kind == 16;
    acts = acts && !(column == 3 && single) && (key == ' ' || key == 13 || key == 0x8000FE || key == 0x8000FB);
  }
  if (acts && row >= 0 && row < n) edit_table_cell(s, row, column);
  const bool digit = (key >= '0' && key <= '9') || key == '+' || key == ',' || key == '-' || key == '.';
  if (!digit && row >= 0 && row < n) p.selected_row = row;
  refresh_chart(s);
}

void chart_menu(vecedit_state& s, const Qe_event& ev) {
  const int chosen = qe_popupW(3, ev.mouse_x, ev.mouse_y, 0, u"Einfügen", nullptr, u"Entfernen");
  if (chosen == 0) chart_click(s, ev.cursor_x1, ev.cursor_y1, 1);
  else if (chosen == 2) chart_click(s, ev.cursor_x1, ev.cursor_y1, 0);
}

}  // namespace

SelectorProperty selector_property(int object, int panel, int column) {
  if (object == 131) {
    if (panel == kFillPanel) return qe_get_pos(0, 645) >= 2 ? SelectorProperty{1, 102} : SelectorProperty{0, 101};
    if (panel == kLinePanel) return qe_get_pos(0, 105) > 0 ? SelectorProperty{3, 106} : SelectorProperty{2, 105};
    if (panel == kTextPanel) return qe_get_pos(0, 109) > 0 ? SelectorProperty{34, 108} : SelectorProperty{16, 107};
    return {-1, 0};
  }
  if (object == 133) {
    if (panel == kFillPanel) return {12, 103};
    if (panel == kLinePanel) return {13, 109};
    if (panel == kTextPanel) return {17, 111};
    return {-1, 0};
  }
  if (object == kPointTable) {
    if (column == 2) return {kPolygonPointX, 94};
    if (column == 4) return {kPolygonPointY, 95};
    return {-1, 0};
  }
  for (const Selector& sel : kSelectors)
    if (sel.object == object) return {sel.kind, sel.caption};
  return {-1, 0};
}

bool is_selector(int object) {
  if (object == 131 || object == 133 || object == kPointTable) return true;
  return std::any_of(std::begin(kSelectors), std::end(kSelectors), [&](const Selector& s) { return s.object == object; });
}

void enable_selectors(int on) {
  on = on ? 1 : 0;
  if (on == selectors_on) return;
  selectors_on = on;
  for (int o : kShownWithSelectors) qe_set_attr(0, o, kHidden, on ? 0 : 1);
  for (int o : {226, 273, 46}) qe_set_handling(0, o, QE_SELECTABLE, on);
}

int is_animation_panel_event(vecedit_state& s, int event) {
  Qe_event ev;
  const int object = event_object(event, &ev);

  if (panel_object(object)) return 1;
  if (!is_selector(object)) return 0;
  if (drawn_as_vector(object)) qe_vector_property_animate(0, object, "DIRECTION", 0);
  if (vecedit_any_marked(s)) vecedit_edit(s, 5, 0);
  return 1;
}

void animation_panel_event(vecedit_state& s, int event) {
  Qe_event ev;
  const int object = event_object(event, &ev);

  AnimationPanel& p = animation_panel();
  // Keys act on the selectors as clicks when they are Space or Return.
  if (event == kKeyEvent && is_selector(object) && ev.button != ' ' && ev.button != 13) return;
  if (event == kRightReleased) {
    if (object == kChartObject && p.kind >= 0) chart_menu(s, ev);
    return;
  }
  switch (object) {
    case kLeavePanel:
      if (active_panel() == kMarkPanel) back_to_scale_panel(s);
      else leave_animation_panel(s);
      return;
    case kChartObject: {
      Qe_event last = ev;
      // Only the newest report counts; an event of another object read on
      // the way is kept for the main loop.
      while (qe_test_event(kChartObject) == 1) {
        Qe_event next{};
        const int e = qe_check_event();
        qe_get_event_info(&next);
        if (e == kChartObject) {
          last = next;
          continue;
        }
        if (e != -1) defer_event(e, next);
        break;
      }
      // Presses on the plot are worked by the main loop while they last
      // (chart_press); the chart's own slider reports here.
      if ((last.flags & 0x8000) && p.number >= 0) preview_animation(s, p.number, last.source_pos);
      return;
    }
    case kAnimationChoice: choose_animation(s, ev.source_pos); return;
    case kPlainTable:
    case kColourTable:
      if (p.kind >= 0) table_event(s, object, ev);
      return;
    default:
      if (is_selector(object)) select_property(s, object, ev);
  }
}

void choose_animation(vecedit_state& s, int entry) {
  AnimationPanel& p = animation_panel();
  if (p.kind < 0 || !s.elements || s.current < 0 || s.current >= s.count) return;
  replace_points(s, s.current, p.number, p.kind, {}, s.polygon_point);
  vecedit_send_elements(s, 0x100);
  const std::vector<animation_info> all = collect_animations(s);
  p.number = entry >= 1 && entry <= static_cast<int>(all.size()) ? all[static_cast<size_t>(entry - 1)].number : -1;
  p.selected_row = 0;
  if (p.number >= 0 && end_points_for(s, p.number)) vecedit_send(s);
  refresh_chart(s);
}

void leave_animation_panel(vecedit_state& s) {
  AnimationPanel& p = animation_panel();
  qe_set_attr(0, kLeavePanel, kHidden, 1);
  p.kind = -1;
  p.selector = -1;
  if (panel_before >= 0) show_panel(s, panel_before, nullptr);
  vecedit_set_mode(s, 1);
}

}  // namespace qe::vecedit
