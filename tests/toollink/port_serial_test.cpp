// Serial ports over pseudo-terminals mapped as COM ports.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/port.h"

namespace {

using qe::test::ComPort;
using qe::test::eventually;

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(port_startup(), 1);
    ASSERT_EQ(port_open(&h, com.name().c_str()), 1);
    ASSERT_TRUE(eventually([&] { return port_getStatus(&h) & PORT_STATUS_CONNECTED; }, 2000));
  }
  void TearDown() override { port_cleanup(); }

  std::string read(PORT_HANDLE* handle, uint32_t count, uint32_t timeout = 50) {
    std::string out(count, '\0');
    uint32_t n = 0;
    EXPECT_EQ(port_read(handle, out.data(), count, &n, clock_getTick(), timeout), 1);
    out.resize(n);
    return out;
  }

  ComPort com{3};
  PORT_HANDLE h = INVALID_PORT_HANDLE;
};

TEST_F(SerialPortTest, UsersShareTheSlotAndSeeOnlyNewBytes) {
  EXPECT_EQ(port_getConnectionType(&h), PORT_CONNECTION_SERIAL);
  char name[64];
  ASSERT_GT(port_getPortString(&h, name, sizeof name), 0);
  EXPECT_STREQ(name, "serial://COM3");
  com.send("abc");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 3; }, 1000));

  PORT_HANDLE second = INVALID_PORT_HANDLE;
  ASSERT_EQ(port_open(&second, "serial://COM3"), 1);
  EXPECT_EQ(second >> 24, h >> 24);
  EXPECT_EQ(port_getAvailBytes(&second), 0);
  com.send("de");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&second) == 2; }, 1000));
  EXPECT_EQ(read(&h, 5), "abcde");
  EXPECT_EQ(read(&second, 5), "de");
  EXPECT_EQ(port_close(&second), 1);
  // The slot lives on for the first user.
  com.send("f");
  EXPECT_EQ(read(&h, 1, 100), "f");
}

TEST_F(SerialPortTest, NinthUserIsRefused) {
  std::vector<PORT_HANDLE> more(7, INVALID_PORT_HANDLE);
  for (auto& m : more) ASSERT_EQ(port_open(&m, "COM3"), 1);
  PORT_HANDLE ninth = INVALID_PORT_HANDLE;
  EXPECT_EQ(port_open(&ninth, "COM3"), -4);
  EXPECT_EQ(ninth, INVALID_PORT_HANDLE);
  ASSERT_EQ(port_close(&more[0]), 1);
  EXPECT_EQ(port_open(&ninth, "COM3"), 1);
}

TEST_F(SerialPortTest, ThirtyThirdNameFindsNoSlot) {
  std::vector<PORT_HANDLE> more;
  for (int i = 0; i < MAX_PORTS - 1; ++i) {  // COM3 holds one slot already
    PORT_HANDLE m = INVALID_PORT_HANDLE;
    const std::string name = "COM" + std::to_string(100 + i);  // not in the table: never connects
    ASSERT_EQ(port_open(&m, name.c_str()), 1) << name;
    more.push_back(m);
  }
  PORT_HANDLE extra = INVALID_PORT_HANDLE;
  EXPECT_EQ(port_open(&extra, "COM200"), -3);
  EXPECT_EQ(port_open(&extra, "COM100"), 1);  // a name in use is still shared
  EXPECT_EQ(port_getStatus(&more[0]) & PORT_STATUS_CONNECTED, 0);
}

TEST_F(SerialPortTest, ReadReturnsWhatArrivedBeforeTheDeadline) {
  com.send("12345");
  char buf[12];
  uint32_t n = 99;
  const uint32_t start = clock_getTick();
  ASSERT_EQ(port_read(&h, buf, 12, &n, start, 20), 1);
  EXPECT_GE(clock_getTick() - start, 190u);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, 5), "12345");
  // Nothing at all: still 1, with a count of 0.
  ASSERT_EQ(port_read(&h, buf, 12, &n, clock_getTick(), 2), 1);
  EXPECT_EQ(n, 0u);
}

// Bytes that are waiting do not extend a deadline that has passed.
TEST_F(SerialPortTest, ReadPastTheDeadlineTakesNothing) {
  com.send("abc");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 3; }, 1000));
  char buf[3];
  uint32_t n = 99;
  EXPECT_EQ(port_read(&h, buf, 1, &n, clock_getTick() - 1000, 10), 1);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(read(&h, 3), "abc");
}

// Writes wait for the hold-off that incoming bytes set, unless forced.
TEST_F(SerialPortTest, HoldOffAfterIncomingBytes) {
  for (bool force : {false, true}) {
    com.send("in");
    ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 2; }, 1000));
    uint32_t last = 0;
    ASSERT_EQ(port_getLastReadTick(&h, &last), 1);
    uint32_t written = 0;
    ASSERT_EQ(port_write(&h, "out", 3, &written, 100), 1);
    EXPECT_EQ(written, 3u);
    if (force) {
      ASSERT_EQ(port_forceSend(&h), 1);
    }
    EXPECT_EQ(com.receive(3, 1000), "out");
    const uint32_t arrived = clock_getTick() - last;
    if (force) {
      EXPECT_LT(arrived, 50u);
    } else {
      EXPECT_GE(arrived, 50u);
    }
    EXPECT_EQ(port_wait(&h), 1);
    EXPECT_EQ(port_getAvailBytes(&h), 0);
  }
}

TEST_F(SerialPortTest, FlushWaitsUntilTheBytesLeft) {
  com.send("x");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 1; }, 1000));
  uint32_t written = 0;
  const std::string block(3000, 'q');
  ASSERT_EQ(port_write(&h, block.data(), static_cast<uint32_t>(block.size()), &written, 100), 1);
  EXPECT_EQ(port_flush(&h, 100), 1);
  EXPECT_EQ(com.receive(block.size(), 0), block);  // already there
}

TEST_F(SerialPortTest, PurgeDropsUnreadBytes) {
  com.send("old");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 3; }, 1000));
  EXPECT_EQ(port_purge(&h), 1);
  com.send("new");
  EXPECT_EQ(read(&h, 3, 100), "new");
}

// More than 16 MB: the 24-bit read positions wrap and the counts stay right.
// The far end sends a block only when the last one was read, so that the
// reader never falls a ring behind.
TEST_F(SerialPortTest, ReadPositionsWrap) {
  constexpr size_t kBlock = 120000;
  constexpr size_t kBlocks = (16u << 20) / kBlock + 2;
  auto pattern = [](size_t i) { return static_cast<char>((i * 7 + i / 251) & 0xFF); };
  std::atomic<size_t> wanted{1};
  std::thread writer([&] {
    std::string block(kBlock, '\0');
    for (size_t k = 0; k < kBlocks; ++k) {
      while (wanted.load() <= k) std::this_thread::sleep_for(std::chrono::microseconds(200));
      for (size_t i = 0; i < kBlock; ++i) block[i] = pattern(k * kBlock + i);
      com.send(block.data(), kBlock);
    }
  });
  std::string buf(kBlock, '\0');
  size_t got = 0;
  bool same = true;
  for (size_t k = 0; k < kBlocks && same; ++k) {
    for (size_t in_block = 0; in_block < kBlock;) {
      uint32_t n = 0;
      ASSERT_EQ(port_read(&h, buf.data(), static_cast<uint32_t>(kBlock - in_block), &n, clock_getTick(), 100), 1);
      ASSERT_GT(n, 0u) << "at " << got;
      for (uint32_t i = 0; i < n && same; ++i) same = buf[i] == pattern(got + i);
      got += n;
      in_block += n;
    }
    wanted = k + 2;
  }
  wanted = kBlocks + 1;
  writer.join();
  EXPECT_TRUE(same) << "at " << got;
  EXPECT_GT(got, 16u << 20);
  EXPECT_LT(h & PORT_HANDLE_MASK, got - (16u << 20) + 1);  // the position wrapped
  com.send("0123456789");
  EXPECT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 10; }, 1000)) << port_getAvailBytes(&h);
  EXPECT_EQ(read(&h, 10), "0123456789");
}

// A reader that falls more than the ring behind loses the oldest bytes.
TEST_F(SerialPortTest, OverrunReaderCatchesUp) {
  const std::string block(200000, 'a');
  com.send(block);
  com.send("END");
  ASSERT_TRUE(eventually([&] { return port_getAvailBytes(&h) == 200003; }, 3000));
  std::string buf(131071, '\0');
  uint32_t n = 0;
  ASSERT_EQ(port_read(&h, buf.data(), 131071, &n, clock_getTick(), 1), 1);
  EXPECT_EQ(n, 131071u);
  EXPECT_EQ(buf.substr(131068), "END");
  EXPECT_EQ(port_getAvailBytes(&h), 0);
}

}  // namespace

namespace {

// Rates with and without a termios constant open the line alike.
TEST(SerialPortRates, EveryKindOfRateOpens) {
  for (const char* rate : {"14400", "38400", "57600", "256000"}) {
    ComPort com(5);
    ASSERT_EQ(port_startup(), 1);
    PORT_HANDLE h = INVALID_PORT_HANDLE;
    const std::string name = com.name() + ":" + rate;
    ASSERT_EQ(port_open(&h, name.c_str()), 1) << name;
    ASSERT_TRUE(eventually([&] { return port_getStatus(&h) & PORT_STATUS_CONNECTED; }, 2000)) << name;
    com.send("ok");
    char buf[2];
    uint32_t n = 0;
    EXPECT_EQ(port_read(&h, buf, 2, &n, clock_getTick(), 50), 1);
    EXPECT_EQ(n, 2u) << name;
    port_cleanup();
  }
}

}  // namespace

namespace {

// While the line is down bytes only queue; beyond 131,071 the oldest go.
TEST_F(SerialPortTest, QueueKeepsTheNewestBytes) {
  ASSERT_EQ(port_reset(&h), 1);
  ASSERT_TRUE(eventually([&] { return !(port_getStatus(&h) & PORT_STATUS_CONNECTED); }, 1000));
  std::string all(200000, '\0');
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<char>(i * 11 + i / 253);
  uint32_t written = 0;
  ASSERT_EQ(port_write(&h, all.data(), 100000, &written, 10), 1);
  ASSERT_EQ(port_write(&h, all.data() + 100000, 100000, &written, 10), 1);
  EXPECT_EQ(written, 100000u);
  // The worker reconnects after its pause and sends what is queued.
  ASSERT_TRUE(eventually([&] { return port_getStatus(&h) & PORT_STATUS_CONNECTED; }, 3000));
  const std::string got = com.receive(131071, 3000);
  EXPECT_EQ(port_flush(&h, 100), 1);
  EXPECT_EQ(got.size(), 131071u);
  EXPECT_TRUE(got == all.substr(200000 - 131071));
  EXPECT_EQ(com.receive(1, 100), "");
}

}  // namespace
