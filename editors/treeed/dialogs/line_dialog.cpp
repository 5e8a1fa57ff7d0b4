#include "editors/treeed/dialogs/line_dialog.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/hmi_page.h"
#include "editors/treeed/dialogs/value_colour_dialog.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/line_junctions.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/color_select.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"

namespace qe::treeed {
namespace {

constexpr int kT = kLineDialogTree;
enum : int {
  kPages = 523, kNameAnchor = 524, kGeometryAnchor = 525, kSelectable = 136, kReturn = 526, kHidden = 527,
  kBottom = 744, kColourAnchor = 140, kPlacementAnchor = 141, kKind = 143, kSimple = 144, kEndsGroup = 853,
  kLookGroup = 854, kWidth = 419, kEndSize = 844, kEndSizeText = 845, kValue = 855, kValueText = 856,
  kOpacity = 863, kOpacityText = 864, kEndOpacity = 865, kEndOpacityText = 866, kFirstColour = 836,
  kSecondColour = 861, kFirstColourLabel = 828, kSecondColourLabel = 859, kFirstLabel = 417, kSecondLabel = 418,
  kColourLink = 868, kColourLinkName = 869, kColourLinkChoose = 870, kLinkColours = 877,
};
constexpr int kLookPage = 1;
constexpr int kHLine = 23;
constexpr int kColourAction = 9;
constexpr int kPaletteMode = 4;

struct ShapeRadios {
  int code, first, second;
};
constexpr ShapeRadios kShapes[] = {{0, 827, 835}, {1, 829, 837}, {4, 858, 860}, {5, 834, 842},
                                   {6, 830, 838}, {7, 831, 839}, {8, 832, 840}, {9, 833, 841}};
// Shown only for styled lines.
constexpr int kStyleControls[] = {kEndsGroup, kLookGroup, kEndSize,    kEndSizeText, kValue,      kValueText,
                                  kOpacity,   kOpacityText, kEndOpacity, kEndOpacityText, kFirstLabel, kSecondLabel,
                                  827, 835, 829, 837, 858, 860, 834, 842, 830, 838, 831, 839, 832, 840, 833, 841};

struct LineState {
  int tree = -1, object = -1, type = kHLine;
  int kind = 3, width = 1;
  LineStyle style{};
  hmi_object* kept = nullptr;
  int32_t colour_index = -1;
  int32_t high = 0, toggle = 0;
};

bool junction(int code) { return code == 11 || code == 12; }
int32_t colour(Swatch s) { return dialog_controls().colour[static_cast<int>(s)]; }

uint32_t end_word(const LineStyle& s) {
  uint32_t w = 0;
  std::memcpy(&w, s.data() + 4, 4);
  return w;
}
void set_end_word(LineStyle& s, uint32_t w) { std::memcpy(s.data() + 4, &w, 4); }
int group_code(const LineStyle& s, int type, bool first) {
  const bool start = first == first_group_is_start(type);
  return int(end_word(s) >> (start ? 20 : 12) & 0xFF);
}
void set_group_code(LineStyle& s, int type, bool first, int code) {
  const int shift = first == first_group_is_start(type) ? 20 : 12;
  set_end_word(s, (end_word(s) & ~(0xFFu << shift)) | uint32_t(code & 0xFF) << shift);
}

void show_number(int control, long value, bool percent) {
  char text[32];
  std::snprintf(text, sizeof text, percent ? "%ld%%" : "%ld", value);
  qe_set_text_unformatedA(kT, control, text, -1);
}

void show_control(int control, bool on) { qe_set_attr(kT, control, 0x100, on ? 0 : 1); }

hmi_object* project_object(const LineState& st) {
  hmi_project* p = hmied::hmi_editor_project();
  return p ? XML_FindObject(p, hmied::hmi_editor().resource, st.tree, st.object) : nullptr;
}
data_node* colour_action(const LineState& st) {
  hmi_object* o = project_object(st);
  return o && st.colour_index >= 0 && st.colour_index < o->reference_count ? &o->references[st.colour_index] : nullptr;
}

void end_colour_controls(const LineStyle* s) {
  for (int c : {kFirstColourLabel, kSecondColourLabel, kFirstColour, kSecondColour}) show_control(c, s != nullptr);
  if (!s) return;
  const bool sized = (*s)[11] != 0 || (*s)[12] != 0;
  grey_control(kT, kFirstColourLabel, !sized);
  grey_control(kT, kSecondColourLabel, !sized);
  enable_control(kT, kFirstColour, sized);
  enable_control(kT, kSecondColour, sized);
  if (sized) {
    show_colour_in_swatch(kT, kFirstColour, (*s)[9]);
    show_colour_in_swatch(kT, kSecondColour, (*s)[10]);
  }
}

void show_line_style(const LineState& st) {
  const LineStyle& s = st.style;
  for (bool first : {true, false}) {
    const int code = group_code(s, st.type, first);
    set_switch_on(kT, line_shape_radio(code, first), true);
    // An end that meets another line takes no shape.
    grey_control(kT, first ? kFirstLabel : kSecondLabel, junction(code));
    for (const ShapeRadios& r : kShapes) enable_control(kT, first ? r.first : r.second, !junction(code));
  }
  qe_set_slider(kT, kWidth, 30, s[8]);
  qe_set_slider(kT, kValue, 255, s[17]);
  show_number(kValueText, s[17], false);
  qe_set_slider(kT, kEndSize, 255, s[11]);
  show_number(kEndSizeText, s[11], false);
  qe_set_slider(kT, kOpacity, 255, 255 - s[19]);
  show_number(kOpacityText, (255 - s[19]) * 100L / 255, true);
  qe_set_slider(kT, kEndOpacity, 255, 255 - s[14]);
  show_number(kEndOpacityText, (255 - s[14]) * 100L / 255, true);
}

void show_kind(const LineState& st) {
  const bool simple = st.kind < 3;
  qe_set_pos(kT, kSimple, simple ? 1 : 0);
  for (int c : kStyleControls) show_control(c, !simple);
  end_colour_controls(simple ? nullptr : &st.style);
}

int slider_position(int control) {
  int length = 0, position = 0;
  qe_get_slider(kT, control, &length, &position);
  return position;
}

// Writes the dialog's settings into the line at once.
void apply_line(LineState& st) {
  const DialogControls& dc = dialog_controls();
  const int32_t c = line_colour(colour(Swatch::kBackground));
  const bool hidden = switch_on(kT, kHidden), bottom = switch_on(kT, kBottom);
  const uint32_t handle = (switch_on(kT, kSelectable) ? 0x1u : 0) | (switch_on(kT, kReturn) ? 0x8u : 0);
  Object geometry{};
  read_geometry_block(kT, geometry);
  if (data_node* a = colour_action(st)) store_action_colours(a, c, st.high, st.toggle);
  CurrentResource work(editor().work);
  Object o{};
  if (qe_get_obj_desc(st.tree, st.object, &o) != 1) return;
  o.attr = (o.attr & ~(0x100u | 0x800FC000u | 0x2000000u | 0x4000000u)) | dc.placement_word |
           (hidden ? 0x100u : 0) | (bottom ? 0x4000000u : 0);
  o.handle = handle;
  o.x = geometry.x, o.y = geometry.y, o.width = geometry.width, o.height = geometry.height;
  store_line_style(o, st.kind, st.width, c, st.style);
  qe_set_obj_desc(st.tree, st.object, &o);
}

void link_event(LineState& st, int code) {
  if (code == kLinkColours) {
    if (data_node* a = colour_action(st)) {
      int32_t low = action_low_colour(a), high = st.high, toggle = st.toggle;
      if (value_colour_dialog(kT, code, &low, &high, &toggle)) {
        st.high = high, st.toggle = toggle;
        store_action_colours(a, low, high, toggle);
      }
    }
    return;
  }
  const int32_t line = line_colour(colour(Swatch::kBackground));
  const bool fresh = colour_action(st) == nullptr;
  data_node* a = edit_variable_link(code, colour_action(st), &st.colour_index, kColourAction, st.tree, st.object);
  if (a && fresh) store_action_colours(a, line, line, st.toggle);
  if (a) st.high = action_high_colour(a), st.toggle = (a->parameter >> 8) & 0xFF;
  else st.high = line, st.toggle = 0;
  editor().hmi_changed++;
}

void line_event(LineState& st, int code) {
  CurrentResource copy(dialog_controls().resource);
  LineStyle& s = st.style;
  bool first = true;
  const int shape = line_shape_of_radio(code, &first);
  if (shape >= 0) {
    set_group_code(s, st.type, first, shape);
  } else {
    switch (code) {
      case kKind: {
        const int p = qe_get_pos(kT, kKind);
        st.kind = p == 0 ? 2 : p == 1 ? 1 : 3;
        st.width = 2;
        show_kind(st);
        break;
      }
      case kWidth:
        st.width = slider_position(kWidth);
        s[8] = static_cast<uint8_t>(st.width);
        [[fallthrough]];
      case kValue: {
        const int v = slider_position(kValue);
        s[17] = static_cast<uint8_t>(v), s[18] = static_cast<uint8_t>(v / 2), s[15] = 0xDF;
        show_number(kValueText, v, false);
        break;
      }
      case kEndSize:
        s[11] = s[12] = static_cast<uint8_t>(slider_position(kEndSize));
        show_number(kEndSizeText, s[11], false);
        end_colour_controls(&s);
        break;
      case kFirstColour:
      case kSecondColour: {
        uint8_t& b = s[code == kFirstColour ? 9 : 10];
        const int chosen = qe_select_color(kT, code, kPaletteMode, b, -1);
        if (chosen >= 0 && chosen < 256) b = static_cast<uint8_t>(chosen);
        end_colour_controls(&s);
        break;
      }
      case kOpacity:
      case kEndOpacity: {
        const int p = slider_position(code);
        s[code == kOpacity ? 19 : 14] = static_cast<uint8_t>(255 - p);
        show_number(code == kOpacity ? kOpacityText : kEndOpacityText, p * 100L / 255, true);
        break;
      }
      case kColourLink:
      case kColourLinkChoose:
      case kLinkColours: link_event(st, code); break;
      case kColourLinkName: check_variable_link(kColourLink); break;
      default: break;
    }
  }
  apply_line(st);
}

void fill_line(LineState& st, DialogRun& run) {
  const Object& o = run.record;
  st.type = o.typ;
  st.style = read_line_style(o);
  st.width = o.design & 0x0F, st.kind = o.design >> 4;
  add_name_block(kT, kNameAnchor, kPages, 0, st.tree, st.object);
  add_geometry_block(kT, kGeometryAnchor, kPages, 0, st.tree, st.object);
  set_dialog_caption(kT, &o);
  CurrentResource copy(run.copy);
  hmi_page_enable(kT, kPages);
  set_switch_on(kT, kSelectable, o.handle & 0x1);
  set_switch_on(kT, kReturn, o.handle & 0x8);
  set_switch_on(kT, kHidden, o.attr & 0x100);
  set_switch_on(kT, kBottom, o.attr & 0x4000000);
  const bool horizontal = o.typ == kHLine;
  Editor& ed = editor();
  qe_set_text_from(kT, kFirstLabel, ed.editor_forms, QE_TEXT_POOL, horizontal ? 150 : 152);
  qe_set_text_from(kT, kSecondLabel, ed.editor_forms, QE_TEXT_POOL, horizontal ? 151 : 153);
  auto right_of = [](int anchor) {
    Object a{};
    qe_get_obj_desc(kT, anchor, &a);
    return std::pair<int, int>(a.x + a.width + 8, a.y);
  };
  // A styled line's colour is byte 0 of its record, which is `color` too.
  auto [cx, cy] = right_of(kColourAnchor);
  add_colour_swatch(Swatch::kBackground, kT, kPages, kLookPage, cx, cy, o.color == 255 ? -1 : o.color);
  auto [px, py] = right_of(kPlacementAnchor);
  add_placement_block(kT, kPages, kLookPage, px, py, o.attr);
  const int d = o.design;
  const int position = d == 0x12 || d == 0x14 ? 1 : d == 0x22 || d == 0x24 ? 0 : 2;
  qe_set_pos(kT, kKind, position);
  show_line_style(st);
  qe_set_pos(kT, kSimple, position == 2 ? 0 : 1);
  for (int c : kStyleControls) show_control(c, position == 2);
  end_colour_controls(position == 2 ? &st.style : nullptr);
  st.high = o.color == 255 ? 0 : o.color, st.toggle = 0;
  if (hmi_object* h = project_object(st)) {
    st.kept = hmied::hmi_copy_object(h);
    for (int32_t r = 0; h->references && r < h->reference_count; ++r) {
      const data_node& a = h->references[r];
      if ((a.code & HMI_CODE_MASK) != kColourAction) continue;
      st.colour_index = r;
      set_switch_on(kT, kColourLink, true);
      const std::u16string name = a.name ? std::u16string(a.name, a.name + std::strlen(a.name)) : u"";
      set_field_text(kT, kColourLinkName, name);
      st.high = action_high_colour(&a), st.toggle = (a.parameter >> 8) & 0xFF;
      break;
    }
  }
  check_variable_link(kColourLink);
}

}  // namespace

LineStyle read_line_style(const Object& o) {
  LineStyle s{};
  std::memcpy(s.data(), reinterpret_cast<const char*>(&o) + offsetof(Object, color), s.size());
  return s;
}

int line_shape_radio(int code, bool first_group) {
  for (const ShapeRadios& r : kShapes)
    if (r.code == code) return first_group ? r.first : r.second;
  return first_group ? kShapes[0].first : kShapes[0].second;
}

int line_shape_of_radio(int control, bool* first_group) {
  for (const ShapeRadios& r : kShapes)
    if (r.first == control || r.second == control) {
      if (first_group) *first_group = r.first == control;
      return r.code;
    }
  return -1;
}

bool first_group_is_start(int type) { return type == kHLine; }

int32_t line_colour(int32_t swatch) { return swatch > 149 && swatch != 254 ? -1 : swatch; }

void store_line_style(Object& o, int kind, int width, int32_t colour, const LineStyle& style) {
  const auto c = static_cast<uint8_t>(colour < 0 ? 255 : colour);
  if (kind < 3) {
    o.color = c;
    o.design = static_cast<uint8_t>((kind & 0x0F) << 4 | (width & 0x0F));
    return;
  }
  LineStyle s = style;
  s[0] = c;
  uint32_t word = 0;
  std::memcpy(&word, s.data() + 4, 4);
  word |= 0x100;
  std::memcpy(s.data() + 4, &word, 4);
  std::memcpy(reinterpret_cast<char*>(&o) + offsetof(Object, color), s.data(), s.size());
  o.design = static_cast<uint8_t>((kind & 0x0F) << 4);
}

int line_properties_dialog(int tree, int object) {
  LineState st;
  st.tree = tree, st.object = object;
  DialogSteps steps;
  steps.form_tree = kT;
  steps.fill = [&](DialogRun& run) { fill_line(st, run); };
  steps.on_event = [&](DialogRun&, int code) { line_event(st, code); };
  steps.on_ok = [&](DialogRun&) {
    CurrentResource copy(dialog_controls().resource);
    apply_line(st);
    return true;
  };
  steps.on_end = [&](DialogRun& run) {
    hmi_project* p = hmied::hmi_editor_project();
    if (p && run.end == -2) {
      if (hmi_object* h = project_object(st)) hmied::hmi_restore_object(h, st.kept);
      else hmied::hmi_free_object_copy(st.kept);
    } else {
      if (p) {
        CurrentResource copy(dialog_controls().resource);
        prune_object_actions(p, hmied::hmi_editor().resource, tree, object, switch_on(kT, kColourLink) ? 0x100 : 0);
      }
      hmied::hmi_free_object_copy(st.kept);
    }
    st.kept = nullptr;
  };
  return run_property_dialog(tree, object, steps);
}

}  // namespace qe::treeed
