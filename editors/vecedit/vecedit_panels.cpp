#include "editors/vecedit/vecedit_panels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_scale.h"
#include "editors/vecedit/vecedit_selectors.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/texts.h"

namespace qe::vecedit {

namespace {

constexpr int kTitleObject = 99, kTabVector = 1, kPanelRegister = 34, kModeRegister = 90;
constexpr int kNoneText = 75;
constexpr int kFullCircle = 360000;

struct Switching {
  int type = -1;
  int flags = 0;
  bool mode_register = false;
  bool running = false;
  int handling = -1;
  vector_element* pending = nullptr;
  int pending_count = 0;
  bool edited = false;  // a panel edit changed the list since the copy
  // The transparency mode last chosen per colour target: modes 0 and 1 both
  // leave the values at zero, so the values alone cannot tell them apart.
  int transparency_mode[3] = {-1, -1, -1};
};

Switching& sw() {
  static Switching s;
  return s;
}

void drop_pending() {
  Switching& w = sw();
  if (w.pending) free_elements(w.pending, w.pending_count);
  w.pending = nullptr;
  w.pending_count = 0;
  w.edited = false;
}

// The copy a panel edit is undone to; taken before the first edit.
void before_edit(vecedit_state& s) {
  Switching& w = sw();
  if (!w.pending && s.elements) {
    w.pending = copy_elements(s.elements, s.count);
    w.pending_count = w.pending ? s.count : 0;
  }
  w.edited = true;
}

void edit(vecedit_state& s, int mask) {
  before_edit(s);
  vecedit_edit(s, 2, mask);
}

struct Choice {
  int object;
  int32_t value;
};

// Radio groups of the line style word: objects, field mask and shift.
constexpr Choice kStyleChoices[] = {{673, 0}, {675, 1}, {674, 2}, {676, 3}, {677, 4}};
constexpr Choice kStartChoices[] = {{679, 0}, {681, 1}, {680, 4}, {686, 5}, {682, 6}, {683, 7}, {684, 8}, {685, 9}};
constexpr Choice kEndChoices[] = {{688, 0}, {690, 1}, {689, 4}, {695, 5}, {691, 6}, {692, 7}, {693, 8}, {694, 9}};
constexpr Choice kCornerChoices[] = {{697, 1}, {698, 2}, {699, 3}};
constexpr Choice kAlignChoices[] = {{621, 2},  {622, 0x1000000}, {623, 64},         {624, 0x8000000}, {625, 1},
                                    {626, 512}, {627, 0x10000000}, {628, 0},        {629, 0x20000000}};

template <size_t N>
const Choice* find_choice(const Choice (&table)[N], int object) {
  for (const Choice& c : table)
    if (c.object == object) return &c;
  return nullptr;
}

struct ColourTarget {
  int mode_object;
  int32_t vecedit_state::*colour;
  int32_t vecedit_state::*colour2;
  int32_t vecedit_state::*gradient;
  int colour_mask, extra_mask, transparency_mask;
  int point_kinds[2];
};

const ColourTarget kTargets[3] = {
    {645, &vecedit_state::fill_colour, &vecedit_state::fill_gradient_colour, &vecedit_state::fill_gradient, 0x10000,
     0x2000000, 0x80000, {0, 1}},
    {105, &vecedit_state::line_colour, &vecedit_state::line_gradient_colour, &vecedit_state::line_gradient, 0x20000,
     0x2002000, 0x80000, {2, 3}},
    {109, &vecedit_state::text_colour, &vecedit_state::text_gradient_colour, &vecedit_state::text_gradient, 0x1000000,
     0x400, 0x40000, {16, 34}},
};
constexpr int kColourFields[3][2] = {{447, 449}, {447, 449}, {447, 449}};

// Gradient values of the colour and transparency switches.
constexpr int32_t kGradients[] = {1, 17, 33, 49, 2, 18, 34, 50};
constexpr int kFadeFirst = 451, kFadeLast = 458;

// A target's transparency is its packed write-mode word: {kind, transparency
// 1, transparency 2, gradient}. The fill's is the first WRITEMODE colour, the
// line's the second, the text's TEXT_WRITEMODE's.
enum TransparencyPart { kKindPart = 0, kFirstPart, kSecondPart, kGradientPart };
constexpr int32_t kBlendKind = 4;

int32_t* transparency_of(vecedit_state& s, int target) {
  return target == 0 ? s.gradient1 : target == 1 ? s.gradient2 : s.text_gradient_packed;
}

int percent_of(int32_t value) { return static_cast<int>(std::clamp(value, 0, 255) * 100 / 255); }

// 2 with a gradient, 1 with a kind or a value, 0 without; a chosen mode
// holds while the values still read as none.
int transparency_mode(const int32_t t[4], int chosen) {
  if (t[kGradientPart]) return 2;
  if (t[kKindPart] || t[kFirstPart] || t[kSecondPart]) return 1;
  return chosen > 0 ? chosen : 0;
}

// Removes the ANIMATE points of the two kinds from every selected figure.
void remove_colour_points(vecedit_state& s, const int kinds[2]) {
  for (int i = 0; i < s.count;) {
    const vector_element& e = s.elements[i];
    if (kind_of(e) == kAnimate && (e.p1 == kinds[0] || e.p1 == kinds[1]) &&
        vecedit_is_marked(s, figure_start(s, i))) {
      vecedit_remove_elements(s, i, 1);
      if (s.current > i) --s.current;
      continue;
    }
    ++i;
  }
}

// Selected filled shapes become their outlines.
bool unfill_selected(vecedit_state& s) {
  bool changed = false;
  for (int i = 0; i < s.count; ++i) {
    vector_element& e = s.elements[i];
    int to = -1;
    switch (kind_of(e)) {
      case kFrect: to = kRect; break;
      case kFellipse: to = kEllipse; break;
      case kEllipsePie: to = kEllipseArc; break;
      case kPosPolygon: to = kPosPolyline; break;
      default: break;
    }
    if (to < 0 || !vecedit_is_marked(s, figure_start(s, i))) continue;
    e.code = static_cast<uint8_t>((e.code & ~kKindMask) | to);
    changed = true;
  }
  return changed;
}

bool is_point(int kind) { return kind == kLine || kind == kPosPolyline || kind == kPosPolygon; }

// Element indexes of the table's rows: the figure's points.
std::vector<int> point_rows(const vecedit_state& s) {
  std::vector<int> rows;
  if (!s.elements || s.current < 0 || s.current >= s.count) return rows;
  const int start = figure_start(s, s.current);
  const int k = kind_of(s.elements[start]);
  if (k != kPosPolyline && k != kPosPolygon) return rows;
  const int end = std::min(s.count, start + std::max(1, figure_length(s, start)));
  for (int i = start; i < end; ++i)
    if (is_point(kind_of(s.elements[i]))) rows.push_back(i);
  return rows;
}

bool is_panel_shape(int kind) {
  switch (kind) {
    case kLine: case kRect: case kFrect: case kEllipse: case kFellipse: case kEllipseArc: case kEllipsePie:
    case kTextBox: case kBitmapBox: case kGroupEnd:
      return true;
    default:
      return false;
  }
}

// The figure's last shape element, -1: none.
int shape_of(const vecedit_state& s, int start) {
  if (start < 0) return -1;
  const int end = std::min(s.count, start + std::max(1, figure_length(s, start)));
  int shape = -1;
  for (int i = start + 1; i < end; ++i)
    if (is_panel_shape(kind_of(s.elements[i]))) shape = i;
  return shape;
}

int find_in_figure(const vecedit_state& s, int start, int kind) {
  if (start < 0) return -1;
  const int end = std::min(s.count, start + std::max(1, figure_length(s, start)));
  for (int i = start + 1; i < end; ++i)
    if (kind_of(s.elements[i]) == kind) return i;
  return -1;
}

std::u16string inline_icon(int pool, int number) {
  qe_wchar b[16] = {};
  const int n = qe_make_text_iconW(b, -1, pool, number);
  return n > 0 && n < 16 ? std::u16string(reinterpret_cast<const char16_t*>(b), static_cast<size_t>(n)) : u"";
}

// Width or height as shown: the distance plus one away from zero.
int32_t extent(int32_t from, int32_t to) {
  const int32_t d = to - from;
  return d >= 0 ? d + 1 : d - 1;
}

// A slider of `length` positions at value, kept inside them.
void set_slider(int object, int length, int value) { qe_set_slider(0, object, length, std::clamp(value, 0, length - 1)); }

void set_number(int object, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  qe_set_text_unformatedA(0, object, text, 0);
}

void set_percent(int object, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld %%", value);
  qe_set_text_unformatedA(0, object, text, 0);
}

int selected_start(const vecedit_state& s) {
  if (!s.elements || s.current < 0 || s.current >= s.count) return -1;
  return figure_start(s, s.current);
}

void fill(vecedit_state& s, int type) {
  switch (type) {
    case kNamePanel: show_name_panel(s); break;
    case kGeometryPanel: show_geometry_panel(s); break;
    case kGroupPanel: show_group_panel(s); break;
    case kFillPanelType: show_colour_panel(s, 0); break;
    case kLinePanelType: show_colour_panel(s, 1); break;
    case kTextColourPanel: show_colour_panel(s, 2); break;
    case kLineStylePanel: show_line_style_panel(s); break;
    case kSectorPanel: show_sector_panel(s); break;
    case kShadowPanel: show_shadow_panel(s); break;
    case kFacePanel: show_face_panel(s); break;
    case kObjectPanel: show_object_panel(s); break;
    case kScalePanel: show_scale_panel(s); break;
    case kMarkPanel: show_mark_panel(s, -1); break;
    default: break;
  }
}

}  // namespace

PanelRow panel_row(int type) {
  static constexpr PanelRow kRows[kPanelTypes] = {
      {74, 0, 8},  {71, 1, 0},  {87, 2, 1},   {10, 3, 2},  {9, 4, 2},    {11, 5, 2},   {42, 6, 3},  {91, 7, 4},
      {28, 7, 5},  {80, 8, 6},  {81, 9, 7},   {86, 11, 9}, {-1, -1, 10}, {-1, -1, 11}, {138, 10, 12}, {143, -1, 13}};
  return type >= 0 && type < kPanelTypes ? kRows[type] : PanelRow{-1, -1, -1};
}

int32_t normalise_angle(int64_t n) {
  if (n >= kFullCircle) return static_cast<int32_t>(n % kFullCircle);
  if (n < 0) return static_cast<int32_t>(kFullCircle - 1 - ((-n - 1) % kFullCircle));
  return static_cast<int32_t>(n);
}

bool panel_switching() { return sw().running; }

vector_element* take_pending_panel_copy(int* count) {
  Switching& w = sw();
  if (count) *count = 0;
  if (!w.pending || !w.edited) {
    drop_pending();
    return nullptr;
  }
  vector_element* p = w.pending;
  if (count) *count = w.pending_count;
  w.pending = nullptr;
  w.pending_count = 0;
  w.edited = false;
  return p;
}

void flush_panel_undo() {
  int n = 0;
  vector_element* p = take_pending_panel_copy(&n);
  if (p) push_undo(undo_stack(), p, n, 0);
}

int active_panel() { return sw().type; }
int panel_flags() { return sw().flags; }
void set_panel_flags(int flags) { sw().flags = flags; }
void set_mode_register_flag(bool on) { sw().mode_register = on; }
int panel_event_object() { return sw().handling; }

void show_panel(vecedit_state& s, int type, const char* title) {
  Switching& w = sw();
  if (type < 0) {
    // Shown again for the current figure.
    if (w.type >= 0 && w.type != kAnimationPointsPanel && w.type != kNoAnimationPanel) fill(s, w.type);
    return;
  }
  if (type >= kPanelTypes) return;
  if (type != kAnimationPointsPanel && type != kNoAnimationPanel &&
      (w.type == kAnimationPointsPanel || w.type == kNoAnimationPanel)) {
    w.type = -1;
    leave_animation_panel(s);
  }
  flush_panel_undo();
  w.running = true;
  w.type = type;
  for (int& m : w.transparency_mode) m = -1;
  const PanelRow row = panel_row(type);
  if (row.tab >= 0) qe_vector_property_animate(0, kTabVector, "ANIMATE_TAB", row.tab);
  if (title) qe_set_text_unformatedA(0, kTitleObject, title, 0);
  else if (row.title >= 0) qe_set_text_from(0, kTitleObject, -1, -2, row.title);
  if (!w.mode_register) {
    const int page = qe_get_pos(0, kModeRegister);
    if (page == 1 || page == 2) qe_set_pos(0, kModeRegister, 1);
  }
  qe_set_pos(0, kPanelRegister, row.page);
  fill(s, type);
  w.running = false;
}

void panel_hook(vecedit_state& s) {
  const int t = sw().type;
  if (t >= 0 && t != kAnimationPointsPanel && t != kNoAnimationPanel) fill(s, t);
}

// ---- Edits ----

void apply_line_style(vecedit_state& s, int object, int value) {
  if (object == 763) {
    s.line_thickness = std::max(0, value) & 0x7fffffff;
    edit(s, 0x800000);
    return;
  }
  if (object == 764) {
    s.line_thickness_flag = value ? 1 : 0;
    edit(s, 0x800000);
    return;
  }
  uint32_t word = static_cast<uint32_t>(s.line_style);
  if (const Choice* c = find_choice(kStyleChoices, object)) word = (word & ~0xffu) | static_cast<uint32_t>(c->value);
  else if (const Choice* c = find_choice(kStartChoices, object))
    word = (word & ~(0xffu << 20)) | static_cast<uint32_t>(c->value) << 20;
  else if (const Choice* c = find_choice(kEndChoices, object))
    word = (word & ~(0xffu << 12)) | static_cast<uint32_t>(c->value) << 12;
  else if (const Choice* c = find_choice(kCornerChoices, object))
    word = (word & ~(0xfu << 8)) | static_cast<uint32_t>(c->value) << 8;
  else
    return;
  if (static_cast<int32_t>(word) == s.line_style) return;
  s.line_style = static_cast<int32_t>(word);
  edit(s, 0x400000);
}

void apply_text_widget(vecedit_state& s, int object, int value) {
  if (object == 100) {
    s.font_flag = value ? 1 : 0;
    edit(s, 0x10000000);
    return;
  }
  if (const Choice* c = find_choice(kAlignChoices, object)) {
    if (s.text_align == c->value) return;
    s.text_align = c->value;
    edit(s, static_cast<int>(0x80000000u));
  }
}

void apply_rotation(vecedit_state& s, int object, int value) {
  if (object == 52) s.rotation = normalise_angle(int64_t{value} * 1000);
  else if (object == 715) s.rotation = normalise_angle(int64_t{value} * 100);
  else return;
  edit(s, 0x8000);
  // The dial and the slider show the same angle.
  if (object == 715) qe_vector_property_animate(0, 52, "Angle", s.rotation / 1000);
  else set_slider(715, 3600, s.rotation / 100);
}

void apply_sector(vecedit_state& s, int object, int value) {
  switch (object) {
    case 104: s.open_angle = normalise_angle(int64_t{value} * 100); edit(s, 0x200000); break;
    case 106: s.start_angle = normalise_angle(int64_t{value} * 100); edit(s, 0x100000); break;
    case 128:
      s.start_angle = s.open_angle = 0;
      edit(s, 0x300000);
      break;
    case 129: case 130:
      s.angle_kind = object;
      edit(s, 0x300000);
      break;
    default: break;
  }
}

void apply_shadow(vecedit_state& s, int object, int value) {
  const int32_t before[5] = {s.shadow_mode, s.shadow_distance, s.shadow_direction, s.shadow_transparency,
                             s.shadow_diffusion};
  const int32_t colour = s.shadow_colour;
  switch (object) {
    case 620:
      if (value && (s.shadow_mode & 0x7f) == 0) {
        s.shadow_mode = 1;
        if (!s.shadow_distance && !s.shadow_transparency && !s.shadow_direction && !s.shadow_diffusion) {
          s.shadow_distance = 4, s.shadow_transparency = 128, s.shadow_direction = 315000, s.shadow_diffusion = 2;
          s.shadow_colour = 0;
        }
      } else if (!value) {
        s.shadow_mode = 0;
      }
      break;
    case 250: case 593: s.shadow_direction = normalise_angle(int64_t{value} * 1000); break;
    case 774: s.shadow_transparency = std::clamp(value, 0, 100) * 255 / 100; break;
    case 777: s.shadow_distance = std::clamp(value, 0, 255); break;
    case 780: s.shadow_diffusion = std::clamp(value, 0, 255); break;
    case 784: s.shadow_colour = value; break;
    default: return;
  }
  const int32_t after[5] = {s.shadow_mode, s.shadow_distance, s.shadow_direction, s.shadow_transparency,
                            s.shadow_diffusion};
  if (std::memcmp(before, after, sizeof before) != 0 || colour != s.shadow_colour) edit(s, 4096);
  if (object == 250) qe_vector_property_animate(0, 593, "Angle", s.shadow_direction / 1000);
  else if (object == 593) set_slider(250, 361, s.shadow_direction / 1000);
}

void apply_face(vecedit_state& s, int object, int value) {
  const int32_t before[6] = {s.face_mode, s.face_distance, s.face_direction, s.face_transparency, s.face_diffusion,
                             s.face_colour};
  auto zero_record = [&] {
    return !s.face_distance && !s.face_transparency && !s.face_direction && !s.face_diffusion;
  };
  // 615 chooses among the effect kinds only: its positions are 271's from 1 on.
  if (object == 615) object = 271, value = std::clamp(value, 0, 2) + 1;
  switch (object) {
    case 271:
      if (value >= 1 && value <= 3 && (s.face_mode & 0x7f) == 0 && zero_record()) {
        s.face_distance = 2, s.face_transparency = 204, s.face_direction = 315000, s.face_diffusion = 1;
        s.face_colour = 0;
      }
      if (value == 1) {
        s.face_mode = 2, s.face_transparency = 64, s.face_distance = 4, s.face_diffusion = 4;
        s.face_direction = 315000;
      } else if (value == 2) {
        s.face_mode = 3, s.face_transparency = 64, s.face_distance = 3, s.face_diffusion = 3;
        s.face_direction = 135000, s.face_colour = 15;
      } else if (value == 3) {
        s.face_mode = 4, s.face_distance = 0;
      } else {
        s.face_mode = 0;
      }
      break;
    case 459: case 594: {
      // Kind 3 shows the direction turned by half a circle.
      const int64_t d = (s.face_mode & 0x7f) == 3 ? int64_t{value} - 180 : value;
      s.face_direction = normalise_angle(d * 1000);
      break;
    }
    case 789: case 269: s.face_transparency = std::clamp(value, 0, 100) * 255 / 100; break;
    case 816: s.face_transparency = (100 - std::clamp(value, 0, 100)) * 255 / 100; break;
    case 792: case 819: s.face_distance = std::clamp(value, 0, 255); break;
    case 795: case 285: s.face_diffusion = std::clamp(value, 0, 255); break;
    case 787: case 169: s.face_colour = value; break;
    case 170: s.face_option = value; break;
    default: return;
  }
  const int32_t after[6] = {s.face_mode, s.face_distance, s.face_direction, s.face_transparency, s.face_diffusion,
                            s.face_colour};
  if (std::memcmp(before, after, sizeof before) != 0 || object == 170) edit(s, 2048);
  if (object == 459 || object == 594) {
    const int shown = (s.face_direction / 1000 + ((s.face_mode & 0x7f) == 3 ? 180 : 0)) % 360;
    if (object == 459) qe_vector_property_animate(0, 594, "Angle", shown);
    else set_slider(459, 361, shown);
  }
}

void apply_colour_mode(vecedit_state& s, int target, int mode) {
  if (target < 0 || target > 2) return;
  const ColourTarget& t = kTargets[target];
  before_edit(s);
  remove_colour_points(s, t.point_kinds);
  int mask = t.colour_mask | t.extra_mask;
  if (target == 0 && unfill_selected(s)) mask |= 0xA2000;
  switch (mode) {
    case 0:
      s.*t.colour = 254;
      s.*t.gradient = 0;
      break;
    case 1:
      if (target == 0 && s.*t.colour == 254) s.*t.colour = s.line_colour;
      s.*t.gradient = 0;
      break;
    default:
      s.*t.colour2 = s.*t.colour;
      s.*t.gradient = 1;
      break;
  }
  vecedit_edit(s, 2, mask);
  const int shown = mode == 0 ? 254 : s.*t.colour;
  show_colour(kColourFields[target][0], shown);
  show_colour(kColourFields[target][1], mode == 2 ? s.*t.colour2 : shown);
  qe_set_state(0, 98, 1, mode == 0 ? 1 : 0);
}

void apply_colour_value(vecedit_state& s, int target, int object, int value) {
  if (target < 0 || target > 2) return;
  const ColourTarget& t = kTargets[target];
  if (object == 447) {
    s.*t.colour = value;
    edit(s, t.colour_mask);
    show_colour(447, value);
  } else if (object == 449) {
    s.*t.colour2 = value;
    edit(s, t.extra_mask | 0x80000);
    show_colour(449, value);
  } else if (object >= 438 && object <= 445) {
    s.*t.gradient = kGradients[object - 438];
    edit(s, t.extra_mask);
  }
}

void apply_transparency(vecedit_state& s, int target, int object, int value) {
  if (target < 0 || target > 2) return;
  int32_t* t = transparency_of(s, target);
  const int32_t before[4] = {t[0], t[1], t[2], t[3]};
  if (object >= kFadeFirst && object <= kFadeLast) {
    t[kGradientPart] = kGradients[object - kFadeFirst];
  } else if (object == 460) {
    t[kFirstPart] = std::clamp(value, 0, 100) * 255 / 100;
    t[kKindPart] = t[kFirstPart] ? kBlendKind : 0;
    set_percent(461, std::clamp(value, 0, 100));
  } else if (object == 463) {
    t[kSecondPart] = std::clamp(value, 0, 100) * 255 / 100;
    t[kKindPart] = kBlendKind;
    set_percent(464, std::clamp(value, 0, 100));
  } else if (object == 648) {
    const int mode = std::clamp(value, 0, 2);
    sw().transparency_mode[target] = mode;
    t[kFirstPart] = t[kSecondPart] = 0;
    // Only a gradient keeps its kind and gradient value.
    if (mode < 2) t[kKindPart] = t[kGradientPart] = 0;
  } else {
    return;
  }
  if (std::memcmp(before, t, sizeof before) != 0) edit(s, kTargets[target].transparency_mask);
  show_transparency(s, target);
}

void apply_object_header(vecedit_state& s, int object, int value) {
  vector_object* o = s.object;
  if (!o) return;
  switch (object) {
    case 139: o->box_x = value; return;
    case 141: o->box_y = value; return;
    case 603: o->box_width = value; break;
    case 605:
      o->box_height = value;
      o->box_y = 1 - value;
      break;
    case 606: o->flags = value ? (o->flags | 2) : (o->flags & ~2); break;
    case 616:
      // The picture goes, the colour stays.
      if (o->background) {
        if (o->background->image) qe_free(o->background->image);
        o->background->image = nullptr;
        o->background->size = o->background->width = o->background->height = 0;
      }
      o->flags &= ~1;
      break;
    default: return;
  }
  vecedit_layout_canvas(s, 100);
  vecedit_send(s);
}

void apply_point_table(vecedit_state& s, int column, int row) {
  const std::vector<int> rows = point_rows(s);
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const int at = rows[static_cast<size_t>(row)];
  if (column == 2 || column == 4) {
    // The point's x or y becomes the animated property.
    s.current = figure_start(s, at);
    s.polygon_point = at;
    if (is_animation_panel_event(s, kPointTable)) animation_panel_event(s, kPointTable);
  } else if (column == 5) {
    before_edit(s);
    s.elements[at].p2 ^= kCurve;
    vecedit_send(s);
  } else if (column == 6) {
    // Fewer than three points would no longer make a figure.
    if (rows.size() < 3) return;
    s.polygon_point = at;
    remove_polygon_point(s);
  }
}

void show_colour(int object, int colour) {
  if (colour == 254 || colour == -2) {
    qe_set_text_from(0, object, -1, -2, kNoneText);
  } else if (colour == -1) {
    qe_set_text_unformatedA(0, object, "", 0);
  } else {
    qe_wchar b[16] = {};
    const int n = qe_make_text_ctrlW(b, -1, -1, -1, colour);
    std::u16string t(reinterpret_cast<const char16_t*>(b), static_cast<size_t>(std::max(0, std::min(n, 15))));
    t += u"    ";
    qe_set_text_unformatedW(0, object, reinterpret_cast<const qe_wchar*>(t.c_str()), 0);
  }
}

// ---- Fillers ----

void show_name_panel(vecedit_state& s) {
  const int start = selected_start(s);
  const bool named = start >= 0 && start + 1 < s.count && kind_of(s.elements[start + 1]) == kName;
  const char* text = named ? payload_text8(s.elements[start + 1].value1) : nullptr;
  if (sw().handling != 36) qe_set_text_unformatedA(0, 36, text ? text : "", 0);
  qe_set_handling(0, 36, QE_SELECTABLE, start >= 0);
  const uint32_t p1 = named ? static_cast<uint32_t>(s.elements[start + 1].value2) : 0;
  static constexpr Choice kBits[] = {{161, 0x8000}, {162, 0x4000}, {163, 0x1000}, {164, 0x1000},
                                     {165, 0x2000}, {264, 0x2000}, {166, 0x80000}};
  for (const Choice& c : kBits) qe_set_state(0, c.object, 1, (p1 & static_cast<uint32_t>(c.value)) ? 1 : 0);
  qe_set_attr(0, 156, 0x100, named ? 0 : 1);
}

std::vector<std::u16string> point_table_lines(const vecedit_state& s) {
  std::vector<std::u16string> lines;
  const std::vector<int> rows = point_rows(s);
  const std::u16string corner = inline_icon(-3, 71), curve = inline_icon(-3, 72), field = inline_icon(-3, 91);
  const std::u16string remove = rows.size() > 2 ? inline_icon(-1, 32796) : u"";
  for (size_t r = 0; r < rows.size(); ++r) {
    const vector_element& e = s.elements[rows[r]];
    char a[64], b[32];
    std::snprintf(a, sizeof a, "%ld\t%ld\t", static_cast<long>(r), static_cast<long>(e.value1));
    std::snprintf(b, sizeof b, "%ld\t", static_cast<long>(e.value2));
    std::u16string line;
    for (const char* c = a; *c; ++c) line += static_cast<char16_t>(*c);
    line += field + u"\t";
    for (const char* c = b; *c; ++c) line += static_cast<char16_t>(*c);
    line += field + u"\t" + ((e.p2 & kCurve) ? curve : corner) + u"\t" + remove + u"\t";
    lines.push_back(std::move(line));
  }
  return lines;
}

void show_geometry_panel(vecedit_state& s) {
  qe_vector_property_animate(0, 52, "Angle", s.rotation / 1000);
  set_slider(715, 3600, s.rotation / 100);
  const int start = selected_start(s);
  const bool group = start >= 0 && kind_of(s.elements[start]) == kGroupStart;
  qe_set_attr(0, 44, 0x100, start < 0 || group);
  if (start < 0) return;
  const vector_element& st = s.elements[start];
  qe_set_state(0, 44, 1, (st.p2 & 0x40) ? 1 : 0);
  const int k = kind_of(st);
  const bool points = k == kPosPolyline || k == kPosPolygon;
  if (points && sw().handling != 799) {
    qe_set_state(0, 97, 1, (st.p2 & kFigureOption) ? 1 : 0);
    std::vector<std::u16string> lines = point_table_lines(s);
    std::vector<qe_wchar*> p;
    for (std::u16string& l : lines) p.push_back(reinterpret_cast<qe_wchar*>(l.data()));
    qe_set_listW(0, 799, p.empty() ? nullptr : p.data(), static_cast<int>(p.size()), 0, nullptr, 1);
  } else if (!points) {
    const int shape = shape_of(s, start);
    vecedit_set_centered(0, 702, st.value1);
    vecedit_set_centered(0, 704, st.value2);
    if (shape >= 0) {
      const vector_element& e = s.elements[shape];
      vecedit_set_centered(0, 145, e.value1);
      vecedit_set_centered(0, 147, e.value2);
      vecedit_set_centered(0, 706, extent(st.value1, e.value1));
      vecedit_set_centered(0, 708, extent(st.value2, e.value2));
    }
  }
  const bool centre = find_in_figure(s, start, kRotatePos) >= 0;
  qe_set_handling(0, 711, QE_SELECTABLE, centre);
  qe_set_handling(0, 713, QE_SELECTABLE, centre);
  vecedit_set_centered(0, 711, s.rotation_x);
  vecedit_set_centered(0, 713, s.rotation_y);
}

void apply_geometry(vecedit_state& s, int object, int value) {
  const int start = selected_start(s);
  if (start < 0) return;
  vector_element& st = s.elements[start];
  const int shape = shape_of(s, start);
  switch (object) {
    case 44:
      before_edit(s);
      st.p2 ^= 0x40;
      vecedit_send_elements(s, 0x100);
      return;
    case 97:
      before_edit(s);
      st.p2 ^= kFigureOption;
      vecedit_send(s);
      return;
    case 145: case 147:
      if (shape < 0) return;
      before_edit(s);
      (object == 145 ? s.elements[shape].value1 : s.elements[shape].value2) = value;
      vecedit_send(s);
      return;
    case 706: case 708: {
      if (shape < 0 || value == 0) return;
      before_edit(s);
      const int32_t d = value > 0 ? value - 1 : value + 1;
      if (object == 706) s.elements[shape].value1 = st.value1 + d;
      else s.elements[shape].value2 = st.value2 + d;
      vecedit_send(s);
      return;
    }
    case 711: case 713:
      (object == 711 ? s.rotation_x : s.rotation_y) = value;
      edit(s, 0x4000);
      return;
    default:
      return;
  }
}

void show_group_panel(vecedit_state& s) {
  const bool any = selected_start(s) >= 0 || count_marked_groups(s) > 0;
  qe_set_handling(0, 617, QE_SELECTABLE, any);
  qe_set_handling(0, 618, QE_SELECTABLE, any);
}

void show_transparency(vecedit_state& s, int target) {
  if (target < 0 || target > 2) return;
  const int32_t* t = transparency_of(s, target);
  const int mode = transparency_mode(t, sw().transparency_mode[target]);
  qe_set_pos(0, 648, mode);
  const int first = percent_of(t[kFirstPart]), second = percent_of(t[kSecondPart]);
  set_slider(460, 101, first);
  set_percent(461, first);
  set_slider(463, 101, second);
  set_percent(464, second);
  for (int o = kFadeFirst; o <= kFadeLast; ++o)
    qe_set_state(0, o, 1, mode == 2 && t[kGradientPart] == kGradients[o - kFadeFirst]);
  for (int o : {437, 460, 461}) qe_set_handling(0, o, QE_SELECTABLE, mode != 0);
  for (int o : {463, 450, 464}) qe_set_handling(0, o, QE_SELECTABLE, mode == 2);
  for (int o = kFadeFirst; o <= kFadeLast; ++o) qe_set_handling(0, o, QE_SELECTABLE, mode == 2);
}

void show_colour_panel(vecedit_state& s, int target) {
  if (target < 0 || target > 2) return;
  const ColourTarget& t = kTargets[target];
  const int colour = s.*t.colour;
  const int mode = colour == 254 ? 0 : (s.*t.gradient ? 2 : 1);
  qe_set_pos(0, t.mode_object, mode);
  qe_set_state(0, 98, 1, mode == 0 ? 1 : 0);
  show_colour(kColourFields[target][0], mode == 0 ? 254 : colour);
  show_colour(kColourFields[target][1], mode == 2 ? s.*t.colour2 : (mode == 0 ? 254 : colour));
  show_transparency(s, target);
}

void show_line_style_panel(vecedit_state& s) {
  set_number(763, std::max(0, s.line_thickness));
  qe_set_state(0, 764, 1, s.line_thickness_flag ? 1 : 0);
  const uint32_t w = static_cast<uint32_t>(s.line_style);
  auto select = [](const Choice* table, size_t n, uint32_t v) {
    for (size_t i = 0; i < n; ++i) qe_set_state(0, table[i].object, 1, static_cast<uint32_t>(table[i].value) == v);
  };
  select(kStyleChoices, std::size(kStyleChoices), w & 0xff);
  select(kStartChoices, std::size(kStartChoices), (w >> 20) & 0xff);
  select(kEndChoices, std::size(kEndChoices), (w >> 12) & 0xff);
  select(kCornerChoices, std::size(kCornerChoices), (w >> 8) & 0xf);
}

void show_sector_panel(vecedit_state& s) {
  qe_set_state(0, 128, 1, s.start_angle == 0 && s.open_angle == 0);
  qe_set_state(0, 129, 1, s.angle_kind != 130);
  qe_set_state(0, 130, 1, s.angle_kind == 130);
  qe_vector_property_animate(0, 103, "SectorStartAngle", s.start_angle / 1000);
  qe_vector_property_animate(0, 103, "SectorOpenAngle", s.open_angle / 1000);
  set_slider(104, 3600, s.open_angle / 100);
  set_slider(106, 3600, s.start_angle / 100);
}

void show_shadow_panel(vecedit_state& s) {
  const int kind = s.shadow_mode & 0x7f;
  qe_set_state(0, 620, 1, s.shadow_mode == 0 || s.shadow_mode == 128);
  for (int o : {774, 777, 780}) qe_set_handling(0, o, QE_SELECTABLE, kind != 0);
  qe_vector_property_animate(0, 593, "Angle", s.shadow_direction / 1000);
  set_slider(250, 361, s.shadow_direction / 1000);
  set_slider(774, 101, s.shadow_transparency * 100 / 255);
  set_percent(775, s.shadow_transparency * 100 / 255);
  set_slider(777, 256, s.shadow_distance);
  set_number(778, s.shadow_distance);
  set_slider(780, 256, s.shadow_diffusion);
  set_number(781, s.shadow_diffusion);
  show_colour(784, s.shadow_colour);
}

void show_face_panel(vecedit_state& s) {
  const int kind = s.face_mode & 0x7f;
  const int pos271 = kind == 2 ? 1 : kind == 3 ? 2 : kind == 4 ? 3 : 0;
  const int pos615 = kind == 3 ? 1 : kind == 4 ? 2 : 0;
  qe_set_pos(0, 271, pos271);
  qe_set_pos(0, 615, pos615);
  for (int o : {789, 792, 795}) qe_set_handling(0, o, QE_SELECTABLE, pos271 != 0);
  int shown = s.face_direction / 1000 + (kind == 3 ? 180 : 0);
  shown %= 360;
  qe_vector_property_animate(0, 594, "Angle", shown);
  set_slider(459, 361, shown);
  const long percent = s.face_transparency * 100 / 255;
  // Each value has a second slider and text on the page.
  for (auto [slider, text] : {std::pair{789, 790}, {269, 276}}) {
    set_slider(slider, 101, static_cast<int>(percent));
    set_percent(text, percent);
  }
  set_slider(816, 101, static_cast<int>(100 - percent));
  set_percent(817, 100 - percent);
  for (auto [slider, text] : {std::pair{792, 793}, {819, 820}}) {
    set_slider(slider, 256, s.face_distance);
    set_number(text, s.face_distance);
  }
  for (auto [slider, text] : {std::pair{795, 796}, {285, 286}}) {
    set_slider(slider, 256, s.face_diffusion);
    set_number(text, s.face_diffusion);
  }
  show_colour(787, s.face_colour);
  show_colour(170, s.face_option);
}

void show_object_panel(vecedit_state& s) {
  const vector_object* o = s.object;
  if (!o) return;
  vecedit_set_centered(0, 139, o->box_x);
  vecedit_set_centered(0, 141, o->box_y);
  set_number(603, o->box_width);
  set_number(605, o->box_height);
  qe_set_state(0, 606, 1, (o->flags & 2) ? 1 : 0);
  show_colour(609, o->background && o->background->kind >= 0 ? o->background->kind : 254);
}

// ---- Events ----

int opened_panel(int object) {
  // The main window's panel buttons, by the panel their label names.
  static constexpr Choice kOpeners[] = {{17, kFillPanelType},   {95, kFillPanelType},   {38, kLinePanelType},
                                        {43, kTextColourPanel}, {96, kTextColourPanel}, {148, kTextColourPanel},
                                        {94, kLineStylePanel},  {108, kShadowPanel},    {150, kFacePanel},
                                        {50, kObjectPanel},     {175, kGeometryPanel},  {212, kScalePanel},
                                        {278, kGroupPanel}};
  const Choice* c = find_choice(kOpeners, object);
  return c ? static_cast<int>(c->value) : -1;
}

int is_panel_object(int object) {
  if (opened_panel(object) >= 0) return 1;
  static constexpr int kObjects[] = {
      36,  44,  52,  97,  98,  100, 103, 104, 105, 106, 109, 128, 129, 130, 139, 141, 145, 147, 161, 162, 163, 164,
      165, 166, 169, 170, 250, 264, 269, 271, 285, 593, 594, 603, 605, 606, 609, 612, 616, 617, 618, 619, 620, 621,
      622, 623, 624, 625, 626, 627, 628, 629, 630, 631, 632, 645, 648, 673, 674, 675, 676, 677, 679, 680, 681, 682,
      683, 684, 685, 686, 688, 689, 690, 691, 692, 693, 694, 695, 697, 698, 699, 702, 704, 706, 708, 711, 713, 715,
      740, 742, 743, 744, 745, 763, 764, 774, 777, 780, 784, 787, 789, 792, 795, 799, 816, 819, 447, 449, 459, 460, 615,
      463, 438, 439, 440, 441, 442, 443, 444, 445, 451, 452, 453, 454, 455, 456, 457, 458};
  for (int o : kObjects)
    if (o == object) return 1;
  return is_scale_object(object) || is_mark_object(object);
}

namespace {

// The chosen colour; negative when the dialog was left.
int colour_dialog(int object, int initial, int flags) { return qe_select_color(0, object, flags, initial, -1); }

// The value of a field that vecedit_set_centered filled.
int read_centred(int object) { return qe_get_pos(0, object) - std::max(qe_get_length(0, object), 0) / 2; }

}  // namespace

void panel_event(vecedit_state& s, int object) {
  Switching& w = sw();
  if (const int type = opened_panel(object); type >= 0) {
    show_panel(s, type, nullptr);
    return;
  }
  if (w.type == kAnimationPointsPanel || w.type == kNoAnimationPanel) {
    w.type = -1;
    leave_animation_panel(s);
  }
  Qe_event ev{};
  qe_get_event_info(&ev);
  if (object == 52)
    while (qe_check_event() == 52) qe_get_event_info(&ev);
  w.handling = object;
  const int start = selected_start(s);
  if (start >= 0 && kind_of(s.elements[start]) == kGroupStart && (object == 706 || object == 708))
    update_surrounding_box(s, start, -1, -1);
  if (is_scale_object(object)) {
    before_edit(s);
    scale_event(s, object);
  } else if (is_mark_object(object)) {
    before_edit(s);
    mark_event(s, object);
  } else {
    switch (object) {
      case 763: apply_line_style(s, object, vecedit_read_number(0, 763)); break;
      case 764: apply_line_style(s, object, (qe_get_state(0, 764) & 1)); break;
      case 100: apply_text_widget(s, object, (qe_get_state(0, 100) & 1)); break;
      case 715: apply_rotation(s, object, qe_get_pos(0, 715)); break;
      // The dials report the dragged value's number and its value.
      case 52:
        if (ev.source_pos >= 0) apply_rotation(s, object, ev.source_pos);
        break;
      case 103:
        if (ev.source_pos >= 0) apply_sector(s, ev.dest_name == kSectorOpenValue ? 104 : 106, ev.source_pos * 10);
        break;
      case 104: case 106: apply_sector(s, object, qe_get_pos(0, object)); break;
      case 128: case 129: case 130: apply_sector(s, object, 1); break;
      case 620: apply_shadow(s, object, (qe_get_state(0, 620) & 1) ? 0 : 1); break;
      case 250: case 774: case 777: case 780: apply_shadow(s, object, qe_get_pos(0, object)); break;
      case 593:
        if (ev.source_pos >= 0) apply_shadow(s, object, ev.source_pos);
        break;
      case 594:
        if (ev.source_pos >= 0) apply_face(s, object, ev.source_pos);
        break;
      case 784: {
        const int c = colour_dialog(784, s.shadow_colour, 0);
        if (c >= 0) apply_shadow(s, object, c);
        break;
      }
      case 271: case 615: case 459: case 789: case 269: case 816: case 792: case 819: case 795: case 285:
        apply_face(s, object, qe_get_pos(0, object));
        break;
      case 787: case 169: case 170: {
        const int c = colour_dialog(object, object == 170 ? s.face_option : s.face_colour, 0);
        if (c >= 0) apply_face(s, object, c);
        break;
      }
      case 740: {
        std::vector<char16_t> typed(4096, 0);
        qe_get_textW(0, 740, reinterpret_cast<qe_wchar*>(typed.data()), 0);
        typed.back() = 0;
        char16_t* kept = s.text;
        s.text = typed.data();
        edit(s, 0x4000000);
        s.text = kept;
        break;
      }
      case 742: case 743: case 744: case 745: {
        const int32_t style = s.font_style, value = s.font_value;
        vecedit_controls_to_font(&s.font_style, &s.font_value, 742, 743, 744, 745);
        static constexpr int kFontMasks[] = {0x8000000, 0x10000000, 0x20000000, 0x40000000};
        if (s.font_style != style || s.font_value != value) edit(s, kFontMasks[object - 742]);
        break;
      }
      case 447: case 449: case 438: case 439: case 440: case 441: case 442: case 443: case 444: case 445:
        if (w.type >= kFillPanelType && w.type <= kTextColourPanel) {
          const int target = w.type - kFillPanelType;
          int value = 0;
          if (object == 447 || object == 449) {
            const ColourTarget& t = kTargets[target];
            value = colour_dialog(object, object == 447 ? s.*t.colour : s.*t.colour2, 0);
            if (value < 0) break;
          }
          apply_colour_value(s, target, object, value);
        }
        break;
      case 451: case 452: case 453: case 454: case 455: case 456: case 457: case 458: case 460: case 463: case 648:
        if (w.type >= kFillPanelType && w.type <= kTextColourPanel)
          apply_transparency(s, w.type - kFillPanelType, object, object >= 460 ? qe_get_pos(0, object) : 1);
        break;
      case 645: apply_colour_mode(s, 0, qe_get_pos(0, 645)); break;
      case 105: apply_colour_mode(s, 1, qe_get_pos(0, 105)); break;
      case 109: apply_colour_mode(s, 2, qe_get_pos(0, 109)); break;
      case 139: case 141: apply_object_header(s, object, read_centred(object)); break;
      case 603: case 605: apply_object_header(s, object, vecedit_read_number(0, object)); break;
      case 606: apply_object_header(s, object, (qe_get_state(0, 606) & 1)); break;
      case 616: apply_object_header(s, object, 0); break;
      case 609:
        if (s.object && s.object->background) {
          const int c = colour_dialog(609, s.object->background->kind, 16);
          if (c >= 0) {
            s.object->background->kind = c;
            vecedit_layout_canvas(s, 100);
            vecedit_send(s);
          }
        }
        break;
      case 612: {
        std::string data;
        if (s.object && s.object->background && vecedit_choose_picture(&data)) {
          // PNG, JPEG and icons are kept as BMP, as the object settings do.
          long size = 0;
          void* bmp = picture_file_as_bmp(data, &size);
          BitmapSize dims{};
          if (bmp && bmp_dimensions(bmp, size, &dims)) {
            vector_background* bg = s.object->background;
            if (bg->image) qe_free(bg->image);
            bg->image = bmp, bg->size = dims.size, bg->width = dims.width, bg->height = dims.height;
            s.object->flags |= 1;
            vecedit_layout_canvas(s, 100);
            vecedit_send(s);
          } else if (bmp) {
            qe_free(bmp);
          }
        }
        break;
      }
      case 799: apply_point_table(s, ev.cursor_x1, ev.cursor_y1); break;
      case 44: case 97: apply_geometry(s, object, 0); break;
      case 145: case 147: case 706: case 708: case 711: case 713:
        apply_geometry(s, object, read_centred(object));
        break;
      case 702: case 704: {
        int right = 0;
        before_edit(s);
        vecedit_move_loop(s, 0, 0, object, &right);
        break;
      }
      case 617: case 618: case 619: case 630: case 631: case 632:
        before_edit(s);
        if (object == 617) vecedit_group(s);
        else if (object == 618) vecedit_ungroup(s);
        else if (object == 619) vecedit_to_front(s);
        else if (object == 630) vecedit_to_back(s);
        else if (object == 631) vecedit_forward(s);
        else vecedit_backward(s);
        vecedit_animations_first(s);
        vecedit_send(s);
        break;
      case 36: {
        char text[128] = {};
        qe_get_textA(0, 36, text, 0);
        if (start >= 0) {
          before_edit(s);
          vecedit_set_name(s, start, text);
        }
        break;
      }
      case 161: case 162: case 163: case 164: case 165: case 166: case 264:
        if (start >= 0 && start + 1 < s.count && kind_of(s.elements[start + 1]) == kName) {
          static constexpr Choice kBits[] = {{161, 0x8000}, {162, 0x4000}, {163, 0x1000}, {164, 0x1000},
                                             {165, 0x2000}, {264, 0x2000}, {166, 0x80000}};
          before_edit(s);
          const Choice* c = find_choice(kBits, object);
          int32_t& p1 = s.elements[start + 1].value2;
          if ((qe_get_state(0, object) & 1)) p1 |= c->value;
          else p1 &= ~c->value;
          vecedit_send(s);
        }
        break;
      default:
        if (object >= 621 && object <= 629) apply_text_widget(s, object, 1);
        else apply_line_style(s, object, 1);
        break;
    }
  }
  w.handling = -1;
}

}  // namespace qe::vecedit
