// Picture sizes fitted into an area.
#include <gtest/gtest.h>

#include "server/render/pictures/bitmap_placement.h"

namespace qe {
namespace {

TEST(FitAspect, SizesAndWhetherTheyChanged) {
  struct Case {
    const char* name;
    int32_t flags, src_w, src_h, area_w, area_h, w, h, changed;
  } cases[] = {
      {"wide into a square keeps the aspect", kBitmapResizeProp, 200, 100, 100, 100, 100, 50, 1},
      {"wide into a wider area", kBitmapResizeProp, 200, 100, 300, 100, 200, 100, 0},
      {"rounded by adding a half", kBitmapResizeProp, 3, 2, 10, 5, 8, 5, 1},
      {"the aspect wins over plain fitting", kBitmapResizeProp | kBitmapResize, 200, 100, 100, 100, 100, 50, 1},
      {"no source height takes the area height", kBitmapResizeProp, 200, 0, 80, 60, 60, 60, 1},
      {"plain fitting takes the area", kBitmapResize, 200, 100, 30, 40, 30, 40, 1},
      {"no fitting keeps the source", 0, 200, 100, 30, 40, 200, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t w = -1, h = -1;
    EXPECT_EQ(fit_aspect(c.flags, c.src_w, c.src_h, c.area_w, c.area_h, &w, &h), c.changed);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

}  // namespace
}  // namespace qe
