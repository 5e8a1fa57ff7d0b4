// Slider bodies (type 26): frame, scale, slot and knob.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/render/state_colors.h"

namespace qe {

struct obj_rec;

inline constexpr int32_t kScrollbarDesign = 1, kUserScrollbarDesign = 4, kSliderDesign = 6,
                         kUserSliderDesign = 7;

// The slider body; state 1 draws its arrows in state 3, state 2 in state 4.
int32_t draw_slider(obj_rec* o, int32_t state);
// n >= 2 ticks evenly along `along` (the track), t pixels long beside it.
void draw_slider_scale(obj_rec* o, const QeRect& along, int32_t n, int32_t t, bool vertical);
void draw_slider_slot(obj_rec* o, const QeRect& knob_area, bool vertical);
void draw_slider_knob(obj_rec* o, const scroll_design& sd, const QeRect& knob);

// The insets of a knob-on-slot slider, packed in ext as left, bottom, width
// and height reduction (a byte each, high to low).
struct SliderInsets {
  int32_t left = 0, bottom = 0, width = 0, height = 0;
};
uint32_t pack_slider_insets(const SliderInsets& i);
SliderInsets unpack_slider_insets(uint32_t ext);
// The track of a knob-on-slot slider: its rectangle less the packed insets.
QeRect slider_track(const obj_rec* o);

// Writes the knob-on-slot frame set-up into its design record.
void prepare_slider_design(const obj_rec* o, scroll_design& sd);
// Slot and knob of a knob-on-slot slider, each clipped on its own.
void draw_slider_pieces(obj_rec* o, const scroll_design& sd, const QeRect& track, const QeRect& thumb,
                        int32_t orientation, int32_t fill);

}  // namespace qe
