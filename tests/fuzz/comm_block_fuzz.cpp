// Fuzz harness of the serial engine's readers (-DQE_FUZZ=ON): byte 0 picks
// what reads the rest as line input: a block with its header, the answer to
// a block just sent, or the handshake. A reset ends the run; so does an hour
// of fake time without one. Seeds: the lines of comm_timing_test.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "link/serial/comm_engine.h"
#include "tests/link/serial/comm_script_port.h"

using namespace qe::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 100000) return 0;
  test::ScriptPort port;
  port.input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  const uint32_t limit = port.clock + 3600 * 1000;
  port.on_sleep = [limit](test::ScriptPort& p) {
    if (int32_t(p.clock - limit) > 0) throw test::Ended{-1};
  };
  CommEngine e;
  comm_engine_init(e, &port, nullptr);
  e.end = test::throw_end;
  e.stuffing = data[0] & 4;
  std::vector<unsigned char> buffer(kCommBlockBuffer);
  try {
    switch (data[0] & 3) {
      case 0:
        comm_connected_phase(e);
        for (;;) comm_read_block(e, buffer.data(), -1);
      case 1:
        comm_connected_phase(e);
        comm_send_block(e, "abc", 3, true);
        break;
      default:
        if (comm_wait_for_connection(e) == kCommLinkUp) {
          comm_connected_phase(e);
          for (;;) comm_receive(e, buffer.data());
        }
        break;
    }
  } catch (const test::Ended&) {
  }
  return 0;
}
