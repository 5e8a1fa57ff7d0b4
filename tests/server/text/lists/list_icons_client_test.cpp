// Inline icons in list rows, seen in the server's own screen copy: the
// server program on the display in memory, a client's window away from the
// screen's corner with a list whose rows begin with an icon of the
// resource's icon pool, as plain rows, table rows and tree rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/images/icon.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/fixtures.h"

namespace qe::test {
namespace {

constexpr int kList = 1;
constexpr int kRed = 12;  // the icon's only colour, pure red in its palette and the standard one

// A 32 x 32 icon, opaque, every pixel colour kRed.
std::vector<uint8_t> red_icon() {
  std::vector<uint8_t> b(QE_ICON_IMAGE_SIZE, 0);
  auto* icon = reinterpret_cast<icon_image*>(b.data());
  auto le32 = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
  };
  icon->directory[2] = 1, icon->directory[4] = 1;
  icon->entry[0] = 32, icon->entry[1] = 32, icon->entry[2] = 16, icon->entry[4] = 1;
  le32(icon->entry + 8, 744), le32(icon->entry + 12, 22);
  le32(icon->info, 40), le32(icon->info + 4, 32), le32(icon->info + 8, 64);
  icon->info[12] = 1, icon->info[14] = 4;
  icon->palette[kRed * 4 + 2] = 255;
  std::memset(icon->colour, kRed << 4 | kRed, sizeof icon->colour);
  return b;
}

bool reddish(uint32_t rgb) { return (rgb >> 16 & 0xFF) > 200 && (rgb >> 8 & 0xFF) < 80 && (rgb & 0xFF) < 80; }

// The red pixels inside a rectangle of the copy (x, top, w, h; rows from the top).
struct RedBox {
  int count = 0, left = -1, top = -1, bottom = -1;
};
RedBox red_in(const BmpCopy& c, int x, int top, int w, int h) {
  RedBox b;
  for (int y = std::max(top, 0); y < std::min(top + h, c.h); ++y)
    for (int i = std::max(x, 0); i < std::min(x + w, c.w); ++i)
      if (reddish(c.at(i, y))) {
        ++b.count;
        if (b.left == -1 || i < b.left) b.left = i;
        if (b.top == -1) b.top = y;
        b.bottom = y;
      }
  return b;
}

class ListIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("lic");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("listicons"), 1);
    qe_error_action(QE_ERROR_NOTE, nullptr);
    ASSERT_GE(qe_rs_creatA("listicons"), 0);
    const std::vector<uint8_t> icon = red_icon();
    const int entry = qe_pool_addA(QE_ICON_POOL, icon.data(), 0);
    ASSERT_GE(entry, 0);
    char16_t code[16] = {};
    ASSERT_EQ(qe_make_text_iconW(reinterpret_cast<qe_wchar*>(code), -1, -3, entry), 8);
    icon_ = code;
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, 6, 0, kList, 0, -1, -1), kList);
    Object w{}, l{};
    ASSERT_GE(qe_get_obj_desc(tree_, -1, &w), 0);
    w.x = 150, w.y = 120, w.width = 320, w.height = 220, w.structur = 0;
    ASSERT_GE(qe_set_obj_desc(tree_, -1, &w), 0);
    ASSERT_GE(qe_get_obj_desc(tree_, kList, &l), 0);
    l.x = 10, l.y = -200, l.width = 280, l.height = 180, l.attr &= ~0x100u;
    l.color = 15, l.font_fcolor = 0;
    ASSERT_GE(qe_set_obj_desc(tree_, kList, &l), 0);
  }
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  BmpCopy screen() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("screen.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return BmpCopy::read(path);
  }

  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  std::u16string icon_;
  int tree_ = -1;
};

TEST_F(ListIcons, RowsShowTheirInlineIconAtTheirStart) {
  struct Case {
    const char* what;
    int tabs;            // 0: a plain list, else a table of two columns
    std::u16string head;  // what comes before the icon
    std::u16string tail;
  } cases[] = {
      {"plain row", 0, u"", u"name"},
      {"table row", 2, u"", u" name\t12\t34"},
      {"tree row", 2, u"\x15", u" name\t12\t34"},
  };
  int window = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t widths[2] = {150, 100};
    if (c.tabs) qe_set_tabs(tree_, kList, 0, c.tabs, widths);
    const std::u16string rows = c.head + icon_ + c.tail + u"\nplain";
    ASSERT_EQ(qe_set_listW(tree_, kList, reinterpret_cast<const qe_wchar*>(rows.c_str()), -1, 0, nullptr, 0), 0);
    if (window < 0) window = qe_form_draw(tree_);
    else qe_obj_draw(tree_, kList);
    ASSERT_GT(window, 0);
    int x = 0, y = 0, w = 0, h = 0, sw = 0, sh = 0, first = 0, second = 0;
    ASSERT_GE(qe_get_work_area_absolut(tree_, kList, &x, &y, &w, &h), 0);
    qe_get_screen_size(&sw, &sh);
    const int top = sh - (y + h), row = qe_get_line_distance(tree_, kList, &first, &second) + 2;
    const BmpCopy copy = screen();
    ASSERT_GT(copy.w, 0);
    // The icon fills a cell of at least 16 x 16 near the start of the first
    // row; the second row has none.
    const RedBox red = red_in(copy, x, top, w, h);
    EXPECT_GE(red.count, 16 * 16) << red.left << "," << red.top << ".." << red.bottom << " area " << x << "," << top << " row " << row;
    EXPECT_LT(red.left - x, 48) << red.left << " in " << x;
    EXPECT_LT(red.bottom, top + row) << red.top << " in " << top;
  }
}

}  // namespace
}  // namespace qe::test
