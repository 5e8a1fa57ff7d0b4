// The design switch in this process: a missing, a damaged and a good design
// file, the windows redrawn, the input-method task told, the browser start.
#include <gtest/gtest.h>
#include <unistd.h>

#include "library/resources/design_file.h"
#include "server/core/api_area_server.h"
#include "server/core/design_colors.h"
#include "server/core/design_load.h"
#include "server/forms/new_design.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/support/fixtures.h"

using namespace qe;
using namespace qe::test;

namespace {

class NewDesign : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    design_state().settings.focus_style = 1;
  }
  void TearDown() override {
    release_design_record();
    FormOpen::TearDown();
  }
  // A design file with focus marking width `focus`; its path.
  std::string design_file(const char* name, int32_t focus) {
    qe_design* d = qe_design_create_default();
    d->header.focus_style = focus;
    qe_design_status st{};
    const std::string path = dir_.file(name);
    EXPECT_EQ(qe_design_write_file(d, 0, path.c_str(), &st), QE_DESIGN_OK) << st.message;
    qe_design_destroy(d);
    return path;
  }
  size_t redrawn() { return calls_named("obj_draw").size(); }
  static int32_t events(int32_t task) { return server_area().module(task)->events.fifo.used / 48; }
  static void rename(int32_t task, const char* name) {
    task_entry* e = server_area().entry(task);
    size_t i = 0;
    for (; name[i]; ++i) e->name[i] = qe_wchar(name[i]);
    e->name[i] = 0;
    run_task_as(task);
  }

  TempDir dir_;
};

TEST_F(NewDesign, AMissingFileAnswersMinusOneAndRedrawsNothing) {
  ASSERT_GT(open(window_tree(100, 100, 200, 120)), 0);
  form_open_calls().clear();
  EXPECT_EQ(new_design(dir_.file("none.conf").c_str()), -1);
  EXPECT_EQ(error_word, kDesignAccessError);
  EXPECT_EQ(redrawn(), 0u);
  EXPECT_EQ(design_state().settings.focus_style, 1);
}

TEST_F(NewDesign, AGoodFileIsAppliedAndEveryWindowRedrawn) {
  ASSERT_GT(open(window_tree(100, 100, 200, 120)), 0);
  ASSERT_GT(open(window_tree(300, 100, 200, 120)), 0);
  rename(3, "ZaRAV");
  const int32_t queued = events(3);
  const std::string path = design_file("good.conf", 3);
  form_open_calls().clear();
  EXPECT_EQ(new_design(path.c_str()), 0);
  EXPECT_EQ(design_state().settings.focus_style, 3);
  EXPECT_TRUE(test_state_flag(84));
  EXPECT_EQ(redrawn(), 2u);
  EXPECT_EQ(events(3), queued + 1);
  EXPECT_EQ(design_record(), nullptr);  // the record made for the load is gone again
  EXPECT_EQ(error_word, -1);
}

TEST_F(NewDesign, ARejectedFileKeepsTheDesignButTheWindowsAreRedrawn) {
  ASSERT_GT(open(window_tree(100, 100, 200, 120)), 0);
  std::vector<unsigned char> damaged = read_file(design_file("whole.conf", 3));
  ASSERT_GT(damaged.size(), 100u);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"too small", std::vector<unsigned char>(damaged.begin(), damaged.begin() + 1000)},
      {"no design", std::vector<unsigned char>(damaged.size(), 0xA5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.file("bad.conf");
    ASSERT_TRUE(write_file(path, c.bytes));
    form_open_calls().clear();
    EXPECT_EQ(new_design(path.c_str()), 0);
    EXPECT_EQ(design_state().settings.focus_style, 1);
    EXPECT_EQ(redrawn(), 1u);
  }
}

TEST_F(NewDesign, WithoutItsWorkRecordTheDesignStays) {
  ASSERT_GT(open(window_tree(100, 100, 200, 120)), 0);
  const std::string path = design_file("good.conf", 3);
  form_open_calls().clear();
  mem_inject_failures(1);
  EXPECT_EQ(new_design(path.c_str()), -1);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(design_state().settings.focus_style, 1);
  EXPECT_EQ(redrawn(), 0u);
}

TEST_F(NewDesign, TheBrowsersTaskOnlyMarksTheStartOfItsConnection) {
  ASSERT_GT(open(window_tree(100, 100, 200, 120)), 0);
  rename(2, "ViZuduz");
  set_current_task(2);
  form_open_calls().clear();
  EXPECT_EQ(new_design(nullptr), 0);
  EXPECT_TRUE(test_state_flag(236));
  EXPECT_TRUE(test_state_flag(277));
  EXPECT_EQ(redrawn(), 0u);
  // Any other task has the design in force applied again.
  clear_state_flag(277);
  set_current_task(1);
  EXPECT_EQ(new_design(nullptr), 0);
  EXPECT_EQ(redrawn(), 1u);
}

}  // namespace
