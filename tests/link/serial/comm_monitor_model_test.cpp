// What QeComMonitor shows, apart from the server: numbers, times, scales,
// texts by state, the graph's scrolling and the record as it is read.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "library/core/modules.h"
#include "link/serial/comm_monitor_model.h"
#include "tests/support/child.h"

QE_CHILD(monitor_model_sleeper) {
  ::sleep(60);
  return 0;
}

namespace qe::link {
namespace {

TEST(CommMonitorModel, NumbersTimesScalesAndProgress) {
  const std::pair<long, const char*> grouped[] = {
      {0, "0"}, {123, "123"}, {1234, "1 234"}, {123456, "123 456"}, {1234567, "1 234 567"}, {-1234, "-1 234"}};
  for (const auto& [v, text] : grouped) EXPECT_EQ(comm_grouped(v), text) << v;
  const std::pair<int32_t, int32_t> scales[] = {{9600, 1000},    {9601, 2000},    {19200, 2000},   {19201, 4000},
                                                {76800, 4000},   {76801, 8000},   {153600, 8000},  {153601, 15000},
                                                {300000, 15000}, {300001, 30000}, {0, 1000}};
  for (const auto& [baud, scale] : scales) EXPECT_EQ(comm_graph_scale(baud), scale) << baud;
  EXPECT_EQ(comm_grouped(comm_graph_scale(19200)), "2 000");
  EXPECT_EQ(comm_grouped(comm_graph_scale(19201)), "4 000");
  EXPECT_EQ(comm_duration(3725000), "1:02:05");
  EXPECT_EQ(comm_duration(65000), "0:01:05");
  EXPECT_EQ(comm_duration(999), "0:00:00");
  struct P {
    int32_t progress, state;
    bool empty;
    const char* text;
  };
  const P progress[] = {{0, 3, false, ""},     {101, 3, false, ""}, {1, 3, true, "1 %"},
                        {100, 0, false, "100 %"}, {50, 0, true, ""}, {-5, 3, false, ""}};
  for (const P& p : progress) EXPECT_EQ(comm_progress(p.progress, p.state, p.empty), p.text) << p.progress;
  EXPECT_EQ(comm_dial_digits("ATDT 0711-555 12"), "071155512");
  EXPECT_EQ(comm_dial_digits(std::string(127, '7').c_str()).size(), 99u);
}

TEST(CommMonitorModel, PoolEntriesByState) {
  const std::pair<int32_t, int> states[] = {{0, kStatusText}, {1, 13},  {5, 17},  {6, kHangingUpText},
                                            {7, 19},          {19, 31}, {20, 34}, {21, 33},
                                            {22, 35},         {23, 36}, {24, kNoText}, {-1, kNoText}};
  for (const auto& [state, entry] : states) EXPECT_EQ(comm_state_entry(state), entry) << state;
  EXPECT_EQ(comm_kind_entry(true, 0), 1);
  EXPECT_EQ(comm_kind_entry(true, 2), 12);
  EXPECT_EQ(comm_kind_entry(true, 1), 0);
  EXPECT_EQ(comm_kind_entry(false, 0), 2);
  EXPECT_EQ(comm_kind_entry(false, 2), 3);
  EXPECT_EQ(comm_kind_entry(false, -1), 0);
  EXPECT_EQ(comm_parity_entry(1), 11);
  EXPECT_EQ(comm_parity_entry(2), 10);
  EXPECT_EQ(comm_parity_entry(7), 9);
  EXPECT_STREQ(comm_stop_bits_text(1), "1.5");
  EXPECT_STREQ(comm_stop_bits_text(3), "");
  EXPECT_EQ(comm_handshake_entry(2), 8);
  EXPECT_EQ(comm_handshake_entry(5), 0);
}

TEST(CommMonitorModel, GraphScrollsAfterHundredPointsAndItsGridComesBack) {
  CommGraph g;
  EXPECT_FALSE(comm_graph_add(g, 10, 20, 11, 12));
  // An empty first point.
  EXPECT_EQ(g.elements[1].code, 3);
  EXPECT_EQ(g.elements[1].value2, -1);
  EXPECT_EQ(g.elements[3].value2, 0);
  for (int i = 1; i < 100; ++i) EXPECT_FALSE(comm_graph_add(g, i, 2 * i, 11, 12));
  EXPECT_EQ(g.next, 400);
  EXPECT_EQ(g.elements[396 + 1].value2, 98);  // point 99: d - 1
  EXPECT_EQ(g.elements[396 + 3].value2, 99 + 198);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_TRUE(comm_graph_add(g, 1000 + k, 0, 11, 12));
    EXPECT_EQ(g.next, 400);
    EXPECT_EQ(g.phase, k % 5);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(g.elements[i].value1, i / 4);
    EXPECT_EQ(g.elements[397].value2, 1000 + k - 1);
    EXPECT_EQ(g.elements[393].value2, k == 1 ? 98 : 1000 + k - 2);  // the point before moved left
  }
}

class CommMonitorRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    port = "MON" + std::to_string(::getpid());
    CommSettings s;
    s.port = port.c_str();
    s.handshake = 2;
    s.baud_rate = 19200;
    record = comm_memory_prepare(s);
    ASSERT_NE(record, nullptr);
  }
  void TearDown() override {
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port.c_str(), name, sizeof name)) qe_free_shared_memory(name);
    if (child > 0) {
      ::kill(child, SIGKILL);
      qe::test::wait_child(child, 5000);
    }
  }
  std::string port;
  CommLinkRecord* record = nullptr;
  pid_t child = -1;
};

TEST_F(CommMonitorRecord, ReadsWithOrWithoutSlashAndStopsAnEndedLink) {
  comm_store(record->bytes_sent, 1234567);
  CommLinkRecord a{}, b{};
  ASSERT_TRUE(comm_monitor_read(port.c_str(), &a, false));
  ASSERT_TRUE(comm_monitor_read(("/" + port).c_str(), &b, false));
  EXPECT_EQ(comm_load(a.bytes_sent), 1234567);
  EXPECT_EQ(comm_load(b.bytes_sent), 1234567);
  EXPECT_EQ(std::string(b.port_name), "/" + port);
  EXPECT_EQ(comm_load(a.handshake), 2);

  // QeComm runs while its process lives.
  child = qe::test::spawn_child("monitor_model_sleeper");
  comm_store(record->comm_pid, child);
  ASSERT_TRUE(comm_monitor_read(port.c_str(), &a, false));
  EXPECT_TRUE(comm_monitor_running(a));
  ::kill(child, SIGKILL);
  qe::test::wait_child(child, 5000);
  child = -1;
  ASSERT_TRUE(comm_monitor_read(port.c_str(), &a, false));
  EXPECT_FALSE(comm_monitor_running(a));
  // The hang-up still asks for the end.
  EXPECT_EQ(comm_load(record->flags) & kCommStopRequest, 0);
  ASSERT_TRUE(comm_monitor_read(port.c_str(), &a, true));
  EXPECT_NE(comm_load(record->flags) & kCommStopRequest, 0);

  // A record never filled: no QeComm, no handshake.
  std::memset(record->port_name, 0, sizeof record->port_name);
  comm_store(record->comm_pid, 0);
  ASSERT_TRUE(comm_monitor_read(port.c_str(), &a, false));
  EXPECT_EQ(comm_load(a.comm_pid), -1);
  EXPECT_EQ(comm_load(a.handshake), -1);
  EXPECT_EQ(std::string(a.port_name), port);
  // No memory at all: nothing runs.
  ASSERT_FALSE(comm_monitor_read((port + "x").c_str(), &a, false));
  EXPECT_EQ(comm_load(a.comm_pid), -1);
  EXPECT_EQ(comm_load(a.link_pid), -1);
  EXPECT_EQ(comm_load(a.handshake), -1);
  EXPECT_FALSE(comm_monitor_running(a));
}

}  // namespace
}  // namespace qe::link
