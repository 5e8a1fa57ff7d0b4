// The value colour dialog as a user meets it: a driver process runs the
// dialog on a display in memory whose server keeps the API protocol; the test
// process, a second client of that display, looks at the open dialog through
// the server's screen copy and answers it with the events a user's clicks
// and keys bring, while the dialog waits in its own loop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/value_colour_dialog.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/trace/trace.h"
#include "library/transport/commands.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::test;
using namespace qe::treeed;
using namespace qe::treeed::test;

namespace {

constexpr int kEdited = 12;
constexpr int kDialogTree = kValueColourTree, kLowSwatch = 874, kPreviewGraphic = 882;
constexpr int kOk = 878, kKeyEvent = -26, kReturn = 13, kEscape = 27;
constexpr int kColourGrid = 701;
constexpr int32_t kLow = 3, kHigh = 0x20C06000, kShare = 40;  // high: RGB shifted left by 8

// The rounds the user plays: in each the low swatch is opened and the
// palette's colour 12 (row 2, column 5) picked, then the dialog is ended.
struct Round {
  int end_code, end_key;
  int result;
  int32_t low;  // what the caller holds afterwards
};
constexpr Round kRounds[] = {
    {kOk, 0, 1, 12},              // the OK button keeps the pick
    {kKeyEvent, kReturn, 1, 12},  // so does Return
    {kKeyEvent, kEscape, 0, kLow},
};

// Runs the dialog once per round and checks what the caller gets back.
QE_CHILD(value_colour_user_driver) {
  if (!start_driver("value_colour_user_driver")) return 100;
  if (!open_editor("valuecolouruser")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(2, kEdited) == kEdited, 102);
  int row = 0;
  for (const Round& r : kRounds) {
    ++row;
    int32_t low = kLow, high = kHigh, share = kShare;
    qe_write_protoA("test: round %d", row);
    CHECK_OR(value_colour_dialog(tree, kEdited, &low, &high, &share) == r.result, row * 10 + 1);
    CHECK_OR(low == r.low && high == kHigh && share == kShare, row * 10 + 2);
  }
  qe_write_protoA("test: end");
  qe_deinit_appl();
  return 0;
}

// One record of a saved API protocol: requests with their argument words,
// text lines as 8-bit text.
struct Record {
  int kind, command;
  std::vector<int32_t> words;
  std::string text;
};

std::vector<Record> saved_protocol(const std::string& path) {
  if (qe_save_proto(path.c_str(), nullptr, 0) != 1) return {};
  const std::vector<unsigned char> f = read_file(path);
  auto get32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, &f[at], 4);
    return v;
  };
  std::vector<Record> out;
  for (size_t at = 0; at + 12 <= f.size(); ++at) {
    if (get32(at) != 0xFFEEDDCC) continue;
    Record r{f[at + 4], f[at + 6], {}, {}};
    const size_t count = f[at + 7];
    if (r.kind == qe::kTraceRequest) {
      for (size_t i = 0; i < count && at + 16 + 4 * i <= f.size(); ++i)
        r.words.push_back(static_cast<int32_t>(get32(at + 12 + 4 * i)));
    } else if (r.kind == qe::kTraceLine && at + 12 + count <= f.size()) {
      for (size_t i = 0; i + 1 < count; i += 2) {
        const unsigned u = f[at + 12 + i] | f[at + 13 + i] << 8;
        r.text.push_back(u < 0x100 ? static_cast<char>(u) : '?');
      }
    }
    out.push_back(r);
  }
  return out;
}

// The windows on the screen: tree number, window and task of each.
struct Shown {
  int tree, window, task;
};
std::vector<Shown> shown_windows() {
  int count = 0;
  std::vector<Shown> out;
  qe_window_stack_ext_rec* stack = qe_get_window_stack_ext(0, &count);
  for (int i = 0; stack && i < count; ++i) out.push_back({stack[i].word[5], stack[i].word[6], stack[i].word[8]});
  qe_free(stack);
  return out;
}

// The dialog's window, -1 while none is up.
Shown dialog_window() {
  for (const Shown& s : shown_windows())
    if (s.tree == kDialogTree) return s;
  return {-1, -1, -1};
}

// Whether the window is still shown (the next round's dialog is another one).
bool still_shown(int window) {
  for (const Shown& s : shown_windows())
    if (s.window == window) return true;
  return false;
}

// Whether that task shows a window besides the dialog (the colour selector).
bool second_window_of(int task) {
  for (const Shown& s : shown_windows())
    if (s.task == task && s.tree != kDialogTree) return true;
  return false;
}

void send_to(pid_t driver, int code, int key = 0, int column = -1, int row = -1) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = code, ev.doubleclick = 0, ev.flags = 0;
  if (key) ev.rsc = 255, ev.tree = -1, ev.button = key;
  if (column >= 0) ev.cursor_x1 = column, ev.cursor_y1 = row;
  ev.from = qe_getpid();
  qe_send_task_event_ext(driver, &ev);
}

struct Rect {
  int left = -1, top = -1, right = -1, bottom = -1;  // screen pixels, rows from the top
};

// Where the dialog's object lies on the screen, found with the pointer
// (the server counts y upwards, the rect's rows from the top).
Rect object_on_screen(int object) {
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  auto on = [&](int x, int row) {
    qe_move_cursor(x, sh - 1 - row);
    int pid = -1, tree = -1, touched = -1;
    return qe_get_touched_obj(&pid, nullptr, nullptr, &tree, nullptr, &touched, nullptr) != 0 &&
           tree == kDialogTree && touched == object;
  };
  Rect r;
  // Steps below the height of the objects looked for (22 pixels), few
  // enough for the protocol to keep the test's own lines.
  for (int row = 0; row < sh && r.left < 0; row += 16)
    for (int x = 0; x < sw && r.left < 0; x += 16)
      if (on(x, row)) r.left = x, r.top = row;
  if (r.left < 0) return r;
  const int x0 = r.left, row0 = r.top;
  while (r.left > 0 && on(r.left - 1, row0)) --r.left;
  while (r.top > 0 && on(x0, r.top - 1)) --r.top;
  r.right = x0, r.bottom = row0;
  while (r.right + 1 < sw && on(r.right + 1, row0)) ++r.right;
  while (r.bottom + 1 < sh && on(x0, r.bottom + 1)) ++r.bottom;
  return r;
}

// The colours of the screen copy inside `r`.
std::set<uint32_t> colours_in(const BmpCopy& copy, const Rect& r) {
  std::set<uint32_t> out;
  for (int y = std::max(r.top, 0); y <= r.bottom && y < copy.h; ++y)
    for (int x = std::max(r.left, 0); x <= r.right && x < copy.w; ++x) out.insert(copy.at(x, y));
  return out;
}

uint32_t rgb_of_palette(int colour) {
  int red = 0, green = 0, blue = 0;
  qe_get_color_nr(colour, &red, &green, &blue);
  return uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

class ValueColourUser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(area_.open(server_.display()));
    setenv("QEDISPLAY", server_.display().c_str(), 1);
    setenv("DISPLAY", "", 1);
    ASSERT_GE(connect_as("value_colour_user"), 1);
  }
  void TearDown() override {
    qe_deinit_appl();
    unsetenv("QEDISPLAY");
  }

  ServerGuard server_{unique_display("vcuser"), {"-proto"}};
  AreaView area_;
  TempDir dir_;

  void play(bool look_at_preview);
};

void ValueColourUser::play(bool look_at_preview) {
  const pid_t driver = spawn_child("value_colour_user_driver", {dir_.path()});
  ASSERT_GT(driver, 0);
  // A step that fails leaves no driver behind.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    }
  } reaper{driver};
  const auto bound = std::chrono::seconds(60);
  int round = 0;
  Rect swatch;
  for (const Round& r : kRounds) {
    ++round;
    Shown dialog{-1, -1, -1};
    ASSERT_TRUE(poll_for([&] { return (dialog = dialog_window()).task >= 0; }, bound)) << "round " << round;
    const int task = dialog.task;
    if (round == 1 && look_at_preview) {
      // The preview drawing shows the low colour behind the high one's bar,
      // as the screen shows them.
      const Rect box = object_on_screen(kPreviewGraphic);
      ASSERT_GE(box.left, 0) << "preview not found";
      int sw = 0, sh = 0;
      qe_get_screen_size(&sw, &sh);
      const std::string file = dir_.file("dialog.bmp");
      const uint32_t low = rgb_of_palette(kLow);
      const uint32_t high = rgb_of_palette(qe_get_color(-3, int(uint32_t(kHigh) >> 8)));
      std::set<uint32_t> seen;
      // The drawing follows the window's frame: looked at until it is there.
      poll_for([&] {
        if (qe_hardcopyA(0, 0, sw, sh, 24, file.c_str()) != 0) return false;
        seen = colours_in(BmpCopy::read(file), box);
        return seen.count(low) && seen.count(high);
      }, std::chrono::seconds(20));
      EXPECT_TRUE(seen.count(low)) << std::hex << "low colour " << low << " not in the preview";
      EXPECT_TRUE(seen.count(high)) << std::hex << "high colour " << high << " not in the preview";
    }
    // The low swatch, then a click on the selector's cell of colour 12.
    send_to(driver, kLowSwatch);
    ASSERT_TRUE(poll_for([&] { return second_window_of(task); }, bound)) << "no colour selector, round " << round;
    send_to(driver, kColourGrid, 0, 5, 2);
    ASSERT_TRUE(poll_for([&] { return !second_window_of(task); }, bound)) << "selector stays, round " << round;
    // The dialog is back in its loop once its swatch shows the pick.
    if (swatch.left < 0) swatch = object_on_screen(kLowSwatch);  // each round's dialog opens in one place
    ASSERT_GE(swatch.left, 0) << "low swatch not found";
    const uint32_t picked = rgb_of_palette(12);
    ASSERT_TRUE(poll_for([&] {
      int sw = 0, sh = 0;
      qe_get_screen_size(&sw, &sh);
      const std::string file = dir_.file("swatch.bmp");
      return qe_hardcopyA(0, 0, sw, sh, 24, file.c_str()) == 0 &&
             colours_in(BmpCopy::read(file), swatch).count(picked) != 0;
    }, bound)) << "the swatch never shows the pick, round " << round;
    send_to(driver, r.end_code, r.end_key);
    ASSERT_TRUE(poll_for([&] { return !still_shown(dialog.window); }, bound)) << "dialog stays, round " << round;
  }
  EXPECT_EQ(exit_code(wait_child(driver, 60000)), 0);
  reaper.pid = -1;
  // Looking for the preview with the pointer fills the protocol's ring past
  // the first round: the protocol is read in the run that does not look.
  if (look_at_preview) return;

  // Each preview sets the graphic box's four properties in one block of data
  // kind 8: VALUE, LOW_COLOR and HIGH_COLOR of 48 bytes each, VALUE_TEXT
  // "40%" as 16-bit text of 52.
  int previews = 0, rounds_seen = 0;
  bool inside = false;
  for (const Record& rec : saved_protocol(dir_.file("p.api"))) {
    if (rec.kind == qe::kTraceLine && rec.text.rfind("test: round", 0) == 0) inside = true, ++rounds_seen;
    if (rec.kind == qe::kTraceLine && rec.text == "test: end") inside = false;
    if (!inside || rec.kind != qe::kTraceRequest || (rec.command & 0xff) != QE_CMD_set_bitmap) continue;
    if (rec.words.size() < 5 || rec.words[0] != kDialogTree || rec.words[1] != kPreviewGraphic) continue;
    EXPECT_EQ(rec.words[2], 8);
    EXPECT_EQ(rec.words[4], 48 + 52 + 48 + 48);
    ++previews;
  }
  EXPECT_EQ(rounds_seen, 3);
  // At the opening and after the pick, in every round.
  EXPECT_GE(previews, 2 * 3);
}

TEST_F(ValueColourUser, ALowColourPickedInTheOpenDialogAndThePreviewsInTheProtocol) { play(false); }

TEST_F(ValueColourUser, ThePreviewDrawingShowsBothColours) { play(true); }

}  // namespace
