// The request loop inside a server area of this process: what an exchange
// leaves in the API protocol, and which requests are served, put back or
// refused while handlers and interactions run.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "library/core/fifo.h"
#include "library/trace/trace.h"
#include "platform/futex.h"
#include "platform/message_port.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/request_loop.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/core/window_stack.h"
#include "server/objects/task_registration.h"
#include "server/objects/tree_ops.h"
#include "server/win32/display_open.h"
#include "server/win32/windows.h"
#include "tests/server/protocol_lines.h"

namespace {

using namespace qe;

constexpr int32_t kFailure = static_cast<int32_t>(0xFF439EB2);

// The area of 8 task slots with the API protocol on, made once.
void ensure_area() {
  static bool made = false;
  if (made) return;
  made = true;
  ServerState& st = server_state();
  st.task_slots = 8;
  st.event_entries = 100;
  st.display = "rp" + std::to_string(getpid());
  static char name[] = "Sarvint9";
  static char log[] = "-log";
  static char* argv[] = {name, log, nullptr};
  create_api_area(2, argv);
  init_api_table();
  *server_area().ready_word() = 1;
  // Answers go to this process's own port.
  platform::port_open();
}

int32_t task_named(const char* name, int32_t pid) {
  ServerArea& a = server_area();
  for (int32_t i = 1; i < a.tasks(); ++i)
    if (a.entry(i)->pid != -1 && entry_name_is(*a.entry(i), name)) return i;
  register_task(name, pid, -1);
  for (int32_t i = 1; i < a.tasks(); ++i)
    if (a.entry(i)->pid != -1 && entry_name_is(*a.entry(i), name)) return i;
  return -1;
}

// A single request of `task`: command and arguments.
void put_request(int32_t task, int32_t command, std::initializer_list<int32_t> args) {
  task_module* m = server_area().module(task);
  m->header.command = command;
  m->header.count = static_cast<int32_t>(args.size());
  m->header.batch = 1;
  if (args.size()) std::memcpy(server_area().arguments(task), args.begin(), args.size() * sizeof(int32_t));
}

// Empties the request fifo and the pending list.
void drain_requests() {
  qe_fifo_header* fifo = server_area().request_fifo();
  int32_t index;
  while (qe_fifo_info(fifo) >= 4) qe_fifo_read(fifo, &index, 4);
  int32_t chosen = 0;
  ServingStates saved = serving_states();
  serving_states() = ServingStates{};
  while (take_pending_requests(&chosen) >= 0) {
  }
  serving_states() = saved;
}

std::vector<int32_t> queued_indices() {
  qe_fifo_header* fifo = server_area().request_fifo();
  std::vector<int32_t> out;
  int32_t index;
  while (qe_fifo_info(fifo) >= 4 && qe_fifo_read(fifo, &index, 4) == 4) out.push_back(index);
  return out;
}

using Record = qe::test::ProtoRecord;
using qe::test::saved_profile;

Record control(int kind, int task, int32_t a, int32_t b, int32_t c) { return Record{kind, 0, task, 3, {a, b, c}, {}}; }
Record line(const std::u16string& text) { return Record{kTraceLine, 0, 0, 0, {}, text}; }

// Whether `want` occurs in `records` in this order (other records between).
bool in_order(const std::vector<Record>& records, const std::vector<Record>& want) {
  size_t k = 0;
  for (const Record& r : records)
    if (k < want.size() && r == want[k]) ++k;
  return k == want.size();
}

// The scheduler state of a thread of this process ('S': sleeping).
char thread_state(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(in, line);
  size_t at = line.rfind(')');
  return at != std::string::npos && at + 2 < line.size() ? line[at + 2] : '?';
}

class ExchangeProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_area();
    task_entry* server = server_area().entry(0);
    server->proto_on = 13;  // a saved profile stops the trace: on again
    server->proto_mask = 0xFDFF;
    serving_states() = ServingStates{};
    task = task_named("Proto", getpid());
    ASSERT_GT(task, 0);
    drain_requests();
  }
  void TearDown() override {
    serving_states() = ServingStates{};
    server_state().mem_proto = false;
    drain_requests();
  }
  int32_t task = -1;
};

TEST_F(ExchangeProtocol, FailingAndBlockedRequestsLeaveTheServersRecords) {
  // A resource that is not loaded: qe_rs_change fails with "wrong ID or handle".
  constexpr int32_t kRsChange = 40, kFormDraw = 13;
  put_request(task, kRsChange, {77});
  EXPECT_EQ(run_task_request(task), 0);
  const int32_t* record = reinterpret_cast<const int32_t*>(server_area().arguments(0)) + 300;
  EXPECT_EQ(record[0], kRsChange);
  char word[16];
  std::snprintf(word, sizeof word, "0x%x", static_cast<unsigned>(record[1]));

  // A drawing request while an interaction holds a modal window is put back.
  ServingStates& s = serving_states();
  s.interaction_object = true;
  s.modal_window = true;
  put_request(task, kFormDraw, {0});
  EXPECT_EQ(run_task_request(task), -1);
  EXPECT_EQ(queued_indices(), std::vector<int32_t>{task});
  s = ServingStates{};

  std::u16string failed = u"\x9dqe_rs_change() failed, \"wrong ID or handle\", (";
  for (const char* p = word; *p; ++p) failed.push_back(static_cast<char16_t>(*p));
  failed += u")";
  const std::vector<Record> want = {
      control(8, task, 1, 0, 0),          control(44, task, kRsChange, 0, 1), control(45, task, -1, 0, 0),
      line(failed),                       control(9, task, 0, 0, 0),          line(u"\x9dqe_form_draw() blocked"),
  };
  std::vector<Record> got = saved_profile();
  EXPECT_TRUE(in_order(got, want)) << ::testing::PrintToString(got);
}

TEST_F(ExchangeProtocol, MemoryStatisticsAroundTheHandlerWithDbg3) {
  // Creating a resource allocates: the statistics after the handler differ.
  constexpr int32_t kRsCreat = 169;
  server_state().mem_proto = true;
  char* args = server_area().arguments(task);
  std::strcpy(args + 64, "statistics");
  put_request(task, kRsCreat, {server_area().pseudo(args + 64), task, 0});
  EXPECT_GE(run_task_request(task), 0);
  bool statistics = false;
  for (const Record& r : saved_profile())
    statistics = statistics || r.text.find(u"Memory -> blocks = ") != std::u16string::npos;
  EXPECT_TRUE(statistics);
}

TEST_F(ExchangeProtocol, AnAnswerThatCannotBePostedIsRecorded) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  int32_t lost = task_named("Lost", gone);
  ASSERT_GT(lost, 0);
  put_request(lost, 58, {});
  EXPECT_EQ(run_task_request(lost), 0);
  const std::string message = std::to_string(10000 + lost);
  const std::u16string lead = u"\x9dPostThreadMessage(" + std::u16string(message.begin(), message.end()) + u") failed, ";
  bool recorded = false;
  std::vector<Record> got = saved_profile();
  for (const Record& r : got) recorded = recorded || r.text.rfind(lead, 0) == 0;
  EXPECT_TRUE(recorded) << ::testing::PrintToString(got);
  server_area().entry(lost)->pid = -1;
}

// How an answer reaches its task depends on the task's mark in its answer
// word: a message to its port, nothing but the advanced word while it looks
// at the word, and a wake-up of the word once it sleeps there.
TEST_F(ExchangeProtocol, TheAnswerReachesTheTaskTheWayItWaits) {
  struct Case {
    int32_t mark;
    bool message;
  };
  constexpr int32_t kScreenSize = 62;
  for (const Case& c : {Case{0, true}, Case{QE_ANSWER_WATCHED, false}, Case{QE_ANSWER_ASLEEP, false}}) {
    SCOPED_TRACE(c.mark);
    answer_word* w = server_area().answer(task);
    platform::Message m;
    while (platform::peek_message(&m)) {
    }
    const uint32_t before = __atomic_load_n(&w->sequence, __ATOMIC_ACQUIRE);
    w->waiting = c.mark;
    // A sleeper that the answer does not wake would sleep its whole 10 s.
    std::atomic<pid_t> sleeper{0};
    std::atomic<bool> woken{false};
    std::thread asleep;
    if (c.mark == QE_ANSWER_ASLEEP) {
      asleep = std::thread([&] {
        sleeper = static_cast<pid_t>(syscall(SYS_gettid));
        auto t0 = std::chrono::steady_clock::now();
        while (__atomic_load_n(&w->sequence, __ATOMIC_ACQUIRE) == before &&
               std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
          platform::futex_wait(&w->sequence, before, 10000);
        woken = std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5);
      });
      while (sleeper == 0 || thread_state(sleeper) != 'S') std::this_thread::yield();
    }
    put_request(task, kScreenSize, {server_area().pseudo(server_area().arguments(task) + 64),
                                    server_area().pseudo(server_area().arguments(task) + 68)});
    EXPECT_EQ(run_task_request(task), 0);
    EXPECT_EQ(__atomic_load_n(&w->sequence, __ATOMIC_ACQUIRE), before + 1);
    if (asleep.joinable()) {
      asleep.join();
      EXPECT_TRUE(woken);
    }
    bool answered = false;
    while (platform::peek_message(&m)) answered = answered || m.message == 10000u + static_cast<uint32_t>(task);
    EXPECT_EQ(answered, c.message);
    w->waiting = 0;
  }
}

// Several tasks of this process; requests are answered to its own port.
class Admission : public ExchangeProtocol {
 protected:
  void SetUp() override {
    ExchangeProtocol::SetUp();
    other = task_named("Other", getpid());
    desk = task_named("ZuDiveriz", getpid());
    ASSERT_GT(other, 0);
    ASSERT_GT(desk, 0);
    set_current_task(task);
    error_word = -1;
  }
  void TearDown() override {
    window_stack().clear();
    if (rsc_ >= 0) rs_free(rsc_, task);
    server_area().entry(task)->current_resource = -1;
    set_current_task(0);
    error_word = -1;
    ExchangeProtocol::TearDown();
  }
  void queue(std::initializer_list<int32_t> tasks) {
    for (int32_t t : tasks) qe_fifo_write(server_area().request_fifo(), &t, 4);
  }
  int32_t next() {
    int32_t chosen = -1;
    take_pending_requests(&chosen);
    return chosen;
  }
  // A window of `task`'s own resource holding a list (object 1) and a text (2),
  // shown and with the list running an interaction.
  void start_list_interaction() {
    rsc_ = rs_creat("interaction", task, 0);
    ASSERT_GE(rsc_, 0);
    server_area().entry(task)->current_resource = rsc_;
    tree_ = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
    ASSERT_EQ(obj_insert(tree_, QE_L_BOX, 0, 1, nullptr, -1, -1), 1);
    ASSERT_EQ(obj_insert(tree_, QE_TEXT, 0, 2, nullptr, -1, -1), 2);
    window_rec shown;
    shown.tree = rsc().trees[tree_];
    shown.resource = rsc_;
    shown.task = task;
    window_stack().push_back(shown);
    serving_states().interaction_object = true;
    serving_states().interaction_record = find_obj(tree_, 1);
    ASSERT_NE(serving_states().interaction_record, nullptr);
  }
  int32_t other = -1, desk = -1, rsc_ = -1, tree_ = -1;
};

// Handlers for commands whose own ones come with the list and graphic calls.
class AdmissionOfObjectCalls : public Admission {
 protected:
  static constexpr int32_t kSetList = 47, kSetGObj = 9;
  void SetUp() override {
    Admission::SetUp();
    for (int32_t c : {kSetList, kSetGObj}) saved_[c == kSetGObj] = set_command_handler(c, [](Call&) { return 0; });
  }
  void TearDown() override {
    set_command_handler(kSetList, saved_[0]);
    set_command_handler(kSetGObj, saved_[1]);
    Admission::TearDown();
  }
  Handler saved_[2] = {};
};

TEST_F(Admission, TheDesktopIsServedFirst) {
  queue({other, task, desk});
  EXPECT_EQ(next(), desk);
  EXPECT_EQ(next(), other);
  EXPECT_EQ(next(), task);
  EXPECT_EQ(next(), -1);
}

TEST_F(AdmissionOfObjectCalls, AnInteractionPutsBackRequestsOnItsOwnObject) {
  start_list_interaction();
  put_request(task, kSetList, {tree_, 1, 0});
  EXPECT_EQ(run_task_request(task), kFailure);
  EXPECT_EQ(queued_indices(), std::vector<int32_t>{task});
  EXPECT_EQ(server_area().module(task)->header.batch, 1);  // the transmission runs again later
  std::vector<Record> got = saved_profile();
  EXPECT_TRUE(in_order(got, {line(u"\x9dqe_set_list() blocked")})) << ::testing::PrintToString(got);

  // Another object, or a drawing command the procedure permits, is served.
  struct Case {
    int32_t command, object;
    bool permit;
  } served[] = {{kSetList, 2, false}, {kSetGObj, 1, true}};
  for (const Case& c : served) {
    SCOPED_TRACE(c.command);
    serving_states().procedure_permit = c.permit;
    put_request(task, c.command, {tree_, c.object, 0});
    EXPECT_NE(run_task_request(task), kFailure);
    EXPECT_TRUE(queued_indices().empty());
  }

  // Once the window is gone the interaction is forgotten.
  window_stack().clear();
  put_request(task, kSetList, {tree_, 1, 0});
  EXPECT_NE(run_task_request(task), kFailure);
  EXPECT_FALSE(serving_states().interaction_object);
}

TEST_F(AdmissionOfObjectCalls, TheLastRefusedTaskWaitsWhileTheInteractionRuns) {
  start_list_interaction();
  put_request(task, kSetList, {tree_, 1, 0});
  ASSERT_EQ(run_task_request(task), kFailure);  // back in the fifo, and the last refused
  queue({other});
  // Chosen first, it goes back behind the others; nothing runs this step.
  EXPECT_EQ(next(), -1);
  EXPECT_EQ(next(), other);
  EXPECT_EQ(next(), -1);
  // The interaction ends: the task is served and no longer held back.
  serving_states().interaction_object = false;
  EXPECT_EQ(next(), task);
  serving_states().interaction_object = true;
  queue({task});
  EXPECT_EQ(next(), task);
}

// Inside a handler's nested pass only what cannot disturb it is admitted.
TEST_F(Admission, NestedPassRules) {
  constexpr int32_t kRsName = 58, kRsFree = 41, kDeinit = 174, kObjCopy = 117, kPopup = 138, kChangeGObj = 73;
  enum Who { kCurrent, kOther, kInteraction };
  struct Case {
    const char* what;
    Who who;
    int32_t command;
    bool error_pending, gesture_pump, gesture_performed;
    bool admitted;
  } cases[] = {
      {"another task's query", kOther, kRsName, false, false, false, true},
      {"the current task's query", kCurrent, kRsName, false, false, false, true},
      {"rs_free of a resource no window shows", kCurrent, kRsFree, false, false, false, true},
      {"deinit of the current task", kCurrent, kDeinit, false, false, false, false},
      {"obj_copy without a gesture", kCurrent, kObjCopy, false, false, false, false},
      {"obj_copy during a gesture", kCurrent, kObjCopy, false, false, true, true},
      {"popup menu without the gesture pump", kOther, kPopup, false, false, false, false},
      {"popup menu while the gesture pump runs", kOther, kPopup, false, true, false, true},
      {"the interaction task's graphic change", kInteraction, kChangeGObj, false, false, false, false},
      {"the interaction task's query", kInteraction, kRsName, false, false, false, false},
      {"any query while an error is pending", kOther, kRsName, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t asking = c.who == kOther ? other : task;
    ServingStates& s = serving_states();
    s = ServingStates{};
    s.executing = true;
    s.gesture_pump = c.gesture_pump;
    s.gesture_performed = c.gesture_performed;
    s.interaction_task = c.who == kInteraction ? task : -1;
    set_current_task(task);
    error_word = c.error_pending ? 0x0F000001 : -1;
    put_request(asking, c.command, {99, -1, 0, 0});
    const int32_t r = run_task_request(asking);
    EXPECT_EQ(r != kFailure, c.admitted) << r;
    EXPECT_EQ(queued_indices(), c.admitted ? std::vector<int32_t>{} : std::vector<int32_t>{asking});
    if (c.command == kPopup) {
      EXPECT_EQ(s.popup_refused, !c.admitted);
    }
  }
}

// rs_free waits in a nested pass while a window shows the resource it names.
TEST_F(Admission, NestedRsFreeOfAShownResourceWaits) {
  constexpr int32_t kRsFree = 41;
  obj_rec tree[2]{};
  tree[0].typ = QE_FIRSTOBJECT;
  tree[1].typ = QE_END_OF_TREE;
  struct Case {
    const char* what;
    int32_t shown, named, current;  // resource shown, the first argument, the task's current one
    bool admitted;
  } cases[] = {
      {"another resource shown", 98, 99, 5, true},
      {"the resource named shown", 99, 99, 5, false},
      {"the current resource shown", 99, -1, 99, false},
      {"the current resource not shown", 98, -1, 99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_stack().assign(2, window_rec{});
    window_stack()[1].tree = tree;
    window_stack()[1].resource = c.shown;
    serving_states() = ServingStates{};
    serving_states().executing = true;
    set_current_task(task);
    server_area().entry(task)->current_resource = c.current;
    error_word = -1;
    put_request(task, kRsFree, {c.named, -1});
    const int32_t r = run_task_request(task);
    EXPECT_EQ(r != kFailure, c.admitted) << r;
    EXPECT_EQ(queued_indices(), c.admitted ? std::vector<int32_t>{} : std::vector<int32_t>{task});
  }
}

TEST_F(ExchangeProtocol, WindowsOpenAndCloseInTheProtocol) {
  static char name[] = "Sarvint9", ram[] = "-ram", vga[] = "-vga=800x600";
  char* argv[] = {name, ram, vga, nullptr};
  ASSERT_EQ(open_windows_display(3, argv), 0);
  const platform::WindowId w = OpenWindow(1, 2, 3, 4, 0, kModeNormal, nullptr, 7);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(CloseWindow(w), 0);
  EXPECT_EQ(close_display(), 1);

  auto text = [](const std::string& s) {
    std::u16string u;
    for (unsigned char c : s) u.push_back(c);
    return line(u);
  };
  char opened[64], closing[32];
  std::snprintf(opened, sizeof opened, "\x9dOpenWindow() = 0x%x, DC = 0x1", unsigned(w));
  std::snprintf(closing, sizeof closing, "\x0c" "CloseWindow(0x%x)", unsigned(w));
  const std::vector<Record> want = {
      text("\x0cOpenWindow(x=1,y=2,w=3,h=4,parent=0x0,parent_id=7,mode=0x0)"), text(opened), text(closing),
      text("\x9d" "CloseWindow() done"),
  };
  std::vector<Record> got = saved_profile();
  EXPECT_TRUE(in_order(got, want)) << ::testing::PrintToString(got);
}

}  // namespace
