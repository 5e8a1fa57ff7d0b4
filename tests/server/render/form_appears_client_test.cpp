// End to end: a client builds a one-window resource by hand (window colour
// 35, a text "Hello" in colour 12, a transparent text "Hello" in green),
// draws the form and asks for a screen copy of the window's client area, on
// the display in memory and on an Xvfb of the test's own; the copies agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/render/server_palette.h"
#include "tests/support/bmp_copy.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/win32/fon_file.h"
#include "tests/support/fixtures.h"
#include "tests/support/xvfb.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

constexpr int32_t kProbe = 111;
enum ProbeQuestion : int32_t {
  kSetSize = 0,  // tree arg[1]: arg[2] x arg[3] at (100, 100), colour 35
  kPlace,        // object arg[2] of tree arg[1]: at (10, -arg[3]), 60 x 20, sunken frame, "Hello"
  kLook,         // object arg[2] of tree arg[1]: colour, text colour, transparent from arg[3]
  kClientOrigin, // window arg[1]: its client area's x | y << 16 (server coordinates)
  kClientSize,   // window arg[1]: width | height << 16
  kRgb,          // palette colour arg[1] as red << 16 | green << 8 | blue
  kStackSize,
  kOwnBuffer,     // tree arg[1]: drawn through the window's own buffer, caption "Caption" in colour 12
  kCaptionOrigin, // window arg[1]: its caption's x | y << 16 (server coordinates)
  kCaptionSize,   // window arg[1]: width | height << 16
};

const qe::QeRect* window_area(int32_t window, int index) {
  const qe::window_rec* w = qe::find_window_by_handle(window);
  const auto* a = w ? static_cast<const qe::area_rec*>(w->area_record) : nullptr;
  return a ? &a->rect[index] : nullptr;
}

int32_t corner_of(const qe::QeRect* r) { return r ? r->x | r->y << 16 : -1; }
int32_t size_of(const qe::QeRect* r) { return r ? r->w | r->h << 16 : -1; }

int32_t probe(qe::Call& call) {
  using namespace qe;
  switch (call.arg[0]) {
    case kSetSize: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      place_form_head(head, call.arg[2], call.arg[3]);
      head->color = 35;
      return 0;
    }
    case kPlace: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->x = 10, o->y = -call.arg[3], o->width = 60, o->height = 20, o->design = 12;
      o->font_height = 12, o->font_type = 0;  // the design's font
      set_obj_text(o, u"Hello");
      return 0;
    }
    case kLook: {
      obj_rec* o = find_obj(call.arg[1], call.arg[2]);
      if (!o) return -1;
      o->color = uint8_t(call.arg[3]);
      o->font_fcolor = uint8_t(call.arg[3] >> 8);
      if (call.arg[3] >> 16) o->attr |= 0x1000u;
      else o->attr &= ~0x1000u;
      return 0;
    }
    case kClientOrigin:
      return corner_of(window_area(call.arg[1], kAreaClient));
    case kClientSize:
      return size_of(window_area(call.arg[1], kAreaClient));
    case kCaptionOrigin:
      return corner_of(window_area(call.arg[1], kAreaCaption));
    case kCaptionSize:
      return size_of(window_area(call.arg[1], kAreaCaption));
    case kOwnBuffer: {
      obj_rec* head = find_obj(call.arg[1], -1);
      if (!head) return -1;
      head->attr |= 0x1000u;
      head->elements = 0x10;  // a caption
      head->font_fcolor = 12;
      return 0;
    }
    case kRgb:
      return int32_t(palette_entry(call.arg[1]) & 0xFFFFFF);
    case kStackSize:
      return int32_t(window_stack().size());

  }
  return -1;
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(form_appears_server) {
  run_fixture_server(build_fixture);
  return 0;
}

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

using Copy = qe::test::BmpCopy;

class FormAppears : public ::testing::Test, protected FixtureSession {
 protected:
  // Builds, draws and copies the form on the display now set; the copy.
  // With `own_buffer` the window is drawn through its own buffer with a
  // caption in colour 12, copied as caption_.
  Copy draw_and_copy(const char* tag, bool own_buffer = false) {
    Copy none;
    if (!start_session(tag, "form_appears_server", "formappears")) return none;
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
    const int tree = qe_rs_creatA("hello") >= 0 ? qe_obj_insert(-1, 13, 0, -1, 0, -1, -1) : -1;
    EXPECT_GE(tree, 0);
    EXPECT_EQ(ask(kSetSize, tree, 160, 100), 0);
    EXPECT_EQ(qe_obj_insert(tree, 1, 0, kHello, 0, -1, -1), kHello);
    EXPECT_EQ(qe_obj_insert(tree, 1, 0, kSeeThrough, 0, -1, -1), kSeeThrough);
    EXPECT_EQ(ask(kPlace, tree, kHello, 30), 0);
    EXPECT_EQ(ask(kPlace, tree, kSeeThrough, 70), 0);
    EXPECT_EQ(ask(kLook, tree, kHello, 35 | 12 << 8), 0);
    EXPECT_EQ(ask(kLook, tree, kSeeThrough, 4 | 2 << 8 | 1 << 16), 0);
    if (own_buffer) {
      EXPECT_EQ(ask(kOwnBuffer, tree), 0);
      qe_set_captionA(tree, -1, "Caption");
    }
    const int window = qe_form_draw(tree);
    EXPECT_GT(window, 0);
    const int32_t origin = ask(kClientOrigin, window), size = ask(kClientSize, window);
    ink_ = ask(kRgb, 12), see_through_ink_ = ask(kRgb, 2), back_ = ask(kRgb, 4), interior_ = ask(kRgb, 35);
    const std::string path = dir_.file(std::string(tag) + ".bmp");
    Copy c;
    if (origin >= 0 && size > 0 &&
        qe_hardcopyA(origin & 0xFFFF, origin >> 16, size & 0xFFFF, size >> 16, 24, path.c_str()) == 0)
      c = Copy::read(path);
    if (own_buffer) copy_caption(window);
    if (!new_text_.empty() && origin >= 0 && size > 0) {
      // As a program answers an event: the text set, the object drawn, the
      // screen copied at once.
      qe_set_text_unformatedA(tree, kHello, new_text_.c_str(), -1);
      qe_obj_draw(tree, kHello);
      const std::string after = dir_.file(std::string(tag) + "-after.bmp");
      if (qe_hardcopyA(origin & 0xFFFF, origin >> 16, size & 0xFFFF, size >> 16, 24, after.c_str()) == 0)
        changed_ = Copy::read(after);
    }
    stop_session();
    return c;
  }
  void copy_caption(int window) {
    const int32_t origin = ask(kCaptionOrigin, window), size = ask(kCaptionSize, window);
    const std::string path = dir_.file("caption.bmp");
    if (origin >= 0 && size > 0 &&
        qe_hardcopyA(origin & 0xFFFF, origin >> 16, size & 0xFFFF, size >> 16, 24, path.c_str()) == 0)
      caption_ = Copy::read(path);
  }
  // The copy as the test expects it: the interior, colour-12 ink only in
  // the first text's box, nothing of the transparent text but its ink.
  void check(const Copy& c) {
    ASSERT_GT(c.w, 0);
    const uint32_t interior = uint32_t(interior_);
    EXPECT_EQ(c.at(c.w - 5, c.h - 5), interior);
    int ink = 0;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        const uint32_t p = c.at(x, y);
        if (uint32_t(ink_) == p) {
          ++ink;
          EXPECT_TRUE(x >= 10 && x < 70 && y >= 10 && y < 30) << x << "," << y;
        }
        EXPECT_NE(p, uint32_t(back_)) << x << "," << y;  // no background of the transparent text
        const bool see_through_box = x >= 10 && x < 70 && y >= 50 && y < 70;
        if (see_through_box && p != uint32_t(see_through_ink_)) {
          // Between its letters only the interior shows: no frame, no fill.
          const bool smoothed = (p >> 8 & 0xFF) > (p >> 16 & 0xFF);  // green ink blended
          EXPECT_TRUE(p == interior || smoothed) << x << "," << y << " " << std::hex << p;
        }
      }
    EXPECT_GT(ink, 0);
    int see_through = 0;
    for (uint32_t p : c.px) see_through += p == uint32_t(see_through_ink_);
    EXPECT_GT(see_through, 0);  // the transparent text's letters show
  }

  static constexpr int32_t kHello = 7, kSeeThrough = 8;
  TempDir dir_;
  Copy caption_;
  std::string new_text_;  // set into the first text after the first copy
  Copy changed_;           // the copy after that
  int32_t ink_ = -1, see_through_ink_ = -1, back_ = -1, interior_ = -1;
};

TEST_F(FormAppears, TheFormsCopyShowsItsTextsAndTheTwoDisplaysAgree) {
  unsetenv("DISPLAY");
  const Copy memory = draw_and_copy("fam");
  check(memory);
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  const Copy x11 = draw_and_copy("fax");
  unsetenv("DISPLAY");
  check(x11);
  EXPECT_EQ(memory.w, x11.w);
  EXPECT_EQ(memory.h, x11.h);
  EXPECT_TRUE(memory.px == x11.px);
}

// A text set and drawn as a program answers an event shows in the very next
// copy, on either display: the copy on X reads the screen, so what was drawn
// must have reached the X server before.
TEST_F(FormAppears, ATextSetAndDrawnShowsInTheNextCopy) {
  new_text_ = "W W W";
  unsetenv("DISPLAY");
  const Copy memory = draw_and_copy("fcm");
  const Copy memory_changed = changed_;
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  const Copy x11 = draw_and_copy("fcx");
  unsetenv("DISPLAY");
  ASSERT_GT(memory_changed.w, 0);
  ASSERT_GT(changed_.w, 0);
  EXPECT_FALSE(memory_changed.px == memory.px) << "the copy in memory keeps the old text";
  EXPECT_FALSE(changed_.px == x11.px) << "the copy on X keeps the old text";
  EXPECT_TRUE(memory_changed.px == changed_.px);
}

// A window drawn through its own buffer, whose rows count upwards: the texts
// of its objects look as on the screen, and its caption's letters show (they
// once went upside down above their line, outside the clip).
TEST_F(FormAppears, AWindowsOwnBufferShowsItsTextsAndCaption) {
  unsetenv("DISPLAY");
  const Copy screen = draw_and_copy("fas");
  const Copy buffered = draw_and_copy("fab", true);
  check(buffered);
  EXPECT_TRUE(screen.px == buffered.px);
  int letters = 0;
  for (uint32_t p : caption_.px) letters += p == uint32_t(ink_);
  EXPECT_GT(letters, 30) << "the caption's letters do not show";
}

}  // namespace
