#include "editors/vecedit/vecedit_anim_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "library/Sarvint9.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"

namespace qe::vecedit {

namespace {

constexpr int T = kAnimationTree;
constexpr int kOption = 204, kMessage = 205, kRunTime = 237, kPages = 251, kNameField = 254, kPicture = 255;
constexpr int kLastField = 256, kNumberField = 258, kFirstField = 561;
constexpr int kPreviousPath = 807, kNextPath = 827, kKindSelector = 808, kModeFirst = 824, kModeLast = 826;
constexpr int kOnce = 829, kRepeat = 830, kPathField = 832, kFrames = 834, kSpeed = 846;
constexpr int kHorizontalSecond = 864, kHorizontalFirst = 865, kVerticalFirst = 867, kVerticalSecond = 869;
constexpr int kFigureField = 871, kPreviousFigure = 872, kNextFigure = 873;
constexpr int kHidden = 0x100;
constexpr int kAnswerYes = -5, kAnswerNo = -6;
constexpr int kStepLimit = 32767;
constexpr int kSelectorKinds[] = {kNoMode, kPathKind, kValueKind, kFigureKind, kHorizontalKind, kVerticalKind};

int kind_at(const vecedit_state& s, int i) {
  return s.elements && i >= 0 && i < s.count ? kind_of(s.elements[i]) : -1;
}
int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

long read_long(int object) {
  char text[64] = {};
  if (qe_get_textA(T, object, text, 0) < 0) return 0;
  return std::strtol(text, nullptr, 10);
}
std::string read_text(int object) {
  char text[256] = {};
  if (qe_get_textA(T, object, text, 0) < 0) return {};
  return text;
}
void show_long(int object, long value) { qe_set_text_unformatedA(T, object, std::to_string(value).c_str(), 0); }

// The sliders 864..869 hold a value around their middle.
int read_centered(int object) {
  int length = 0, position = 0;
  qe_get_slider(T, object, &length, &position);
  return position - std::max(qe_get_length(T, object), 0) / 2;
}
int slider_position(int object) {
  int length = 0, position = 0;
  qe_get_slider(T, object, &length, &position);
  return position;
}

void show_message(int text) {
  Object o{};
  if (qe_get_obj_desc(T, kMessage, &o) >= 0) {
    o.font_fcolor = text == 35 || text == 83 || text == 84 ? 255 : 1;
    qe_set_obj_desc(T, kMessage, &o);
  }
  qe_set_text_from(T, kMessage, -1, -2, text);
}

bool valid_path(const AnimationDialog& g) { return kind_at(g.s, g.path) == kPosPolyline; }
bool valid_figure(const AnimationDialog& g) {
  const int k = kind_at(g.s, g.figure);
  return k == kPosPolygon || (k >= 0 && is_figure_starter(k));
}

void kind_widgets(AnimationDialog& g) {
  const int kind = g.info.kind;
  const int position = selector_of_kind(kind);
  qe_set_pos(T, kKindSelector, position);
  int picture = position;
  if (kind == kPathKind && !valid_path(g)) picture = 7;
  if (kind == kFigureKind && !valid_figure(g)) picture = 8;
  qe_set_pos(T, kPicture, picture);
  const bool radio = kind == kPathKind || kind == kHorizontalKind || kind == kVerticalKind;
  qe_set_attr(T, kOnce, kHidden, radio ? 0 : 1);
  qe_set_attr(T, kRepeat, kHidden, radio ? 0 : 1);
  qe_set_attr(T, kOption, kHidden, kind == kValueKind || kind == kFigureKind ? 1 : 0);
  if (kind == kPathKind) show_long(kPathField, g.path);
  if (kind == kFigureKind) show_long(kFigureField, g.figure);
}

void mode_fields(AnimationDialog& g) {
  const bool fixed = g.info.kind == kValueKind || g.info.kind == kFigureKind;
  if (fixed) g.info.mode_lower = 0, g.info.mode_upper = 1, g.info.mode_count = 2;
  for (int o : {kModeFirst, kModeLast, kFrames}) qe_set_handling(T, o, QE_SELECTABLE, fixed ? 0 : 1);
  show_long(kModeFirst, g.info.mode_lower);
  show_long(kModeLast, g.info.mode_upper);
  show_long(kFrames, g.info.mode_count);
}

// The definition as the dialog holds it now, written into the list.
void write_definition(AnimationDialog& g) {
  animation_info& a = g.info;
  if (a.kind == kPathKind) a.speed = slider_position(kSpeed);
  a.mode_flags = (a.mode_flags & ~0x04) | (qe_get_switch(T, kRepeat) > 0 ? 0x04 : 0);
  if (a.kind == kHorizontalKind) a.first_value = read_centered(kHorizontalFirst), a.second_value = read_centered(kHorizontalSecond);
  if (a.kind == kVerticalKind) a.first_value = read_centered(kVerticalFirst), a.second_value = read_centered(kVerticalSecond);
  const bool figure = a.kind == kFigureKind;
  a.path = a.kind == kPathKind ? g.path : figure ? g.figure : 0;
  const int before = g.s.count;
  const int at = encode_animation(g.s, g.number, g.name.c_str(), g.definition, a);
  if (at < 0) return;
  // Elements put in or taken out at the head move the path and figure behind it.
  const int delta = g.s.count - before;
  int& other = figure ? g.path : g.figure;
  if (other >= at && delta) other += delta;
  if (a.kind == kPathKind) g.path = a.path;
  if (figure) g.figure = a.path;
  g.definition = at;
}

void path_from_typed(AnimationDialog& g, int typed) {
  const vecedit_state& s = g.s;
  // The typed index itself is a path when it is one.
  int p = previous_path(s, typed + 1);
  if (p < 0) p = next_path(s, 0);
  if (p >= s.count) p = previous_path(s, s.count - 1);
  if (kind_at(s, p) != kPosPolyline) {
    p = previous_path(s, p);
    if (p < 1) p = next_path(s, p);
  }
  g.path = p;
}

void kind_changed(AnimationDialog& g, int kind) {
  vecedit_state& s = g.s;
  const int old = g.info.kind;
  g.info.kind = kind;
  const auto definition_range = [&] {
    g.info.mode_lower = g.info.lower, g.info.mode_upper = g.info.upper;
    g.info.mode_count = std::abs(g.info.upper - g.info.lower) + 1;
  };
  if (kind == kPathKind) {
    g.info.speed = 16;
    g.path = previous_path(s, -1);
    if (g.path >= 1 && g.path < s.count) s.elements[g.path].p2 |= 0x06;
    definition_range();
    qe_set_slider(T, kSpeed, 256, 16);
  } else if (kind == kFigureKind) {
    g.info.speed = 0;
    g.figure = previous_figure(s, -1);
  } else if (kind == kHorizontalKind || kind == kVerticalKind) {
    const vector_object* o = s.object;
    const int x = o ? o->box_x : 0, y = o ? o->box_y : 0, w = o ? o->box_width : 0, h = o ? o->box_height : 0;
    if (kind == kHorizontalKind) {
      vecedit_set_centered(T, kHorizontalFirst, x);
      vecedit_set_centered(T, kHorizontalSecond, x + w);
    } else {
      vecedit_set_centered(T, kVerticalSecond, y + h);
      vecedit_set_centered(T, kVerticalFirst, y);
    }
    definition_range();
  }
  write_definition(g);
  if (old == kPathKind || kind == kPathKind) vecedit_send_elements(s, 0xF00);
  kind_widgets(g);
  mode_fields(g);
}

// A step or mode value typed; false when outside the range.
bool take_value(int object, int32_t* into, long* entered) {
  const long v = read_long(object);
  if (entered) *entered = v;
  if (v < -kStepLimit || v > kStepLimit) {
    show_message(40);
    return false;
  }
  show_message(83);
  *into = static_cast<int32_t>(v);
  return true;
}

bool name_taken(const AnimationDialog& g) {
  return animation_name_in_use(g.s, g.name.c_str(), g.definition >= 0 ? g.definition + 1 : -1) != 0;
}
bool number_taken(const AnimationDialog& g) {
  return animation_number_in_use(g.s, g.number, g.definition) != 0;
}

// OK: 1 when written, 0 to go on with the dialog.
int confirm(AnimationDialog& g, int row) {
  vecedit_state& s = g.s;
  animation_info& a = g.info;
  if (g.definition < 0) {
    const int found = find_animation_element(s, g.number);
    if (found >= 0 && !g.is_new) g.definition = found;
  }
  if (g.number >= 0 && g.number <= 127 && g.definition >= 0) {
    animation_info old{};
    decode_animation(s.elements + g.definition, s.count - g.definition, &old);
    const int old_number = static_cast<int8_t>(s.elements[g.definition].p3);
    if (animation_has_points(s, old_number) && (old.lower != a.lower || old.upper != a.upper)) {
      const int answer = qe_dialogW(-1, kAskRescalePoints);
      if (answer != kAnswerYes && answer != kAnswerNo) {
        a.lower = old.lower, a.upper = old.upper;
        a.count = old.count;
        show_long(kFirstField, a.lower);
        show_long(kLastField, a.upper);
        g.first_entered = a.lower, g.last_entered = a.upper;
        return 0;
      }
      if (answer == kAnswerYes)
        for (int i = 0; i < s.count; ++i) {
          vector_element& e = s.elements[i];
          if (e.code == kAnimate && static_cast<int8_t>(e.p3) == old_number)
            e.value2 = rescale_step(e.value2, old.lower, old.upper, a.lower, a.upper);
        }
    }
  }
  a.count = std::abs(a.upper - a.lower) + 1;
  if (a.kind < kPathKind || a.kind > kFigureKind) a.mode_lower = a.lower, a.mode_upper = a.upper, a.mode_count = a.count;
  const bool option = qe_get_switch(T, kOption) > 0;
  a.mode_flags = (a.mode_flags & ~0x10) | (option ? 0x10 : 0);
  if (a.kind == kValueKind) g.path = 0;
  if (g.definition < 0) write_definition(g);  // makes the group's room
  if (g.definition < 0) return 1;
  vector_element& r = s.elements[g.definition];
  r.code = kAnimationReference;
  r.value1 = halves(a.lower, a.upper);
  r.value2 = halves(a.run_time, 0);
  r.p2 = option ? 0x10 : 0;
  r.p3 = static_cast<uint8_t>(g.number);
  write_definition(g);
  std::vector<AnimationRow>& rows = animation_rows();
  if (row >= 0 && static_cast<size_t>(row) < rows.size()) {
    const AnimationRow& w = rows[static_cast<size_t>(row)];
    qe_set_slider(0, w.slider, a.count, std::abs(a.value - a.lower));
    set_slider_ticks(0, w.slider, a.mode_count);
    if (!g.name.empty()) qe_set_text_unformatedA(0, w.name, g.name.c_str(), 0);
    qe_set_text_unformatedA(0, w.lower, std::to_string(a.mode_lower).c_str(), 0);
    qe_set_text_unformatedA(0, w.upper, std::to_string(a.mode_upper).c_str(), 0);
  }
  vecedit_send_elements(s, 0x900);
  return 1;
}

int find_definition_by_name(const vecedit_state& s, const char* name) {
  if (!name) return -1;
  for (int i = 1; i < s.count; ++i) {
    if (s.elements[i].code != kName || s.elements[i - 1].code != kAnimationReference) continue;
    const char* text = payload_text8(s.elements[i].value1);
    if (text && std::strcmp(text, name) == 0) return i - 1;
  }
  return -1;
}

}  // namespace

int kind_of_selector(int position) {
  return position >= 0 && position < 6 ? kSelectorKinds[position] : kNoMode;
}
int selector_of_kind(int kind) {
  for (int p = 0; p < 6; ++p)
    if (kSelectorKinds[p] == kind) return p;
  return 0;
}

int32_t rescale_step(int32_t step, int32_t first, int32_t last, int32_t first2, int32_t last2) {
  if (last == first) return step;
  return static_cast<int32_t>(first2 + (int64_t{step} - first) * (int64_t{last2} - first2) / (int64_t{last} - first));
}

AnimationDialog::AnimationDialog(vecedit_state& state, const char* name, int row_index) : s(state), row(row_index) {
  AnimationDialog& g = *this;
  count_before = s.count;
  saved = copy_elements(s.elements, s.count);
  saved_count = s.count;
  saved_rows = animation_rows();
  paths_shown = send_state().path_display;
  send_state().path_display = false;

  const int found = find_definition_by_name(s, name);
  if (found >= 0) {
    g.is_new = false;
    g.definition = found;
    g.number = static_cast<int8_t>(s.elements[found].p3);
    decode_animation(s.elements + found, s.count - found, &g.info);
    g.name = g.info.name;
    if (g.info.kind == kFigureKind) g.figure = g.info.path;
    else g.path = g.info.path;
  } else {
    g.number = next_animation_number(s);
    g.name = "ANIMATE_" + std::to_string(g.number);
    g.info.lower = 0, g.info.upper = 100, g.info.count = 101, g.info.run_time = 0;
    g.info.mode_lower = 0, g.info.mode_upper = 100, g.info.mode_count = 101;
  }
  g.first_entered = g.info.lower, g.last_entered = g.info.upper;
  show_long(kNumberField, g.number);
  qe_set_text_unformatedA(T, kNameField, g.name.c_str(), 0);
  show_long(kFirstField, g.info.lower);
  show_long(kLastField, g.info.upper);
  show_long(kRunTime, g.info.run_time);
  show_long(kPathField, g.path);
  if (g.info.kind == kHorizontalKind) {
    vecedit_set_centered(T, kHorizontalFirst, g.info.first_value);
    vecedit_set_centered(T, kHorizontalSecond, g.info.second_value);
  } else if (g.info.kind == kVerticalKind) {
    vecedit_set_centered(T, kVerticalSecond, g.info.second_value);
    vecedit_set_centered(T, kVerticalFirst, g.info.first_value);
  } else {
    qe_set_slider(T, kSpeed, 256, std::clamp(g.info.speed, 0, 255));
  }
  mode_fields(g);
  const bool has_mode = g.definition >= 0 && kind_at(s, g.definition + 2) == kAnimateMode;
  if (g.info.kind == kPathKind && valid_path(g) && has_mode) s.elements[g.path].p2 |= 0x02;
  const int flags = g.definition >= 0 ? s.elements[g.definition].p2 : 0;
  qe_set_switch(T, kOption, (flags & 0x10) ? 1 : 0);
  qe_set_switch(T, (g.info.mode_flags & 0x04) ? kRepeat : kOnce, 1);
  show_message(35);
  kind_widgets(g);
  qe_set_pos(T, kPages, 0);
  window = qe_form_draw(T);
  enable_ok();
  if (g.info.kind == kPathKind && valid_path(g) && has_mode) {
    s.elements[g.definition + 2].p3 = static_cast<uint8_t>(slider_position(kSpeed));
    vecedit_send_elements(s, 0xF00);
  }
}

AnimationDialog::~AnimationDialog() {
  if (!ended) end(-8);
}

bool AnimationDialog::ok_allowed() const {
  // A number or name another animation has would make both follow one value.
  return number >= 0 && number <= 127 && !number_taken(*this) && !name.empty() && !name_taken(*this) &&
         first_entered > -kStepLimit && last_entered < kStepLimit;
}

void AnimationDialog::enable_ok() { qe_set_handling(T, -3, QE_SELECTABLE, ok_allowed() ? 1 : 0); }

int AnimationDialog::handle(int e, const Qe_event& ev) {
  AnimationDialog& g = *this;
  if (e == -26 && ev.button == 27) e = -2;
  if (e == -2 || e == -8) return e;
  const int old_path = g.path;
  switch (e) {
    case kRunTime: g.info.run_time = static_cast<int32_t>(std::clamp<long>(read_long(kRunTime), 0, 65535)); break;
    case kNameField:
      g.name = read_text(kNameField).substr(0, 99);
      show_message(g.name.empty() ? 38 : name_taken(g) ? 39 : 35);
      break;
    case kFirstField: take_value(kFirstField, &g.info.lower, &g.first_entered); break;
    case kLastField: take_value(kLastField, &g.info.upper, &g.last_entered); break;
    case kModeFirst: take_value(kModeFirst, &g.info.mode_lower, &g.last_entered); break;
    case kModeLast: take_value(kModeLast, &g.info.mode_upper, &g.last_entered); break;
    case kNumberField: {
      const long n = read_long(kNumberField);
      g.number = n < 0 || n > 127 ? -1 : static_cast<int>(n);
      show_message(g.number < 0 ? 36 : number_taken(g) ? 37 : 35);
      break;
    }
    case kFrames: {
      const long n = read_long(kFrames);
      if (n < 2 || n > kStepLimit) {
        show_message(85);
      } else {
        g.info.mode_count = static_cast<int32_t>(n);
        show_message(84);
      }
      break;
    }
    case kPreviousPath: g.path = previous_path(s, g.path); kind_widgets(g); break;
    case kNextPath: g.path = next_path(s, g.path); kind_widgets(g); break;
    case kPathField:
      path_from_typed(g, static_cast<int>(std::clamp<long>(read_long(kPathField), -1, s.count)));
      kind_widgets(g);
      break;
    case kPreviousFigure: g.figure = previous_figure(s, g.figure); kind_widgets(g); break;
    case kNextFigure: g.figure = next_figure(s, g.figure); kind_widgets(g); break;
    case kSpeed:
      if (g.path >= 0 && g.path < s.count && kind_at(s, g.definition + 2) == kAnimateMode) {
        s.elements[g.definition + 2].p3 = static_cast<uint8_t>(slider_position(kSpeed));
        vecedit_send_elements(s, 0xF00);
      }
      break;
    case kPages:
      if (ev.source_pos == 1 && g.info.kind == kPathKind) {
        if (g.path < 0 || g.path > s.count - 2 || kind_at(s, g.path) != kPosPolyline) {
          g.path = previous_path(s, g.path);
          if (kind_at(s, g.path) != kPosPolyline) g.path = next_path(s, 0);
        }
        kind_widgets(g);
      }
      break;
    case kKindSelector: kind_changed(g, kind_of_selector(qe_get_pos(T, kKindSelector))); break;
    case -3:
      if (ok_allowed() && confirm(g, row)) return 1;
      break;
    default: break;
  }
  if (g.info.kind == kPathKind && g.path != old_path) {
    unmark_path(s, old_path);
    for (int i = 0; i < s.count; ++i)
      if (kind_of(s.elements[i]) == kPosPolyline) s.elements[i].p2 &= static_cast<uint8_t>(~0x02);
    show_long(kPathField, g.path);
    if (g.path >= 0 && g.path < s.count) {
      s.elements[g.path].p2 |= 0x06;
      s.elements[g.path].p3 = static_cast<uint8_t>(g.number);
      vecedit_bind_path(s, g.number, g.path, 1);
    }
    vecedit_send_elements(s, 0xF00);
  }
  enable_ok();
  return 0;
}

int AnimationDialog::end(int how) {
  ended = true;
  // Cancel puts the list and the rows back; a closed window keeps what was written.
  if (how == -2 && (saved || saved_count == 0)) {
    free_elements(s.elements, s.count);
    s.elements = saved ? saved : vecedit_alloc_elements(0);
    s.count = saved_count;
    saved = nullptr;
    animation_rows() = saved_rows;
  }
  if (saved) free_elements(saved, saved_count);
  saved = nullptr;
  if (window > 0) qe_form_redraw(window);
  window = 0;
  for (int i = 0; i + 2 < s.count; ++i) {
    animation_info a{};
    if (!decode_animation(s.elements + i, s.count - i, &a) || a.kind != kPathKind) continue;
    const int k = kind_at(s, a.path);
    if ((k == kPosPolyline || k == kPosPolygon) && a.path >= 1 && a.path < s.count)
      s.elements[a.path].p2 = static_cast<uint8_t>((s.elements[a.path].p2 & ~0x02) | 0x04);
  }
  if (s.current >= 0) s.current = std::max(0, s.current + s.count - count_before);
  send_state().path_display = paths_shown;
  vecedit_send_elements(s, 0x306);
  return how == 1 ? 1 : 0;
}

int run_animation_dialog(vecedit_state& s, const char* name, int row) {
  AnimationDialog dialog(s, name, row);
  Qe_event ev{};
  int how = 0;
  while (how == 0) {
    const int e = qe_event();
    qe_get_event_info(&ev);
    how = dialog.handle(e, ev);
  }
  return dialog.end(how);
}

}  // namespace qe::vecedit
