// The view a graphic box computes over its linked picture's bounding box.
#include "server/vector/gbox/auto_view.h"

#include <gtest/gtest.h>

#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

TEST(AutoView, ByKindAndAlignment) {
  struct Case {
    const char* name;
    int32_t type;
    QeRect bounds;
    int32_t area_w, area_h;
    QeRect view;
  };
  const QeRect wide{0, 0, 200, 100}, tall{0, 0, 50, 100}, far{10, 20, 200, 300};
  const Case cases[] = {
      {"anisotropic: the bounding box", kViewAnisotrop | 0x100, far, 100, 100, far},
      {"isotropic, wider than the area: taller view", kViewIsotrop | 0x8800, wide, 100, 100, {0, -50, 200, 200}},
      {"isotropic, narrower than the area: wider view", kViewIsotrop | 0x8800, tall, 100, 100, {-25, 0, 100, 100}},
      {"area size centred", kViewIsotrop | 0x200, far, 100, 100, {60, 120, 100, 100}},
      {"left and bottom", kViewIsotrop | 0x100 | 0x4000, far, 100, 100, {10, 20, 100, 100}},
      {"right and top", kViewFixedPixelSize | 0x400 | 0x1000, far, 100, 100, {110, 220, 100, 100}},
      {"right wins over left, top over bottom", kViewIsotrop | 0x500 | 0x5000, far, 100, 100, {110, 220, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QeRect v{};
    ASSERT_TRUE(auto_view_rect(c.type, c.bounds, c.area_w, c.area_h, &v));
    EXPECT_EQ(v.x, c.view.x);
    EXPECT_EQ(v.y, c.view.y);
    EXPECT_EQ(v.w, c.view.w);
    EXPECT_EQ(v.h, c.view.h);
  }
  QeRect v{};
  EXPECT_FALSE(auto_view_rect(kViewFixedPixelSize | kViewPixelZoom | 0x100, far, 100, 100, &v));
  // Huge boxes and areas stay in range.
  ASSERT_TRUE(auto_view_rect(kViewIsotrop | 0x8800, {INT32_MAX - 5, 0, INT32_MAX, 1}, 1, INT32_MAX, &v));
  EXPECT_GE(v.w, 0);
  EXPECT_GE(v.h, 0);
}

TEST(AutoView, FitsItsPictureByFlagOrWhileNoScrollBarIsShown) {
  struct Case {
    const char* name;
    uint32_t attr;
    int16_t bars;  // the scroll-bar word
    bool fits;
  };
  const Case cases[] = {
      {"flag 0x800", 0x800, 0x900, true},
      {"neither flag", 0, 0, false},
      {"flag 0x80 without bars", 0x80, 0, true},
      {"flag 0x80, bar settings but no bar shown", 0x80, 0x6c0, true},
      {"flag 0x80 with a vertical bar", 0x80, 0x100, false},
      {"flag 0x80 with a horizontal bar", 0x80, 0x800, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obj_rec o{};
    o.attr = c.attr, o.elements = c.bars;
    EXPECT_EQ(gbox_fits_picture(&o), c.fits);
  }
}

}  // namespace
}  // namespace qe
