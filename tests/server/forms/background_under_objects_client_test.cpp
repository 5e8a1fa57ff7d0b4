// A real Sarvint9 on a display in memory: a form redrawn with a new window
// colour shows exactly what the same form opened in that colour shows. The
// redraw leaves the background out under objects that fill their rectangle;
// any object that does not (transparent, see-through, shaded, hidden,
// overlapped, cut by the window edge, a button's frame that leaves pixels
// open) would keep the old colour somewhere.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kLeft = 20, kBottom = 40, kWindowW = 600, kWindowH = 400;
constexpr uint32_t kHidden = 0x100, kTransparent = 0x1000, kHalf = 0x10, kLowered = 0x400000;
constexpr uint8_t kOldColour = 4, kNewColour = 10;

// One object of the form: type, frame design, colour, attributes, place
// (x and the top edge from the client's top left) and size, its text.
struct Piece {
  const char* what;
  int16_t type;
  uint8_t design, colour;
  uint32_t attr;
  int x, top, w, h;
  const char* text;
};

const Piece kPieces[] = {
    {"plain text", 1, 1, 35, 0, 10, 10, 120, 24, "Plain"},
    {"sunken box", 1, 12, 15, 0, 140, 10, 120, 24, "Boxed"},
    {"raised text", 1, 0, 35, 0, 270, 10, 120, 24, "Raised"},
    {"transparent text", 1, 1, 35, kTransparent, 400, 10, 120, 24, "Clear"},
    {"see-through colour", 1, 1, 254, 0, 10, 50, 120, 24, "Through"},
    {"button", 2, 0, 7, 0, 140, 50, 120, 24, "Button"},
    {"lowered text", 1, 1, 35, kLowered, 270, 50, 120, 24, "Lowered"},
    {"half intensity", 1, 1, 35, kHalf, 400, 50, 120, 24, "Half"},
    {"without text", 1, 1, 2, 0, 10, 90, 120, 24, ""},
    {"hidden text", 1, 1, 35, kHidden, 140, 90, 120, 24, "Hidden"},
    {"overlapped below", 1, 1, 3, 0, 270, 90, 120, 40, "Under"},
    {"overlapping above", 1, 1, 5, 0, 330, 110, 120, 40, "Over"},
    {"cut by the right edge", 1, 1, 6, 0, 540, 130, 120, 24, "Edge"},
    {"two pixels", 1, 12, 15, 0, 10, 130, 2, 2, ""},
    {"window's colour", 1, 1, 0xFF, 0, 40, 170, 120, 24, "Unset"},
    {"tall sunken box", 1, 12, 9, 0, 200, 170, 60, 150, "Tall"},
    {"see-through button", 2, 0, 254, 0, 280, 210, 120, 24, "Through"},
    {"button in the window's colour", 2, 0, 0xFF, 0, 410, 210, 120, 24, "Unset"},
    {"button with two rings", 2, 0xF2, 7, 0, 280, 250, 120, 24, "Rings"},
    {"button with a wide frame", 2, 0xF6, 7, 0, 410, 250, 120, 24, "Wide"},
    {"transparent button", 2, 0, 7, kTransparent, 280, 290, 120, 24, "Clear"},
};

bool place(int tree, int i, const Piece& p) {
  qe::Object d{};
  if (qe_get_obj_desc(tree, i, &d) < 0) return false;
  d.x = p.x, d.y = -(p.top + p.h), d.width = p.w, d.height = p.h;
  d.design = p.design, d.color = p.colour, d.attr = p.attr;
  d.font_height = 13;
  return qe_set_obj_desc(tree, i, &d) >= 0;
}

// The form in window colour `colour`, drawn; its tree number or -1. Object
// numbers are unique in a resource: each form numbers its objects from `first`.
int open_form(uint8_t colour, int first) {
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  qe::Object w{};
  if (tree < 0 || qe_get_obj_desc(tree, -1, &w) < 0) return -1;
  w.x = kLeft, w.y = kBottom, w.width = kWindowW, w.height = kWindowH, w.elements = 0, w.color = colour;
  if (qe_set_obj_desc(tree, -1, &w) < 0) return -1;
  int i = first;
  for (const Piece& p : kPieces) {
    if (qe_obj_insert(tree, p.type, 0, i, 0, -1, -1) != i || !place(tree, i, p)) return -1;
    if (qe_set_text_unformatedA(tree, i, p.text, -1) < 0) return -1;
    ++i;
  }
  return qe_form_draw(tree) > 0 ? tree : -1;
}

bool set_window_colour(int tree, uint8_t colour) {
  qe::Object w{};
  if (qe_get_obj_desc(tree, -1, &w) < 0) return false;
  w.color = colour;
  return qe_set_obj_desc(tree, -1, &w) >= 0;
}

class BackgroundUnderObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view_.open(server_.display()));
    setenv("QEDISPLAY", server_.display().c_str(), 1);
    ASSERT_GE(connect_as("holes"), 1);
    ASSERT_GE(qe_rs_creatA("holes"), 0);
  }
  void TearDown() override {
    qe_deinit_appl();
    unsetenv("QEDISPLAY");
  }

  // The whole screen through the server's screen copy.
  std::vector<unsigned char> screen(const char* name) {
    const std::string path = dir_.file(name);
    EXPECT_EQ(qe_hardcopyA(0, 0, kScreenW, kScreenH, 24, path.c_str()), 0);
    return read_file(path);
  }

  ServerGuard server_{unique_display("bgh"), {"-vga=640x480x32"}};
  AreaView view_;
  TempDir dir_;
};

// The redrawn form and a second form opened on top of it in the new colour
// cover the same screen; every pixel of the two must agree.
TEST_F(BackgroundUnderObjects, RedrawInNewColourMatchesTheFormOpenedInIt) {
  const int redrawn = open_form(kOldColour, 0);
  ASSERT_GE(redrawn, 0);
  ASSERT_TRUE(set_window_colour(redrawn, kNewColour));
  ASSERT_EQ(qe_diff_draw(redrawn), 0);
  const std::vector<unsigned char> after_redraw = screen("redrawn.bmp");

  ASSERT_GE(open_form(kNewColour, 100), 0);
  const std::vector<unsigned char> opened = screen("opened.bmp");
  ASSERT_EQ(after_redraw.size(), opened.size());
  ASSERT_GT(opened.size(), size_t(54));
  const size_t start = size_t(opened[10] | opened[11] << 8);
  const size_t row = (size_t(kScreenW) * 3 + 3) / 4 * 4;
  for (size_t at = start; at < opened.size(); ++at) {
    if (after_redraw[at] == opened[at]) continue;
    const size_t y = kScreenH - 1 - (at - start) / row, x = (at - start) % row / 3;
    FAIL() << "pixel (" << x << ", " << y << ") from the top left differs";
  }
}

}  // namespace
