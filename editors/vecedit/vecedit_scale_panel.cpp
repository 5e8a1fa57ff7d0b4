// The scale panel and the mark panel of the figure's scale.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_scale.h"
#include "editors/vecedit/vecedit_send.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/texts.h"

namespace qe::vecedit {

namespace {

constexpr int kLevelKinds[3][5] = {{283, 387, 291, 299, 307}, {749, 750, 751, 752, 753}, {350, 389, 358, 360, 361}};
constexpr int kMarkKinds[5] = {390, 398, 422, 434, 477};
constexpr int kOpeners[3] = {657, 754, 363};
constexpr int kLabelKindDependents[] = {371, 610, 436, 462, 755, 331, 741};
constexpr int32_t kPresetAngles[5] = {0, 0, 90000, 180000, 270000};

int g_level = 0;

// A slider of `length` positions at value, kept inside them.
void set_slider(int object, int length, int value) { qe_set_slider(0, object, length, std::clamp(value, 0, length - 1)); }


int scale_kind_of_current(const vecedit_state& s) {
  const int shape = scale_shape_of(s, s.current);
  return shape >= 0 ? scale_base(kind_of(s.elements[shape])) : 0;
}

template <size_t N>
int index_in(const int (&table)[N], int object) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == object) return static_cast<int>(i);
  return -1;
}

// The one mark value each of these objects stands for.
int32_t* mark_byte(mark_record& m, int object) {
  switch (object) {
    case 649: return &m.fill_value1;
    case 641: return &m.fill_value2;
    case 639: return &m.write1[0];
    case 669: return &m.write2[0];
    case 720: return &m.shadow[0];
    case 646: return &m.shadow[1];
    case 722: return &m.shadow[2];
    case 725: return &m.shadow[3];
    case 727: return &m.shadow2[0];
    case 730: return &m.face[1];
    case 732: return &m.face[0];
    case 734: return &m.face[2];
    case 736: return &m.face[3];
    case 738: return &m.face2[0];
    default: return nullptr;
  }
}

void write_and_send(vecedit_state& s) {
  if (write_scale(s)) vecedit_send_elements(s, 0x100);
}

void spin(int object, int maximum, int value, const char* format) { qe_set_spin_controlA(0, object, maximum, value, format); }

}  // namespace

int mark_level() { return g_level; }

int is_scale_object(int object) {
  static constexpr int kObjects[] = {279, 365, 379, 391, 483, 756, 333, 671, 714, 748, 335, 657, 754, 363};
  if (index_in(kObjects, object) >= 0) return 1;
  for (const auto& level : kLevelKinds)
    if (index_in(level, object) >= 0) return 1;
  return 0;
}

int is_mark_object(int object) {
  static constexpr int kObjects[] = {390, 398, 422, 434, 477, 435, 758, 759, 520, 521, 574, 582, 614, 633, 634,
                                     635, 636, 814, 821, 590, 592, 597, 323, 637, 649, 641, 639, 669, 638, 667,
                                     432, 433, 718, 728, 646, 730, 720, 722, 725, 727, 732, 734, 736, 738};
  return index_in(kObjects, object) >= 0;
}

bool apply_scale_value(vecedit_state& s, int object, int value) {
  scale_settings& sc = s.scale;
  switch (object) {
    case 279: sc.flags = value ? (sc.flags | 1) : (sc.flags & ~1); return true;
    case 365: sc.label_kind = value ? 1 : 0; return true;
    case 379: sc.flags = value ? (sc.flags | 2) : (sc.flags & ~2); return true;
    case 756: sc.label_position = value; return true;
    case 333:
      if (sc.label_kind) sc.label_step = value;
      else sc.mark_count = std::clamp(value + 1, 1, 1000);
      return true;
    // The spins count whole units on lines and tenths of a degree on ellipses.
    case 671: sc.first = value; return true;
    case 714: sc.last = value; return true;
    case 748: sc.sub_count = std::clamp(value, 0, 255); return true;
    case 335: sc.sub_sub_count = std::clamp(value, 0, 255); return true;
    default: break;
  }
  for (int level = 0; level < 3; ++level) {
    const int k = index_in(kLevelKinds[level], object);
    if (k >= 0) {
      sc.marks[level].kind = k;
      return true;
    }
  }
  return false;
}

bool mark_label_options_enabled(const vecedit_state& s, int level) {
  return level == 0 && (s.scale.marks[0].flags & 0x2);
}

bool apply_mark_value(vecedit_state& s, int level, int object, int value) {
  if (level < 0 || level > 2) return false;
  mark_record& m = s.scale.marks[level];
  auto bit = [&](int b) { m.flags = value ? (m.flags | b) : (m.flags & ~b); };
  if (const int k = index_in(kMarkKinds, object); k >= 0) {
    m.kind = k;
    return true;
  }
  if (int32_t* b = mark_byte(m, object)) {
    const int v = std::clamp(value, 0, 255);
    *b = object == 646 || object == 730 ? 255 - v : v;
    return true;
  }
  switch (object) {
    case 435: bit(0x2); return true;
    case 758: case 759:
      if (!mark_label_options_enabled(s, level)) return false;
      bit(object == 758 ? 0x10 : 0x20);
      return true;
    case 432: bit(0x80); return true;
    case 433: bit(0x40); return true;
    case 718: bit(0x4); return true;
    case 728: bit(0x8); return true;
    case 614: m.length = std::clamp(value, 0, 0x3ff); return true;
    case 633: m.width = std::clamp(value, 0, 0x3ff); return true;
    case 634: m.third = std::clamp(value, 0, 0x3ff); return true;
    case 635: m.offset1 = std::clamp(value - 100, -32768, 32767); return true;
    case 636: m.offset2 = std::clamp(value - 100, -32768, 32767); return true;
    case 814: m.line_style2 = value; return true;
    case 821: m.line_style1 = value; return true;
    case 590: m.fill_value3 = (m.fill_value3 & ~3) | 1; return true;
    case 592: m.fill_value3 = (m.fill_value3 & ~3) | 2; return true;
    case 597: m.fill_value3 &= ~3; return true;
    case 323:
      if (value <= 0) m.rotation_flag = 0;
      else {
        m.rotation_flag = 1;
        if (value < 5) m.angle = kPresetAngles[value];
      }
      return true;
    case 637: m.colour = value == 255 ? 254 : value; return true;
    case 638: m.line_colour = value; return true;
    case 667: m.font_colour = value; return true;
    default: return false;
  }
}

void show_scale_panel(vecedit_state& s) {
  const scale_settings& sc = s.scale;
  const int base = scale_kind_of_current(s);
  const bool on = base != 0 && (sc.flags & 1);
  qe_set_state(0, 279, 1, sc.flags & 1);
  qe_set_handling(0, 279, QE_SELECTABLE, base != 0);
  for (int o : {365, 379, 391, 483, 756, 333, 671, 714, 748, 335, 657, 754, 363})
    qe_set_handling(0, o, QE_SELECTABLE, on);
  qe_set_pos(0, 365, sc.label_kind);
  for (int o : kLabelKindDependents) qe_set_handling(0, o, QE_SELECTABLE, on);
  qe_set_text_from(0, 331, -1, -2, sc.label_kind ? 139 : 142);
  const bool circular = base == 14;
  if (sc.label_kind == 0) {
    spin(333, 1000, std::max(0, sc.mark_count - 1), "%.0f;1;1;");
    qe_set_text_unformatedA(0, 757, "", 0);
  } else {
    if (circular) spin(333, 1801, sc.label_step, "%3.1f;0.0;0.1;");
    else spin(333, 1000, sc.label_step, "%.0f;0;1;");
    qe_set_text_from(0, 757, -1, -2, circular ? 150 : 149);
  }
  const char* range = circular ? "%3.1f;0.0;0.1;" : "%.0f;0.0;1.0;";
  spin(671, circular ? 3601 : 10000, sc.first, range);
  spin(714, circular ? 3601 : 10000, sc.last, range);
  qe_set_text_unformatedW(0, 391, reinterpret_cast<const qe_wchar*>(sc.first_label), 0);
  qe_set_text_unformatedW(0, 483, reinterpret_cast<const qe_wchar*>(sc.last_label), 0);
  qe_set_pos(0, 756, sc.label_position);
  qe_set_state(0, 379, 1, (sc.flags & 2) ? 1 : 0);
  spin(748, 255, sc.sub_count, "%.0f;0;1;");
  spin(335, 255, sc.sub_sub_count, "%.0f;0;1;");
  for (int level = 0; level < 3; ++level)
    for (int k = 0; k < 5; ++k) {
      qe_set_state(0, kLevelKinds[level][k], 1, sc.marks[level].kind == k);
      const bool enabled = on && (level == 0 || (level == 1 ? sc.sub_count > 0 : sc.sub_count > 0 && sc.sub_sub_count > 0));
      qe_set_handling(0, kLevelKinds[level][k], QE_SELECTABLE, enabled);
    }
}

void show_mark_panel(vecedit_state& s, int opener) {
  if (const int i = index_in(kOpeners, opener); i >= 0) g_level = i;
  qe_set_attr(0, 2, 0x100, 0);  // the way back to the scale panel
  const mark_record& m = s.scale.marks[g_level];
  for (int k = 0; k < 5; ++k) qe_set_state(0, kMarkKinds[k], 1, m.kind == k);
  qe_set_state(0, 435, 1, (m.flags & 2) ? 1 : 0);
  const bool options = mark_label_options_enabled(s, g_level);
  qe_set_handling(0, 758, QE_SELECTABLE, options);
  qe_set_handling(0, 759, QE_SELECTABLE, options);
  qe_set_state(0, 758, 1, (m.flags & 0x10) ? 1 : 0);
  qe_set_state(0, 759, 1, (m.flags & 0x20) ? 1 : 0);
  vecedit_font_to_controls(m.font_value1, m.font_size, 520, 521, 574, 582);
  set_slider(614, 1024, m.length);
  set_slider(633, 1024, m.width);
  set_slider(634, 1024, m.third);
  set_slider(635, 1024, m.offset1 + 100);
  set_slider(636, 1024, m.offset2 + 100);
  set_slider(814, 256, m.line_style2);
  set_slider(821, 256, m.line_style1);
  qe_set_pos(0, 323, !m.rotation_flag ? 0 : m.angle == 0 ? 1 : m.angle == 90000 ? 2 : m.angle == 180000 ? 3 : m.angle == 270000 ? 4 : 5);
  char angle[32];
  std::snprintf(angle, sizeof angle, "%ld", static_cast<long>(m.angle / 1000));
  qe_set_text_unformatedA(0, 665, angle, 0);
  show_colour(637, m.colour);
  show_colour(638, m.line_colour);
  show_colour(667, m.font_colour);
  for (int o : {432, 433, 718, 728}) {
    const int b = o == 432 ? 0x80 : o == 433 ? 0x40 : o == 718 ? 0x4 : 0x8;
    qe_set_state(0, o, 1, (m.flags & b) ? 1 : 0);
  }
  mark_record copy = m;
  for (int o : {649, 641, 639, 669, 720, 646, 722, 725, 727, 730, 732, 734, 736, 738}) {
    const int32_t v = *mark_byte(copy, o);
    set_slider(o, 256, o == 646 || o == 730 ? 255 - v : v);
  }
}

void scale_event(vecedit_state& s, int object) {
  if (const int i = index_in(kOpeners, object); i >= 0) {
    g_level = i;
    show_panel(s, kMarkPanel, nullptr);
    return;
  }
  int value = 0;
  switch (object) {
    case 279: case 379: value = qe_get_state(0, object) & 1; break;
    case 391: case 483: {
      char16_t text[128] = {};
      qe_get_textW(0, object, reinterpret_cast<qe_wchar*>(text), 0);
      char16_t* out = object == 391 ? s.scale.first_label : s.scale.last_label;
      int n = 0;
      for (; n < kLabelChars && text[n]; ++n) out[n] = text[n];
      out[n] = 0;
      write_and_send(s);
      return;
    }
    default: value = qe_get_pos(0, object); break;
  }
  if (scale_kind_of_current(s) == 0) return;
  if (apply_scale_value(s, object, value)) {
    set_panel_flags(s.scale.flags);
    write_and_send(s);
    show_scale_panel(s);
  }
}

void mark_event(vecedit_state& s, int object) {
  int value = 0;
  switch (object) {
    case 435: case 758: case 759: case 432: case 433: case 718: case 728: value = qe_get_state(0, object) & 1; break;
    case 637: case 638: case 667:
      value = qe_select_color(0, object, 0, s.scale.marks[g_level].colour, -1);
      if (value < 0) return;
      break;
    case 520: case 521: case 574: case 582: {
      mark_record& m = s.scale.marks[g_level];
      int style = m.font_value1, size = m.font_size;
      vecedit_controls_to_font(&style, &size, 520, 521, 574, 582);
      m.font_value1 = style, m.font_size = size;
      write_and_send(s);
      return;
    }
    default: value = qe_get_pos(0, object); break;
  }
  if (scale_kind_of_current(s) == 0) return;
  if (apply_mark_value(s, g_level, object, value)) {
    write_and_send(s);
    show_mark_panel(s, -1);
  }
}

void back_to_scale_panel(vecedit_state& s) {
  qe_set_attr(0, 2, 0x100, 1);
  show_panel(s, kScalePanel, nullptr);
}

}  // namespace qe::vecedit
