// A real Sarvint9 on a 1920 x 1080 display in memory keeps its size while a
// client redraws a 200-object form 1,000 times and the pointer moves over its
// buttons 1,000 times, each move taking the mouse-over highlight to another
// button: nothing the server keeps grows per request, per draw or per event.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int kScreenW = 1920, kScreenH = 1080;
constexpr int kWindowW = 1880, kWindowH = 1000;
constexpr int kLeft = (kScreenW - kWindowW) / 2, kTop = (kScreenH - kWindowH) / 2;
constexpr int kObjects = 200, kColumns = 10;
constexpr int kCycles = 1000, kFirst = 10;
constexpr long kBoundKiB = 1024;
constexpr uint32_t kSelectable = 0x1, kAttrTransparent = 0x1000, kAttrStateColours = 0x800000;
constexpr uint8_t kNoFrame = 1, kSunkenFrame = 12, kWhite = 15, kGrey = 35;
constexpr uint8_t kFace = 7, kHoverFace = 14, kInk = 12, kUnset = 0xFF;

enum Kind { kText, kButton, kBox };

// An object's rectangle, top-down from the window's client corner.
struct Cell {
  int x, top, w, h;
  Kind kind;
};

Cell cell(int i) {
  const int cw = kWindowW / kColumns, ch = kWindowH / (kObjects / kColumns);
  return {i % kColumns * cw + 4, i / kColumns * ch + 4, cw - 8, ch - 8, Kind(i % 3)};
}

// Buttons: selectable, their face changing colour under the pointer.
void style_button(qe::Object& d) {
  d.handle |= kSelectable;
  d.design = 0;
  d.attr |= kAttrStateColours;
  uint8_t states[16];
  std::fill(std::begin(states), std::end(states), kUnset);
  states[0] = kFace, states[1] = kInk, states[4] = kHoverFace, states[5] = kInk;
  std::memcpy(&d.v_length, states, sizeof states);
}

bool place(int tree, int i) {
  const Cell c = cell(i);
  qe::Object d{};
  if (qe_get_obj_desc(tree, i, &d) < 0) return false;
  d.x = c.x, d.y = -(c.top + c.h), d.width = c.w, d.height = c.h;
  d.attr &= ~kAttrTransparent;
  d.font_height = 13;
  if (c.kind == kButton) {
    style_button(d);
  } else {
    d.design = c.kind == kBox ? kSunkenFrame : kNoFrame;
    d.color = c.kind == kBox ? kWhite : kGrey;
  }
  return qe_set_obj_desc(tree, i, &d) >= 0;
}

// The window of texts, buttons and boxes, drawn; its tree number or -1.
int open_form() {
  if (qe_rs_creatA("redrawn") < 0) return -1;
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  qe::Object w{};
  if (tree < 0 || qe_get_obj_desc(tree, -1, &w) < 0) return -1;
  w.x = kLeft, w.y = kTop, w.width = kWindowW, w.height = kWindowH, w.elements = 0;
  if (qe_set_obj_desc(tree, -1, &w) < 0) return -1;
  for (int i = 0; i < kObjects; ++i) {
    const int type = cell(i).kind == kButton ? 2 : 1;
    if (qe_obj_insert(tree, type, 0, i, 0, -1, -1) != i || !place(tree, i)) return -1;
    if (qe_set_text_unformatedA(tree, i, ("Object " + std::to_string(i)).c_str(), -1) < 0) return -1;
  }
  return qe_form_draw(tree) > 0 ? tree : -1;
}

// A point on button number k (k-th of the buttons) beside its text, top-down on the screen.
struct Spot {
  int x, y;
};
Spot button_spot(int k) {
  const Cell c = cell(3 * k + kButton);
  return {kLeft + c.x + c.w - 8, kTop + c.top + c.h / 2};
}
constexpr int kButtons = kObjects / 3;

// The pointer to a top-down screen point (the server counts y upwards).
void point_at(Spot s) { qe_move_cursor(s.x, kScreenH - 1 - s.y); }

// Resident kilobytes of a process, -1 when it is gone.
long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Under AddressSanitizer freed memory stays in quarantine: resident sizes
// tell nothing about growth there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeans = false;
#else
constexpr bool kResidentSizeMeans = true;
#endif

class RedrawMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kResidentSizeMeans) GTEST_SKIP() << "resident sizes mean nothing under AddressSanitizer";
    ASSERT_TRUE(view_.open(server_.display()));
    setenv("QEDISPLAY", server_.display().c_str(), 1);
    ASSERT_GE(connect_as("redrawer"), 1);
    tree_ = open_form();
    ASSERT_GE(tree_, 0);
  }
  void TearDown() override {
    qe_deinit_appl();
    unsetenv("QEDISPLAY");
  }

  // The screen's colour at a top-down point, from the server's screen copy; -1 on failure.
  int32_t colour_at(Spot s) {
    const std::string path = dir_.file("spot.bmp");
    if (qe_hardcopyA(s.x, kScreenH - 1 - s.y, 1, 1, 24, path.c_str()) != 0) return -1;
    const std::vector<unsigned char> b = read_file(path);
    if (b.size() < 54 + 3) return -1;
    const size_t at = size_t(b[10] | b[11] << 8);
    return at + 3 <= b.size() ? b[at + 2] << 16 | b[at + 1] << 8 | b[at] : -1;
  }
  // Whether button k comes to show another face than button `other`.
  bool highlighted(int k, int other) {
    return poll_for([&] { return colour_at(button_spot(k)) != colour_at(button_spot(other)); });
  }

  ServerGuard server_{unique_display("rdm"), {"-vga=1920x1080x32"}};
  AreaView view_;
  TempDir dir_;
  int tree_ = -1;
};

// Single readings swing (memory freed last is not always handed back at
// once): the size at the end is the least of the last three readings.
// Growth for good shows in each of them.
TEST_F(RedrawMemory, ThousandRedrawsAndHoverMovesKeepTheServersSize) {
  point_at(button_spot(0));
  ASSERT_TRUE(highlighted(0, 1)) << "the pointer does not highlight the buttons";
  long first = -1, last = -1;
  for (int i = 1; i <= kCycles; ++i) {
    ASSERT_EQ(qe_diff_draw(tree_), 0) << "redraw " << i;
    point_at(button_spot(i % kButtons));
    if (i == kFirst) first = resident_kib(server_.pid());
    if (i > kCycles - 30 && i % 10 == 0) {
      const long now = resident_kib(server_.pid());
      if (last < 0 || now < last) last = now;
    }
  }
  EXPECT_TRUE(highlighted(kCycles % kButtons, 0)) << "the last move did not reach the highlight";
  ASSERT_GT(first, 0);
  EXPECT_LT(last - first, kBoundKiB) << first << " KiB after " << kFirst << " -> " << last << " KiB";
}

}  // namespace
