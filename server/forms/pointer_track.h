// The loop under a move or resize: pointer records and keys read each turn,
// the pointer kept inside an area, and the ways the loop ends.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kKeyReturn = 13, kKeyEscape = 27;
inline constexpr int32_t kArrowStep = 4;

struct PointerTrack {
  bool pressed = false;        // started with the left button held
  bool other_buttons_cancel = true;  // a middle or right press cancels (else it is waited out)
  int32_t x = 0, y = 0;        // the pointer, server coordinates
  int32_t left = 0, bottom = 0, right = 0, top = 0;  // where it may go, inclusive
  bool done = false, cancelled = false;
  bool seen_up = false;        // a keyboard move: the buttons were up once
  uint32_t last_change = 0;    // tick of the last movement or key
};

// Starts a track at the pointer: pressed when the left button is held; the
// area is the screen above the lower pointer limit.
PointerTrack start_track();
// One turn: pointer records, then keys. True when the position changed.
bool track_step(PointerTrack& t);
// Waits for the next input; ends the track (cancelled) when nothing came for
// so long that the button-up must have been lost.
void track_wait(PointerTrack& t);

}  // namespace qe
