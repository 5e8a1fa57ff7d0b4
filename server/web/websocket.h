// WebSocket frames on the current connection: reading assembles a frame from
// whatever has arrived, without waiting; writing queues whole frames and
// writes what the connection takes, without waiting either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qe {

enum WsOpcode : int {
  kWsContinuation = 0,
  kWsText = 1,
  kWsBinary = 2,
  kWsClose = 8,
  kWsPing = 9,
  kWsPong = 10,
  kWsIncomplete = -1,  // no whole frame has arrived yet
  kWsGone = -2,        // the connection was closed
};

// A frame waits at most this long for its missing bytes.
inline constexpr uint32_t kWsFrameWaitMs = 900;
// The largest payload taken from a browser.
inline constexpr size_t kWsMaxPayload = 65535;

// Reads from the current connection what has arrived and takes one frame from
// it. A payload is returned (unmasked) for text and binary frames; pings are
// answered, pongs dropped; a close is answered and ends the connection. A frame
// no browser may send (unmasked, fragmented, reserved bits or opcodes) ends it
// with the status 1002. `opcode` tells what was taken, or kWsIncomplete /
// kWsGone.
std::optional<std::string> ws_read_frame(int& opcode);
// Whether the current connection's buffer holds a whole frame.
bool ws_frame_buffered();
// Closes the current connection when a frame has waited too long for its rest.
void ws_check_incomplete_frame(uint32_t now);

// Sends one unmasked frame with FIN to the current connection; the payload
// length once it is written or queued, -1 without a connection or on failure.
// A browser whose output is over the bound gets no more frames: it is closed
// with 1008 (-1).
int ws_send_frame(int opcode, const void* data, size_t length);
// The header of an unmasked frame with FIN of `length` payload bytes.
std::string websocket_frame(int opcode, uint64_t length);

// Exactly n bytes from the current connection; n, or -1 after a call failed
// or nothing came for 900 ms (the connection is then closed).
long ws_read_exact(void* buffer, size_t n);
// All n bytes to the current connection, written or queued as one unit as
// ws_send_frame does; n or -1.
long ws_write_all(const void* data, size_t n);

}  // namespace qe
