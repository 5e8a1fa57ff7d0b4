// Both ends of the display link as real processes: a Sarvint9 on the memory
// display with QeLinkS as its client, connected to a QeLinkC port session on
// loopback. The test looks into both areas.
#pragma once
#include <signal.h>

#include <string>
#include <vector>

#include "library/transport/api_area.h"
#include "link/station/links_station.h"
#include "tests/link/objectserver/qelinkc_support.h"
#include "tests/server/server_support.h"

namespace qe::link::test {

inline constexpr int kPairSafetyMs = 30000;  // a safety net only; steps go by sequence
inline constexpr int32_t kPairTaskIndexShift = 24;

class QeLinkPair : public QeLinkCProgram {
 protected:
  QeLinkPair() : station_display_(qe::test::unique_display("lkp")), server_(station_display_) {}

  void SetUp() override {
    QeLinkCProgram::SetUp();
    ASSERT_TRUE(station_.open(station_display_));
    port_ = free_port();
    linkc_ = start({"-port=" + std::to_string(port_), "-display=" + display_});
    // QeLinkS connects once QeLinkC listens; it retries on its own.
    ASSERT_TRUE(eventually([&] {
      const int fd = connect_to(port_);
      if (fd < 0) return false;
      ::close(fd);
      return true;
    }));
    links_log_ = dir_.file("qelinks.log");
    links_ = qe::test::start_process(
        {QE_BINARY_DIR "/bin/QeLinkS", "-host=127.0.0.1", "-port=" + std::to_string(port_), "-user=u",
         "-password=right", "-debug"},
        {{"QEDISPLAY", station_display_}, {"SARVINT9", install_.path()}, {"USER_PATH", dir_.path()}}, links_log_);
    ASSERT_GT(links_, 0);
    ASSERT_TRUE(eventually([&] { return station_index() > 0; })) << slurp(links_log_);
    ASSERT_TRUE(eventually([&] { return links_task_text(*station_.entry(station_index())) == "connected"; }))
        << slurp(links_log_) << slurp(log());
    ASSERT_TRUE(logged("Response time: ")) << slurp(log());
    ASSERT_TRUE(objectserver_.open(display_));
  }
  void TearDown() override {
    for (pid_t p : clients_) {
      ::kill(p, SIGKILL);
      qe::test::wait_child(p, 5000);
    }
    if (links_ > 0 && ::kill(links_, 0) == 0) {
      ::kill(links_, SIGKILL);
      qe::test::wait_child(links_, 5000);
    }
    QeLinkCProgram::TearDown();
  }

  // QeLinkS's task index at the station's server.
  int32_t station_index() {
    for (int32_t i = 1; i < station_.tasks(); ++i)
      if (station_.entry(i)->pid == links_ && station_.entry(i)->registration_tick) return i;
    return -1;
  }
  // The station's proxy of object-server process `pid`; -1 while none.
  int32_t proxy_of(pid_t pid) {
    const int32_t want = int32_t(pid) | station_index() << kPairTaskIndexShift;
    for (int32_t i = 1; i < station_.tasks(); ++i)
      if (station_.entry(i)->pid == want && station_.entry(i)->registration_tick) return i;
    return -1;
  }
  const task_entry* linkc_entry_of(pid_t pid) {
    for (int32_t i = 1; i < objectserver_.tasks(); ++i)
      if (objectserver_.entry(i)->pid == pid && objectserver_.entry(i)->registration_tick)
        return objectserver_.entry(i);
    return nullptr;
  }
  // A client of QeLinkC's display that has registered and has its proxy.
  pid_t start_client(const std::string& out, const std::string& scenario = "events") {
    const pid_t c = qe::test::spawn_child("pair_client", {out, scenario});
    clients_.push_back(c);
    EXPECT_TRUE(eventually([&] { return slurp(out).find("ready") != std::string::npos; })) << slurp(log());
    EXPECT_TRUE(eventually([&] { return proxy_of(c) > 0; })) << slurp(links_log_);
    return c;
  }
  int links_status() {
    const int status = qe::test::wait_child(links_, kPairSafetyMs);
    links_ = -1;
    return qe::test::exit_code(status);
  }

  std::string station_display_;
  qe::test::ServerGuard server_;
  qe::test::AreaView station_, objectserver_;
  qe::test::TempDir install_;
  long port_ = 0;
  pid_t linkc_ = -1, links_ = -1;
  std::string links_log_;
  std::vector<pid_t> clients_;
};

}  // namespace qe::link::test
