// A graphic box's own scroll bars and paging keys: arrow steps that speed
// up when a view change is slow, slider and page steps, and the box's look
// put back when the press leaves the bars.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct area_rec;

inline constexpr int32_t kGboxFirstArrowWaitMs = 400;
inline constexpr int32_t kGboxArrowStepPx = 100;

// The arrow step factor after a view change that took `change_ms`: 1..3.
int32_t gbox_arrow_factor(uint32_t change_ms);

// Serves the box's frame while the press at (*x, *y) (screen) stays on it,
// and a key that waits in the input fifo. `areas` holds the box's work area
// and is kept current. -17 when the press lies in the work area (the caller
// goes on there), else -1.
int32_t gbox_scroll_frame(obj_rec* object, area_rec* areas, int32_t* x, int32_t* y);

// Erases the scroll overlay and draws a held arrow (`code` -11..-14) unpressed.
void gbox_scroll_look_back(obj_rec* object, const area_rec* areas, int32_t code);

}  // namespace qe
