// One process registered with two displays at once, as the API monitor is: the
// display environment it saves carries the whole connection, so requests reach
// the server of whichever display it made current, and each display keeps its
// own task slot and current resource.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/display_name.h"
#include "library/transport/transport.h"
#include "tests/server/server_support.h"
#include "tests/support/poll.h"

namespace {

using namespace std::chrono_literals;
using qe::test::AreaView;
using qe::test::ServerGuard;

class TwoDisplays : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = qe::test::unique_display("dsw_home");
    away_ = qe::test::unique_display("dsw_away");
    home_server_ = std::make_unique<ServerGuard>(home_);
    away_server_ = std::make_unique<ServerGuard>(away_);
    ASSERT_TRUE(home_area_.open(home_));
    ASSERT_TRUE(away_area_.open(away_));
    setenv("QEDISPLAY", home_.c_str(), 1);
  }
  void TearDown() override {
    qe_deinit_appl();
    home_area_.close();
    away_area_.close();
    away_server_.reset();
    home_server_.reset();
    unsetenv("QEDISPLAY");
  }

  // Registers with the other display as a second connection of this process.
  int register_away() {
    std::vector<std::string> words{"switcher", "-display=" + away_, "-displaylink"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return qe_init_appl(3, argv.data());
  }
  int32_t current_resource(const AreaView& area, int index) {
    return __atomic_load_n(&area.entry(index)->current_resource, __ATOMIC_ACQUIRE);
  }

  std::string home_, away_;
  std::unique_ptr<ServerGuard> home_server_, away_server_;
  AreaView home_area_, away_area_;
};

TEST_F(TwoDisplays, RequestsFollowTheConnectionMadeCurrent) {
  const int home_index = qe::test::connect_as("switcher");
  ASSERT_GE(home_index, 1);
  task_entry* home_table = qe_get_task_table();
  qe_display_env* home = qe_save_display_env();

  const int away_index = register_away();
  ASSERT_GE(away_index, 1);
  EXPECT_NE(qe_get_task_table(), home_table);
  EXPECT_EQ(qe::display_name(), away_);
  EXPECT_EQ(away_area_.entry(away_index)->pid, getpid());
  EXPECT_EQ(home_area_.entry(home_index)->pid, getpid()) << "the first registration stays";
  const int on_away = qe_rs_creatA("made_away");
  ASSERT_GE(on_away, 0);
  EXPECT_EQ(current_resource(away_area_, away_index), on_away);

  qe_display_env* away = qe_save_display_env();
  ASSERT_EQ(qe_rebuild_display_env(home), 0);
  EXPECT_EQ(qe_get_task_table(), home_table);
  EXPECT_EQ(qe_get_task_table_id(), home_index);
  EXPECT_EQ(qe::display_name(), home_);
  EXPECT_STREQ(std::getenv("QEDISPLAY"), home_.c_str());
  EXPECT_EQ(qe_rs_name(), current_resource(home_area_, home_index)) << "asked of the own server";
  const int on_home = qe_rs_creatA("made_home");
  ASSERT_GE(on_home, 0);
  EXPECT_EQ(current_resource(home_area_, home_index), on_home);
  EXPECT_EQ(current_resource(away_area_, away_index), on_away) << "the other server saw nothing";

  // Back again: the other display's slot and current resource.
  home = qe_save_display_env();
  ASSERT_EQ(qe_rebuild_display_env(away), 0);
  EXPECT_EQ(qe_get_task_table_id(), away_index);
  EXPECT_EQ(qe_rs_name(), on_away);
  const int second_away = qe_rs_creatA("again_away");
  ASSERT_GE(second_away, 0);
  EXPECT_EQ(current_resource(away_area_, away_index), second_away);
  EXPECT_EQ(current_resource(home_area_, home_index), on_home);

  // Ending the other connection leaves the own one working.
  EXPECT_EQ(qe_deinit_appl(), 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return away_area_.entry(away_index)->pid == -1; }, 30s));
  ASSERT_EQ(qe_rebuild_display_env(home), 0);
  EXPECT_EQ(qe_rs_name(), on_home);
  const int last_home = qe_rs_creatA("last_home");
  ASSERT_GE(last_home, 0);
  EXPECT_EQ(current_resource(home_area_, home_index), last_home);
  EXPECT_EQ(home_area_.entry(home_index)->pid, getpid());
}

// Without a server there, the second registration fails and the saved own
// connection comes back whole.
TEST_F(TwoDisplays, FailedSecondRegistrationLeavesTheOwnConnection) {
  const int home_index = qe::test::connect_as("switcher");
  ASSERT_GE(home_index, 1);
  qe_display_env* home = qe_save_display_env();
  away_area_.close();
  away_server_.reset();
  EXPECT_EQ(register_away(), -1);
  ASSERT_EQ(qe_rebuild_display_env(home), 0);
  EXPECT_EQ(qe_get_task_table_id(), home_index);
  const int made = qe_rs_creatA("still_home");
  ASSERT_GE(made, 0);
  EXPECT_EQ(current_resource(home_area_, home_index), made);
}

}  // namespace
