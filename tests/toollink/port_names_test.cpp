// Port names, timers, and calls with bad handles and counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/toollink/toollink_support.h"
#include "toollink/port.h"

namespace {

struct NameCase {
  const char* name;
  int result;
  uint32_t type;
  uint32_t com;  // serial: port; IP: remote port
  uint32_t rate;
  uint32_t handshake;
  const char* host;
};

const NameCase kNames[] = {
    {"COM3", 1, PORT_TYPE_SERIAL, 3, 57600, SER_HSMODE_RTSON, ""},
    {"COM3:38400$HS=OFF", 1, PORT_TYPE_SERIAL, 3, 38400, SER_HSMODE_OFF, ""},
    {"serial://COM0:115200;HS=ON", 1, PORT_TYPE_SERIAL, 0, 115200, SER_HSMODE_ON, ""},
    {"COM255:256000", 1, PORT_TYPE_SERIAL, 255, 256000, SER_HSMODE_RTSON, ""},
    {"COM7:14400;HS=RTSON", 1, PORT_TYPE_SERIAL, 7, 14400, SER_HSMODE_RTSON, ""},
    // What the front end writes: no rate before the handshake.
    {"COM3;HS=RTSON", 1, PORT_TYPE_SERIAL, 3, 57600, SER_HSMODE_RTSON, ""},
    {"COM3;HS=OFF", 1, PORT_TYPE_SERIAL, 3, 57600, SER_HSMODE_OFF, ""},
    {"COM3;OFF", 1, PORT_TYPE_SERIAL, 3, 57600, SER_HSMODE_OFF, ""},
    {"COM3:1000", -1, 0, 0, 0, 0, ""},
    {"COM256", -1, 0, 0, 0, 0, ""},
    {"COM", -1, 0, 0, 0, 0, ""},
    {"COM3:", -1, 0, 0, 0, 0, ""},
    {"COM3:38400;HS=MAYBE", -1, 0, 0, 0, 0, ""},
    {"COM3:38400;OFF", -1, 0, 0, 0, 0, ""},
    {"COM3;HS=", -1, 0, 0, 0, 0, ""},
    {"COMX", -1, 0, 0, 0, 0, ""},
    {"serial://tcp3", -1, 0, 0, 0, 0, ""},
    {"192.168.0.10", 1, PORT_TYPE_TCP, 4001, 0, 0, "192.168.0.10"},
    {"tcp://192.168.0.10:5000", 1, PORT_TYPE_TCP, 5000, 0, 0, "192.168.0.10"},
    {"tcp://1.2.3.4:65535", 1, PORT_TYPE_TCP, 65535, 0, 0, "1.2.3.4"},
    {"tcp://1.2.3.4:65536", -1, 0, 0, 0, 0, ""},
    {"tcp://1.2.3.4:", -1, 0, 0, 0, 0, ""},
    {"tcp://1.2.3.4:12x", -1, 0, 0, 0, 0, ""},
    {"tcp://:4001", -1, 0, 0, 0, 0, ""},
    {"udp://10.0.0.1:7000", 1, PORT_TYPE_UDP, 7000, 0, 0, "10.0.0.1"},
};

TEST(PortNames, Split) {
  for (const auto& c : kNames) {
    PORT_SPLIT_URI s;
    std::memset(&s, 0x55, sizeof s);
    ASSERT_EQ(port_splitUri(c.name, &s), c.result) << c.name;
    if (c.result != 1) continue;
    EXPECT_EQ(s.enType, c.type) << c.name;
    if (c.type == PORT_TYPE_SERIAL) {
      EXPECT_EQ(s.stSerial.ucPort, c.com) << c.name;
      EXPECT_EQ(s.stSerial.ulBaudrate, c.rate) << c.name;
      EXPECT_EQ(s.stSerial.enHandshake, c.handshake) << c.name;
    } else {
      EXPECT_STREQ(s.stIP.acRemoteIP, c.host) << c.name;
      EXPECT_EQ(s.stIP.usRemotePort, c.com) << c.name;
      EXPECT_STREQ(s.stIP.acLocalIP, "0.0.0.0") << c.name;
      EXPECT_EQ(s.stIP.usLocalPort, 0) << c.name;
    }
  }
}

TEST(PortNames, UdpLocalPart) {
  PORT_SPLIT_URI s{};
  ASSERT_EQ(port_splitUri("udp://10.0.0.1;10.0.0.2:6000", &s), 1);
  EXPECT_STREQ(s.stIP.acRemoteIP, "10.0.0.1");
  EXPECT_EQ(s.stIP.usRemotePort, PORT_DEFAULT_PORT);
  EXPECT_STREQ(s.stIP.acLocalIP, "10.0.0.2");
  EXPECT_EQ(s.stIP.usLocalPort, 6000);
}

TEST(PortNames, EveryAcceptedRate) {
  for (uint32_t rate : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u, 56000u, 57600u,
                        115200u, 128000u, 256000u}) {
    PORT_SPLIT_URI s{};
    const std::string name = "COM1:" + std::to_string(rate);
    ASSERT_EQ(port_splitUri(name.c_str(), &s), 1) << name;
    EXPECT_EQ(s.stSerial.ulBaudrate, rate);
  }
  for (uint32_t rate : {0u, 50u, 230400u, 1000000u}) {
    PORT_SPLIT_URI s{};
    const std::string name = "COM1:" + std::to_string(rate);
    EXPECT_EQ(port_splitUri(name.c_str(), &s), -1) << name;
  }
}

TEST(PortNames, ResolveTakesDottedAddressesOnly) {
  uint32_t a = 0;
  EXPECT_EQ(port_resolveHost("127.0.0.1", &a), 1);
  EXPECT_EQ(a, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(port_resolveHost("localhost", &a), -1);
  EXPECT_EQ(port_resolveHost("1.2.3", &a), -1);
}

// What port_open makes of names that cannot be opened; none takes a slot.
TEST(PortOpen, RefusedNames) {
  ASSERT_EQ(port_startup(), 1);
  const std::string long_name(256, '1');
  const struct {
    const char* name;
    int result;
  } cases[] = {{"COM3:1000", -1},           {"COM256", -1},       {"tcp://1.2.3.4:65536", -1},
               {"udp://10.0.0.1:7000", -1}, {long_name.c_str(), -2}, {nullptr, -1}};
  for (const auto& c : cases) {
    PORT_HANDLE h = 1234;
    EXPECT_EQ(port_open(&h, c.name), c.result) << (c.name ? c.name : "(null)");
    EXPECT_EQ(h, 1234u);
  }
  PORT_HANDLE h = 0;
  EXPECT_EQ(port_getStatus(&h), -4);  // slot 0 stayed free
  EXPECT_EQ(port_open(nullptr, "COM3"), -1);
  port_cleanup();
}

TEST(PortCalls, BadHandlesAndCounts) {
  ASSERT_EQ(port_startup(), 1);
  char buf[16];
  uint32_t n = 0;
  for (PORT_HANDLE bad : {PORT_HANDLE_LIMIT, 0x7FFFFFFFu, INVALID_PORT_HANDLE}) {
    PORT_HANDLE h = bad;
    EXPECT_EQ(port_read(&h, buf, 1, &n, clock_getTick(), 1), -2);
    EXPECT_EQ(port_write(&h, buf, 1, &n, 1), -2);
    EXPECT_EQ(port_close(&h), -2);
    EXPECT_EQ(port_reset(&h), -2);
    EXPECT_EQ(port_getStatus(&h), -2);
    EXPECT_EQ(port_forceSend(&h), -2);
    EXPECT_EQ(port_getPortString(&h, buf, sizeof buf), -2);
    EXPECT_EQ(port_flush(&h, 1), -1);
    EXPECT_EQ(port_wait(&h), -1);
    EXPECT_EQ(port_purge(&h), -1);
    EXPECT_EQ(port_getAvailBytes(&h), -1);
    EXPECT_EQ(port_getUserData(&h, &n), -1);
  }
  EXPECT_EQ(port_read(nullptr, buf, 1, &n, 0, 1), -2);
  EXPECT_EQ(port_flush(nullptr, 1), -1);

  PORT_HANDLE closed = 5u << 24;  // a slot without users
  EXPECT_EQ(port_read(&closed, buf, 1, &n, clock_getTick(), 1), -4);
  EXPECT_EQ(port_write(&closed, buf, 1, &n, 1), -4);
  EXPECT_EQ(port_flush(&closed, 1), -4);
  EXPECT_EQ(port_getAvailBytes(&closed), -4);
  EXPECT_EQ(port_close(&closed), -4);

  qe::test::TcpListener listener;
  PORT_HANDLE h = INVALID_PORT_HANDLE;
  ASSERT_EQ(port_open(&h, listener.uri().c_str()), 1);
  std::vector<char> big(131072);
  EXPECT_EQ(port_read(&h, big.data(), 0, &n, clock_getTick(), 1), -3);
  EXPECT_EQ(port_read(&h, big.data(), 131072, &n, clock_getTick(), 1), -3);
  EXPECT_EQ(port_write(&h, big.data(), 0, &n, 1), -3);
  EXPECT_EQ(port_write(&h, big.data(), 131072, &n, 1), -3);
  char name[64];
  EXPECT_EQ(port_getPortString(&h, name, sizeof name), static_cast<int>(listener.uri().size()));
  EXPECT_EQ(name, listener.uri());
  EXPECT_EQ(port_getPortString(&h, name, static_cast<uint32_t>(listener.uri().size())), -3);
  EXPECT_EQ(port_getConnectionType(&h), PORT_CONNECTION_TCP);
  EXPECT_EQ(port_close(&h), 1);
  EXPECT_EQ(h, INVALID_PORT_HANDLE);
  port_cleanup();
}

// Timers keep their span across the 32-bit wrap of the tick count.
TEST(Timers, RunningAndRest) {
  const struct {
    uint32_t start, length, now;
    bool running;
    uint32_t rest;
  } cases[] = {
      {1000, 500, 1000, true, 500},
      {1000, 500, 1499, true, 1},
      {1000, 500, 1500, false, 0},
      {1000, 500, 999, false, 0},              // before its start
      {1000, 0, 1000, false, 0},               // length 0 never runs
      {0xFFFFFF00u, 0x200, 0xFFFFFFFFu, true, 0x101},
      {0xFFFFFF00u, 0x200, 0x50, true, 0xB0},  // after the count wrapped
      {0xFFFFFF00u, 0x200, 0x100, false, 0},
      {0xFFFFFF00u, 0x200, 0x150, false, 0},
  };
  for (const auto& c : cases) {
    const TIMER t{c.start, c.length};
    EXPECT_EQ(qe::toollink::timer_running_at(t, c.now), c.running) << std::hex << c.start << " " << c.now;
    EXPECT_EQ(qe::toollink::timer_rest_at(t, c.now), c.rest) << std::hex << c.start << " " << c.now;
  }
  const TIMER running = timer_start(100);
  EXPECT_EQ(running.length, 1000u);
  EXPECT_TRUE(timer_isRunning(&running));
  EXPECT_GT(timer_getRestMSec(&running), 900u);
  EXPECT_EQ(timer_getTimeoutTime(&running), 100u);
  const TIMER expired{clock_getTick() - 5000, 1000};
  EXPECT_FALSE(timer_isRunning(&expired));
  EXPECT_EQ(timer_getRestMSec(&expired), 0u);
  const TIMER off = timer_reset();
  EXPECT_FALSE(timer_isActive(&off));
  EXPECT_FALSE(timer_isRunning(&off));
  EXPECT_TRUE(timer_isActive(&running));
}

TEST(Timers, TickConversion) {
  for (uint32_t ticks : {0u, 1u, 70u, 500u, 3000u, 400000000u}) {
    EXPECT_EQ(clock_MsecToTicks(clock_TicksToMsec(ticks)), ticks);
  }
  EXPECT_EQ(clock_TicksToMsec(70), 700u);
  EXPECT_EQ(clock_MsecToTicks(709), 70u);
}

TEST(Threads, JoinGivesExitCode) {
  CPT_THREAD_HANDLE t = nullptr;
  int seven = 7;
  ASSERT_EQ(CptThreadCreate([](void* p) { return *static_cast<int*>(p); }, &seven, &t, 0), 0);
  EXPECT_EQ(CptThreadJoin(&t), 7);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(CptThreadJoin(&t), 22);
  CPT_THREAD_HANDLE u = nullptr;
  ASSERT_EQ(CptThreadCreate([](void*) { CptThreadExit(3); return 0; }, nullptr, &u, 0), 0);
  EXPECT_EQ(CptThreadJoin(&u), 3);
}

}  // namespace
