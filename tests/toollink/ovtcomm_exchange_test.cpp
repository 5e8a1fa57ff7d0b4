// Exchanges with the simulated tool over TCP and over a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/toollink/toollink_support.h"
#include "toollink/ovtcomm.h"
#include "toollink/payload_records.h"

namespace {

using qe::test::Simulator;
using qe::test::SyslogListener;

class Exchange : public ::testing::TestWithParam<Simulator::Line> {
 protected:
  void start(std::vector<std::string> scenario) {
    sim = std::make_unique<Simulator>(GetParam(), std::move(scenario));
    ASSERT_TRUE(sim->running());
    ASSERT_TRUE(syslog.opened());
    ASSERT_EQ(ovtcomm_startup(), 1);
    ASSERT_EQ(DataPackInit(), 0);
    ASSERT_EQ(ovtcomm_open(&h, sim->uri().c_str(), "TOOL"), 1);
    ASSERT_TRUE(qe::test::eventually([&] { return ovtcomm_portStatus(&h) & PORT_STATUS_CONNECTED; }, 3000));
    ASSERT_EQ(ovtcomm_setSrcDst(&h, 1, 2), 1);
  }
  void TearDown() override {
    ovtcomm_close(&h);
    ovtcomm_cleanup();
    DataPackClean();
  }
  bool tcp() const { return GetParam() == Simulator::Line::Tcp; }
  // Requests ('[') in the simulator's log.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    for (auto& l : sim->log())
      if (l.rfind("5B", 0) == 0) out.push_back(l);
    return out;
  }

  SyslogListener syslog;
  std::unique_ptr<Simulator> sim;
  OVTCOMM h{};
};

TEST_P(Exchange, OkReplyIsConverted) {
  start({});
  COMM_CONNECT c{};
  c.infoType = COMM_INFO_TYPE_HWTYPE;
  COMM_CONNECT_R r{};
  uint32_t len = sizeof r;
  ASSERT_EQ(ovtcomm_send(&h, COMM_CMD_CONNECT, &c, sizeof c, &r, &len), 1);
  EXPECT_EQ(len, 132u);
  EXPECT_STREQ(r.toolSerial, "12345678");
  EXPECT_EQ(r.ver.unVer.ver, 0x0003020Au);
  EXPECT_EQ(r.ulSNumber, 4711u);
  EXPECT_EQ(r.usHwType, 0x0102);
  const uint8_t master[4] = {0x11, 0x22, 0x33, 0x44};  // no table names it: as received
  EXPECT_EQ(std::memcmp(&r.masterID, master, 4), 0);
}

TEST_P(Exchange, ErrorReplyIsCopied) {
  start({"error=41:5"});
  uint8_t time[8] = {};
  COMM_ERROR_R e{};
  uint32_t len = sizeof e;
  EXPECT_EQ(ovtcomm_send(&h, COMM_CMD_SET_TIME, time, sizeof time, &e, &len), OVTCOMM_E_CMD_ERR);
  EXPECT_EQ(len, 12u);
  EXPECT_EQ(e.usErrorCode, 5);
  EXPECT_EQ(e.ulToolLocks, 0x01020304u);
  EXPECT_EQ(e.ulToolFlags, 0x0A0B0C0Du);
}

TEST_P(Exchange, ReplyTooLongForTheBuffer) {
  start({"reply-len=50:40", "reply-len=51:1025"});
  uint8_t buf[16];
  std::memset(buf, 0xCC, sizeof buf);
  uint32_t len = sizeof buf;
  EXPECT_EQ(ovtcomm_send(&h, 50, nullptr, 0, buf, &len), OVTCOMM_E_RPL_BUF_SMALL);
  EXPECT_EQ(len, 16u);
  for (uint8_t b : buf) EXPECT_EQ(b, 0xCC);

  ASSERT_EQ(ovtcomm_setMsgLength(&h, 2000), 1);
  const DATAPACK cmd = DataPackLock(DATAPACK_MODE_SET), rpl = DataPackLock(DATAPACK_MODE_GET);
  EXPECT_EQ(ovtcomm_sendDataPack(&h, 51, cmd, rpl), OVTCOMM_E_RPL_BUF_SMALL);
  EXPECT_EQ(DataPackGetLen(rpl), 0);
}

TEST_P(Exchange, DataPackReplyStored) {
  start({"reply-len=51:30"});
  const DATAPACK cmd = DataPackLock(DATAPACK_MODE_SET), rpl = DataPackLock(DATAPACK_MODE_GET);
  EXPECT_EQ(ovtcomm_sendDataPack(&h, 51, cmd, rpl), 1);
  ASSERT_EQ(DataPackGetLen(rpl), 30);
  EXPECT_EQ(DataPackGetPtr(rpl)[29], static_cast<uint8_t>(29 * 3 + 1));
  EXPECT_EQ(ovtcomm_sendDataPack(&h, 51, cmd, 90), -5);
}

TEST_P(Exchange, SessionMatching) {
  start({"reply-session=77"});
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);  // session 0 takes any
  sim.reset();
  TearDown();
  start({"wrong-session=1"});
  ASSERT_EQ(ovtcomm_setSessionID(&h, 5), 1);
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(requests().size(), 1u);  // the right reply came within the first wait
}

TEST_P(Exchange, SilentToolGetsEveryRetry) {
  start({"silent=5"});
  ASSERT_EQ(ovtcomm_setRetryCnt(&h, 2), 1);
  ASSERT_EQ(ovtcomm_setTimeout(&h, 20), 1);
  ASSERT_EQ(ovtcomm_setMode(&h, OVTCOMM_MODE_LOG_SENDMSG), 1);
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), OVTCOMM_E_READ_TIMEOUT);
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], sent[1]);  // the same frame, the same message id
  EXPECT_EQ(sent[1], sent[2]);
  std::vector<std::string> seen;
  EXPECT_TRUE(syslog.wait_for("failed. Error -60 - TOOL", 1000, &seen));
  int retries = 0;
  for (auto& m : seen) {
    if (m.find("failed retry ") == std::string::npos) continue;
    ++retries;
    EXPECT_NE(m.find("ovtcomm_sendMsg: Command: 0x01 Message ID: 0x"), std::string::npos) << m;
    EXPECT_NE(m.find("Session ID: 0x00 failed retry " + std::to_string(retries) + " - TOOL"), std::string::npos) << m;
  }
  EXPECT_EQ(retries, 3);
}

TEST_P(Exchange, NoiseBeforeThePreambleAndBadChecks) {
  start({"garbage=00112233", "badcrc=1"});
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(syslog.wait_for("ovtcomm_recvMsg: CRC failed - TOOL", 1000));
}

TEST_P(Exchange, LengthAboveTheLimitFailsTheCheck) {
  start({"overlong=1"});
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(syslog.wait_for("ovtcomm_recvMsg: CRC failed - TOOL", 1000));
}

TEST_P(Exchange, HeaderCutShort) {
  start({"cut-header=5"});
  ASSERT_EQ(ovtcomm_setTimeout(&h, 30), 1);
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), OVTCOMM_E_READ_TIMEOUT);
  // A serial read gives what arrived; a TCP read waits for all or nothing.
  EXPECT_TRUE(syslog.wait_for(tcp() ? "ovtcomm_recvMsg: read timeout - TOOL"
                                    : "ovtcomm_recvMsg: Hdr, got only 4 bytes - TOOL",
                              1000));
}

int g_offered = 0;
uint8_t g_offered_cmd = 0;
int count_offers(T_MSG* request, T_MSG*, void*) {
  ++g_offered;
  g_offered_cmd = request->cmd;
  return 1;
}

TEST_P(Exchange, UnsolicitedRequests) {
  start({"unsolicited=50"});
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);
  // The answer: ']' from us (1) to the tool (2), command 255, no payload, its message id.
  const auto answered = [&] {
    for (auto& l : sim->log())
      if (l.rfind("5D0102FF0000", 0) == 0 && l.substr(16, 4) == "7777") return true;
    return false;
  };
  EXPECT_TRUE(qe::test::eventually(answered, 1000));

  sim.reset();
  TearDown();
  start({"unsolicited=221"});
  g_offered = 0;
  ASSERT_EQ(ovtcomm_setOnMsgFunc(&h, count_offers, nullptr), 1);
  EXPECT_EQ(ovtcomm_send(&h, 1, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(g_offered, 1);
  EXPECT_EQ(g_offered_cmd, 221);
  ::usleep(100000);
  for (auto& l : sim->log()) EXPECT_NE(l.rfind("5D", 0), 0u) << l;
}

INSTANTIATE_TEST_SUITE_P(Lines, Exchange, ::testing::Values(Simulator::Line::Tcp, Simulator::Line::Pty),
                         [](const auto& info) { return info.param == Simulator::Line::Tcp ? "Tcp" : "Pty"; });

}  // namespace
