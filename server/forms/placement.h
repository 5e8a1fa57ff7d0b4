// Where a form's window goes and how large it is when it opens: scaling to
// the screen, anchoring to a design corner, embedding into another window's
// object, centring on a monitor, keeping on the screen and on its monitor.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The frame of platform-drawn windows: the server's border setting (0 none),
// the system frame width, and the height kept free for the icon line.
struct PlacementMetrics {
  int32_t border_setting = 0;
  int32_t system_frame = 0;
  int32_t icon_line = 0;
};
PlacementMetrics& placement_metrics();
int32_t frame_width();
int32_t frame_overhang();

// Flags of form_draw that placement reads.
inline constexpr int32_t kFormOwner = 0x2;
inline constexpr int32_t kFormModal = 0x4;
inline constexpr int32_t kFormKeepOthers = 0x8;
inline constexpr int32_t kFormNoFit = 0x10;
inline constexpr int32_t kFormEmbedded = 0x12;

// What the placement decided.
struct Placement {
  bool scaled = false;        // scaled to the screen (rule 1)
  int32_t host_window = 0;    // an embedded window's host window, 0 none
  int32_t child_index = -1;   // its entry in the host's child list
  int32_t flags = 0;          // the flags, without 0x12 when the host is missing
};

// Rules 1 to 5 in open mode (`open`), rule 5 alone otherwise.
Placement place_form(obj_rec* tree, int32_t position, int32_t flags, bool open);
// Rule 6: limits the window to its monitor (and in open mode moves it there).
void fit_window_to_monitor(obj_rec* tree, bool open);

}  // namespace qe
