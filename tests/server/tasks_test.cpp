#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/server/server_support.h"

using namespace qe::test;

namespace {

constexpr int32_t kScreenSize = 62;
constexpr int32_t kRemoteExec = 207;

class RawTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    static int session = 0;
    display_ = unique_display("rt" + std::to_string(++session) + "_");
    server_ = std::make_unique<ServerGuard>(display_);
    ASSERT_TRUE(area_.open(display_));
    client_ = std::make_unique<RawClient>(area_);
    ASSERT_GE(client_->register_as("raw"), 1);
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::unique_ptr<RawClient> client_;
};

// A busy task whose index never reached the request fifo is served after a
// second, as if it had been queued.
TEST_F(RawTasks, BusyTaskMissingFromTheFifoIsQueuedAgain) {
  int32_t i = client_->index();
  char* args = client_->lay_out({{kScreenSize, {0, 0}}})[0];
  (void)args;
  const uint32_t since = qe_get_ticks();
  area_.entry(i)->last_request_tick = static_cast<int32_t>(since);
  area_.busy()[i] = 1;
  client_->wake_server();
  EXPECT_TRUE(client_->wait_answer(10000));
  EXPECT_GE(qe_get_ticks() - since, 1000u) << "not before a second";
  EXPECT_EQ(client_->header()->count, 32);
}

// Without the block "create_process_<pid>" nothing is started.
TEST_F(RawTasks, RemoteExecWithoutBlockAnswersMinusOne) {
  client_->lay_out({{kRemoteExec, {0, 0, 0}}});
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, -1);
}

}  // namespace
