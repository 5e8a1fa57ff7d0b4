// Several handles on one serial port take turns; TCP handles need no turns.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/ovtcomm.h"

namespace {

using qe::test::Simulator;

bool open_handle(OVTCOMM& h, const std::string& uri, uint8_t src, uint8_t dst) {
  if (ovtcomm_open(&h, uri.c_str(), "LOCK") != 1) return false;
  if (!qe::test::eventually([&] { return ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED; }, 3000)) return false;
  return ovtcomm_setSrcDst(&h, src, dst) == 1;
}

TEST(PortLock, ExchangesOnOneLineNeverInterleave) {
  Simulator sim(Simulator::Line::Pty, {"delay=15"});
  ASSERT_TRUE(sim.running());
  ASSERT_EQ(ovtcomm_startup(), 1);
  OVTCOMM a{}, b{};
  ASSERT_TRUE(open_handle(a, sim.uri(), 1, 2));
  ASSERT_TRUE(open_handle(b, sim.uri(), 1, 3));
  auto run = [](OVTCOMM* h, int* ok) {
    const uint8_t data[40] = {};
    for (int i = 0; i < 8; ++i) *ok += ovtcomm_send(h, 1, data, sizeof data, nullptr, nullptr) == 1;
  };
  int ok_a = 0, ok_b = 0;
  std::thread ta(run, &a, &ok_a), tb(run, &b, &ok_b);
  ta.join();
  tb.join();
  EXPECT_EQ(ok_a, 8);
  EXPECT_EQ(ok_b, 8);
  // On the line: a request, its answer, the next request, ...
  const auto log = sim.log();
  for (auto& l : log) EXPECT_NE(l, "OVERLAP");
  ASSERT_EQ(log.size(), 32u);
  for (size_t i = 0; i < log.size(); i += 2) {
    ASSERT_EQ(log[i].rfind("5B", 0), 0u) << i << " " << log[i];
    ASSERT_EQ(log[i + 1].rfind("OUT 5D", 0), 0u) << i << " " << log[i + 1];
    EXPECT_EQ(log[i].substr(16, 4), log[i + 1].substr(4 + 16, 4)) << "message id at " << i;
  }
  ovtcomm_close(&a);
  ovtcomm_close(&b);
  ovtcomm_cleanup();
}

TEST(PortLock, UnaddressedHandleFailsAtOnceWhenTaken) {
  Simulator sim(Simulator::Line::Pty, {});
  ASSERT_TRUE(sim.running());
  ASSERT_EQ(ovtcomm_startup(), 1);
  OVTCOMM h{};
  ASSERT_TRUE(open_handle(h, sim.uri(), 0, 0));
  ASSERT_EQ(port_setUserData(&h.port, 1), 1);
  const uint32_t start = clock_getTick();
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), OVTCOMM_E_LOCK_FAILED);
  EXPECT_LT(clock_getTick() - start, uint32_t(OVTCOMM_LOCK_TIMEOUT)) << "the lock was not waited for";
  ASSERT_EQ(port_setUserData(&h.port, 0), 1);
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);
  uint32_t flag = 9;
  ASSERT_EQ(port_getUserData(&h.port, &flag), 1);
  EXPECT_EQ(flag, 0u);  // released after the exchange
  ovtcomm_close(&h);
  ovtcomm_cleanup();
}

TEST(PortLock, TcpIsNeverLocked) {
  Simulator sim(Simulator::Line::Tcp, {});
  ASSERT_TRUE(sim.running());
  ASSERT_EQ(ovtcomm_startup(), 1);
  OVTCOMM h{};
  ASSERT_TRUE(open_handle(h, sim.uri(), 0, 0));
  ASSERT_EQ(port_setUserData(&h.port, 1), 1);
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);
  ovtcomm_close(&h);
  ovtcomm_cleanup();
}

}  // namespace
