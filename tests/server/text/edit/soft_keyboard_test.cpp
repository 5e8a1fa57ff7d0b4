// The soft keyboard: its arguments, and its start for a touch field by a
// stand-in keyboard that records them and never registers.
#include "server/text/edit/soft_keyboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/programs.h"
#include "library/core/signals.h"
#include "server/core/core_tables.h"
#include "server/forms/frame_events.h"
#include "server/render/server_palette.h"
#include "server/text/edit/combo_spin.h"
#include "server/text/edit/edit_fields.h"
#include "tests/server/forms/frame_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t kSpin = 30, kText = 31;
namespace fs = std::filesystem;

class SoftKeyboard : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // A display 480 pixels high.
    close_display();
    const char* argv[] = {"Sarvint9", "-ram", "-vga=640x480"};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    fifo_ = screen_state().pointer_fifo;
    ASSERT_TRUE(fifo_);
    qe_fifo_init(fifo_, kPointerFifoSize);
    standin_recording() = false;
    run_task_as(1);
    core_tables().text_styles[8] = control_style{};
    core_tables().text_styles[8].word[18] = 20;
    dir_ = fs::temp_directory_path() / ("skb_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "BIN32");
    fs::create_symlink(QE_KEYBOARD_RECORDER, dir_ / "BIN32" / "QeKeyboard");
    fs::create_directory_symlink(fs::path(QE_BINARY_DIR) / "FONTS", dir_ / "FONTS");
    setenv("SARVINT9", dir_.c_str(), 1);
    setenv("QE_KEYBOARD_ARGS", (dir_ / "args").c_str(), 1);
    tree_ = window_tree(100, 100, 300, 200, 0);
    ASSERT_GE(tree_, 0);
    for (auto [type, n, y] : {std::tuple{QE_SPIN_CONTROL, kSpin, -60}, {QE_ETEXT, kText, -120}}) {
      ASSERT_EQ(obj_insert(tree_, int16_t(type), 0, n, nullptr, -1, -1), n);
      obj_rec* o = find_obj(tree_, n);
      o->x = 20, o->y = y, o->width = 120, o->height = 30, o->design = 8;
    }
    obj_rec* spin = find_obj(tree_, kSpin);
    spin->ext_rec = qe_alloc(sizeof(spin_rec));
    *static_cast<spin_rec*>(spin->ext_rec) = spin_rec{{10, 2}, nullptr, nullptr};
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    const obj_rec* head = find_obj(tree_, -1);
    drawing_state().origin_x = head->x;
    drawing_state().origin_y = head->y + head->height;
  }
  void TearDown() override {
    if (soft_keyboard_pid() > 0) {
      ::kill(soft_keyboard_pid(), SIGKILL);
      ::waitpid(soft_keyboard_pid(), nullptr, 0);
    }
    soft_keyboard_pid() = 0;
    soft_keyboard_start() = SoftKeyboardStart{};
    soft_keyboard_saved() = SoftKeyboardSaved{};
    soft_keyboard_settings() = SoftKeyboardSettings{};
    unsetenv("SARVINT9");
    unsetenv("QE_KEYBOARD_ARGS");
    fs::remove_all(dir_);
    FrameTest::TearDown();
  }
  // The arguments the stand-in wrote, once it has.
  std::vector<std::string> recorded() {
    const uint32_t start = qe_get_ticks();
    while (!fs::exists(dir_ / "args") && qe_get_ticks() - start < 20000) usleep(10000);
    std::ifstream in(dir_ / "args");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Where the field's text area lies on the screen.
  std::pair<int32_t, int32_t> in_text(const obj_rec* o) {
    return {drawing_state().origin_x + o->x + 10, drawing_state().origin_y + o->y + 15};
  }

  fs::path dir_;
  int32_t tree_ = -1, window_ = 0;
};

TEST_F(SoftKeyboard, TwoTouchPressesStartTheKeyboardOnceWithTheFieldsArguments) {
  set_input_mode(kPointerTouch);
  obj_rec* spin = find_obj(tree_, kSpin);
  auto [x, y] = in_text(spin);
  const uint32_t start = qe_get_ticks();
  EXPECT_EQ(edit_field_click(spin, x, y), -1);
  // The keyboard never registers: given up after the wait, and editing goes on.
  EXPECT_GE(qe_get_ticks() - start, kSoftKeyboardRegisterMs);
  const int32_t pid = soft_keyboard_pid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(edit_field_click(spin, x, y), -1);
  EXPECT_EQ(soft_keyboard_pid(), pid) << "no second keyboard";
  (void)edit_field_click(spin, 0, 0, kKeyUp);
  EXPECT_EQ(static_cast<spin_rec*>(spin->ext_rec)->value[1], 3);

  const window_rec* w = find_window_by_handle(window_);
  ASSERT_TRUE(w);
  const obj_rec* head = find_obj(tree_, -1);
  const std::string n = std::to_string(getpid());  // task 1's process
  const std::vector<std::string> expected = {
      (dir_ / "BIN32" / "QeKeyboard").string(),
      "-raise=" + n, "-window=" + std::to_string(window_), "-ppid=" + n,
      "-rsc=" + std::to_string(w->resource), "-tree=" + std::to_string(tree_), "-obj=30",
      "-x=" + std::to_string(head->x + 20), "-y=" + std::to_string(head->y + head->height - 60), "-w=120", "-h=30",
      "-num", "-width=60%", "-height=65%"};
  EXPECT_EQ(recorded(), expected);
  EXPECT_EQ(soft_keyboard_start().ident, ((tree_ + 256 * w->resource) << 16) | kSpin);
}

TEST_F(SoftKeyboard, ArgumentsFollowTheSettingsAndTheDisplayHeight) {
  struct Case {
    const char* what;
    int32_t type;
    int32_t screen_height;
    SoftKeyboardSettings s;
    std::vector<std::string> tail;  // after the rectangle
  } cases[] = {
      {"a large display leaves the size to the keyboard", QE_ETEXT, 768, {}, {}},
      {"below 600 pixels: 60 %", QE_ETEXT, 599, {}, {"-width=60%", "-height=65%"}},
      {"below 300 pixels: 50 %", QE_ETEXT, 299, {}, {"-width=50%", "-height=65%"}},
      {"a percent width above 70 is cut", QE_ETEXT, 480, {.width = 80, .height = 40, .width_percent = true},
       {"-width=60%", "-height=65%"}},
      {"a percent width of 70 stays", QE_ETEXT, 480, {.width = 70, .height = 40, .width_percent = true},
       {"-width=70%"}},
      {"pixels from 50 on", QE_ETEXT, 768, {.width = 400, .height = 200}, {"-width=400", "-height=200"}},
      {"fonts and colours", QE_ETEXT, 768,
       {.font_type = 3, .font_height = 12, .color = 7, .font_color = 0, .fkey_color = 9, .dead_color = 4},
       {"-ft=3", "-fh=12", "-color=7", "-fc=0", "-fkt_color=9", "-dc_color=4"}},
      {"a font height up to 7 is left out", QE_ETEXT, 768, {.font_height = 7}, {}},
      {"the numeric pad", QE_ETEXT, 768, {.numpad = true}, {"-num=on"}},
      {"a spin control is numeric, without the pad switch", QE_SPIN_CONTROL, 768, {.numpad = true}, {"-num"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soft_keyboard_settings() = c.s;
    const obj_rec* o = find_obj(tree_, c.type == QE_SPIN_CONTROL ? kSpin : kText);
    const int32_t rect[4] = {1, 2, 3, 4};
    const std::vector<std::string> a = soft_keyboard_arguments(o, rect, c.screen_height);
    ASSERT_GE(a.size(), 10u);
    EXPECT_EQ(a[9], "-h=4");
    EXPECT_EQ(std::vector<std::string>(a.begin() + 10, a.end()), c.tail);
  }
}

TEST_F(SoftKeyboard, IsWantedOnTouchDisplaysOnlyAndNotRightAfterAStart) {
  set_input_mode(kPointerMouse);
  EXPECT_FALSE(soft_keyboard_wanted());
  set_input_mode(kPointerTouch);
  EXPECT_TRUE(soft_keyboard_wanted());
  set_state_flag(18);
  EXPECT_FALSE(soft_keyboard_wanted());
  clear_state_flag(18);
  // A start that is refused still counts as a call.
  set_state_flag(18);
  start_soft_keyboard(find_obj(tree_, kText));
  clear_state_flag(18);
  EXPECT_FALSE(soft_keyboard_wanted());
  EXPECT_EQ(soft_keyboard_pid(), 0);
}

}  // namespace
}  // namespace qe::test
