// Frames built by hand against the frame layer: check, header, refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toollink/ovtcomm.h"
#include "toollink/payload_records.h"

namespace {

// The frame check written out bit by bit, apart from the table the layer uses.
uint16_t crc_by_bits(const uint8_t* p, size_t n) {
  uint16_t crc = 0x0101;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

OVTCOMM built_handle() {
  OVTCOMM h{};
  h.src = 1;
  h.dst = 2;
  h.sessionID = 0x1234;
  h.maxMessageLength = T_MAX_MSG_LENGTH;
  return h;
}

TEST(Frames, CheckValue) {
  EXPECT_EQ(crc_calc(T_MSG_CRC_KEY, "abc", 3), 0xC768);
  EXPECT_EQ(crc_calc(0, "", 0), 0);
}

TEST(Frames, ConnectRequestByteForByte) {
  OVTCOMM h = built_handle();
  COMM_CONNECT c{};
  c.sessionID = 0x5678;
  c.infoType = COMM_INFO_TYPE_HWTYPE;
  c.ulControllerIp = 0x0A000001;
  c.usControllerPort = 4001;
  c.ucOptions = COMM_FORCE_OVT_UPDATE;
  c.usHwType = 0xFFFE;
  c.usHwRevision = 0x0102;
  auto f = std::make_unique<T_MSG>();
  qe::toollink::ovtcomm_setMessageCounter(0xBEEF);
  ASSERT_EQ(ovtcomm_makeMsg(&h, f.get(), COMM_CMD_CONNECT, &c, sizeof c), 12 + 52);

  uint8_t expected[64] = {'[', 1, 2, 160, 0x00, 52, 0x34, 0x12, 0xEF, 0xBE, 0, 0,
                          // payload: session as it was, multi-byte fields big-endian
                          0x78, 0x56, 7, 0, 0x0A, 0x00, 0x00, 0x01, 0x0F, 0xA1, 2, 0};
  expected[12 + 46] = 0xFF;
  expected[12 + 47] = 0xFE;
  expected[12 + 48] = 0x01;
  expected[12 + 49] = 0x02;
  const uint16_t crc = crc_by_bits(expected, sizeof expected);
  expected[10] = static_cast<uint8_t>(crc >> 8);
  expected[11] = static_cast<uint8_t>(crc);
  EXPECT_EQ(std::memcmp(f.get(), expected, sizeof expected), 0);
}

TEST(Frames, EmptyPayloadIsTheHeaderAlone) {
  OVTCOMM h = built_handle();
  auto f = std::make_unique<T_MSG>();
  qe::toollink::ovtcomm_setMessageCounter(7);
  ASSERT_EQ(ovtcomm_makeMsg(&h, f.get(), COMM_CMD_INIT_TOOL, nullptr, 0), 12);
  uint8_t header[12];
  std::memcpy(header, f.get(), 12);
  EXPECT_EQ(header[4], 0);
  EXPECT_EQ(header[5], 0);
  const uint16_t crc = static_cast<uint16_t>(header[10] << 8 | header[11]);
  header[10] = header[11] = 0;
  EXPECT_EQ(crc, crc_by_bits(header, 12));
}

// A line of noise bytes, then the bytes of one frame, then nothing. It never
// looks at the deadline, like a peer that sends faster than it is read.
struct NoisyLine {
  uint32_t noise;
  std::vector<uint8_t> frame;
  uint32_t taken = 0;

  static int read(void* context, void* buffer, uint32_t count, uint32_t* read, uint32_t, uint32_t) {
    auto* line = static_cast<NoisyLine*>(context);
    auto* out = static_cast<uint8_t*>(buffer);
    *read = 0;
    for (; *read < count; ++*read, ++line->taken) {
      if (line->taken < line->noise) {
        out[*read] = static_cast<uint8_t>(line->taken % 0x5B);  // below '[' and ']'
      } else if (line->taken - line->noise < line->frame.size()) {
        out[*read] = line->frame[line->taken - line->noise];
      } else {
        break;
      }
    }
    return *read > 0 ? 1 : -1;
  }
};

TEST(Frames, PreambleSearchIsBounded) {
  const uint32_t limit = T_MSG_HEADER_LENGTH + T_MAX_MSG_LENGTH_EXTENDED;
  const struct {
    uint32_t noise;
    int result;
    uint32_t taken;  // bytes read from the line
  } cases[] = {
      {0, 1, 12},
      {limit - 1, 1, limit - 1 + 12},
      {limit, OVTCOMM_E_NO_MSG, limit},
      {16u << 20, OVTCOMM_E_NO_MSG, limit},
  };
  for (const auto& c : cases) {
    OVTCOMM h = built_handle();
    h.inUse = 1;
    auto f = std::make_unique<T_MSG>();
    ASSERT_EQ(ovtcomm_makeMsg(&h, f.get(), COMM_CMD_INIT_TOOL, nullptr, 0), 12);
    NoisyLine line{c.noise, std::vector<uint8_t>(reinterpret_cast<uint8_t*>(f.get()),
                                                 reinterpret_cast<uint8_t*>(f.get()) + 12)};
    qe::toollink::ovtcomm_setByteSource(&h, &NoisyLine::read, &line);
    EXPECT_EQ(ovtcomm_recvMsg(&h, f.get(), clock_getTick(), 100), c.result) << c.noise;
    EXPECT_EQ(line.taken, c.taken) << c.noise;
    qe::toollink::ovtcomm_setByteSource(&h, nullptr, nullptr);
  }
}

TEST(Frames, Refusals) {
  OVTCOMM h = built_handle();
  auto f = std::make_unique<T_MSG>();
  uint8_t data[2000] = {};
  EXPECT_EQ(ovtcomm_makeMsg(&h, f.get(), T_MSG_CMD_OK, nullptr, 0), -1);
  EXPECT_EQ(ovtcomm_makeMsg(&h, f.get(), 253, nullptr, 0), 12);
  EXPECT_EQ(ovtcomm_makeMsg(&h, f.get(), 1, data, 1025), -1);
  EXPECT_EQ(ovtcomm_makeMsg(&h, f.get(), 1, data, 1024), 12 + 1024);
  EXPECT_EQ(ovtcomm_makeMsg(&h, f.get(), 1, nullptr, 4), -1);
  EXPECT_EQ(ovtcomm_makeMsg(nullptr, f.get(), 1, nullptr, 0), -1);
}

TEST(Frames, CounterWraps) {
  OVTCOMM h = built_handle();
  auto f = std::make_unique<T_MSG>();
  qe::toollink::ovtcomm_setMessageCounter(0xFFFF);
  ovtcomm_makeMsg(&h, f.get(), 1, nullptr, 0);
  EXPECT_EQ(f->messageID, 0xFFFF);
  ovtcomm_makeMsg(&h, f.get(), 1, nullptr, 0);
  EXPECT_EQ(f->messageID, 0);
}

TEST(Frames, ErrorTexts) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {OVTCOMM_E_NO_ERROR, "Unknown error"},       {OVTCOMM_E_UNKNOWN, "Unknown error"},
      {OVTCOMM_E_NO_MSG, "No valid message was read"}, {OVTCOMM_E_INVALID_PARAMS, "Invalid parameters"},
      {OVTCOMM_E_CMD_ERR, "Error packet received"}, {OVTCOMM_E_RPL_BUF_SMALL, "Reply buffer too small"},
      {OVTCOMM_E_MAKE_MSG_FAILED, "Make message failed"}, {OVTCOMM_E_WRITE_FAILED, "Write() failed"},
      {OVTCOMM_E_READ_TIMEOUT, "Read timeout"},    {OVTCOMM_E_HANDLE_SIZE, "Handle size too small"},
      {OVTCOMM_E_LOCK_FAILED, "Port lock failed"}, {OVTCOMM_E_UNLOCK_FAILED, "Port unlock failed"},
      {-3, "Unknown error"},                       {12345, "Unknown error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ovtcomm_strerror(c.code), c.text) << c.code;
}

TEST(Frames, CommandTable) {
  EXPECT_EQ(qe::toollink::comm_cmd_count(), 93);
  EXPECT_STREQ(qe::toollink::comm_cmd_name(160), "CONNECT");
  EXPECT_STREQ(qe::toollink::comm_cmd_name(220), "NO_REPLY");
  EXPECT_EQ(COMM_CMD_POST_STATUS, 220);
  EXPECT_EQ(qe::toollink::comm_cmd_name(252), nullptr);
}

TEST(Frames, ClosedHandle) {
  OVTCOMM h{};
  uint32_t mode = 0, len = 4;
  char buf[8];
  auto f = std::make_unique<T_MSG>();
  const int results[] = {
      ovtcomm_close(&h),           ovtcomm_send(&h, 1, nullptr, 0, buf, &len),
      ovtcomm_sendOptionalReply(&h, 1, nullptr, 0, nullptr, nullptr, OVTCOMM_NO_REPLY),
      ovtcomm_sendDataPack(&h, 1, 0, 1), ovtcomm_sendMsg(&h, f.get(), nullptr),
      ovtcomm_recvMsg(&h, f.get(), 0, 1), ovtcomm_processMsg(&h, f.get()), ovtcomm_proc(&h),
      ovtcomm_setSrcDst(&h, 1, 2), ovtcomm_setSessionID(&h, 1), ovtcomm_setOnMsgFunc(&h, nullptr, nullptr),
      ovtcomm_setTimeout(&h, 1),   ovtcomm_getTimeout(&h), ovtcomm_setRetryCnt(&h, 1), ovtcomm_getRetryCnt(&h),
      ovtcomm_setMode(&h, 1),      ovtcomm_getMode(&h, &mode), ovtcomm_setMsgLength(&h, 10),
      ovtcomm_getMsgLength(&h),    ovtcomm_reset(&h), ovtcomm_portStatus(&h), ovtcomm_portLastOpenState(&h),
      ovtcomm_PortError(&h, buf, sizeof buf), ovtcomm_getPortString(&h, buf, sizeof buf),
      ovtcomm_register_port(nullptr), ovtcomm_unregister_port(nullptr), ovtcomm_XBeeAESReset(&h),
      ovtcomm_autoDetectXBeeAES(&h),
  };
  for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i) EXPECT_EQ(results[i], -5) << i;
  EXPECT_EQ(ovtcomm_register_port(&h), -1);
  EXPECT_EQ(ovtcomm_getMaxMsgLenth(), 65524);
}

TEST(Frames, AesDetectionByLargestPacket) {
  const struct {
    uint16_t largest;
    int result;
    bool aes;
  } cases[] = {{0, 4, false}, {93, 4, false}, {94, 3, true}, {99, 2, false}};
  for (const auto& c : cases) {
    OVTCOMM h{};
    h.inUse = 1;
    h.ulMode = OVTCOMM_MODE_ENABLE_XBEE | (c.largest == 99 ? OVTCOMM_MODE_XBEE_AES : 0);
    h.stXBee.usLargestPacket = c.largest;
    EXPECT_EQ(ovtcomm_autoDetectXBeeAES(&h), c.result) << c.largest;
    EXPECT_EQ((h.ulMode & OVTCOMM_MODE_XBEE_AES) != 0, c.aes) << c.largest;
    EXPECT_EQ(ovtcomm_XBeeAESReset(&h), 1);
    EXPECT_EQ(h.stXBee.usLargestPacket, 0);
    EXPECT_EQ(h.ulMode, OVTCOMM_MODE_ENABLE_XBEE);
  }
}

}  // namespace
