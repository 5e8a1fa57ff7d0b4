// Frames over XBee radio packets: the far end is the test itself on a
// pseudo-terminal, or the simulated tool speaking API packets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/ovtcomm.h"
#include "toollink/payload_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A receive packet (0x81, 16-bit source) around one block of frame bytes.
Bytes rx16_packet(uint8_t block, const Bytes& data) {
  Bytes api = {0x81, 0x00, 0x02, 0x28, 0x00, block};
  api.insert(api.end(), data.begin(), data.end());
  Bytes p;
  p.reserve(api.size() + 4);
  p.push_back(0x7E);
  p.push_back(static_cast<uint8_t>(api.size() >> 8));
  p.push_back(static_cast<uint8_t>(api.size()));
  uint32_t sum = 0;
  for (uint8_t b : api) {
    p.push_back(b);
    sum += b;
  }
  p.push_back(static_cast<uint8_t>(0xFF - (sum & 0xFF)));
  return p;
}

class RadioLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ovtcomm_startup(), 1);
    ASSERT_EQ(ovtcomm_open(&h, com.name().c_str(), "RADIO"), 1);
    ASSERT_TRUE(qe::test::eventually([&] { return ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED; }, 3000));
    ASSERT_EQ(ovtcomm_setSrcDst(&h, 1, 9), 1);
    ASSERT_EQ(ovtcomm_setMode(&h, OVTCOMM_MODE_ENABLE_XBEE), 1);
  }
  void TearDown() override {
    ovtcomm_close(&h);
    ovtcomm_cleanup();
  }
  void send(const Bytes& b) { com.send(b.data(), b.size()); }
  int read_frame_bytes(uint32_t count, uint32_t ticks = 20) {
    std::vector<uint8_t> buf(count);
    uint32_t n = 0;
    return ovtcomm_portRead(&h, buf.data(), count, &n, clock_getTick(), ticks);
  }

  qe::test::ComPort com{4};
  OVTCOMM h{};
};

TEST_F(RadioLine, FrameLeavesInNumberedBlocks) {
  for (bool aes : {false, true}) {
    ASSERT_EQ(ovtcomm_setMode(&h, OVTCOMM_MODE_ENABLE_XBEE | (aes ? OVTCOMM_MODE_XBEE_AES : 0)), 1);
    auto f = std::make_unique<T_MSG>();
    std::vector<uint8_t> payload(288, 0x5A);
    ASSERT_EQ(ovtcomm_makeMsg(&h, f.get(), 1, payload.data(), 288), 300);
    ASSERT_EQ(ovtcomm_sendMsg(&h, f.get(), nullptr), 1);
    const std::string wire = com.receive(4 * 10 + 300, 1000);
    const std::vector<size_t> sizes = aes ? std::vector<size_t>{94, 94, 94, 18} : std::vector<size_t>{99, 99, 99, 3};
    ASSERT_EQ(wire.size(), 4 * 10 + 300u);
    Bytes joined;
    size_t at = 0;
    for (size_t k = 0; k < 4; ++k) {
      const auto* p = reinterpret_cast<const uint8_t*>(wire.data()) + at;
      const size_t n = sizes[k];
      EXPECT_EQ(p[0], 0x7E);
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], n + 6);
      EXPECT_EQ(p[3], 0x01);
      EXPECT_EQ(p[4], 0x41 + k);  // frame number = block byte
      EXPECT_EQ(p[5], 0);
      EXPECT_EQ(p[6], 9);  // the peer's address
      EXPECT_EQ(p[7], 0);
      EXPECT_EQ(p[8], 0x41 + k);
      uint32_t sum = 0;
      for (size_t i = 3; i < 9 + n + 1; ++i) sum += p[i];
      EXPECT_EQ(sum & 0xFF, 0xFFu) << k;
      joined.insert(joined.end(), p + 9, p + 9 + n);
      at += 10 + n;
    }
    EXPECT_EQ(std::memcmp(joined.data(), f.get(), 300), 0);
  }
}

TEST_F(RadioLine, PacketsAreJoined) {
  Bytes frame(150);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
  send(rx16_packet(0x21, Bytes(frame.begin(), frame.begin() + 99)));
  send(rx16_packet(0x22, Bytes(frame.begin() + 99, frame.end())));
  std::vector<uint8_t> got(150);
  uint32_t n = 0;
  ASSERT_EQ(ovtcomm_portRead(&h, got.data(), 100, &n, clock_getTick(), 50), 1);
  ASSERT_EQ(ovtcomm_portRead(&h, got.data() + 100, 50, &n, clock_getTick(), 50), 1);
  EXPECT_EQ(got, frame);
}

TEST_F(RadioLine, MissingBlockTimesOut) {
  send(rx16_packet(0x31, Bytes(99, 1)));
  send(rx16_packet(0x33, Bytes(20, 3)));
  EXPECT_EQ(read_frame_bytes(1), -1);
  // Nothing of it is kept: a whole frame after it comes through alone.
  send(rx16_packet(0x11, Bytes(12, 7)));
  EXPECT_EQ(read_frame_bytes(12), 1);
}

TEST_F(RadioLine, BadPacketsFailTheRead) {
  const Bytes status = {0x7E, 0x00, 0x03, 0x89, 0x01, 0x00, static_cast<uint8_t>(0xFF - 0x8A)};
  const Bytes too_long = {0x7E, 0x00, 0x7E};
  Bytes bad_sum = rx16_packet(0x11, Bytes(5, 1));
  bad_sum.back() ^= 1;
  const Bytes too_short = {0x7E, 0x00, 0x03, 0x81, 0x00, 0x02, static_cast<uint8_t>(0xFF - 0x83)};
  for (const Bytes& p : {status, too_long, bad_sum, too_short}) {
    send(p);
    EXPECT_EQ(read_frame_bytes(1, 10), -1);
    ovtcomm_close(&h);  // a fresh start for the next case
    ASSERT_EQ(ovtcomm_open(&h, com.name().c_str(), "RADIO"), 1);
    ASSERT_TRUE(qe::test::eventually([&] { return ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED; }, 3000));
    ASSERT_EQ(ovtcomm_setMode(&h, OVTCOMM_MODE_ENABLE_XBEE), 1);
  }
}

TEST_F(RadioLine, EncryptionFromThePacketSizes) {
  const struct {
    size_t largest;
    int result;
  } cases[] = {{93, 4}, {94, 3}, {99, 2}};
  for (const auto& c : cases) {
    ASSERT_EQ(ovtcomm_XBeeAESReset(&h), 1);
    send(rx16_packet(0x11, Bytes(c.largest, 0)));
    ASSERT_EQ(read_frame_bytes(static_cast<uint32_t>(c.largest)), 1) << c.largest;
    EXPECT_EQ(ovtcomm_autoDetectXBeeAES(&h), c.result) << c.largest;
  }
}

// A whole exchange with the simulated tool over radio packets.
TEST(RadioExchange, WithTheSimulator) {
  for (const auto& options : std::vector<std::vector<std::string>>{{"--xbee"}, {"--xbee", "--rx64"}}) {
    qe::test::Simulator sim(qe::test::Simulator::Line::Pty, options);
    ASSERT_TRUE(sim.running());
    ASSERT_EQ(ovtcomm_startup(), 1);
    OVTCOMM h{};
    ASSERT_EQ(ovtcomm_open(&h, sim.uri().c_str(), "RADIO"), 1);
    ASSERT_TRUE(qe::test::eventually([&] { return ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED; }, 3000));
    ASSERT_EQ(ovtcomm_setMode(&h, OVTCOMM_MODE_ENABLE_XBEE), 1);
    COMM_CONNECT c{};
    c.infoType = COMM_INFO_TYPE_HWTYPE;
    COMM_CONNECT_R r{};
    uint32_t len = sizeof r;
    EXPECT_EQ(ovtcomm_send(&h, COMM_CMD_CONNECT, &c, sizeof c, &r, &len), 1);
    EXPECT_EQ(len, 132u);
    EXPECT_EQ(r.ulSNumber, 4711u);
    ovtcomm_close(&h);
    ovtcomm_cleanup();
  }
  qe::test::Simulator sim(qe::test::Simulator::Line::Pty, {"--xbee", "lose-block=2", "reply-len=50:250"});
  ASSERT_EQ(ovtcomm_startup(), 1);
  OVTCOMM h{};
  ASSERT_EQ(ovtcomm_open(&h, sim.uri().c_str(), "RADIO"), 1);
  ASSERT_TRUE(qe::test::eventually([&] { return ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED; }, 3000));
  ASSERT_EQ(ovtcomm_setMode(&h, OVTCOMM_MODE_ENABLE_XBEE), 1);
  ASSERT_EQ(ovtcomm_setTimeout(&h, 30), 1);
  uint8_t buf[300];
  uint32_t len = sizeof buf;
  EXPECT_EQ(ovtcomm_send(&h, 50, nullptr, 0, buf, &len), OVTCOMM_E_READ_TIMEOUT);
  ovtcomm_close(&h);
  ovtcomm_cleanup();
}

}  // namespace
