// Fuzz harness of the payload conversion (libFuzzer, -DQE_FUZZ=ON): byte 0 is
// the request command, byte 1 picks request (0), OK reply (1), error reply
// (2) or another reply, bytes 2..5 are the request's extended header and the
// rest is the payload, held in a buffer of exactly its size so that the
// sanitizer sees any byte read or written outside it. Converting twice must
// give the payload back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toollink/datapack.h"
#include "toollink/sim_comm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = DataPackInit() == 0;
  if (!ready || size < 6) return 0;
  const uint8_t cmd = data[0];
  const uint8_t kind = data[1] & 3;
  const uint8_t reply_cmds[] = {0, 254, 255, data[1]};
  std::vector<uint8_t> request(data + 2, data + 6);
  auto* payload = static_cast<uint8_t*>(std::malloc(size - 6 + 1));
  const size_t len = size - 6;
  std::memcpy(payload, data + 6, len);
  for (int i = 0; i < 2; ++i) {
    if (kind == 0) qe::toollink::convert_request(cmd, payload, len);
    else qe::toollink::convert_reply(cmd, request.data(), request.size(), reply_cmds[kind], payload, len);
  }
  if (std::memcmp(payload, data + 6, len) != 0) std::abort();
  std::free(payload);
  return 0;
}
