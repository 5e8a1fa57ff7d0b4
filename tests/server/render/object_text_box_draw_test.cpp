// Object text boxes drawn into a window of the memory display: which objects
// keep their frame and background, and what the drawing leaves behind.
#include <gtest/gtest.h>

#include "server/core/standin_server.h"
#include "server/objects/object.h"
#include "server/render/object_text_boxes.h"
#include "tests/server/render/window_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t kFill = 10;

int32_t rgb_of_index(int32_t i) {
  const auto& e = server_palette().entries[size_t(i)];
  return packed(e[2], e[1], e[0]);
}

class ObjectTextBoxDraw : public WindowTest {
 protected:
  void TearDown() override {
    design_looks() = DesignLooks{};
    WindowTest::TearDown();
  }
  // Draws the object's box at (20, 20) 60 x 30 with a sunken frame of 3 rings.
  void draw(obj_rec* o, int32_t flags) {
    fill_area(0, 0, kW, kH, white_);
    const frame_style entry{2, 3, 0, 0};
    draw_object_text_box(o, 20, 20, 60, 30, kFill, nullptr, 0, &entry, flags, o->attr);
  }
};

TEST_F(ObjectTextBoxDraw, FrameAndBackgroundByObjectAndDesign) {
  struct Case {
    const char* name;
    uint8_t type, design, colour;
    int32_t look_flags, flags;
    bool background, frame;
  } cases[] = {
      {"framed text", QE_TEXT, 12, 4, 0, 0, true, true},
      {"transparent text: neither", QE_TEXT, 3, 0xff, 0, 0, false, false},
      {"style flag 0x10: no frame", QE_TEXT, 12, 4, 0, 0x10, true, false},
      {"edit field", QE_ETEXT, 0, 4, 0, 0, true, true},
      {"edit field of the flat design", QE_ETEXT, 0, 4, 0x4, 0, true, false},
      {"framed text of the flat design", QE_TEXT, 12, 4, 0x4, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design_looks().look_flags = c.look_flags;
    obj_rec o{};
    o.typ = c.type, o.design = c.design, o.color = c.colour, o.refer_to_obj = 0;
    draw(&o, c.flags);
    EXPECT_EQ(pixel(50, 35) == rgb_of_index(kFill), c.background);
    EXPECT_EQ(pixel(20, 20) != white_ && pixel(20, 20) != rgb_of_index(kFill), c.frame);
    EXPECT_EQ(drawn_in(0, 0, kW, 20) + drawn_in(0, 50, kW, kH - 50) + drawn_in(0, 20, 20, 30) +
                  drawn_in(80, 20, kW - 80, 30),
              0);
  }
}

TEST_F(ObjectTextBoxDraw, ClipAndStateFlagsComeBack) {
  obj_rec o{};
  o.typ = QE_ETEXT, o.color = 4;
  set_clip_xywh(0, 0, 10, 10);
  (void)set_clip_on(1);
  const QeRect clip = drawing_state().clip;
  draw(&o, 0);  // wholly outside the clip: nothing
  EXPECT_EQ(drawn_in(0, 0, kW, kH), 0);
  (void)set_clip_on(0);
  for (int flag : {99, 294, 88}) EXPECT_FALSE(test_state_flag(flag)) << flag;
  draw(&o, 0);
  EXPECT_GT(drawn_in(20, 20, 60, 30), 0);
  EXPECT_EQ(drawing_state().clip_on, 0);
  EXPECT_EQ(drawing_state().clip.x, clip.x);
  EXPECT_EQ(drawing_state().clip.w, clip.w);
  for (int flag : {99, 294, 88}) EXPECT_FALSE(test_state_flag(flag)) << flag;
  set_state_flag(99);
  draw(&o, 0);
  EXPECT_TRUE(test_state_flag(99));
  clear_state_flag(99);
}

}  // namespace
}  // namespace qe::test
