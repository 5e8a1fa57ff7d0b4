// The monitor's hold on the trace area: an area of the right size keeps its
// capacity, a damaged or missing one is made afresh, and what is taken from
// it walks as records.
#include <gtest/gtest.h>

#include <vector>

#include "library/core/fifo.h"
#include "library/core/modules.h"
#include "library/trace/trace.h"
#include "tools/QeTaskMgr/recorder.h"

namespace {

using namespace qe::taskmgr;

class TraceAreaTest : public ::testing::Test {
 protected:
  void SetUp() override { InitAppl(); }
  void TearDown() override {
    area_.close();
    munload("QeTaskMgr");
  }
  // An area of `size` bytes whose fifo header claims `capacity`.
  uint8_t* make_area(long size, int32_t capacity) {
    auto* a = static_cast<uint8_t*>(qe_create_shared_memory("QeTaskMgr", size, QE_MODULE_PLAIN_NAME));
    if (!a) return nullptr;
    store32(a, 1234);
    store32(a + 4 + 4, 77);  // bytes said to be waiting
    store32(a + 4 + 8, static_cast<uint32_t>(capacity));
    return a;
  }
  TraceArea area_;
};

TEST_F(TraceAreaTest, MissingAreaIsMadeWithTheMonitorsCapacity) {
  ASSERT_TRUE(area_.open());
  EXPECT_TRUE(area_.made_afresh());
  EXPECT_EQ(area_.capacity(), 1000000);
  EXPECT_EQ(qe::registered_module_size("QeTaskMgr"), 1002060u);
  EXPECT_EQ(area_.used(), 0);
}

TEST_F(TraceAreaTest, ExistingAreaKeepsOrLosesItsCapacity) {
  struct Case {
    long size;
    int32_t claimed;
    int32_t capacity;
    bool afresh;
  };
  const Case cases[] = {
      {500000 + 2060, 500000, 500000, false},        // kept, with its limits
      {1002060, 50000, 1000000, false},              // too small a capacity is not taken
      {500000 + 2060, 900000, 1000000, true},        // a header claiming more than the area holds
      {500000 + 2059, 500000, 1000000, true},        // one byte short
  };
  for (const Case& c : cases) {
    uint8_t* a = make_area(c.size, c.claimed);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(area_.open()) << c.claimed;
    EXPECT_EQ(area_.capacity(), c.capacity) << c.size << "/" << c.claimed;
    EXPECT_EQ(area_.made_afresh(), c.afresh) << c.size << "/" << c.claimed;
    EXPECT_EQ(area_.used(), 0) << "the fifo is emptied";
    area_.close();
    qe_shared_memory_close("QeTaskMgr");
    munload("QeTaskMgr");
  }
  EXPECT_EQ(read_limit(500000), 490000);
  EXPECT_EQ(stop_limit(500000), 499900);
}

TEST_F(TraceAreaTest, ExistingAreaHasItsFirstWordCleared) {
  uint8_t* a = make_area(1002060, 1000000);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(area_.open());
  EXPECT_EQ(load32(a), 0u);
  qe_shared_memory_close("QeTaskMgr");
}

TEST_F(TraceAreaTest, TakenBytesAreTheRecordsWritten) {
  ASSERT_TRUE(area_.open());
  intptr_t handle = 0;
  auto* a = static_cast<uint8_t*>(modlink("QeTaskMgr", 0, &handle));
  ASSERT_NE(a, nullptr);
  uint8_t rec[16] = {};
  store32(rec, kRecordMarker);
  rec[4] = 50;
  rec[7] = 4;
  store32(rec + 8, 99);
  store32(rec + 12, 7);
  ASSERT_EQ(qe_fifo_write(a + 4, rec, sizeof rec), 16);
  ASSERT_EQ(qe_fifo_write(a + 4, rec, sizeof rec), 16);
  EXPECT_EQ(area_.used(), 32);
  std::vector<uint8_t> got;
  EXPECT_EQ(area_.take(got), 32u);
  EXPECT_EQ(count_trace_records(got.data(), got.size(), 10), 2u);
  EXPECT_EQ(area_.used(), 0);
  munlink(a, handle);
}

}  // namespace
