// Switches drawn by obj_draw into an open window: the drawer table draws the
// text beside the box and the box with its tick.
#include <gtest/gtest.h>

#include "server/core/standin_server.h"
#include "server/objects/trees.h"
#include "server/render/object_draw.h"
#include "server/render/server_palette.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/win32/fon_file.h"
// The library's names after the server's headers.
#include "library/objects/objects.h"

using namespace qe;
using namespace qe::test;

namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new InstallDir);

class SwitchObjDraw : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    tree_ = window_tree(100, 100, 200, 120);
    ASSERT_GT(open(tree_), 0);
    o_ = find_obj(tree_, text_number(tree_, 0));
    ASSERT_TRUE(o_);
    o_->typ = QE_SWITCH;
    o_->x = 10, o_->y = -60, o_->width = 120, o_->height = 30;
    o_->handle = QE_SELECTABLE;
    o_->design = 255;
    o_->attr = 0;
    core_tables().frame_styles[9] = {9, 1, 0, 4};  // the tick in colour 4
  }
  // Pixels of colour c in the window's rectangle {x, y, w, h} (window coordinates, y up).
  int count(int32_t c, int32_t x, int32_t y, int32_t w, int32_t h) {
    screen_state().display->flush();
    const uint32_t want = palette_entry(c) & 0xFFFFFF;
    // The window's client area starts at (100, 100); its top row is y 0.
    uint8_t* b = read_screen_pixels(100 + x, 100 + 120 + y, w, h, nullptr, 32);
    int n = 0;
    for (int32_t i = 0; b && i < w * h; ++i) n += (reinterpret_cast<uint32_t*>(b)[i] & 0xFFFFFF) == want;
    mem_free(b);
    return n;
  }
  int32_t tree_ = -1;
  obj_rec* o_ = nullptr;
};

TEST_F(SwitchObjDraw, ACheckedSwitchTicksItsBoxBesideTheText) {
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  const int before = count(4, 10, -60, 120, 30);
  o_->stat = 0x2;
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  const int ticks = count(4, 10, -60, 120, 30);
  EXPECT_GT(ticks, before + 20);
  // The box sits at the right: the text's part holds no tick.
  EXPECT_EQ(count(4, 10, -60, 80, 30), 0);
  // A switch box is the box alone.
  o_->typ = QE_SWITCH_BOX;
  o_->x = 150, o_->width = 30;
  ASSERT_EQ(obj_draw(o_, head(tree_)), 0);
  EXPECT_GT(count(4, 150, -60, 30, 30), 20);
}

}  // namespace
