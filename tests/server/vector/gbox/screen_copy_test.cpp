// Where a graphic box's picture sits in its work area.
#include "server/vector/gbox/screen_copy.h"

#include <gtest/gtest.h>

namespace qe {
namespace {

TEST(ScreenCopy, ASmallPictureIsPlacedByTheAlignmentBits) {
  const QeRect work{100, 200, 80, 60};
  struct Case {
    const char* name;
    int32_t type;
    int32_t x, y;
  };
  const Case cases[] = {
      {"no alignment bits: where it was", 0x2, 5, 7},
      {"centred both ways", 0x200, 120, 220},
      {"left and bottom", 0x100 | 0x4000, 100, 200},
      {"right and top", 0x400 | 0x1000, 140, 240},
      {"right wins over left, top over bottom", 0x500 | 0x5000, 140, 240},
      {"kept in x with 0x800, in y with 0x8000", 0x400 | 0x800 | 0x1000 | 0x8000, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QeRect p{5, 7, 40, 20};
    gbox_align_picture(c.type, work, &p);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.w, 40);
    EXPECT_EQ(p.h, 20);
  }
  // A picture as large as the area stays put.
  QeRect full{5, 7, 80, 60};
  gbox_align_picture(0x400 | 0x1000, work, &full);
  EXPECT_EQ(full.x, 5);
  EXPECT_EQ(full.y, 7);
}

}  // namespace
}  // namespace qe
