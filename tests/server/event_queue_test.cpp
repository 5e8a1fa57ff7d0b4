// The event queue writer inside a server area of this process: the words it
// writes, merging, overflow, the flood guard, yields, routing and mirroring;
// and with client processes reading through the library.
#include "server/core/event_queue.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/trace/debug_channel.h"
#include "library/events/events.h"
#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/core/api_area_server.h"
#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/objects/task_registration.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/server/task_events.h"

namespace {

using namespace qe;

// Test doubles of the parts the writer reads.
struct Doubles {
  bool flags[320] = {};
  int32_t x = 0, y = 0;
  uint32_t buttons = 0;
  int32_t mode = 1;
  uint32_t modifiers = 0;
  bool held = false;
  bool long_press = false;
  int waits = 0;
  void (*on_wait)() = nullptr;
};
Doubles& dbl() {
  static Doubles d;
  return d;
}

void install_doubles() {
  dbl() = Doubles{};
  EventSources& s = event_sources();
  s = EventSources{};
  s.state_flag = [](int n, int op) {
    if (n < 0 || n >= 320) return 0;
    if (op == 1) dbl().flags[n] = true;
    if (op == 0) dbl().flags[n] = false;
    return dbl().flags[n] ? 1 : 0;
  };
  s.pointer = [](int32_t* x, int32_t* y) { *x = dbl().x, *y = dbl().y; };
  s.buttons = [] { return dbl().buttons; };
  s.pointer_mode = [] { return dbl().mode; };
  s.modifiers = [] { return dbl().modifiers; };
  s.object_held = [] { return dbl().held; };
  s.long_press = [] { return dbl().long_press; };
  s.wait = [](int32_t) {
    ++dbl().waits;
    if (dbl().on_wait) dbl().on_wait();
  };
  event_position() = EventPosition{};
}

// The server's area in this process, made once: 8 task slots of 100 events.
void ensure_area() {
  static bool made = false;
  if (made) return;
  made = true;
  server_state().task_slots = 8;
  server_state().event_entries = 100;
  static char name[] = "Sarvint9";
  static char* argv[] = {name, nullptr};
  create_api_area(1, argv);
  init_api_table();
  *server_area().ready_word() = 1;
  // Removing the last client ends the server, here this test process: a task
  // of an idle child that supervision never removes keeps the table from
  // emptying. The child ends with this process.
  pid_t keeper = fork();
  if (keeper == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (int fd : {0, 1, 2}) close(fd);
    pause();
    _exit(0);
  }
  register_task("DoRaruz", keeper, -1);
}

int32_t index_of(const char* name) {
  ServerArea& a = server_area();
  for (int32_t i = 1; i < a.tasks(); ++i)
    if (a.entry(i)->pid != -1 && entry_name_is(*a.entry(i), name)) return i;
  return -1;
}

// A task of this process's pid (so it counts as running).
int32_t add_task(const char* name) {
  register_task(name, getpid(), -1);
  return index_of(name);
}

void remove_tasks() {
  ServerArea& a = server_area();
  for (int32_t i = 1; i < a.tasks(); ++i)
    if (a.entry(i)->pid != -1 && !entry_name_is(*a.entry(i), "DoRaruz")) deinit_appl(i);
  for (int32_t i = 0; i < a.tasks(); ++i) a.busy()[i] = 0;
}

std::vector<raw_event> queued(int32_t task) {
  return test::task_events(task);
}

int32_t post(int32_t task, int32_t tree, int32_t code, int32_t key = -1) {
  return post_task_event(task, tree, code, key, -1, -1, -1, -1, -1, -1, -1);
}

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_area();
    remove_tasks();
    install_doubles();
    task = add_task("Reader");
    ASSERT_GT(task, 0);
  }
  void TearDown() override {
    remove_tasks();
    event_sources() = EventSources{};
  }
  int32_t task = -1;
};

TEST_F(Writer, ShortFormCarriesEveryWord) {
  dbl().x = 100, dbl().y = 50, dbl().buttons = kButtonLeft | kButtonRight;
  event_position().x1 = 7, event_position().y1 = 8;
  EXPECT_EQ(post_task_event(task, 3, 7, 0x41, -1, 2, 5, 9, 11, 12, 1), 1);
  auto q = queued(task);
  ASSERT_EQ(q.size(), 1u);
  const int32_t* w = q[0].w;
  EXPECT_EQ(w[0], 0x00030007);
  EXPECT_EQ(w[1], 1);  // resource 0, a double click
  EXPECT_EQ(w[2], 9);
  EXPECT_EQ(w[3], -1);
  EXPECT_EQ(w[4], event_pair(2, 5));
  EXPECT_EQ(w[5], event_pair(7, 8));
  EXPECT_EQ(w[6], 0x41);
  EXPECT_EQ(w[7], -1);
  EXPECT_EQ(w[8], event_pair(11, 12));
  EXPECT_EQ(w[9], event_pair(100, 50));  // dest_tree >= 0: minus the drawing origin (none)
  EXPECT_EQ(w[10], 50 | 1 << 13 | 1 << 15 | 100 << 16);
  task_module* m = server_area().module(task);
  EXPECT_EQ(m->events.count, 1);
  EXPECT_EQ(m->events.flag, 0);
  EXPECT_EQ(*server_area().event_status(), 0);
}

TEST_F(Writer, LongFormAndScrollAndDestination) {
  int32_t other = add_task("Other");
  event_position() = EventPosition{1, 2, 300, 400, -1};
  post_task_event(task, 0, -70, 0, -1, -1, -1, -1, 5, 6, 0);  // second pair, no dest_name: long form
  event_position() = EventPosition{};
  post_task_event(task, 0, QE_SCROLL_EVENT, 0, -1, -1, -1, 4, 70000, 80000, 0);
  post_task_event(task, 0, 1, 0, other, -1, -1, -1, -1, -1, 0);
  post_task_event(task, 0, 2, 0, 99, -1, -1, -1, -1, -1, 0);  // outside the table
  auto q = queued(task);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].w[2], QE_RAW_LONG_FORM);
  EXPECT_EQ(q[0].w[3], 6);
  EXPECT_EQ(q[0].w[4], 1);
  EXPECT_EQ(q[0].w[5], 2);
  EXPECT_EQ(q[0].w[8], 300);
  EXPECT_EQ(q[0].w[9], 400);
  EXPECT_EQ(q[1].w[3], 80000);
  EXPECT_EQ(q[1].w[4], 70000);
  EXPECT_EQ(q[2].w[3], getpid());
  EXPECT_EQ(q[3].w[3], -1);
}

TEST_F(Writer, PointerBeyondTwelveBitsStaysOutOfTheSignBits) {
  dbl().x = 5000, dbl().y = -3;
  post(task, 0, 1);
  uint32_t f = static_cast<uint32_t>(queued(task)[0].w[10]);
  EXPECT_EQ(f & (1u << 29), 0u);  // x is not negative
  EXPECT_NE(f & (1u << 28), 0u);  // y is
  EXPECT_EQ((f >> 16) & 0xfff, 0xfffu);
  EXPECT_EQ(f & 0xfff, 3u);
}

struct MergeCase {
  int32_t tree_first, tree_second, code;
  size_t entries;
};

TEST_F(Writer, MergesOnlyIntoALastEntryOfTreeZero) {
  const MergeCase cases[] = {
      {0, 0, QE_SIZE_REQUEST, 1}, {3, 3, QE_SIZE_REQUEST, 2}, {0, 0, QE_SCROLL_EVENT, 1},
      {0, 0, QE_LIST_SELECT, 1},  {0, 0, -47, 2},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.code);
    remove_tasks();
    task = add_task("Reader");
    dbl().x = 1;
    EXPECT_EQ(post_task_event(task, c.tree_first, c.code, 0, -1, -1, -1, -1, 10, 20, 0), 1);
    dbl().x = 2;
    int32_t r = post_task_event(task, c.tree_second, c.code, 0, -1, -1, -1, -1, 11, 21, 0);
    auto q = queued(task);
    ASSERT_EQ(q.size(), c.entries);
    if (c.entries == 1) {
      EXPECT_EQ(r, 0);  // the index of the merged entry
      EXPECT_EQ((q[0].w[10] >> 16) & 0xfff, 2);  // the newer flags
      if (c.code == QE_SCROLL_EVENT) {
        EXPECT_EQ(q[0].w[3], 21);
      }
    }
  }
}

// A merge writes the arguments into the words the form of the entry gives
// them, whichever form the new event was built in.
struct MergedWordsCase {
  const char* what;
  int32_t code;
  EventPosition second;  // the position pairs of the second event
  int32_t word, want;
};

TEST_F(Writer, MergedEntryTakesTheSecondEventsPositions) {
  const MergedWordsCase cases[] = {
      {"-95 short form: source_pos", QE_LIST_SELECT, EventPosition{}, 3, 21},
      {"-95: dest_name", QE_LIST_SELECT, EventPosition{}, 2, 7},
      {"-95: second pair", QE_LIST_SELECT, EventPosition{5, 6, 50, 60, -1}, 9, 60},
      {"-91 long form: dest_pos", QE_SCROLL_EVENT, EventPosition{5, 6, 50, 60, -1}, 4, 11},
      {"-91 long form: source_pos", QE_SCROLL_EVENT, EventPosition{5, 6, 50, 60, -1}, 3, 21},
  };
  for (const MergedWordsCase& c : cases) {
    SCOPED_TRACE(c.what);
    remove_tasks();
    task = add_task("Reader");
    event_position() = EventPosition{};
    // A scroll event takes the long form only without a dest_name.
    const int32_t name = c.code == QE_LIST_SELECT ? 7 : -1;
    ASSERT_EQ(post_task_event(task, 0, c.code, 0, -1, -1, -1, name, 10, 20, 0), 1);
    event_position() = c.second;
    EXPECT_EQ(post_task_event(task, 0, c.code, 0, -1, -1, -1, name, 11, 21, 0), 0);
    event_position() = EventPosition{};
    auto q = queued(task);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].w[c.word], c.want);
  }
}

TEST_F(Writer, FullQueuePrintsAndKeepsTheHundredInOrder) {
  dbl().flags[267] = true;  // no yields
  ASSERT_TRUE(debug_channel_open_reader(nullptr));
  for (int32_t i = 1; i <= 100; ++i) ASSERT_EQ(post(task, 0, i), i);
  EXPECT_EQ(post(task, 0, 101), -1);
  debug_channel_drain();
  const DebugLineRing& lines = debug_channel_lines();
  std::string want = "Sarvint9: event queue of \"Reader\" (" + std::to_string(getpid()) + ") full";
  bool found = false;
  for (int i = 0; i < lines.count(); ++i) found = found || lines.line(i).find(want) != std::string::npos;
  EXPECT_TRUE(found);
  debug_channel_close_reader();
  auto q = queued(task);
  ASSERT_EQ(q.size(), 100u);
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(q[static_cast<size_t>(i)].w[0] & 0xffff, i + 1);
}

TEST_F(Writer, MoreThanHalfFullYieldsOnceOrTwice) {
  for (int32_t i = 1; i <= 51; ++i) post(task, 0, i);
  EXPECT_EQ(dbl().waits, 0);
  post(task, 0, 52);  // 51 queued: above half; the client takes nothing
  EXPECT_EQ(dbl().waits, 2);
  dbl().waits = 0;
  dbl().on_wait = [] {
    unsigned char e[48];
    qe_fifo_read(&server_area().module(index_of("Reader"))->events.fifo, e, 48);
  };
  post(task, 0, 53);  // the client took one during the first wait
  EXPECT_EQ(dbl().waits, 1);
}

TEST_F(Writer, FloodGuardAndCodeMinusOneLeaveTheFlagSet) {
  dbl().flags[267] = true;
  dbl().held = true;
  server_area().busy()[task] = 1;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(post(task, 0, i), i + 1);
  EXPECT_EQ(post(task, 0, 6), 0);
  EXPECT_EQ(queued(task).size(), 6u);
  EXPECT_EQ(server_area().module(task)->events.flag, 1);
  server_area().busy()[task] = 0;
  dbl().held = false;
  server_area().module(task)->events.flag = 0;
  EXPECT_EQ(post(task, 0, -1), 0);
  EXPECT_EQ(queued(task).size(), 6u);
  EXPECT_EQ(server_area().module(task)->events.flag, 1);
}

struct KeyCase {
  int32_t mode;
  bool long_press;
  uint32_t modifiers;
  int32_t key, written;
};

TEST_F(Writer, PointerButtonsGetTouchKeysAndModifierBits) {
  const KeyCase cases[] = {
      {1, false, 0, QE_MOUSE_L, QE_MOUSE_L},
      {1, false, QE_CTRL | QE_SHIFT, QE_MOUSE_L, QE_MOUSE_L + QE_CTRL + QE_SHIFT},
      {2, false, 0, QE_MOUSE_L, QE_MOUSE_TOUCH},
      {2, true, QE_ALT, QE_MOUSE_M, QE_MOUSE_R + QE_ALT},
      {1, false, QE_CTRL, 'a', 'a'},
  };
  for (const KeyCase& c : cases) {
    dbl().mode = c.mode, dbl().long_press = c.long_press, dbl().modifiers = c.modifiers;
    post(task, 0, 1, c.key);
    EXPECT_EQ(queued(task).back().w[6], c.written) << c.key;
  }
}

TEST_F(Writer, DropFiltersQueueNothing) {
  dbl().flags[289] = true;
  EXPECT_EQ(post(task, 0, 5), 0);
  EXPECT_EQ(post(task, 0, QE_POPUP), 1);
  EXPECT_EQ(post(task, 0, QE_WINDOW_CLOSED), 2);
}

TEST_F(Writer, CtrlEscapeGoesToTheDesktopWhenItRuns) {
  post(task, 0, QE_KEY, 0x2001b);
  EXPECT_EQ(queued(task).size(), 1u);
  int32_t desk = add_task("ZuDiveriz");
  post(task, 0, QE_KEY, 0x2001b);
  EXPECT_EQ(queued(task).size(), 1u);
  EXPECT_EQ(queued(desk).size(), 1u);
}

TEST_F(Writer, MonitorSeesAReportBeforeEveryEvent) {
  int32_t monitor = add_task("QeEvents");
  dbl().flags[267] = true;
  EXPECT_EQ(post(task, 2, 9, 0x41), 1);
  EXPECT_EQ(post_task_event(task, 0, QE_SIZE_REQUEST, 0, -1, -1, -1, -1, -1, -1, 0), 2);
  dbl().flags[289] = true;
  EXPECT_EQ(post(task, 0, 10), 0);  // dropped: not mirrored
  auto q = queued(monitor);
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].w[0], (task << 16) | 0xffca);  // -54 with the addressed task as tree
  EXPECT_EQ(q[1].w[0], 0x00020009);
  EXPECT_EQ(q[1].w[6], 0x41);
  EXPECT_EQ(q[2].w[0], (task << 16) | 0xffca);
  EXPECT_EQ(q[3].w[0] & 0xffff, 0xffd0);
}

TEST_F(Writer, CoalescesEqualGraphicBoxEvents) {
  dbl().flags[304] = true;
  post_task_event(task, 1, 4, 0, -1, -1, -1, 3, 1, 1, 0);
  post_task_event(task, 1, 5, 0, -1, -1, -1, 3, 1, 1, 0);
  EXPECT_EQ(post_task_event(task, 1, 4, 0, -1, -1, -1, 3, 2, 2, 0), 1);  // into entry 0
  auto q = queued(task);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].w[8], event_pair(2, 2));
}

TEST_F(Writer, TextInputIsPostedAndKept) {
  event_sources().text_input_target = [](int32_t window, TextInputTarget* t) {
    if (window != -1) return false;
    t->task = index_of("Reader");
    t->tree = 4;
    t->object = 12;
    t->object_type = 3;
    t->object_takes_text = true;
    t->edit_position = 5;
    return true;
  };
  EXPECT_EQ(post_text_input(u"hi", 77), 0);
  EXPECT_EQ(post_text_input(u"hi", -1), 1);
  EXPECT_EQ(kept_input_text(), u"hi");
  auto q = queued(task);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].w[0], 0x0004000c);
  EXPECT_EQ(q[0].w[6], QE_TEXT_INPUT);
  EXPECT_EQ(q[0].w[2], 12);
  EXPECT_EQ(q[0].w[8], event_pair(-1, 0x8005));
}

TEST_F(Writer, UngetCommandsNeedTheirObject) {
  EXPECT_EQ(unget_etext_event(1, 2, 'x'), -1);
  int32_t keys[2] = {'a', 'b'};
  EXPECT_EQ(unget_keys(1, 2, keys, 2), -1);
  std::vector<int32_t> seen;
  static std::vector<int32_t>* sink = &seen;
  event_sources().handle_special_key = [](int32_t key) { sink->push_back(key); };
  EXPECT_EQ(unget_keys(-1, -1, keys, 2), 2);
  EXPECT_EQ(seen, (std::vector<int32_t>{'a', 'b'}));
}

// ---- with client processes ----

// Serves the area (registrations, requests) until `done` holds or 10 s pass.
template <class Done>
bool serve_until(Done done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    wait_for_event(-1);
  }
  return false;
}

int connect_child(const char* name) {
  std::vector<char*> words{const_cast<char*>(name), nullptr};
  return qe_init_appl(1, words.data());
}

// Reads events with qe_event until object 999; writes the count and the
// median and largest delay from post (carried in the key, in microseconds) to return.
QE_CHILD(blocked_reader) {
  if (connect_child("Blocked") < 1) return 2;
  std::vector<uint32_t> delays;
  for (;;) {
    int code = qe_event();
    uint32_t now = qe_get_uticks();
    Qe_event e;
    qe_get_event_info(&e);
    if (code == 999) break;
    delays.push_back(now - static_cast<uint32_t>(e.button));
  }
  std::sort(delays.begin(), delays.end());
  std::ofstream(argv[0]) << delays.size() << " " << (delays.empty() ? 0 : delays[delays.size() / 2]) << " "
                         << (delays.empty() ? 0 : delays.back()) << "\n";
  qe_deinit_appl();
  return 0;
}

class WithClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_area();
    remove_tasks();
    install_doubles();
    event_sources().wait = nullptr;  // the real main wait: it serves the clients
    setenv("QEDISPLAY", "home", 1);
  }
  void TearDown() override {
    remove_tasks();
    event_sources() = EventSources{};
  }
  // Waits until `child` has an entry; its index.
  int32_t await_task(const char* name) {
    int32_t i = -1;
    serve_until([&] { return (i = index_of(name)) > 0 && server_area().entry(i)->version == QE_VERSION; });
    return i;
  }
  // Starts child `name`, which connects as `task`, with a result file; the task's index.
  int32_t start_reader(const char* name, const char* task, pid_t* child) {
    *child = qe::test::spawn_child(name, {out});
    return *child > 0 ? await_task(task) : -1;
  }
  int finish(pid_t child) {
    int status = -1;
    serve_until([&] { return waitpid(child, &status, WNOHANG) == child; });
    return qe::test::exit_code(status);
  }
  qe::test::TempDir dir;
  std::string out = dir.file("result");
};

TEST_F(WithClients, ABlockedReaderWakesWithinMilliseconds) {
  pid_t child = -1;
  int32_t t = start_reader("blocked_reader", "Blocked", &child);
  ASSERT_GT(t, 0);
  for (int i = 0; i < 20; ++i) {
    uint32_t start = qe_get_ticks();
    serve_until([&] { return qe_get_ticks() - start >= 20; });  // the reader is asleep again
    post(t, 0, 1, static_cast<int32_t>(qe_get_uticks()));
  }
  post(t, 0, 999);
  ASSERT_EQ(finish(child), 0);
  std::ifstream in(out);
  int n = 0;
  uint32_t median = 0, worst = 0;
  in >> n >> median >> worst;
  EXPECT_EQ(n, 20);
  // Microseconds from post to read: the signal ends the reader's sleep (its
  // 20 ms poll alone would put the median near 10 ms).
  EXPECT_LT(median, 5000u) << "worst " << worst;
}

// Polls with qe_check_event; every event must be whole and in order.
QE_CHILD(polling_reader) {
  if (connect_child("Poller") < 1) return 2;
  int expected = 0;
  for (;;) {
    int code = qe_check_event();
    if (code == -1) continue;
    Qe_event e;
    qe_get_event_info(&e);
    if (code == 999) break;
    if (e.button != expected || e.dest_name != -1 || e.tree != 1 || e.rsc != 0 || code != expected % 900) return 3;
    if (e.dest_pos != (expected & 0x7fff) || e.source_pos != (~expected & 0x7fff)) return 4;
    ++expected;
  }
  std::ofstream(argv[0]) << expected << "\n";
  qe_deinit_appl();
  return 0;
}

TEST_F(WithClients, APollingReaderNeverSeesAHalfWrittenEvent) {
  pid_t child = -1;
  int32_t t = start_reader("polling_reader", "Poller", &child);
  ASSERT_GT(t, 0);
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    int32_t r;
    while ((r = post_task_event(t, 1, i % 900, i, -1, -1, -1, -1, i & 0x7fff, ~i & 0x7fff, 0)) == -1)
      wait_for_event(-1);
    ASSERT_GT(r, 0);
  }
  while (post(t, 0, 999) == -1) wait_for_event(-1);
  ASSERT_EQ(finish(child), 0);
  std::ifstream in(out);
  int got = 0;
  in >> got;
  EXPECT_EQ(got, n);
}

QE_CHILD(killed_reader) {
  if (connect_child("Killed") < 1) return 2;
  for (;;) qe_event();
}

TEST_F(WithClients, KillTaskEndsALocalTaskAfterDeinit) {
  pid_t child = -1;
  int32_t t = start_reader("killed_reader", "Killed", &child);
  ASSERT_GT(t, 0);
  post(t, 0, KILL_TASK);
  EXPECT_EQ(finish(child), 257 & 0xff);
  EXPECT_EQ(server_area().entry(t)->pid, -1);  // the deinit reached the server
}

}  // namespace
