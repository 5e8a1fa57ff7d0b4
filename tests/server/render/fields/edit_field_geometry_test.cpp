// The text rectangle of an edit field by its frame, and which fields hold a
// decimal number.
#include "server/render/fields/edit_field_geometry.h"

#include <gtest/gtest.h>

#include <string>

#include "server/core/core_tables.h"
#include "server/core/memory.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/text/font_cache.h"
#include "tests/server/forms/layout_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t kEntry = 19;  // the frame entry the field uses here

class EditFieldGeometry : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    tree_ = layout_tree(300, 120, {{QE_ETEXT, 10, -40, 200, 24}});
    ASSERT_NE(core_tables().frame_styles, nullptr);
    saved_ = core_tables().frame_styles[kEntry];
  }
  void TearDown() override {
    core_tables().frame_styles[kEntry] = saved_;
    LayoutTest::TearDown();
  }
  obj_rec* field() { return piece(tree_, 0); }
  void set_template(const std::u16string& templ, const std::u16string& classes) {
    const int32_t i = obj_etext_index(field());
    ASSERT_GE(i, 0);
    char16_t** tables[2] = {rsc().etext_templates, rsc().etext_classes};
    const std::u16string* texts[2] = {&templ, &classes};
    for (int k = 0; k < 2; ++k) {
      checked_free(tables[k][i]);
      tables[k][i] = mem_wcsdup(texts[k]->c_str());
    }
  }
  int32_t tree_ = -1;
  frame_style saved_{};
};

TEST_F(EditFieldGeometry, TheTextRectangleKeepsInsideTheFrame) {
  struct Case {
    const char* what;
    frame_style frame;
    int32_t inset;  // the frame's rings and the pixel the text layout keeps
  } cases[] = {
      {"no frame", {0, 0, 0, 0}, 0},
      {"three rings", {1, 3, 0, 0}, 4},
      {"a filled frame keeps two", {4, 7, 0, 0}, 3},
      {"a frame wider than the field stops at its middle", {1, 0x10005, 0, 0}, 12 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_tables().frame_styles[kEntry] = c.frame;
    obj_rec* f = field();
    f->design = kEntry;
    QeRect r{};
    int32_t x = 0, y = 0;
    ASSERT_EQ(edit_field_text_rect(f, nullptr, 0, 0, &x, &y, &r), 0);
    const QeRect want{f->x + c.inset, f->y + c.inset, f->width - 2 * c.inset, f->height - 2 * c.inset};
    EXPECT_EQ(r.x, want.x);
    EXPECT_EQ(r.y, want.y);
    EXPECT_EQ(r.w, want.w);
    EXPECT_EQ(r.h, want.h);
    // Scrolled text starts further left by the offset; the line stays put.
    int32_t x2 = 0, y2 = 0;
    ASSERT_EQ(edit_field_text_rect(f, nullptr, 0, 17, &x2, &y2, nullptr), 0);
    EXPECT_EQ(x2, x - 17);
    EXPECT_EQ(y2, y);
    EXPECT_EQ(edit_field_place(f).x, x);
    EXPECT_EQ(edit_field_place(f).top, y);
  }
  EXPECT_EQ(edit_field_text_rect(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), -1);
}

TEST_F(EditFieldGeometry, ADecimalFieldHasOnlyDigitClassesAndASeparator) {
  struct Case {
    const char16_t *templ, *classes;
    bool decimal;
  } cases[] = {
      {u"__.__", u"dd", true},
      {u"___,__", u"ddd", true},
      {u"__.__", u"dN", false},
      {u"_____", u"dd", false},
      {u"__.__", u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.templ, c.templ + std::char_traits<char16_t>::length(c.templ)));
    set_template(c.templ, c.classes);
    EXPECT_EQ(edit_field_is_decimal(field()), c.decimal);
  }
  EXPECT_FALSE(edit_field_is_decimal(nullptr));
  set_template(u"__.__", u"dd");
  field()->typ = QE_TEXT;
  EXPECT_FALSE(edit_field_is_decimal(field())) << "only edit fields, combo boxes and spin controls";
  field()->typ = QE_ETEXT;
}

}  // namespace
}  // namespace qe::test
