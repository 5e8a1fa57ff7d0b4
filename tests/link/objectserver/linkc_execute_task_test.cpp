// One client's batch executed in QeLinkC's own area: bad requests get the
// server's error answer and protocol line without reaching the station, and
// the client is answered on its port, through its owner, or not at all when
// its process is gone. The station is the other end of a socket pair.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "library/qe_types.h"
#include "library/transport/commands.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_connect.h"
#include "link/objectserver/linkc_execute.h"
#include "link/objectserver/linkc_forward.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_program.h"
#include "link/objectserver/linkc_tasks.h"
#include "platform/message_port.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/objects/task_registration.h"
#include "tests/server/protocol_lines.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace qe;
using namespace qe::link;

constexpr int32_t kFailure = int32_t(0xff439eb2);
// Above any pid Linux hands out: never this process, which sits in slot 0.
constexpr int32_t kClientPid = 0x7f5434;
constexpr auto kBound = std::chrono::seconds(30);

// A client's process that waits on its message port for its answer and
// writes the message number into the file argv[0].
QE_CHILD(answer_waiter) {
  if (!platform::port_open()) return 2;
  qe::test::write_file(std::string(argv[0]) + ".ready", "1");
  platform::Message m;
  const auto end = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < end) {
    if (platform::wait_message(&m, 1000) != platform::Wait::Message || m.message < 10000) continue;
    qe::test::write_file(argv[0], std::to_string(m.message));
    return 0;
  }
  return 1;
}

struct Request {
  int32_t command;
  std::vector<int32_t> args;
  int32_t count = -1;  // -1: the arguments'
};

class LinkcExecuteTask : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QEDISPLAY", ("linkexec" + std::to_string(getpid())).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>("QeLinkC")};
    linkc_create_api_area(int(argv.size()), argv.data());
    // As the session does: the local copy is worked on with the server's handlers.
    if (!command_handler(65)) init_api_table();
  }
  static void TearDownTestSuite() {
    qe_shared_memory_close("qeapi");
    qe_free_shared_memory("qeapi");
  }
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
    link_keep_running(true);
    link_log_capture(true);
    linkc_setup(fd[0], nullptr);
    linkc_forward_state() = ForwardState();
    linkc_tasks().current = -1;
    slot = add_task(kClientPid);
  }
  void TearDown() override {
    for (int32_t t : tasks_) linkc_free_task(t);
    tasks_.clear();
    link_log_capture(false);
    ::close(fd[0]), ::close(fd[1]);
  }
  int32_t add_task(int32_t pid) {
    register_task("client", pid, -1);
    int32_t t = -1;
    for (int32_t i = 1; i < server_area().tasks() && t < 0; ++i)
      if (server_area().entry(i)->pid == pid) t = i;
    EXPECT_GT(t, 0);
    tasks_.push_back(t);
    std::memset(server_area().arguments(t), 0, size_t(server_area().data_size()));
    return t;
  }
  // Writes the batch into the task's module as the library queues it.
  void queue(int32_t task, const std::vector<Request>& batch) {
    char* h = reinterpret_cast<char*>(server_area().module(task));
    char* args = server_area().arguments(task);
    for (const Request& r : batch) {
      auto* hdr = reinterpret_cast<request_header*>(h);
      hdr->command = r.command;
      hdr->count = r.count >= 0 ? r.count : int32_t(r.args.size());
      std::memcpy(args, r.args.data(), r.args.size() * 4);
      last_ = hdr;
      h = args + 4 * hdr->count + 4;  // the size of a request without its own rule
      args = h + sizeof(request_header);
    }
    server_area().module(task)->header.batch = int32_t(batch.size());
    server_area().busy()[task] = 1;
  }
  // The station's answer to the command, waiting on the link before it is asked.
  void station_answers(uint32_t command) {
    const uint8_t body[] = {0, 0, kClientPid & 0xff, (kClientPid >> 8) & 0xff, kClientPid >> 16, 0, uint8_t(command), 0, 0, 0, 0, 0, 0, 0};
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06ld", long(sizeof body));
    ASSERT_EQ(::write(fd[1], digits, 6), 6);
    ASSERT_EQ(::write(fd[1], body, sizeof body), ssize_t(sizeof body));
  }
  // The next frame QeLinkC sent: its records.
  std::vector<uint8_t> frame() {
    char digits[7] = {};
    if (::recv(fd[1], digits, 6, MSG_WAITALL) != 6) return {};
    std::vector<uint8_t> body(size_t(std::atol(digits)));
    if (::recv(fd[1], body.data(), body.size(), MSG_WAITALL) != ssize_t(body.size()) || body.size() < 6) return {};
    return std::vector<uint8_t>(body.begin() + 6, body.end());
  }
  const int32_t* error_record() const { return reinterpret_cast<const int32_t*>(server_area().arguments(0)) + 300; }
  // True when QeLinkC has sent nothing to the station.
  bool station_heard_nothing() {
    pollfd p{fd[1], POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }

  // The client reads the batch's result from its last request.
  int32_t batch_result() const { return last_ ? last_->count : 0; }

  int fd[2] = {-1, -1};
  int32_t slot = -1;
  std::vector<int32_t> tasks_;
  request_header* last_ = nullptr;
};

// The requests the server itself refuses: QeLinkC answers them the same way,
// and the station never hears of them.
TEST_F(LinkcExecuteTask, BadRequestsGetTheServersErrorAnswer) {
  // Requests of 255 arguments placed one after another until the next one
  // would reach past the task's argument area.
  std::vector<Request> past_the_area;
  const long step = 4 * 255 + 4 + long(sizeof(request_header));
  for (long room = server_area().data_size(); room >= 4 * 255; room -= step) past_the_area.push_back({39, {}, 255});
  past_the_area.push_back({39, {}, 255});
  const struct {
    const char* what;
    std::vector<Request> batch;
    int32_t command, count;
  } cases[] = {
      {"an argument count past the area", past_the_area, 39, 255},
      {"a text outside the client's module", {{52, {0, 5, 0x7ff00000, 0}}}, 52, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qe::test::ProtocolLines protocol;
    queue(slot, c.batch);
    linkc_execute_task(slot);
    EXPECT_EQ(error_record()[0], c.command);
    EXPECT_EQ(error_record()[1] & 0xff, kWrongAddress);
    EXPECT_EQ(error_record()[2], std::min(c.count, 20));
    EXPECT_EQ(batch_result(), kFailure);
    EXPECT_EQ(server_area().module(slot)->header.status, 2);
    EXPECT_EQ(server_area().busy()[slot], 0);
    EXPECT_TRUE(station_heard_nothing());
    char name[QE_FUNCTION_NAME_SIZE] = {};
    qe_get_function_name(c.command, name);
    const std::vector<std::string> lines = protocol.lines();
    const bool logged = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l[0] == char(0x9d) && l.find(std::string(name) + "() failed, ") != std::string::npos &&
             l.ends_with(")");
    });
    EXPECT_TRUE(logged) << ::testing::PrintToString(lines);
  }
}

// 108 without the station's image lists: the protocol names the call, the
// error text of its number and the error word.
TEST_F(LinkcExecuteTask, AFailedCommandWritesItsProtocolLine) {
  qe::test::ProtocolLines protocol;
  queue(slot, {{108, {1, 2, 0, 0, 0, 0, 0}}});
  linkc_execute_task(slot);
  char name[QE_FUNCTION_NAME_SIZE] = {}, text[QE_FUNCTION_NAME_SIZE] = {};
  qe_get_function_name(108, name);
  qe_get_function_name(QE_ERROR_TEXT_BASE + 0x13, text);
  const std::vector<std::string> lines = protocol.lines();
  const std::string tail = std::string(name) + "() failed, " + text + " (0x73113)";
  const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(tail); });
  ASSERT_NE(line, lines.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ((*line)[0], char(0x9d)) << "the exit marker leads";
  EXPECT_EQ(server_area().module(slot)->header.count, kFailure);
  EXPECT_TRUE(station_heard_nothing());
}

// A client that waits on its port gets message 10000 + its index; a task
// number above 0xFFFFFF is no process: its owner is answered.
TEST_F(LinkcExecuteTask, AClientWaitingOnItsPortIsAnsweredThere) {
  const struct {
    const char* what;
    bool through_owner;
  } cases[] = {{"its own process", false}, {"its owner process", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qe::test::TempDir dir;
    const std::string out = dir.file("answer");
    const pid_t child = qe::test::spawn_child("answer_waiter", {out});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(qe::test::poll_for([&] { return access((out + ".ready").c_str(), F_OK) == 0; }, kBound));
    const int32_t task = add_task(c.through_owner ? int32_t(child | (1 << 24)) : child);
    if (c.through_owner) server_area().entry(task)->link_owner = child;
    queue(task, {{39, {}}});
    linkc_execute_task(task);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(child, 30000)), 0);
    const std::vector<std::string> got = qe::test::read_lines(out);
    EXPECT_EQ(got, std::vector<std::string>{std::to_string(10000 + task)});
  }
}

// Queued records wait for the next answered command or the idle loop, unless
// more than 1000 bytes are pending when the batch ends: then they leave at
// once, on a link that asked for it as command 4, which takes them along.
TEST_F(LinkcExecuteTask, ABatchOfMoreThanAThousandBytesIsSentAtItsEnd) {
  std::vector<int32_t> fourteen(14, 7);
  const struct {
    const char* what;
    int requests;  // of command 6 with 14 slots: a record of 60 bytes
    bool flush_by_command;
    bool sent;
  } cases[] = {
      {"960 bytes wait", 16, false, false},
      {"1200 bytes leave", 20, false, true},
      {"1200 bytes leave with command 4", 20, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    linkc_program().request.flags = c.flush_by_command ? 0x10 : 0;
    if (c.flush_by_command) station_answers(4);
    queue(slot, std::vector<Request>(size_t(c.requests), Request{6, fourteen}));
    linkc_execute_task(slot);
    ASSERT_EQ(!station_heard_nothing(), c.sent);
    if (!c.sent) continue;
    const std::vector<uint8_t> records = frame();
    EXPECT_EQ(records.size(), size_t(60 * c.requests + (c.flush_by_command ? 4 : 0)));
    uint32_t last = 0;
    if (records.size() >= 4) std::memcpy(&last, records.data() + records.size() - 4, 4);
    EXPECT_EQ(last == 4, c.flush_by_command);
  }
  linkc_program().request.flags = 0;
}

// The process of a client has ended before its answer: the loop goes on and
// the next client is served.
TEST_F(LinkcExecuteTask, AClientThatDiedBeforeItsAnswerHoldsNothingUp) {
  const pid_t child = qe::test::spawn_child("answer_waiter", {"/nonexistent/answer"});
  ASSERT_GT(child, 0);
  ::kill(child, SIGKILL);
  qe::test::wait_child(child, 30000);
  const int32_t gone = add_task(child);
  queue(gone, {{39, {}}});
  linkc_execute_task(gone);
  EXPECT_EQ(server_area().module(gone)->header.status, 2);
  EXPECT_EQ(server_area().busy()[gone], 0);
  queue(slot, {{39, {}}});
  linkc_execute_task(slot);
  EXPECT_EQ(server_area().module(slot)->header.status, 2);
  EXPECT_NE(server_area().module(slot)->header.count, kFailure);
}

}  // namespace
