// A task whose process dies while it is the current task: supervision's pass
// over the task table passes it over, the walk over the window stack finds
// its windows and removes the task; the screen under them is drawn again.
// Also each task's own drawing origin and clip across task switches.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "server/render/visible_pieces.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/render/object_shot.h"

namespace qe {
namespace {

constexpr int32_t kVictim = 1, kSurvivor = 2;

pid_t idle_child() {
  const pid_t pid = fork();
  if (pid == 0) {
    pause();
    _exit(0);
  }
  return pid;
}

class DeadTaskWindows : public test::FormOpen {
 protected:
  void SetUp() override {
    test::FormOpen::SetUp();
    // Only the two tasks of the case are in the table.
    for (int32_t i = 1; i < kTasks; ++i) {
      server_area().entry(i)->pid = -1;
      forget_task_identity(i);
    }
    victim_ = idle_child();
    survivor_ = idle_child();
    ASSERT_GT(victim_, 0);
    ASSERT_GT(survivor_, 0);
    run_task_as(kVictim, victim_);
    run_task_as(kSurvivor, survivor_);
  }
  void TearDown() override {
    for (pid_t p : {victim_, survivor_})
      if (p > 0 && kill(p, SIGKILL) == 0) waitpid(p, nullptr, 0);
    test::FormOpen::TearDown();
  }
  void kill_victim() {
    ASSERT_EQ(kill(victim_, SIGKILL), 0);
    ASSERT_EQ(waitpid(victim_, nullptr, 0), victim_);
    victim_ = -1;
  }
  int32_t coloured(int32_t tree) {
    if (obj_rec* h = head(tree)) h->color = 35;
    return tree;
  }
  static uint32_t pixel(int32_t x, int32_t y) { return test::Shot::take(x, y, 1, 1).px[0]; }

  pid_t victim_ = -1, survivor_ = -1;
};

TEST_F(DeadTaskWindows, BothWindowsOfADeadCurrentTaskGoAndTheScreenIsRepainted) {
  const uint32_t background = pixel(150, 150);
  const int32_t first = open(coloured(window_tree(100, 100, 120, 90)));
  const int32_t second = open(coloured(window_tree(300, 200, 120, 90)));
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  ASSERT_NE(pixel(150, 150), background);
  ASSERT_NE(pixel(350, 250), background);

  kill_victim();
  set_current_task(kVictim);  // the table's pass leaves the current task alone
  supervise_tasks();

  EXPECT_EQ(record(first), nullptr);
  EXPECT_EQ(record(second), nullptr);
  EXPECT_EQ(server_area().entry(kVictim)->pid, -1);
  EXPECT_EQ(pixel(150, 150), background);
  EXPECT_EQ(pixel(350, 250), background);
  EXPECT_NE(server_area().entry(kSurvivor)->pid, -1);
}

TEST_F(DeadTaskWindows, EachTaskDrawsWithItsOwnOriginAndClip) {
  set_current_task(kVictim);
  set_draw_origin(10, 20);
  set_clip_xywh(5, 6, 70, 80);
  set_clip_on(1);
  set_current_task(kSurvivor);
  EXPECT_EQ(draw_origin_x(), 0);
  EXPECT_EQ(draw_origin_y(), 0);
  EXPECT_EQ(clip_on(), 0);
  // A far origin keeps its value (no 16-bit wrap).
  set_draw_origin(3000, -4);
  set_current_task(kVictim);
  EXPECT_EQ(draw_origin_x(), 10);
  EXPECT_EQ(draw_origin_y(), 20);
  EXPECT_EQ(clip_on(), 1);
  const QeRect c = clip_rect();
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 6);
  EXPECT_EQ(c.w, 70);
  EXPECT_EQ(c.h, 80);
  set_current_task(kSurvivor);
  EXPECT_EQ(draw_origin_x(), 3000);
  EXPECT_EQ(draw_origin_y(), -4);
}

}  // namespace
}  // namespace qe
