#include "editors/vecedit/vecedit_model.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "editors/vecedit/vecedit_payload.h"
#include "library/core/heap.h"

namespace qe::vecedit {
namespace {

constexpr std::array<const char*, kKindCount> kNames = {
    "POS", "LINE", "RECT", "FRECT", "CIRCLE", "FCIRCLE", "TEXT", "FONT", "LINEATTR", "WRITEMODE",
    "BITMAP", "BITMAP_FROM", "ARROW", "ARROW2", "ELLIPSE", "FELLIPSE", "ROTATE", "ROTATE_POS",
    "CIRCLE_ARC", "ELLIPSE_ARC", "CIRCLE_PIE", "ELLIPSE_PIE", "ANGLE", "CROSS", "CIRCLE2", "BITMAP_MEM",
    "POS_POLYLINE", "TEXT_BOX", "POS_POLYGON", "TEXTW", "FILLATTR", "TRANSPARENCY_OBJECT",
    "TRANSPARENCY_VECTOR", "TEXT_WRITEMODE", "BITMAP_BOX", "GROUP_START", "GROUP_END", "NAME",
    "ANIMATION_REFERENCE", "ANIMATE", "CLIPPING", "SURROUNDING_BOX", "VARIABLE_VECTOR_MODE", "SHADOW",
    "FACE_EFFECT", "ANIMATE_MODE", "FILLCOLOR", "LINE_COLOR", "TEXT_COLOR", "SCALE", "SCALE_MARK"};

constexpr std::array<bool, 64> table_of(std::initializer_list<int> kinds) {
  std::array<bool, 64> t{};
  for (int k : kinds) t[static_cast<size_t>(k)] = true;
  return t;
}
constexpr auto kStarters = table_of({kPos, kPosPolyline, kPosPolygon, kGroupStart});
constexpr auto kPointShapes = table_of({kLine, kRect, kFrect, kCircle, kFcircle, kArrow, kEllipse, kFellipse,
                                        kEllipseArc, kCirclePie, kEllipsePie, kTextBox, kBitmapBox});

// The settings block is copied as one run of bytes.
constexpr size_t kSettingsBegin = offsetof(vecedit_state, fill_colour);
constexpr size_t kSettingsEnd = offsetof(vecedit_state, face_diffusion) + sizeof(int32_t);

std::vector<SavedValue>& saved_values() {
  static std::vector<SavedValue> table;
  return table;
}

// The name of the definition at i (an ANIMATION_REFERENCE directly followed
// by a NAME), null when there is none.
const char* definition_name(const vector_element* elements, int n, int i) {
  if (i + 1 >= n || kind_of(elements[i]) != kAnimationReference || kind_of(elements[i + 1]) != kName) return nullptr;
  return payload_text8(elements[i + 1].value1);
}

}  // namespace

bool is_figure_starter(int kind) { return kind >= 0 && kind < 64 && kStarters[static_cast<size_t>(kind)]; }
bool is_point_shape(int kind) { return kind >= 0 && kind < 64 && kPointShapes[static_cast<size_t>(kind)]; }

const char* kind_name(int kind) { return kind >= 0 && kind < kKindCount ? kNames[static_cast<size_t>(kind)] : "?"; }

void unpack_colour(uint32_t word, int32_t out[4], bool writemode_first) {
  out[0] = static_cast<int32_t>(word & 0x0f);
  out[1] = static_cast<int32_t>((word >> 8) & 0xff);
  out[2] = static_cast<int32_t>((word >> 16) & 0xff);
  out[3] = static_cast<int32_t>((word >> 24) & (writemode_first ? 0x77 : 0x7f));
}

uint32_t pack_colour(const int32_t in[4]) {
  return (static_cast<uint32_t>(in[0]) & 0xff) | (static_cast<uint32_t>(in[1]) & 0xff) << 8 |
         (static_cast<uint32_t>(in[2]) & 0xff) << 16 | (static_cast<uint32_t>(in[3]) & 0x7f) << 24 | 0x80000000u;
}

vector_element* vecedit_alloc_elements(int n) {
  if (n < 0) return nullptr;
  return static_cast<vector_element*>(qe_alloc(static_cast<long>(n > 0 ? n : 1) * sizeof(vector_element)));
}

bool vecedit_grow(vecedit_state& state, int extra) {
  const int old = state.elements ? state.count : 0;
  if (extra < 0) return false;
  const long size = static_cast<long>(sizeof(vector_element));
  // Bytes past the old size come back cleared.
  void* block = state.elements ? qe_realloc(state.elements, old * size, (old + extra) * size)
                               : vecedit_alloc_elements(extra);
  auto* grown = static_cast<vector_element*>(block);
  if (!grown) return false;
  state.elements = grown;
  state.count = old;
  return true;
}

bool vecedit_insert_elements(vecedit_state& state, int at, const vector_element* elements, int n) {
  const int old = state.elements ? state.count : 0;
  if (n <= 0 || at < 0 || at > old || !elements || !vecedit_grow(state, n)) return false;
  vector_element* e = state.elements;
  std::memmove(e + at + n, e + at, static_cast<size_t>(old - at) * sizeof(vector_element));
  std::memcpy(e + at, elements, static_cast<size_t>(n) * sizeof(vector_element));
  state.count = old + n;
  vecedit_set_count(state, old + n);
  return true;
}

void vecedit_remove_elements(vecedit_state& state, int at, int n) {
  const int old = state.elements ? state.count : 0;
  if (at < 0 || at >= old || n <= 0) return;
  n = std::min(n, old - at);
  vector_element* e = state.elements;
  std::memmove(e + at, e + at + n, static_cast<size_t>(old - at - n) * sizeof(vector_element));
  state.count = old - n;
  vecedit_set_count(state, old - n);
}

vecedit_state& vecedit_defaults() {
  static vecedit_state defaults = [] {
    vecedit_state d{};
    d.fill_colour = 65;
    d.fill_gradient_colour = 63;
    d.text_align = 2;
    d.hit_tolerance = 5;
    d.reserved_after_tolerance = -1;
    d.zoom = 1;
    d.shadow_distance = 2;
    d.shadow_direction = 315000;
    d.shadow_transparency = 128;
    d.shadow_diffusion = 2;
    d.face_distance = 2;
    d.face_direction = 135000;
    d.face_transparency = 128;
    d.face_diffusion = 2;
    return d;
  }();
  return defaults;
}

void vecedit_state_init(vecedit_state& state) {
  state = vecedit_state{};
  vecedit_reset_settings(state);
  state.zoom = vecedit_defaults().zoom;
  state.polygon_point = -1;
}

void vecedit_reset_settings(vecedit_state& state) {
  const int32_t zoom = state.zoom;
  const int32_t drag[4] = {state.drag_x1, state.drag_y1, state.drag_x2, state.drag_y2};
  std::memcpy(reinterpret_cast<char*>(&state) + kSettingsBegin,
              reinterpret_cast<const char*>(&vecedit_defaults()) + kSettingsBegin, kSettingsEnd - kSettingsBegin);
  state.zoom = zoom;
  state.drag_x1 = drag[0], state.drag_y1 = drag[1], state.drag_x2 = drag[2], state.drag_y2 = drag[3];
  state.current = -1;
}

int vecedit_is_marked(const vecedit_state& state, int index) {
  if (!state.elements || index < 0 || index >= state.count) return 0;
  const vector_element* e = state.elements;
  if (kind_of(e[index]) == kGroupStart) return (e[index].code & kMarked) != 0;
  for (int i = index; i < state.count; ++i) {
    const int kind = kind_of(e[i]);
    if (i > index && (is_figure_starter(kind) || kind == kGroupEnd)) break;
    if (e[i].code & kMarked) return 1;
  }
  return 0;
}

int vecedit_any_marked(const vecedit_state& state) {
  for (int i = 0; i < state.count; ++i)
    if (vecedit_is_marked(state, i)) return 1;
  return 0;
}

void vecedit_set_count(vecedit_state& state, int n) {
  for (int i = 0; state.elements && i < state.count; ++i) {
    vector_element& e = state.elements[i];
    const int kind = kind_of(e);
    if ((kind != kPosPolyline && kind != kPosPolygon) || !(e.p2 & kAnimationPath)) continue;
    if (!vecedit_bind_path(state, e.p3, i, -1)) {
      e.p2 &= static_cast<uint8_t>(~kAnimationPath);
      e.p3 = 0;
    }
  }
  state.count = n < 0 ? 0 : n;
}

int vecedit_bind_path(vecedit_state& state, int number, int index, int mode) {
  vector_element* e = state.elements;
  const int n = e ? state.count : 0;
  auto is_path_definition = [&](int i) { return kind_of(e[i]) == kAnimationReference && (e[i].p2 & 0x01); };
  int found = -1;
  for (int i = 0; i < n && found < 0; ++i)
    if (is_path_definition(i) && e[i].p3 == number) found = i;
  if (found < 0) return 0;
  if (found + 1 >= n || kind_of(e[found + 1]) != kName) return 1;
  const int32_t old = e[found + 1].value2;
  e[found + 1].value2 = index;
  if (mode == -1 && old != index)
    for (int i = 0; i + 1 < n; ++i)
      if (i != found && is_path_definition(i) && kind_of(e[i + 1]) == kName && e[i + 1].value2 == old)
        e[i + 1].value2 = index;
  return 1;
}

void vecedit_clear_variable_values(vector_element* elements, int n) {
  for (int i = 0; elements && i < n; ++i)
    if (kind_of(elements[i]) == kAnimationReference)
      elements[i].value2 = static_cast<int32_t>(static_cast<uint32_t>(elements[i].value2) & 0xffff0000u);
}

// Names are kept whole: a fixed 60-byte field would cut long names, and two
// names alike in their first 59 bytes would then swap their values.
void vecedit_save_animation_values(const vector_element* elements, int n) {
  saved_values().clear();
  for (int i = 0; elements && i + 1 < n; ++i) {
    if (kind_of(elements[i]) != kAnimationReference || kind_of(elements[i + 1]) != kName) continue;
    if (!payload_owned(elements[i + 1].value1)) continue;
    saved_values().push_back({payload_text8(elements[i + 1].value1), elements[i].value2});
  }
}

void vecedit_restore_animation_values(vector_element* elements, int n) {
  if (!elements) return;
  for (const SavedValue& saved : saved_values())
    for (int i = 0; i < n && elements[i].code != 0; ++i) {
      const char* name = definition_name(elements, n, i);
      if (!name || saved.name != name) continue;
      elements[i].value2 = static_cast<int32_t>((static_cast<uint32_t>(elements[i].value2) & 0xffff0000u) |
                                                (static_cast<uint32_t>(saved.value) & 0xffffu));
      break;
    }
}

const std::vector<SavedValue>& saved_animation_values() { return saved_values(); }

void vecedit_clear_renumber_marks(vector_element* elements, int n) {
  for (int i = 0; elements && i < n; ++i)
    if (kind_of(elements[i]) == kAnimate) elements[i].p2 &= 0x7f;
}

namespace {

vector_element make_effect(int kind, int colour, int mode, int distance, int transparency, int diffusion, int extra,
                           int direction) {
  vector_element e{};
  e.code = static_cast<uint8_t>(kind);
  e.p1 = static_cast<uint8_t>(colour);
  e.p2 = static_cast<uint8_t>(mode);
  auto byte = [](int v, int at) { return (static_cast<uint32_t>(v) & 0xff) << at; };
  e.value1 = static_cast<int32_t>(byte(distance, 0) | byte(transparency, 8) | byte(diffusion, 16) | byte(extra, 24));
  e.value2 = direction;
  return e;
}

int byte_of(int32_t word, int n) { return static_cast<int>((static_cast<uint32_t>(word) >> (8 * n)) & 0xff); }

}  // namespace

vector_element make_shadow(const vecedit_state& s) {
  return make_effect(kShadow, s.shadow_colour, s.shadow_mode, s.shadow_distance, s.shadow_transparency,
                     s.shadow_diffusion, s.shadow_extra, s.shadow_direction);
}

vector_element make_face_effect(const vecedit_state& s) {
  vector_element e = make_effect(kFaceEffect, s.face_colour, s.face_mode, s.face_distance, s.face_transparency,
                                 s.face_diffusion, s.face_extra, s.face_direction);
  e.p3 = static_cast<uint8_t>(s.face_option);
  return e;
}

void read_shadow(const vector_element& e, vecedit_state& s) {
  s.shadow_colour = e.p1, s.shadow_mode = e.p2;
  s.shadow_distance = byte_of(e.value1, 0), s.shadow_transparency = byte_of(e.value1, 1);
  s.shadow_diffusion = byte_of(e.value1, 2), s.shadow_extra = byte_of(e.value1, 3);
  s.shadow_direction = e.value2;
}

void read_face_effect(const vector_element& e, vecedit_state& s) {
  s.face_colour = e.p1, s.face_mode = e.p2, s.face_option = e.p3;
  s.face_distance = byte_of(e.value1, 0), s.face_transparency = byte_of(e.value1, 1);
  s.face_diffusion = byte_of(e.value1, 2), s.face_extra = byte_of(e.value1, 3);
  s.face_direction = e.value2;
}

}  // namespace qe::vecedit
