// Commands 82 and 89 from a raw client: result places and a point list that
// do not lie in the client's own module are refused before anything moves
// or is written.
#include <gtest/gtest.h>

#include <string>

#include "tests/server/server_support.h"

using namespace qe::test;

namespace {

constexpr int32_t kMoveBox = 82, kSizeBox = 89;

class MoveCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static int session = 0;
    display_ = unique_display("mv" + std::to_string(++session) + "_");
    server_ = std::make_unique<ServerGuard>(display_);
    ASSERT_TRUE(area_.open(display_));
    client_ = std::make_unique<RawClient>(area_);
    ASSERT_GE(client_->register_as("mover"), 1);
  }
  int32_t slot(char* args, int k) { return area_.pseudo(args + 4 * k); }
  static int32_t* words(char* args) { return reinterpret_cast<int32_t*>(args); }
  // Sends the request; its answer, or QE_FAILURE with the error record's
  // error number in *error.
  int32_t run(char* args, int32_t* error) {
    EXPECT_TRUE(client_->send());
    *error = client_->error_record()[1] & 0xff;
    return client_->header()->count;
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::unique_ptr<RawClient> client_;
};

TEST_F(MoveCommands, AddressesOutsideTheOwnModuleAreRefused) {
  const int32_t own = client_->index();
  const int32_t foreign = area_.pseudo(area_.args(own + 1));
  struct Case {
    const char* what;
    int32_t command;
    int place;  // the argument that gets the bad address
  } cases[] = {{"move_box x place", kMoveBox, 8},  {"move_box y place", kMoveBox, 9},
               {"move_box point list", kMoveBox, 11}, {"size_box x place", kSizeBox, 7},
               {"size_box height place", kSizeBox, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> a(13, 0);
    char* args = client_->lay_out({{c.command, a}})[0];
    int32_t* w = words(args);
    if (c.command == kMoveBox) {
      w[0] = 10, w[1] = 10, w[2] = 50, w[3] = 40;
      w[8] = slot(args, 8), w[9] = slot(args, 9);
      w[12] = 2;
    } else {
      w[0] = 4, w[1] = 10, w[2] = 10, w[3] = 50, w[4] = 40;
      for (int k = 7; k < 11; ++k) w[k] = slot(args, k);
    }
    w[c.place] = foreign;
    const int32_t before = *words(area_.args(own + 1));
    int32_t error = 0;
    EXPECT_EQ(run(args, &error), QE_FAILURE);
    EXPECT_EQ(error, 1);  // a wrong address
    EXPECT_EQ(*words(area_.args(own + 1)), before);
    if (c.command == kMoveBox && c.place != 8) {
      EXPECT_EQ(w[8], slot(args, 8));  // nothing written
    }
  }
}

TEST_F(MoveCommands, TheSystemMoveAnswersAtOnce) {
  std::vector<int32_t> a(13, 0);
  char* args = client_->lay_out({{kMoveBox, a}})[0];
  int32_t* w = words(args);
  w[2] = w[3] = -1;  // no size, no object: the platform moves the top window
  w[8] = slot(args, 8), w[9] = slot(args, 9);
  int32_t error = 0;
  EXPECT_EQ(run(args, &error), 0);
}

}  // namespace
