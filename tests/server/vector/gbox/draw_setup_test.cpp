// The drawing state of a graphic box's drawing call: scale factors, display
// scaling, the surface clip and the group transform.
#include "server/vector/gbox/draw_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "server/render/draw_state.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(DrawSetup, ZoomFactorsAndCoordinateLimit) {
  struct Case {
    int32_t xn, xd, yn, yd;
    double sx, sy;
    int32_t limit;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1.0, 1.0, kMax},
      {3, 2, 1, 4, 1.5, 0.25, kMax},  // the limit divides by the whole part of the scale
      {5, 1, 2, 1, 5.0, 2.0, kMax / 5},
      {1, 2, 1, 1, 0.5, 1.0, kMax},   // below 1 nothing is clamped
      {4, 0, 7, 0, 4.0, 7.0, kMax / 4},  // a zero denominator counts as 1
      {kMax, 1, 1, 1, double(kMax), 1.0, 1},
  };
  for (const Case& c : cases) {
    figure_style vs{};
    vs.zoom_x_num = c.xn, vs.zoom_x_den = c.xd, vs.zoom_y_num = c.yn, vs.zoom_y_den = c.yd;
    set_zoom_factors(&vs);
    EXPECT_DOUBLE_EQ(vs.scale_x, c.sx) << c.xn << "/" << c.xd;
    EXPECT_DOUBLE_EQ(vs.scale_y, c.sy) << c.yn << "/" << c.yd;
    EXPECT_DOUBLE_EQ(vs.scale_x_256, c.sx / 256) << c.xn << "/" << c.xd;
    EXPECT_EQ(vs.coord_limit, c.limit) << c.xn << "/" << c.xd;
  }
}

TEST(DrawSetup, ScaleIntArrayMultipliesEveryValueAndSaturates) {
  const int32_t saved = display_scale;
  display_scale = 3;
  // Longer than one vector block, with values at both ends of the range.
  int32_t v[21];
  for (int32_t i = 0; i < 21; ++i) v[i] = i - 10;
  v[0] = kMax / 2, v[20] = -kMax;
  scale_int_array(v, 20);  // the last one is outside the count
  EXPECT_EQ(v[0], kMax);
  for (int32_t i = 1; i < 20; ++i) EXPECT_EQ(v[i], 3 * (i - 10)) << i;
  EXPECT_EQ(v[20], -kMax);
  scale_int_array(v, 0);
  scale_int_array(nullptr, 5);
  EXPECT_EQ(v[1], -27);
  display_scale = saved;
}

TEST(DrawSetup, DrawClipFollowsTheCallKind) {
  gbox_name_entry entry{};
  entry.bounds[0] = 10, entry.bounds[1] = 30, entry.bounds[2] = 5, entry.bounds[3] = 90;  // x0, x1, y0, y1
  gbox_rec box{};
  box.entries = &entry, box.entry_count = 1;
  box.view_offset[0] = 4, box.view_offset[1] = -3;
  const QeRect given{20, 10, 100, 8};
  struct Case {
    const char* what;
    int32_t entry, redraw, count, partial, incremental, name_mode;
    const QeRect* rect;
    int32_t x0, y0, x1, y1;
  };
  // The surface is 64 x 48; the clip starts as {1, 2, 3, 4}.
  const Case cases[] = {
      {"whole surface", -1, 1, 1, 0, 0, 0, nullptr, 0, 0, 63, 47},
      {"named entry, limited to the surface", 0, 1, 1, 0, 0, 1, nullptr, 10, 5, 30, 47},
      {"entry outside the table", 1, 1, 1, 0, 0, 1, nullptr, 0, 0, 63, 47},
      {"entry without name mode", 0, 1, 1, 0, 0, 0, nullptr, 0, 0, 63, 47},
      {"partial keeps the clip", 0, 1, 1, 1, 0, 1, nullptr, 1, 2, 3, 4},
      {"incremental keeps the clip", 0, 1, 1, 0, 1, 1, nullptr, 1, 2, 3, 4},
      {"no count keeps the clip", 0, 1, 0, 0, 0, 1, nullptr, 1, 2, 3, 4},
      {"not a redraw keeps the clip", 0, 0, 1, 0, 0, 1, nullptr, 1, 2, 3, 4},
      {"rectangle moved by the view offsets", 0, 1, 1, 0, 0, 1, &given, 24, 7, 63, 14},
      {"rectangle on a partial call", 0, 1, 1, 1, 0, 1, &given, 24, 7, 63, 14},
      {"rectangle without name mode", -1, 1, 1, 0, 0, 0, &given, 0, 0, 63, 47},
  };
  for (const Case& c : cases) {
    display_rec d{};
    d.width = 64, d.height = 48;
    d.clip_x0 = 1, d.clip_y0 = 2, d.clip_x1 = 3, d.clip_y1 = 4;
    gbox_set_draw_clip(&d, &box, c.entry, c.redraw, c.count, c.partial, c.incremental, c.name_mode, c.rect);
    EXPECT_EQ(d.clip_x0, c.x0) << c.what;
    EXPECT_EQ(d.clip_y0, c.y0) << c.what;
    EXPECT_EQ(d.clip_x1, c.x1) << c.what;
    EXPECT_EQ(d.clip_y1, c.y1) << c.what;
  }
  // A rectangle far off the surface leaves an empty clip, not a wrapped one.
  display_rec d{};
  d.width = 64, d.height = 48;
  const QeRect far{kMax - 2, kMax - 2, 100, 100};
  gbox_set_draw_clip(&d, &box, -1, 1, 1, 0, 0, 1, &far);
  EXPECT_GT(d.clip_x0, d.clip_x1);
}

TEST(DrawSetup, GroupTransformIsHandedOverAndCleared) {
  group_transform g{};
  g.fx = 256 * 5, g.fy = -256, g.fcentre_x = 100, g.fcentre_y = 200, g.fangle = 90000;
  g.scale_x = 2.0, g.scale_y = 0.5;
  figure_style vs{};
  vs.transform_flags = 0x8;
  set_gradient_transform(&g, &vs);
  EXPECT_EQ(vs.transform_flags, 0x8u | kTransformGroup);
  EXPECT_EQ(vs.group_offset[0], 1280);
  EXPECT_EQ(vs.group_offset[1], -256);
  EXPECT_EQ(vs.group_centre[0], 100);
  EXPECT_EQ(vs.group_centre[1], 200);
  EXPECT_EQ(vs.group_angle, 90000);
  EXPECT_DOUBLE_EQ(vs.group_scale[0], 2.0);
  EXPECT_DOUBLE_EQ(vs.group_scale[1], 0.5);
  set_gradient_transform(nullptr, &vs);
  EXPECT_EQ(vs.transform_flags, 0x8u);  // other transform flags stay
  EXPECT_EQ(vs.group_offset[0], 0);
  EXPECT_EQ(vs.group_angle, 0);
  EXPECT_DOUBLE_EQ(vs.group_scale[0], 0.0);
}

class DrawOrigin : public ObjectModel {};

TEST_F(DrawOrigin, ViewOriginObjectOffsetAndUnits) {
  ASSERT_GE(make_rsc("origin"), 0);
  const int32_t tree = make_tree({QE_G_BOX});
  obj_rec* object = find_obj(tree, 0);
  obj_rec* window = tree_head(object);
  gbox_rec* box = gbox_of_object(object);
  ASSERT_NE(box, nullptr);
  window->x = 100, window->y = 50, window->height = 300;
  object->x = 20, object->y = 30;
  // whole picture {1, 2, 80, 60}; zoomed raster offset (7, 8)
  const int32_t whole[4] = {1, 2, 80, 60};
  std::copy_n(whole, 4, box->stored + kGboxWholeRect);
  box->zoom_offset[0] = 7, box->zoom_offset[1] = 8;
  display_rec target{};
  target.bits_per_pixel = 32;
  struct Case {
    const char* what;
    int32_t view_type, view[4];
    uint32_t mode_flags;
    display_rec* target;
    int32_t view_origin[2], draw_origin[2];
  };
  const Case cases[] = {
      {"part of the picture: its origin", kViewAnisotrop, {5, 6, 40, 30}, 0, nullptr, {1, 2}, {200 * 256, 400 * 256}},
      {"view as large as the picture", kViewIsotrop, {5, 6, 80, 60}, 0, nullptr, {5, 6}, {200 * 256, 400 * 256}},
      {"fixed pixel size: the zoomed raster", kViewFixedPixelSize, {5, 6, 80, 60}, 0, nullptr, {7, 8},
       {200 * 256, 400 * 256}},
      {"whole pixels", kViewAnisotrop, {5, 6, 40, 30}, kModeWholePixels, nullptr, {1, 2}, {200, 400}},
      {"target bitmap", kViewAnisotrop, {5, 6, 40, 30}, 0, &target, {5, 6}, {0, 0}},
      {"target bitmap of a fixed-pixel-size view: the whole picture", kViewFixedPixelSize, {5, 6, 2, 2}, 0, &target,
       {1, 2}, {0, 0}},
  };
  for (const Case& c : cases) {
    box->stored[kGboxViewType] = c.view_type;
    std::copy_n(c.view, 4, box->stored + kGboxViewRect);
    vector_target = c.target;
    figure_style vs{};
    vs.mode_flags = c.mode_flags;
    set_gbox_draw_origin(object, &vs, 200, 400);
    EXPECT_EQ(vs.view_origin[0], c.view_origin[0]) << c.what;
    EXPECT_EQ(vs.view_origin[1], c.view_origin[1]) << c.what;
    EXPECT_EQ(vs.draw_origin[0], c.draw_origin[0]) << c.what;
    EXPECT_EQ(vs.draw_origin[1], c.draw_origin[1]) << c.what;
    // From the object's corner: 200 - 100 - 20, and 400 - 50 - 300 - 30 + 1.
    EXPECT_EQ(vs.object_offset[0], 80) << c.what;
    EXPECT_EQ(vs.object_offset[1], 21) << c.what;
  }
  vector_target = nullptr;
  figure_style vs{};
  vs.object_offset[0] = vs.view_origin[0] = 9;
  set_gbox_draw_origin(nullptr, &vs, kMax, 1);
  EXPECT_EQ(vs.object_offset[0], 0);
  EXPECT_EQ(vs.view_origin[0], 0);
  EXPECT_EQ(vs.draw_origin[0], kMax);  // saturates instead of wrapping
  EXPECT_EQ(vs.draw_origin[1], 256);
}

}  // namespace
}  // namespace qe::test
