// The copy of every event to a task named "QeEvents", read by this test as
// that task from a real server, and the icons of the reporting tasks: one
// pool entry for equal icons, a new one once a task's icon changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/choices.h"
#include "library/transport/transport.h"
#include "platform/clock.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tools/QeEvents/event_block.h"
#include "tools/QeEvents/icon_cache.h"

using namespace qe::test;

namespace {

constexpr int32_t kGo = 1;        // the test's word to a child: do your step
constexpr int32_t kIconSet = 2;   // a child's answer: my icon is replaced
constexpr int32_t kKeysFed = 3;   // a child's answer: the keys are in
constexpr int32_t kDirect = 77;   // an event one client puts into another's queue

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

int connect_child(char** argv) {
  setenv("QEDISPLAY", argv[0], 1);
  return connect_as(argv[1]);
}

// The next event within `ms` (a safety net of seconds); false when none came.
bool next_event(Qe_event* e, int ms = 20000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (qe_read_event(e) != -1) return true;
    qe::platform::sleep_ms(5);
  }
  return false;
}

// Waits for the test's word, then does its step; argv: display, name, parent
// pid, form file.
QE_CHILD(key_receiver) {
  if (connect_child(argv) < 1) return 2;
  const int rsc = qe_rs_loadA(argv[3]);
  if (rsc < 0 || qe_form_draw(0) <= 0) return 3;
  Qe_event e;
  while (next_event(&e, 60000) && e.object != kGo) {
  }
  // The receiver's own key, through the server into its own queue.
  if (qe_unget_key(-1, 0, 0x41) < 0) return 4;
  // Its arrival here orders it before the answer: the copy went out with it.
  while (next_event(&e, 60000) && e.button != 0x41) {
  }
  // A direct event from another client is not the server's: no copy.
  Qe_event direct{};
  direct.object = kDirect;
  direct.from = qe_getpid();
  qe_send_task_event_ext(qe_getpid(), &direct);
  qe_send_task_event(std::atoi(argv[2]), kKeysFed);
  while (next_event(&e, 60000)) {
  }
  qe_deinit_appl();
  return 0;
}

// A task of a shared name; on the test's word it takes a new icon.
QE_CHILD(icon_task) {
  if (connect_child(argv) < 1) return 2;
  Qe_event e;
  while (next_event(&e, 60000) && e.object != kGo) {
  }
  uint8_t icon[QE_ICON_IMAGE_SIZE];
  for (size_t i = 0; i < sizeof icon; ++i) icon[i] = uint8_t(i * 7);
  qe_set_task_icon(1, reinterpret_cast<intptr_t>(icon), 0, 0);
  qe_flush();
  qe_send_task_event(std::atoi(argv[2]), kIconSet);
  while (next_event(&e, 60000)) {
  }
  qe_deinit_appl();
  return 0;
}

class EventCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string form = fixture("tools/QeEvents/fixtures/types.form");
    const Captured c = run_capture({QE_BINARY_DIR "/bin/qe_formc", form, dir_.path()}, {}, 60000);
    ASSERT_EQ(c.exit_code, 0) << c.output;
    display_ = unique_display("evcopy");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("QeEvents"), 1);
    ASSERT_GE(qe_rs_creatA("evcopy"), 0);
    qe_error_action(QE_ERROR_NOTE, nullptr);  // as the monitor: a failed call is a case
  }
  void TearDown() override {
    for (pid_t p : children_) {
      kill(p, SIGTERM);
      wait_child(p, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  pid_t spawn(const char* child, const std::string& name) {
    const pid_t p = spawn_child(child, {display_, name, std::to_string(getpid()), dir_.file("types.rsc")});
    if (p > 0) children_.push_back(p);
    return p;
  }
  // The table index of process `pid` once it registered; -1 after seconds.
  static int index_of(pid_t pid) {
    for (int k = 0; k < 4000; ++k) {
      const task_entry* t = qe_get_task_table();
      for (int i = 1; t && i < qe_get_max_tasks(); ++i)
        if (t[i].pid == pid && t[i].registration_tick != 0) return i;
      qe::platform::sleep_ms(5);
    }
    return -1;
  }
  // Reads events until a child's answer `word` came; the copies before it
  // are kept in `copies_` as report/copy pairs.
  bool collect_until(int32_t word) {
    Qe_event e;
    while (next_event(&e)) {
      if (e.object == word) return true;
      if (e.object == QE_EVENT_REPORT) {
        Qe_event copy;
        if (!next_event(&copy)) return false;
        copies_.push_back({e, copy});
      }
    }
    return false;
  }
  static qe::BlockContext context() {
    qe::BlockContext c;
    c.tasks = qe_get_task_table();
    c.task_count = qe_get_max_tasks();
    c.control = u"<c>";
    c.rsc_file = [](int) { return std::u16string(); };
    c.icon_number = [](int) { return -1; };
    c.icon_inline = [](int) { return std::u16string(); };
    return c;
  }

  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  std::vector<pid_t> children_;
  std::vector<std::pair<Qe_event, Qe_event>> copies_;
};

TEST_F(EventCopy, ServerEventsArriveAsReportAndCopy) {
  const pid_t child = spawn("key_receiver", "evreceiver");
  ASSERT_GT(child, 0);
  const int receiver = index_of(child);
  ASSERT_GT(receiver, 0);
  ASSERT_EQ(qe_send_task_event(child, kGo), 0);
  ASSERT_TRUE(collect_until(kKeysFed));

  const auto key = std::find_if(copies_.begin(), copies_.end(),
                                [](const auto& p) { return p.second.button == 0x41; });
  ASSERT_NE(key, copies_.end()) << copies_.size() << " copies, none of a key";
  EXPECT_EQ(key->first.tree, receiver);
  EXPECT_EQ(key->second.button, 0x41);
  for (const auto& p : copies_) {
    EXPECT_NE(p.second.object, kDirect);
    EXPECT_NE(p.second.object, kKeysFed);
  }

  const qe::BlockContext c = context();
  const std::u16string pid = u16(std::to_string(child));
  const auto rows = qe::build_block(key->second, receiver, false, c);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].rfind(u"<c>Task-ID:\t" + pid + u"\t", 0), 0u);
  EXPECT_EQ(rows[1], u"Machine:\t\tlocal");
  EXPECT_EQ(rows[2].rfind(u"Event:\t" + u16(std::to_string(key->second.object)), 0), 0u);
  EXPECT_EQ(rows[3], u"");
  const auto all = qe::build_block(key->second, receiver, true, c);
  char window[32];
  std::snprintf(window, sizeof window, "window_id:\t0x%x", unsigned(key->second.window_id));
  EXPECT_EQ(all.at(3), u16(window));
}

TEST_F(EventCopy, EqualIconsShareAnEntryUntilOneChanges) {
  const pid_t a = spawn("icon_task", "evtwin"), b = spawn("icon_task", "evtwin");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const int ia = index_of(a), ib = index_of(b);
  ASSERT_GT(ia, 0);
  ASSERT_GT(ib, 0);
  const task_entry* t = qe_get_task_table();
  EXPECT_NE(t[ia].icon_key, t[ib].icon_key);  // one count for the whole server
  EXPECT_NE(t[ia].icon_key, 0);

  qe::IconCache icons;
  const int first = icons.number(t[ia], ia);
  EXPECT_EQ(icons.number(t[ib], ib), first);
  EXPECT_EQ(icons.number(t[ia], ia), first);
  const int32_t before = t[ib].icon_key;

  ASSERT_EQ(qe_send_task_event(b, kGo), 0);
  ASSERT_TRUE(collect_until(kIconSet));
  EXPECT_NE(t[ib].icon_key, before);
  const int changed = icons.number(t[ib], ib);
  EXPECT_GE(changed, 0);
  EXPECT_NE(changed, first);
  EXPECT_EQ(icons.number(t[ia], ia), first);
  // A free entry has no icon to fetch: -1, or the server's default.
  const int free_index = qe_get_max_tasks() - 1;
  if (t[free_index].pid == -1) {
    EXPECT_GE(icons.number(t[free_index], free_index), -1);
  }
}

}  // namespace
