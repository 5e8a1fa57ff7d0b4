// What a browser sends back: acknowledgements, its end, console messages and
// pointer input that reaches the server as a local mouse's would.
#pragma once
#include <cstdint>

namespace qe {

// The web display's state flags.
inline constexpr int kFlagWebPointerInput = 288;  // a browser sent pointer input
inline constexpr int kFlagWebTouchCancel = 289;   // a browser ended its touch gesture
inline constexpr int kFlagWebBareCommands = 290;  // commands without F classes and C areas
inline constexpr int kFlagWebNoRowMerge = 296;    // the picture is sent unmerged

// Button codes of the pointer records.
inline constexpr int32_t kWebButtonLeft = 0x8000FE;
inline constexpr int32_t kWebButtonRight = 0x8000FC;
inline constexpr int32_t kWebButtonMiddle = 0x8000FD;
// The mouse fifo holds 100 records of 28 bytes.
inline constexpr long kWebMouseFifoBytes = 2800;

// A browser's second finger, for the graphic boxes' two-finger gestures.
struct SecondTouch {
  int32_t x = 0, y = 0;  // server coordinates
  bool down = false;
};
SecondTouch& second_touch_point();

// Interprets one text frame of the current connection.
void httpd_command(const char* text);

}  // namespace qe
