// QeComMonitor as a real process beside a Sarvint9 on the memory display,
// on a record the test writes; a child of the test plays the running QeComm.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "link/serial/comm_memory.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

QE_CHILD(comm_alive) {
  ::pause();
  return 0;
}

namespace qe::link::test {
namespace {

// The calls of one task in a saved API profile: its request records (the
// command's low byte and argument words) and its text lines, in order.
struct TracedCall {
  int command;  // -1 for a text line
  std::vector<int32_t> words;
  std::string line;
};

std::vector<TracedCall> traced_calls(const std::string& file, int task) {
  constexpr uint32_t kMarker = 0xFFEEDDCC;
  const std::vector<unsigned char> f = qe::test::read_file(file);
  auto get32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, &f[at], 4);
    return v;
  };
  std::vector<TracedCall> out;
  for (size_t at = 0; at + 12 <= f.size(); ++at) {
    if (get32(at) != kMarker || f[at + 5] != task) continue;
    const int kind = f[at + 4], count = f[at + 7];
    if (kind == qe::kTraceRequest && at + 12 + 4 * size_t(count) <= f.size()) {
      TracedCall c{f[at + 6], {}, {}};
      for (int i = 0; i < count; ++i) c.words.push_back(int32_t(get32(at + 12 + 4 * size_t(i))));
      out.push_back(c);
    } else if (kind == qe::kTraceLine && at + 12 + size_t(count) <= f.size()) {
      TracedCall c{-1, {}, {}};
      for (int i = 0; i + 1 < count; i += 2) c.line.push_back(char(f[at + 12 + size_t(i)]));
      out.push_back(c);
    }
  }
  return out;
}

using qe::test::poll_for;
constexpr std::chrono::seconds kPoll(30);
// Objects of the monitor's form.
enum : int {
  kPortName = 7, kCommStatus = 10, kStateText = 11, kConnectionTime = 14, kBytesSent = 18,
  kBaudRate = 23, kParity = 24, kGraphScale = 40, kProgress = 57,
};

class QeComMonitorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    port_ = "COM" + std::to_string(6000 + ::getpid() % 3000);
    CommSettings s;
    s.port = port_.c_str();
    s.baud_rate = 19200;
    record_ = comm_memory_prepare(s);
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    for (pid_t* p : {&monitor_, &comm_})
      if (*p > 0) {
        ::kill(*p, SIGCONT);
        ::kill(*p, SIGKILL);
        qe::test::wait_child(*p, 5000);
      }
    char name[QE_MODULE_NAME_MAX + 1];
    if (comm_memory_name(port_.c_str(), name, sizeof name)) qe_free_shared_memory(name);
  }
  // A QeComm that lives: its pid in the record.
  void comm_running() {
    comm_ = qe::test::spawn_child("comm_alive", {});
    ASSERT_GT(comm_, 0);
    comm_store(record_->comm_pid, comm_);
  }
  // A server of its own for each monitor: a client killed by the test may
  // leave its entry behind for a while.
  void start_server(const std::string& tag, std::vector<std::string> args = {}) {
    server_ = std::make_unique<qe::test::ServerGuard>(qe::test::unique_display("qcm" + tag), std::move(args));
    ASSERT_TRUE(view_.open(server_->display()));
  }
  void start_monitor(const std::string& port_argument) {
    log_ = dir_.file("monitor.log");
    monitor_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeComMonitor", "-s=" + port_argument},
                                       {{"QEDISPLAY", server_->display()}, {"SARVINT9", QE_BINARY_DIR}}, log_);
    ASSERT_GT(monitor_, 0);
    ASSERT_TRUE(view_.wait_for_task(monitor_, 30000)) << qe::test::slurp(log_);
  }
  // Connects the test as a program of the monitor's display.
  void connect() {
    ::setenv("QEDISPLAY", server_->display().c_str(), 1);
    ASSERT_GE(qe::test::connect_as("reader"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
  }
  void disconnect() {
    qe_deinit_appl();
    ::unsetenv("QEDISPLAY");
  }
  // The text the monitor's form shows in `object`, read from its resource.
  std::string shown(int object) {
    for (int32_t i = 1; i < view_.tasks(); ++i) {
      const task_entry* e = view_.entry(i);
      if (e->pid != monitor_ || e->resources[0] == 255) continue;
      if (qe__rs_change(e->resources[0]) < 0) return "<no resource>";
      char text[512] = {};
      qe_get_textA(0, object, text, 0);  // an empty text answers as missing
      return text;
    }
    return "<no task>";
  }
  // Waits until `object` shows `text`.
  bool shows(int object, const std::string& text) {
    std::string last;
    const bool ok = poll_for([&] { return (last = shown(object)) == text; }, kPoll);
    if (!ok) ADD_FAILURE() << "object " << object << " shows \"" << last << "\", not \"" << text << "\"";
    return ok;
  }
  // Ends the case's monitor, QeComm and server.
  void end_case() {
    disconnect();
    for (pid_t* p : {&monitor_, &comm_})
      if (*p > 0) {
        ::kill(*p, SIGKILL);
        qe::test::wait_child(*p, 5000);
        *p = -1;
      }
    view_.close();
    server_.reset();
  }
  bool hang_up_set() { return comm_load(record_->flags) & kCommStopRequest; }

  std::unique_ptr<qe::test::ServerGuard> server_;
  qe::test::AreaView view_;
  qe::test::TempDir dir_;
  std::string port_, log_;
  CommLinkRecord* record_ = nullptr;
  pid_t monitor_ = -1, comm_ = -1;
};

// The hang-up button's event (object 1) from another program of the display
// sets the stop request: while QeComm runs, and when QeComm ended while the
// monitor was held, so that the event is taken before the monitor notices.
TEST_F(QeComMonitorProgram, HangUpEventSetsTheStopRequest) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "QeComm ended" : "QeComm running");
    comm_store(record_->flags, 0);
    comm_running();
    start_server(ended ? "e" : "r");
    start_monitor(port_);
    ::setenv("QEDISPLAY", server_->display().c_str(), 1);
    ASSERT_GE(qe::test::connect_as("hangup"), 1);
    if (ended) {
      ASSERT_EQ(::kill(monitor_, SIGSTOP), 0);
      ::kill(comm_, SIGKILL);
      qe::test::wait_child(comm_, 5000);
      comm_ = -1;
    }
    // A held process may miss the wake-up (the call then answers -1); the
    // event is queued all the same, and the stop request below shows it came.
    const int sent = qe_send_task_event(monitor_, 1);
    if (!ended) ASSERT_GE(sent, 0);
    if (ended) ::kill(monitor_, SIGCONT);
    EXPECT_TRUE(poll_for([&] { return hang_up_set(); }, kPoll)) << qe::test::slurp(log_);
    qe_deinit_appl();
    ::unsetenv("QEDISPLAY");
    for (pid_t* p : {&monitor_, &comm_})
      if (*p > 0) {
        ::kill(*p, SIGKILL);
        qe::test::wait_child(*p, 5000);
        *p = -1;
      }
    view_.close();
    server_.reset();
  }
}

// What the form shows of a record the test wrote before the monitor
// started: each case its own record, monitor and server. A text that ends
// in "*" is matched up to there (the connection time goes on counting).
TEST_F(QeComMonitorProgram, ShowsTheRecord) {
  struct Shown {
    int object;
    std::string text;
  };
  struct Case {
    const char* name;
    std::function<void(CommLinkRecord*)> write;
    std::vector<Shown> shown;
    bool slash = false;  // "-s=/<port>"
  };
  const uint32_t now = qe_get_ticks();
  const Case cases[] = {
      {"counters and scale",
       [](CommLinkRecord* r) { comm_store(r->bytes_sent, 1234567); },
       {{kCommStatus, "QeComm running"}, {kBytesSent, "1 234 567"}, {kBaudRate, "19 200"}, {kGraphScale, "2 000"}}},
      {"next scale", [](CommLinkRecord* r) { comm_store(r->baud_rate, 19201); }, {{kGraphScale, "4 000"}}},
      {"hours", [&](CommLinkRecord* r) { comm_store(r->connection_start, int32_t(now - 3725000u)); },
       {{kConnectionTime, "1:02:0*"}}},
      {"minutes", [&](CommLinkRecord* r) { comm_store(r->connection_start, int32_t(now - 65000u)); },
       {{kConnectionTime, "0:01:0*"}}},
      {"unknown parity and state", [](CommLinkRecord* r) {
         comm_store(r->parity, 7);
         comm_store(r->state, 99);
       },
       {{kParity, "none"}, {kStateText, ""}, {kCommStatus, "QeComm running"}}},
      {"slash before the port", [](CommLinkRecord* r) { comm_store(r->bytes_sent, 42); }, {{kBytesSent, "42"}}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommSettings settings;
    settings.port = port_.c_str();
    settings.baud_rate = 19200;
    record_ = comm_memory_prepare(settings);
    ASSERT_NE(record_, nullptr);
    c.write(record_);
    comm_running();
    start_server("t" + std::to_string(n++));
    start_monitor(c.slash ? "/" + port_ : port_);
    connect();
    for (const Shown& s : c.shown) {
      if (!s.text.empty() && s.text.back() == '*') {
        const std::string lead = s.text.substr(0, s.text.size() - 1);
        std::string last;
        EXPECT_TRUE(poll_for([&] { return (last = shown(s.object)).rfind(lead, 0) == 0; }, kPoll)) << last;
      } else {
        shows(s.object, s.text);
      }
    }
    EXPECT_EQ(::kill(monitor_, 0), 0);
    end_case();
  }
}

// Progress shows 1 to 100 only: 0 and 101 leave the object empty.
TEST_F(QeComMonitorProgram, ProgressOutsideItsRangeShowsNothing) {
  comm_store(record_->state, 3);
  comm_running();
  start_server("p");
  start_monitor(port_);
  connect();
  // The scale is set after the monitor kept its first copy: changes from
  // here on are changes to it.
  ASSERT_TRUE(shows(kGraphScale, "2 000"));
  for (const auto& [progress, text] : std::vector<std::pair<int32_t, std::string>>{
           {50, "50 %"}, {101, ""}, {100, "100 %"}, {0, ""}}) {
    comm_store(record_->transfer_progress, progress);
    shows(kProgress, text);
  }
  end_case();
}

// The graph read from the running monitor's calls (the server keeps the API
// protocol): one point a full pass, 4 elements each, up to 100 points; after
// that every full pass scrolls one point, with the graph marked busy around
// the scroll and the grid moved back one step, home again every 5 points.
TEST_F(QeComMonitorProgram, GraphScrollsAfterHundredPointsAndItsGridComesBack) {
  comm_running();
  start_server("g", {"-proto"});
  start_monitor(port_);
  connect();
  ASSERT_TRUE(shows(kBaudRate, "19 200"));
  // Each new count is shown at the next full pass, which adds a point; an
  // event other than the monitor's own hurries the passes along.
  constexpr int kPoints = 112;
  for (int i = 1; i <= kPoints; ++i) {
    comm_store(record_->bytes_sent, i);
    std::string last;
    ASSERT_TRUE(poll_for(
        [&] {
          if ((last = shown(kBytesSent)) == std::to_string(i)) return true;
          qe_send_task_event(monitor_, 2);
          return false;
        },
        kPoll))
        << i << ": " << last;
  }
  int task = -1;
  for (int32_t t = 1; t < view_.tasks(); ++t)
    if (view_.entry(t)->pid == monitor_ && view_.entry(t)->registration_tick) task = t;
  ASSERT_GT(task, 0);
  ASSERT_EQ(qe_save_proto(dir_.file("monitor.api").c_str(), nullptr, 0), 1);
  const std::vector<TracedCall> calls = traced_calls(dir_.file("monitor.api"), task);

  constexpr int kSetAttr = 156, kSetGrid = 71, kGraph = 38, kBusy = 0x2000000;
  const std::string lead = std::string("\fqe_set_g_obj(0,") + std::to_string(kGraph) + ",";
  std::vector<int> counts, grid_phases;  // the grid's phases after the graph is full
  std::vector<std::string> around;       // busy marks and graph settings after it is full
  for (const TracedCall& c : calls) {
    const bool full = counts.size() >= 100;
    if (c.command == -1 && c.line.rfind(lead, 0) == 0) {
      counts.push_back(std::atoi(c.line.c_str() + c.line.rfind(',') + 1));
      if (full) around.push_back("graph");
    } else if (full && c.command == kSetGrid && c.words.size() == 9 && c.words[1] == kGraph) {
      grid_phases.push_back(-c.words[5]);
      around.push_back("grid");
    } else if (full && c.command == kSetAttr && c.words.size() == 4 && c.words[1] == kGraph && c.words[2] == kBusy) {
      around.push_back("busy " + std::to_string(c.words[3]));
    }
  }
  ASSERT_GE(counts.size(), size_t(kPoints) - 1) << "a point each full pass";
  for (size_t k = 0; k < counts.size(); ++k) EXPECT_EQ(counts[k], k < 100 ? 4 * int(k + 1) : 400) << k;
  const size_t scrolls = counts.size() - 100;
  ASSERT_EQ(grid_phases.size(), scrolls);
  for (size_t k = 0; k < scrolls; ++k) EXPECT_EQ(grid_phases[k], int(k + 1) % 5) << k;
  std::vector<std::string> expected;
  for (size_t k = 0; k < scrolls; ++k) expected.insert(expected.end(), {"busy 1", "grid", "busy 0", "graph"});
  EXPECT_EQ(around, expected);
  end_case();
}

}  // namespace
}  // namespace qe::link::test
