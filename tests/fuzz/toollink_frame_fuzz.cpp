// Fuzz harness of the frame and radio readers (libFuzzer, -DQE_FUZZ=ON): byte
// 0 picks radio mode (bit 0), encryption (bit 1) and a raised payload limit
// (bit 2); the rest is the byte stream from the line, served the way a
// serial port serves it (what is there, up to the count asked). Frames are
// read until the stream ends; the sanitizer watches the frame and radio
// buffers. Seeds: frames and radio packets as tests/toollink builds them.
#include <cstdint>
#include <cstring>
#include <memory>

#include "toollink/ovtcomm.h"

namespace {

struct Stream {
  const uint8_t* data;
  size_t size;
  size_t at;
};

int serve(void* context, void* buffer, uint32_t count, uint32_t* read, uint32_t, uint32_t) {
  auto* s = static_cast<Stream*>(context);
  const size_t n = std::min<size_t>(count, s->size - s->at);
  std::memcpy(buffer, s->data + s->at, n);
  s->at += n;
  *read = static_cast<uint32_t>(n);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static auto handle = std::make_unique<OVTCOMM>();
  static auto frame = std::make_unique<T_MSG>();
  OVTCOMM& h = *handle;
  std::memset(&h, 0, sizeof h);
  h.inUse = 1;
  h.port = INVALID_PORT_HANDLE;
  h.maxMessageLength = (data[0] & 4) ? T_MAX_MSG_LENGTH_EXTENDED : T_MAX_MSG_LENGTH;
  h.ulMode = ((data[0] & 1) ? OVTCOMM_MODE_ENABLE_XBEE : 0) | ((data[0] & 2) ? OVTCOMM_MODE_XBEE_AES : 0);
  Stream s{data + 1, size - 1, 0};
  qe::toollink::ovtcomm_setByteSource(&h, serve, &s);
  while (s.at < s.size) {
    const size_t before = s.at;
    (void)ovtcomm_recvMsg(&h, frame.get(), 0, 0);
    if (s.at == before && h.stXBee.usPushLeft == 0) break;
  }
  qe::toollink::ovtcomm_setByteSource(&h, nullptr, nullptr);
  return 0;
}
