// Object numbers named through a real server: the types come from a compiled
// form, and the task's current resource survives the look-up.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "library/connection/error_report.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tools/QeEvents/event_names.h"

using namespace qe::test;

namespace {

class ObjectNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string form = fixture("tools/QeEvents/fixtures/types.form");
    const Captured c = run_capture({QE_BINARY_DIR "/bin/qe_formc", form, dir_.path()}, {}, 60000);
    ASSERT_EQ(c.exit_code, 0) << c.output;
    server_ = std::make_unique<ServerGuard>(unique_display("evnames"));
    AreaView view;
    ASSERT_TRUE(view.open(server_->display()));
    setenv("QEDISPLAY", server_->display().c_str(), 1);
    ASSERT_GE(connect_as("evnames"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);  // a missing object is a case, not a dialog
    rsc_ = qe_rs_loadA(dir_.file("types.rsc").c_str());
    ASSERT_GE(rsc_, 0);
    other_ = qe_rs_creatA("evother");
    ASSERT_GE(other_, 0);
    ASSERT_NE(other_, rsc_);
  }
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }

  TempDir dir_;
  std::unique_ptr<ServerGuard> server_;
  int rsc_ = -1, other_ = -1;
};

TEST_F(ObjectNames, TypesFromTheFormAndTheCurrentResourceKept) {
  struct Case {
    int object;
    int32_t button;
    const char* name;
    uint32_t mask;
  };
  const Case cases[] = {
      {5, 0, "(QE_L_BOX)", 0x3FE},
      {6, 0, "(QE_L_BOX)", 0x206},  // event mode 255 reads as -1
      {7, 0, "(QE_L_BOX)", 0x306},
      {8, 0, "(QE_G_BOX)", 0x306},
      {8, 0x8000FD, "(QE_G_BOX)", 0x706},
      {0, 0x8000FC, "(QE_TEXT)", 0x604},
      {40, 0, "", 0x204},  // no such object
  };
  for (const Case& c : cases) {
    qe__rs_change(other_);
    Qe_event event{};
    event.button = c.button;
    char name[qe::kEventNameSize] = "stale";
    EXPECT_EQ(qe::event_code_name(event, rsc_, 0, c.object, name), c.mask) << c.object;
    EXPECT_STREQ(name, c.name) << c.object;
    EXPECT_EQ(qe_rs_name(), other_) << c.object;
  }
}

TEST_F(ObjectNames, NoResourceMeansNoLookUp) {
  qe__rs_change(other_);
  Qe_event event{};
  char name[qe::kEventNameSize] = "stale";
  EXPECT_EQ(qe::event_code_name(event, -1, 0, 5, name), 0x204u);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(qe_rs_name(), other_);
}

}  // namespace
