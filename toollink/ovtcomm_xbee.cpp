// Frames over XBee radio modules in API mode: split into numbered blocks on
// the way out, joined again on the way in.
#include <algorithm>
#include <cstring>

#include "toollink/hostlog.h"
#include "toollink/ovtcomm.h"

namespace qe::toollink {
int read_source(OVTCOMM* h, void* buffer, uint32_t count, uint32_t* read, uint32_t startTime, uint32_t timeout);
}

using namespace qe::toollink;

namespace {

constexpr uint32_t kPacketWriteTimeout = 100;  // ticks

uint32_t block_size(const OVTCOMM* h) {
  return (h->ulMode & OVTCOMM_MODE_XBEE_AES) ? OVTCOMM_XBEE_PAYLOAD_AES_LEN : OVTCOMM_XBEE_PAYLOAD_LEN;
}

// Reads exactly `count` bytes of a packet; false when they did not all come.
bool read_exact(OVTCOMM* h, uint8_t* p, uint32_t count, uint32_t startTime, uint32_t timeout) {
  uint32_t got = 0;
  return read_source(h, p, count, &got, startTime, timeout) == 1 && got == count;
}

void drop_frame(OVTCOMM_XBEE& x) {
  x.ucRecvBlocks = 0;
  x.usTotalLen = 0;
  x.usPushLeft = 0;
  x.pucPushPtr = nullptr;
}

enum class Packet { Data, Failed };

// One API packet into ucBuf: its data offset and length, or Failed.
Packet read_packet(OVTCOMM* h, uint32_t startTime, uint32_t timeout, uint32_t& data_ofs, uint32_t& data_len) {
  OVTCOMM_XBEE& x = h->stXBee;
  uint8_t byte = 0;
  for (;;) {
    if (!read_exact(h, &byte, 1, startTime, timeout)) return Packet::Failed;
    if (byte == OVTCOMM_XBEE_START) break;
    HostLogMessage(LOG_DEBUG, "ovtcomm_readXBee: skipped 0x%02X - %s", byte, h->acLogName);
  }
  uint8_t len_bytes[2];
  if (!read_exact(h, len_bytes, 2, startTime, timeout)) return Packet::Failed;
  const uint32_t len = static_cast<uint32_t>(len_bytes[0] << 8 | len_bytes[1]);
  if (len > OVTCOMM_XBEE_MAX_API_LEN || len == 0) return Packet::Failed;
  if (!read_exact(h, x.ucBuf, len + 1, startTime, timeout)) return Packet::Failed;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < len; ++i) sum += x.ucBuf[i];
  if (((sum & 0xFF) + x.ucBuf[len]) != 0xFF) {
    HostLogMessage(LOG_DEBUG, "ovtcomm_readXBee: CRC failed - %s", h->acLogName);
    return Packet::Failed;
  }
  x.usPktLen = static_cast<uint16_t>(len);
  // A packet too short for its block byte fails instead of reading past it.
  switch (x.ucBuf[0]) {
    case OVTCOMM_RX_16_PREAMBLE:
      if (len < 6) return Packet::Failed;
      data_ofs = 6;
      break;
    case OVTCOMM_RX_64_PREAMBLE:
      if (len < 12) return Packet::Failed;
      data_ofs = 12;
      break;
    case OVTCOMM_TX_STATUS:
      HostLogMessage(LOG_DEBUG, "ovtcomm_readXBee: transmit status 0x%02X - %s", len > 2 ? x.ucBuf[2] : 0,
                     h->acLogName);
      return Packet::Failed;
    default: return Packet::Failed;
  }
  x.ucDataOfs = static_cast<uint8_t>(data_ofs);
  data_len = len - data_ofs;
  x.usLargestPacket = static_cast<uint16_t>(std::max<uint32_t>(x.usLargestPacket, data_len));
  return Packet::Data;
}

}  // namespace

extern "C" {

int ovtcomm_sendXBee(OVTCOMM_HANDLE h, const void* frame, uint32_t size) {
  if (!h || !frame) return OVTCOMM_E_INVALID_PARAMS;
  const uint32_t block = block_size(h);
  const uint32_t blocks = (size + block - 1) / block;
  // The block byte has four bits for the count; the far end joins at most 12.
  if (blocks == 0 || blocks > OVTCOMM_XBEE_PAYLOAD_MAX_BLOCKS) return -2;
  const auto* p = static_cast<const uint8_t*>(frame);
  uint8_t id = static_cast<uint8_t>(blocks * 16 + 1);
  for (uint32_t ofs = 0; ofs < size; ofs += block, ++id) {
    const uint32_t n = std::min(block, size - ofs);
    uint8_t pkt[OVTCOMM_XBEE_PKT_LEN + 8];
    pkt[0] = OVTCOMM_XBEE_START;
    pkt[1] = 0;
    pkt[2] = static_cast<uint8_t>(n + 6);
    pkt[3] = OVTCOMM_TX_16_REQUEST;
    pkt[4] = id;  // frame number
    pkt[5] = 0;
    pkt[6] = h->dst;
    pkt[7] = 0;  // options
    pkt[8] = id;
    std::memcpy(pkt + 9, p + ofs, n);
    uint32_t sum = 0;
    for (uint32_t i = 3; i < 9 + n; ++i) sum += pkt[i];
    pkt[9 + n] = static_cast<uint8_t>(0xFF - (sum & 0xFF));
    uint32_t written = 0;
    if (port_write(&h->port, pkt, 10 + n, &written, kPacketWriteTimeout) != 1) return -2;
  }
  return 1;
}

int ovtcomm_readXBee(OVTCOMM_HANDLE h, uint32_t startTime, uint32_t timeout) {
  if (!h) return OVTCOMM_E_INVALID_PARAMS;
  OVTCOMM_XBEE& x = h->stXBee;
  for (;;) {
    uint32_t ofs = 0, len = 0;
    if (read_packet(h, startTime, timeout, ofs, len) != Packet::Data) {
      drop_frame(x);
      return -1;
    }
    const uint8_t id = x.ucBuf[ofs - 1];
    const uint32_t count = id >> 4, number = id & 0x0F;
    x.ucBlockID = id;
    if (number < 1 || number > OVTCOMM_XBEE_PAYLOAD_MAX_BLOCKS) continue;
    if (number == 1) {
      x.ucRecvBlocks = 1;
      x.usTotalLen = 0;
    } else {
      ++x.ucRecvBlocks;
    }
    if (x.usTotalLen + len > OVTCOMM_XBEE_RAW_LEN) x.usTotalLen = 0;
    std::memcpy(x.ucRaw + x.usTotalLen, x.ucBuf + ofs, len);
    x.usTotalLen = static_cast<uint16_t>(x.usTotalLen + len);
    if (number == count && x.ucRecvBlocks == count) {
      x.pucPushPtr = x.ucRaw;
      x.usPushLeft = x.usTotalLen;
      x.ucRecvBlocks = 0;
      return 1;
    }
  }
}

int ovtcomm_portRead(OVTCOMM_HANDLE h, void* buffer, uint32_t count, uint32_t* read, uint32_t startTime,
                     uint32_t timeout) {
  if (!h || !buffer || !read) return OVTCOMM_E_INVALID_PARAMS;
  if (!(h->ulMode & OVTCOMM_MODE_ENABLE_XBEE)) return read_source(h, buffer, count, read, startTime, timeout);
  OVTCOMM_XBEE& x = h->stXBee;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    if (x.usPushLeft > 0) {
      const uint32_t n = std::min<uint32_t>(count - done, x.usPushLeft);
      std::memcpy(out + done, x.pucPushPtr, n);
      x.pucPushPtr += n;
      x.usPushLeft = static_cast<uint16_t>(x.usPushLeft - n);
      done += n;
      continue;
    }
    if (ovtcomm_readXBee(h, startTime, timeout) != 1) {
      *read = done;
      return -1;
    }
  }
  *read = done;
  return 1;
}

int ovtcomm_XBeeAESReset(OVTCOMM_HANDLE h) {
  if (!h || !h->inUse) return OVTCOMM_E_INVALID_PARAMS;
  h->stXBee.usLargestPacket = 0;
  h->ulMode &= ~OVTCOMM_MODE_XBEE_AES;
  return 1;
}

int ovtcomm_autoDetectXBeeAES(OVTCOMM_HANDLE h) {
  if (!h || !h->inUse) return OVTCOMM_E_INVALID_PARAMS;
  const uint16_t largest = h->stXBee.usLargestPacket;
  if (largest <= OVTCOMM_XBEE_PAYLOAD_AES_LEN - 1) return 4;
  if (largest == OVTCOMM_XBEE_PAYLOAD_AES_LEN) {
    h->ulMode |= OVTCOMM_MODE_XBEE_AES;
    return 3;
  }
  h->ulMode &= ~OVTCOMM_MODE_XBEE_AES;
  return 2;
}

}  // extern "C"
