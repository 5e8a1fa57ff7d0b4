// Setting an icon list from a real client against a real server: a task that
// catches its events finds the list's own object event in its queue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/images/icon.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"

namespace {

using qe::test::AreaView;
using qe::test::ServerGuard;

constexpr int kWindowTree = 13;
constexpr int kIconBox = 32;
constexpr int kList = 5;

class IconListEvent : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    display_ = qe::test::unique_display("ile");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    char name[] = "iconlist";
    char* words[] = {name, nullptr};
    ASSERT_GE(qe_init_appl(1, words), 1);
    resource_ = qe_rs_creatA("icons");
    ASSERT_GE(resource_, 0);
    tree_ = qe_obj_insert(-1, kWindowTree, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, kIconBox, 0, kList, 0, -1, -1), kList);
  }
  void TearDown() override {
    qe_catch_events(0);
    qe_deinit_appl();
    unsetenv("QEDISPLAY");
  }

  // Sets a two-entry list on the icon box.
  void set_list() {
    const qe_wchar first[] = {'a', 0}, second[] = {'b', 0};
    const qe_wchar* const list[] = {first, second};
    const int32_t icons[] = {0, 0};
    (void)qe_set_icon_listW(tree_, kList, icons, list, 2, nullptr, 0, nullptr, 0, 0);
  }

  // Every event waiting for the task, read without blocking.
  std::vector<Qe_event> drain() {
    std::vector<Qe_event> got;
    while (qe_check_event() != -1) {
      Qe_event e;
      qe_get_event_info(&e);
      got.push_back(e);
    }
    return got;
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  int resource_ = -1;
  int tree_ = -1;
};

TEST_F(IconListEvent, CatchingTaskGetsExactlyOneEventForTheObject) {
  drain();
  qe_catch_events(1);
  set_list();
  const std::vector<Qe_event> got = drain();
  ASSERT_EQ(got.size(), 1u);
  const Qe_event& e = got[0];
  EXPECT_EQ(e.rsc, resource_);
  EXPECT_EQ(e.tree, tree_);
  EXPECT_EQ(e.object, kList);
  EXPECT_EQ(e.from, -1) << "an object event, as from the server";
  EXPECT_EQ(e.doubleclick, 0);
  EXPECT_EQ(e.dest_id, -1);
}

TEST_F(IconListEvent, TaskThatDoesNotCatchGetsNone) {
  drain();
  qe_catch_events(0);
  set_list();
  EXPECT_TRUE(drain().empty());
}

}  // namespace
