// The DataPack pool: records in and out, limits, and its log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/datapack.h"
#include "toollink/sim_comm.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DataPackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DataPackInit(), 0); }
  void TearDown() override { DataPackClean(); }
};

// A pack whose contents are one record with the stored size `stored`.
DATAPACK pack_with(uint16_t stored, size_t total = 40) {
  const DATAPACK dp = DataPackLock(DATAPACK_MODE_GET | DATAPACK_MODE_SET);
  Bytes b(total);
  for (size_t i = 0; i < total; ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  b[0] = static_cast<uint8_t>(stored >> 8);
  b[1] = static_cast<uint8_t>(stored);
  DataPackSetData(dp, b.data(), static_cast<uint32_t>(total));
  return dp;
}

TEST_F(DataPackTest, Unpack) {
  const struct {
    uint16_t stored;
    size_t total;
    int result;
    int copied_bytes;  // of the record read back
    int advance;
  } cases[] = {
      {10, 40, 10, 10, 10},
      {20, 40, 16, 16, 20},
      {16, 40, 16, 16, 16},
      {30, 12, 12, 12, 12},  // the stored size runs past the contents: what is there
  };
  for (const auto& c : cases) {
    const DATAPACK dp = pack_with(c.stored, c.total);
    uint8_t rec[16];
    std::memset(rec, 0x55, sizeof rec);
    EXPECT_EQ(DataUnpack(dp, rec, sizeof rec), c.result) << c.stored;
    EXPECT_EQ(rec[0], 0);  // the record's own size, big-endian
    EXPECT_EQ(rec[1], 16);
    for (int i = 2; i < 16; ++i) EXPECT_EQ(rec[i], i < c.copied_bytes ? 0xA0 + i : 0) << c.stored << " " << i;
    EXPECT_EQ(DataPackGetOfs(dp), c.advance) << c.stored;
    DataPackUnlock(dp);
  }
}

TEST_F(DataPackTest, UnpackTooSmallIsLogged) {
  qe::test::SyslogListener syslog;
  for (uint16_t stored : {0, 1}) {
    const DATAPACK dp = pack_with(stored);
    uint8_t rec[16];
    EXPECT_EQ(DataUnpack(dp, rec, sizeof rec), DATAPACK_ERR_LENGTH_TOO_SMALL);
    EXPECT_TRUE(syslog.wait_for("DataUnpack lenght too small (" + std::to_string(stored) + "/16)", 1000));
    DataPackUnlock(dp);
  }
  const DATAPACK dp = pack_with(10);
  uint8_t rec[16];
  EXPECT_EQ(DataUnpack(dp, rec, 1), DATAPACK_ERR_LENGTH_TOO_SMALL);
  EXPECT_TRUE(syslog.wait_for("DataUnpack lenght too small (10/1)", 1000));
}

TEST_F(DataPackTest, SequenceEnds) {
  const DATAPACK dp = DataPackLock(DATAPACK_MODE_GET | DATAPACK_MODE_SET);
  uint8_t a[6] = {}, b[4] = {9, 9, 7, 8};
  EXPECT_EQ(DataPack(dp, a, sizeof a), 6);
  EXPECT_EQ(DataPack(dp, b, sizeof b), 10);
  EXPECT_EQ(b[1], 4);  // the size went into the caller's record
  EXPECT_EQ(DataPackGetOfs(dp), 10);
  DataPackSetData(dp, DataPackGetPtr(dp), 11);  // back to the start, one odd byte at the end
  uint8_t rec[8];
  EXPECT_EQ(DataUnpack(dp, rec, sizeof rec), 6);
  EXPECT_EQ(DataUnpack(dp, rec, sizeof rec), 4);
  EXPECT_EQ(rec[2], 7);
  EXPECT_EQ(DataUnpack(dp, rec, sizeof rec), DATAPACK_ERR_NO_MORE_STRUCTS);  // one byte left
  DataPackSetLen(dp, 10);
  EXPECT_EQ(DataUnpack(dp, rec, sizeof rec), DATAPACK_ERR_NO_MORE_STRUCTS);
}

TEST_F(DataPackTest, ReplaceKeepsTheStoredSize) {
  const DATAPACK dp = pack_with(6);
  const uint8_t rec[10] = {0, 10, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(DataPackReplace(dp, 0, rec, sizeof rec), 40);
  const uint8_t* p = DataPackGetPtr(dp);
  const uint8_t expected[8] = {0, 6, 1, 2, 3, 4, 0xA6, 0xA7};
  EXPECT_EQ(std::memcmp(p, expected, sizeof expected), 0);
  EXPECT_EQ(DataPackReplace(dp, 1025, rec, sizeof rec), DATAPACK_ERR_OFS_OUT_OF_RANGE);
  // A stored size past the buffer's end writes nothing outside it.
  const uint8_t big[2] = {0xFF, 0xFF};
  std::memcpy(DataPackGetPtr(dp) + 1020, big, 2);
  std::vector<uint8_t> many(64, 0x11);
  EXPECT_EQ(DataPackReplace(dp, 1020, many.data(), 64), 40);
  EXPECT_EQ(DataPackGetPtr(dp)[1021], 0xFF);
  EXPECT_EQ(DataPackGetPtr(dp)[1023], 0x11);
}

TEST_F(DataPackTest, Errors) {
  uint8_t rec[16] = {};
  uint8_t small[4];
  const DATAPACK get = DataPackLock(DATAPACK_MODE_GET);
  const DATAPACK set = DataPackLock(DATAPACK_MODE_SET);
  const DATAPACK free_one = 50;
  const struct {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"DataPack without SET", DataPack(get, rec, sizeof rec), DATAPACK_ERR_WRONG_MODE},
      {"DataUnpack without GET", DataUnpack(set, rec, sizeof rec), DATAPACK_ERR_WRONG_MODE},
      {"DataPackReplace without SET", DataPackReplace(get, 0, rec, sizeof rec), DATAPACK_ERR_WRONG_MODE},
      {"index 96", DataPackGetLen(96), DATAPACK_ERR_INVALID_HANDLE},
      {"index -1", DataPackUnlock(-1), DATAPACK_ERR_INVALID_HANDLE},
      {"SetData index 96", DataPackSetData(96, rec, 4), DATAPACK_ERR_INVALID_PARAM},
      {"GetData index 96", DataPackGetData(96, rec, 4), DATAPACK_ERR_INVALID_PARAM},
      {"SetData without data", DataPackSetData(set, nullptr, 4), DATAPACK_ERR_INVALID_HANDLE},
      {"GetData without buffer", DataPackGetData(set, nullptr, 4), DATAPACK_ERR_INVALID_HANDLE},
      {"a free buffer", DataPackGetLen(free_one), DATAPACK_ERR_UNLOCKED},
      {"a free buffer is not valid", DataPackIsValid(free_one), DATAPACK_ERR_UNLOCKED},
      {"a used buffer is valid", DataPackIsValid(set), 0},
      {"SetData of 1025", DataPackSetData(set, std::vector<uint8_t>(1025).data(), 1025), DATAPACK_ERR_DATA_TOO_LONG},
      {"SetLen of 1025", DataPackSetLen(set, 1025), DATAPACK_ERR_DATA_TOO_LONG},
      {"SetData", DataPackSetData(set, rec, 16), 16},
      {"GetData into a small buffer", DataPackGetData(set, small, sizeof small), DATAPACK_ERR_BUF_IS_TOO_SMALL},
      {"free space", DataPackGetFreeSpace(set), 1008},
      {"max length", DataPackGetMaxLen(set), 1024},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(DataPackGetPtr(free_one), nullptr);

  // Past 1024 bytes.
  const DATAPACK full = DataPackLock(DATAPACK_MODE_SET);
  std::vector<uint8_t> big(1000);
  EXPECT_EQ(DataPack(full, big.data(), 1000), 1000);
  EXPECT_EQ(DataPack(full, big.data(), 25), DATAPACK_ERR_DATA_TOO_LONG);
  EXPECT_EQ(DataPack(full, big.data(), 24), 1024);
}

TEST(DataPackUninitialised, EveryCallSaysSo) {
  uint8_t rec[4];
  EXPECT_EQ(DataPackLock(DATAPACK_MODE_GET), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataPackUnlock(0), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataPackSetData(0, rec, 4), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataPackGetData(0, rec, 4), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataPack(0, rec, 4), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataUnpack(0, rec, 4), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataPackReplace(0, 0, rec, 4), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataPackGetLen(0), DATAPACK_ERR_NOT_INIT);
  EXPECT_EQ(DataPackIsValid(0), DATAPACK_ERR_NOT_INIT);
}

TEST_F(DataPackTest, PoolLimitsAreLogged) {
  qe::test::SyslogListener syslog;
  std::vector<DATAPACK> held;
  for (int i = 0; i < 25; ++i) held.push_back(DataPackLock(DATAPACK_MODE_GET));
  EXPECT_TRUE(syslog.receive(50).empty());
  held.push_back(DataPackLock(DATAPACK_MODE_GET));
  EXPECT_EQ(held.back(), 25);
  EXPECT_TRUE(syslog.wait_for("DataPackFindUnused: item 25 is now in use!", 1000));
  while (held.size() < 96) held.push_back(DataPackLock(DATAPACK_MODE_GET));
  EXPECT_EQ(held.back(), 95);
  EXPECT_EQ(DataPackLock(DATAPACK_MODE_GET), DATAPACK_ERR_FULL);
  EXPECT_TRUE(syslog.wait_for("DataPackFindUnused: no unused item found! (max: 96)", 1000));
  // No buffer free: conversions of record sequences leave the payload as it is.
  std::vector<uint8_t> logbook(108, 0x12);
  logbook[0] = 0;
  logbook[1] = 108;
  const auto before = logbook;
  qe::toollink::convert_reply(7, nullptr, 0, 254, logbook.data(), logbook.size());
  EXPECT_EQ(logbook, before);
  EXPECT_EQ(DataPackUnlock(held[3]), 0);
  EXPECT_EQ(DataPackLock(DATAPACK_MODE_SET), 3);
}

TEST_F(DataPackTest, ThreadsNeverShareABuffer) {
  std::mutex m;
  std::multiset<int> taken;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const DATAPACK dp = DataPackLock(DATAPACK_MODE_SET);
        if (dp < 0) continue;
        {
          std::lock_guard g(m);
          taken.insert(dp);
          EXPECT_EQ(taken.count(dp), 1u) << dp;
        }
        // Only this thread writes the buffer while it holds it.
        const uint8_t mark = static_cast<uint8_t>(t * 31 + i);
        std::memset(DataPackGetPtr(dp), mark, 64);
        std::this_thread::yield();
        EXPECT_EQ(DataPackGetPtr(dp)[63], mark);
        {
          std::lock_guard g(m);
          taken.erase(taken.find(dp));
        }
        DataPackUnlock(dp);
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace
