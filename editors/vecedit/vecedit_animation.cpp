#include "editors/vecedit/vecedit_animation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/objects/dialogs.h"

namespace qe::vecedit {

namespace {

constexpr int kAskDeletePoints = 513;
constexpr int kAnswerYes = -5;
constexpr int kValueProperty = 39;  // kind of the property record that sets an animation

int high_half(int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); }
int low_half(int32_t v) { return static_cast<int16_t>(v & 0xffff); }
int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

int kind_at(const vecedit_state& s, int i) {
  return s.elements && i >= 0 && i < s.count ? kind_of(s.elements[i]) : -1;
}
bool is_definition_kind(int kind) {
  return kind == kAnimationReference || kind == kName || kind == kAnimateMode;
}
// The number as the byte holds it; compared signed, so 128 and above never match.
int number_of(const vector_element& e) { return static_cast<int8_t>(e.p3); }

// Where a new definition goes: before the first element that belongs to none.
int head_end(const vecedit_state& s) {
  int at = 0;
  while (at < s.count && is_definition_kind(kind_at(s, at))) ++at;
  return at;
}

// Inserted or removed elements move the rows' definitions and the path behind them.
void shift_after(int at, int delta, animation_info& info) {
  for (AnimationRow& r : animation_rows())
    if (r.definition >= at) r.definition += delta;
  if (info.path >= at) info.path += delta;
}

bool insert_blank(vecedit_state& s, int at, int n, animation_info& info) {
  std::vector<vector_element> blank(static_cast<size_t>(n));
  if (!vecedit_insert_elements(s, at, blank.data(), n)) return false;
  shift_after(at, n, info);
  return true;
}

bool fillable_start(const vecedit_state& s, int i) {
  const int k = kind_at(s, i);
  return k == kPosPolygon || k == kFrect || k == kFellipse || k == kEllipsePie;
}
int figure_of(const vecedit_state& s, int i) {
  if (kind_at(s, i) == kPosPolygon) return i;
  // A filled shape is drawn from the POS in front of it.
  while (i > 0 && !is_figure_starter(kind_at(s, i))) --i;
  return i;
}

}  // namespace

int decode_animation(const vector_element* e, int available, animation_info* info) {
  if (!e || available < 1 || e[0].code != kAnimationReference) return 0;
  if (!info) return 1;
  *info = animation_info{};
  info->lower = high_half(e[0].value1);
  info->upper = low_half(e[0].value1);
  info->value = low_half(e[0].value2);
  info->count = std::abs(info->upper - info->lower) + 1;
  info->run_time = static_cast<int32_t>(static_cast<uint32_t>(e[0].value2) >> 16);
  info->mode_lower = info->lower, info->mode_upper = info->upper;
  info->mode_value = info->value, info->mode_count = info->count;
  if (available < 2 || e[1].code != kName) return 1;
  if (const char* name = payload_text8(e[1].value1)) {
    std::strncpy(info->name, name, sizeof info->name - 1);
    info->name[sizeof info->name - 1] = 0;
  }
  if (available < 3 || e[2].code != kAnimateMode) return 1;
  const vector_element& m = e[2];
  info->path = e[1].value2;
  info->kind = m.p1;
  if (info->kind == 0) info->kind = info->path > 0 ? kPathKind : kValueKind;
  info->mode_flags = static_cast<int8_t>(m.p2);
  info->speed = m.p3;
  info->mode_lower = high_half(m.value1);
  info->mode_upper = low_half(m.value1);
  info->mode_value = low_half(m.value2);
  info->mode_count = std::abs(info->mode_upper - info->mode_lower) + 1;
  if (info->kind == kHorizontalKind || info->kind == kVerticalKind) {
    info->first_value = high_half(e[1].value2);
    info->second_value = low_half(e[1].value2);
  }
  return 1;
}

int encode_animation(vecedit_state& s, int number, const char* name, int index, animation_info& info) {
  if (index < 0) {
    index = head_end(s);
    if (!insert_blank(s, index, 2, info)) return -1;
  }
  if (index + 1 >= s.count) {
    if (!insert_blank(s, s.count, index + 2 - s.count, info)) return -1;
  }
  vector_element* e = s.elements;
  if (e[index].code == 0) {
    e[index].code = kAnimationReference;
    e[index].value1 = halves(info.lower, info.upper);
    e[index].value2 = halves(info.run_time, e[index].value2);
    e[index].p3 = static_cast<uint8_t>(number);
  }
  for (int i = 0; i < s.count; ++i)
    if (kind_of(e[i]) == kPos || kind_of(e[i]) == kPosPolyline) e[i].p2 &= static_cast<uint8_t>(~0x06);

  vector_element& n = e[index + 1];
  if (n.code == kName) payload_release(n.value1);
  n.code = kName;
  n.value1 = payload_text(name ? name : "");

  const int mode = index + 2;
  const bool has_mode = kind_at(s, mode) == kAnimateMode && e[mode].code == kAnimateMode;
  if (info.kind < kPathKind || info.kind > kFigureKind) {
    if (has_mode) {
      vecedit_remove_elements(s, mode, 1);
      shift_after(mode, -1, info);
    }
    return index;
  }
  if (!has_mode) {
    vector_element m{};
    if (!vecedit_insert_elements(s, mode, &m, 1)) return -1;
    shift_after(mode, 1, info);
  }
  e = s.elements;
  vector_element& r = e[index];
  vector_element& m = e[mode];
  m.code = kAnimateMode;
  m.value1 = halves(info.mode_lower, info.mode_upper);
  m.value2 = halves(info.mode_count, 0);
  m.p1 = static_cast<uint8_t>(info.kind);
  auto mark = [&](int at, uint8_t bits) {
    if (at < 0 || at >= s.count) return;
    e[at].p3 = static_cast<uint8_t>(number);
    e[at].p2 |= bits;
  };
  switch (info.kind) {
    case kPathKind:
      m.p3 = static_cast<uint8_t>(info.speed);
      e[index + 1].value2 = info.path;
      r.p2 |= 0x03;
      m.p2 = static_cast<uint8_t>((m.p2 & ~0x04) | (info.mode_flags & 0x04));
      mark(info.path, 0x06);
      break;
    case kFigureKind:
      m.p3 = 0;
      e[index + 1].value2 = info.path;
      r.p2 |= 0x03;
      m.p2 &= static_cast<uint8_t>(~0x04);
      mark(info.path, 0x04);
      break;
    default:
      r.p2 = static_cast<uint8_t>((r.p2 & ~0x01) | 0x02);
      if (info.kind == kValueKind) info.first_value = info.second_value = 0;
      e[index + 1].value2 = halves(info.first_value, info.second_value);
      break;
  }
  return index;
}

std::vector<animation_info> collect_animations(const vecedit_state& s) {
  std::vector<animation_info> all;
  for (int i = 0; i < s.count; ++i) {
    animation_info a{};
    if (!decode_animation(s.elements + i, s.count - i, &a)) continue;
    a.number = number_of(s.elements[i]);
    all.push_back(a);
  }
  return all;
}

int next_animation_number(const vecedit_state& s) {
  for (int n = 0; n < 256; ++n)
    if (find_animation_element(s, n) < 0) return n;
  return 256;
}

int animation_number_in_use(const vecedit_state& s, int number, int except) {
  for (int i = 0; i < s.count; ++i)
    if (i != except && kind_at(s, i) == kAnimationReference && number_of(s.elements[i]) == number) return 1;
  return 0;
}

int animation_name_in_use(const vecedit_state& s, const char* name, int except) {
  if (!name) return 0;
  for (int i = 0; i < s.count; ++i) {
    if (i == except || kind_at(s, i) != kName) continue;
    const char* other = payload_text8(s.elements[i].value1);
    if (other && std::strcmp(other, name) == 0) return 1;
  }
  return 0;
}

int animation_has_points(const vecedit_state& s, int number) {
  for (int i = 0; i < s.count; ++i)
    if (kind_at(s, i) == kAnimate && number_of(s.elements[i]) == number) return 1;
  return 0;
}

int count_animations_on_path(const vecedit_state& s, int path) {
  int n = 0;
  for (const animation_info& a : collect_animations(s)) n += a.path == path;
  return n;
}

int find_animation_element(const vecedit_state& s, int number) {
  for (int i = 0; i < s.count; ++i)
    if (kind_at(s, i) == kAnimationReference && number_of(s.elements[i]) == number) return i;
  return -1;
}

int previous_path(const vecedit_state& s, int index) {
  for (int i = (index < 0 ? s.count : std::min(index, s.count)) - 1; i >= 0; --i)
    if (kind_at(s, i) == kPosPolyline) return i;
  return index;
}

int next_path(const vecedit_state& s, int index) {
  // The last element never starts a path with a point behind it.
  for (int i = index < 0 ? 0 : index + 1; i < s.count - 1; ++i)
    if (kind_at(s, i) == kPosPolyline) return i;
  return index;
}

int previous_figure(const vecedit_state& s, int index) {
  const int from = index < 0 ? s.count - 1 : std::min(index, s.count) - 1;
  for (int i = from; i >= 0; --i) {
    if (!fillable_start(s, i)) continue;
    const int f = figure_of(s, i);
    if (index < 0 || f < index) return f;
  }
  return index;
}

int next_figure(const vecedit_state& s, int index) {
  for (int i = index < 0 ? 0 : index + 1; i < s.count; ++i) {
    if (!fillable_start(s, i)) continue;
    const int f = figure_of(s, i);
    if (f > index) return f;
  }
  return index;
}

int copy_animation_definition(vecedit_state& s, int index, std::vector<vector_element>* out) {
  if (!out || kind_at(s, index) != kAnimationReference) return 0;
  int n = 1;
  if (kind_at(s, index + 1) == kName) {
    ++n;
    if (kind_at(s, index + 2) == kAnimateMode) ++n;
  }
  out->insert(out->end(), s.elements + index, s.elements + index + n);
  return n;
}

void unmark_path(vecedit_state& s, int index) {
  if (index < 1 || index >= s.count || kind_at(s, index) != kPosPolyline) return;
  s.elements[index].p2 &= static_cast<uint8_t>(~kAnimationPath);
  s.elements[index].p3 = 0;
}

int delete_animation(vecedit_state& s, int index) {
  if (kind_at(s, index) != kAnimationReference) return 0;
  animation_info info{};
  decode_animation(s.elements + index, s.count - index, &info);
  const int number = number_of(s.elements[index]);
  bool pushed = false;
  for (int i = s.count - 1; i > index; --i) {
    if (kind_at(s, i) != kAnimate || number_of(s.elements[i]) != number) continue;
    if (!pushed) {
      if (qe_dialogW(-1, kAskDeletePoints) != kAnswerYes) return 0;
      vecedit_push_undo(s);
      pushed = true;
    }
    vecedit_remove_elements(s, i, 1);
    if (s.current > i) --s.current;
  }
  if (!pushed) vecedit_push_undo(s);
  const bool has_name = kind_at(s, index + 1) == kName;
  const int size = has_name && kind_at(s, index + 2) == kAnimateMode ? 3 : has_name ? 2 : 1;
  if (info.path > 0 && count_animations_on_path(s, info.path) < 2) {
    for (int i = index + size; i < s.count; ++i) {
      const vector_element& e = s.elements[i];
      if (kind_of(e) == kPosPolyline && number_of(e) == number && (e.p2 & kAnimationPath)) {
        vecedit_delete_at(s, i, 0);
        break;
      }
    }
  } else if (info.path > 0 && kind_at(s, info.path) == kPosPolyline && number_of(s.elements[info.path]) == number) {
    // The path stays for another animation: name that one on it, or the
    // path loses its mark and the other's index goes stale when the list shifts.
    for (int i = 0; i + 1 < s.count; ++i) {
      animation_info other{};
      if (i == index || !decode_animation(s.elements + i, s.count - i, &other) || other.path != info.path) continue;
      s.elements[info.path].p3 = s.elements[i].p3;
      break;
    }
  }
  if (has_name) payload_release(s.elements[index + 1].value1);
  vecedit_remove_elements(s, index, size);
  if (s.current >= index) s.current = s.current >= index + size ? s.current - size : -1;
  vecedit_set_count(s, s.count);
  vecedit_send_elements(s, 0x100);
  return 1;
}

int preview_animation(vecedit_state& s, int number, int value) {
  const int d = find_animation_element(s, number);
  if (d < 0) return -1;
  vector_element& r = s.elements[d];
  r.value2 = halves(high_half(r.value2), value);
  const char* name = kind_at(s, d + 1) == kName ? payload_text8(s.elements[d + 1].value1) : nullptr;
  vector_property p{};
  // A cut name would move another animation; a name too long is not shown.
  if (name && std::strlen(name) < sizeof p.name - 5) {
    std::strcpy(p.name, name);
    p.kind = kValueProperty;
    p.value.i = value;
    qe_vector_property_set(0, kCanvas, &p, 1);
  }
  return value;
}

int slider_tick_count(int count) {
  int n = count - 1;
  if (n > 10) {
    int best = n;
    for (int d = 2; d <= n; ++d)
      if (n % d == 0 && std::abs(n / d - 10) < std::abs(best - 10)) best = n / d;
    n = best;
  }
  return n + 1;
}

void set_slider_ticks(int tree, int object, int count) {
  slider_ext_rec rec{};
  if (qe_get_slider_ext(tree, object, &rec) < 0) return;
  // The ticks are the slider's group byte; field 19 is its position byte.
  rec.field[15] = slider_tick_count(count);
  qe_set_slider_ext(tree, object, &rec);
}

}  // namespace qe::vecedit
