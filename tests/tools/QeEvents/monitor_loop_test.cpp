// The monitor's loop fed report/copy pairs, with its list calls recorded.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tools/QeEvents/monitor_loop.h"

namespace {

struct Recorder : qe::ListSink {
  void hold_redraw() override { calls.push_back("hold"); }
  void append(const qe::RowList& rows, int first) override {
    calls.push_back("append " + std::to_string(rows.size()) + " at " + std::to_string(first));
    for (const auto& r : rows) shown.push_back(r);
  }
  void delete_oldest(int count, int first) override {
    calls.push_back("delete " + std::to_string(count) + " at 0 first " + std::to_string(first));
  }
  void redraw() override { calls.push_back("draw"); }
  std::vector<std::string> calls;
  std::vector<std::u16string> shown;
};

class Loop : public ::testing::Test {
 protected:
  qe::MonitorLoop make(bool all_tasks) {
    qe::MonitorHooks hooks;
    // Two rows: the task and the event code with its window.
    hooks.block = [](const Qe_event& e, int task, bool all) {
      return qe::RowList{u"task " + std::u16string(1, u'0' + task),
                         u"code " + std::u16string(1, u'0' - e.object / 10) + (all ? u" all" : u"")};
    };
    hooks.task_name = [](int task) {
      return task == 4 ? std::u16string(u"QeEvents") : task == 5 ? u"ZuDiveriz" : u"Anlage";
    };
    hooks.read_copy = [this](Qe_event& e) {
      if (copies_.empty()) return false;
      e = copies_.front();
      copies_.pop_front();
      return true;
    };
    return qe::MonitorLoop(all_tasks, list_, hooks);
  }
  // A report for `task` followed by its copy.
  bool report(qe::MonitorLoop& loop, int task, int code, int window = 7) {
    Qe_event copy{};
    copy.object = code;
    copy.window_id = window;
    copies_.push_back(copy);
    Qe_event r{};
    r.object = -54;
    r.tree = task;
    return loop.on_event(-54, r);
  }
  static bool press(qe::MonitorLoop& loop, int button) {
    Qe_event e{};
    e.object = button;
    return loop.on_event(button, e);
  }

  Recorder list_;
  std::deque<Qe_event> copies_;
};

TEST_F(Loop, StoppedEventsNeverAppear) {
  auto loop = make(false);
  report(loop, 1, -10);
  press(loop, 2);  // Stop
  report(loop, 1, -20);
  report(loop, 2, -30);
  press(loop, 1);  // Wichtiges
  report(loop, 1, -40);
  EXPECT_TRUE(copies_.empty());  // stopped copies are read and dropped
  EXPECT_EQ(list_.shown, (std::vector<std::u16string>{u"task 1", u"code 1", u"task 1", u"code 4"}));
  press(loop, 3);  // Alles
  report(loop, 2, -50);
  EXPECT_EQ(list_.shown.back(), u"code 5 all");
}

TEST_F(Loop, OwnAndHiddenTasksOnlyWithAll) {
  for (bool all : {false, true}) {
    list_.shown.clear();
    auto loop = make(all);
    report(loop, 4, -10);
    report(loop, 5, -20);
    report(loop, 1, -54);  // a report of a report is never shown
    EXPECT_EQ(list_.shown.size(), all ? 4u : 0u) << all;
  }
}

TEST_F(Loop, KeysOfOneWindowContinueTheTask) {
  auto loop = make(false);
  report(loop, 3, -26, 9);
  Qe_event key{};
  key.object = -26;
  key.window_id = 9;
  loop.on_event(-26, key);
  key.window_id = 8;  // another window: no report, nothing shown
  loop.on_event(-26, key);
  EXPECT_EQ(list_.shown, (std::vector<std::u16string>{u"task 3", u"code 2", u"task 3", u"code 2"}));
}

TEST_F(Loop, FullListTrimsAsManyRowsAsItAdds) {
  auto loop = make(false);
  for (int i = 0; i < 10; ++i) report(loop, 1, -10);
  EXPECT_EQ(loop.rows(), 20);
  list_.calls.clear();
  report(loop, 1, -10);
  EXPECT_EQ(list_.calls, (std::vector<std::string>{"hold", "append 2 at 20", "hold",
                                                   "delete 2 at 0 first 18", "draw"}));
  report(loop, 1, -10);
  EXPECT_EQ(loop.rows(), 20);
}

TEST_F(Loop, CloseAndCancelEnd) {
  auto loop = make(false);
  EXPECT_TRUE(press(loop, 99));
  EXPECT_FALSE(press(loop, -2));
  EXPECT_FALSE(press(loop, -8));
  EXPECT_TRUE(report(loop, 1, -8));  // another task's close is only shown
}

}  // namespace
