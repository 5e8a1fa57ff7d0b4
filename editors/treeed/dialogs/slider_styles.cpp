#include "editors/treeed/dialogs/slider_styles.h"

#include <algorithm>

namespace qe::treeed {
namespace {

constexpr int32_t kKnobBits[kKnobStyles] = {0, 0, 0x100, 0x8, 0x10, 0x20, 0x40, 0x140, 0x80};
constexpr int32_t kKnobPool[kKnobStyles] = {0, 0, 0, 0x800, 0x800, 0x800, 0, 0, 0};
constexpr int32_t kScaleBits[5] = {0, 0x400200, 0x400400, 0x800200, 0x800400};

constexpr int kKnobHorizontal[kKnobStyles] = {14, 24, 25, 26, 31, 32, 37, 38, 41};
constexpr int kKnobVertical[kKnobStyles] = {27, 29, 28, 30, 36, 35, 40, 39, 41};
constexpr int kTrackHorizontal[kTrackStyles] = {59, 43, 52, 44, 45, 46, 53, 54, 55, 56, 57, 58};
constexpr int kTrackVertical[kTrackStyles] = {42, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70};

uint32_t h_pos(const Object& o) { return static_cast<uint16_t>(o.h_pos); }

}  // namespace

int knob_style_of(const Object& o) {
  if (o.design == 1) return 0;
  const uint32_t bits = h_pos(o) & 0xF8;
  const bool b100 = h_pos(o) & 0x100;
  switch (bits) {
    case 0x8: return 3;
    case 0x10: return 4;
    case 0x20: return 5;
    case 0x40: return b100 ? 7 : 6;
    case 0x80: return 8;
    default: return b100 ? 2 : 1;
  }
}

int track_style_of(const Object& o) {
  const uint32_t marks = h_pos(o) & 0x6;
  const int offset = (marks & 0x2) ? 2 : (marks & 0x4) ? 1 : 0;
  switch (h_pos(o) & 0xF000) {
    case 0x1000: return 0;
    case 0x8000: return 2;
    case 0x2000: return 3 + offset;
    case 0x4000: return 6 + offset;
    case 0x6000: return 9 + offset;
    default: return 1;
  }
}

int scale_position_of(const Object& o) {
  const int high = (h_pos(o) & 0x400) ? 1 : 0;
  if (o.attr & 0x800000) return 3 + high;
  if (o.attr & 0x400000) return 1 + high;
  return 0;
}

int slider_styles_to_record(int knob, int scale, int track, slider_ext_rec* rec) {
  int32_t* f = rec->field;
  knob = std::clamp(knob, 0, kKnobStyles - 1);
  if (knob == 0) {
    f[kSliderKind] = 1;
    return 1;
  }
  f[kSliderKind] = 6;
  if (knob == 8) {
    f[kSliderStyle] = 0x80 | (f[kSliderStyle] & 0x100);
    f[kSliderPoolKnob] &= 0x800;
  } else {
    f[kSliderStyle] = kKnobBits[knob];
    f[kSliderPoolKnob] = kKnobPool[knob];
  }
  track = std::clamp(track, 0, kTrackStyles - 1);
  static constexpr int32_t kTrackBits[3] = {0x1000, 0, 0x8000};
  f[kSliderTrack] = track < 3 ? kTrackBits[track] : 0x2000 * ((track - 3) / 3 + 1);
  if (track >= 3) {
    const int step = (track - 3) % 3;
    f[kSliderMarks] = step == 0 ? 0 : step == 1 ? 0x4 : 0x2;
  }
  f[kSliderScale] = kScaleBits[std::clamp(scale, 0, 4)];
  return 6;
}

int32_t selector_index(int tree, int object) { return selector_value(qe_get_pos(tree, object)); }

void set_selector_index(int tree, int object, int32_t value) { qe_set_pos(tree, object, selector_position(value)); }

bool horizontal_slider(const Object& o) { return o.height < o.width; }
const int* knob_icons(bool horizontal) { return horizontal ? kKnobHorizontal : kKnobVertical; }
const int* track_icons(bool horizontal) { return horizontal ? kTrackHorizontal : kTrackVertical; }

int strip_first_visible(int first, int selected, int count) {
  const int last_first = std::max(0, count - kStripVisible);
  if (selected >= 0 && selected < first) first = selected;
  if (selected >= first + kStripVisible) first = selected - kStripVisible + 1;
  return std::clamp(first, 0, last_first);
}

void scroll_strip(int* first, int* selected, int step, int count) {
  const int last_first = std::max(0, count - kStripVisible);
  *first = std::clamp(*first + step, 0, last_first);
  *selected = std::clamp(*selected, *first, *first + kStripVisible - 1);
}

}  // namespace qe::treeed
