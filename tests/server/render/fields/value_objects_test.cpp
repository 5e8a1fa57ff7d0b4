// Value boxes, combo boxes and spin controls in a window of the memory
// display: the text a spin control shows, the buttons' symbols, the scroll
// bar of the list styles, and values without items or memory.
#include "server/render/fields/value_objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/core_tables.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/standin_recording.h"
#include "server/forms/draw_env.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/objects/values/param_objects.h"
#include "server/render/icon_draw.h"
#include "server/render/sliders/scroll_bars.h"
#include "tests/server/forms/layout_fixture.h"

namespace qe::test {
namespace {

class ValueObjects : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    for (int d : {1, 2, 8}) {
      core_tables().text_styles[d] = control_style{};
      core_tables().text_styles[d].word[18] = 20;  // button width
    }
    tree_ = layout_tree(300, 200, {{QE_SPIN_CONTROL, 10, -40, 120, 24},
                                   {QE_P_BOX, 10, -80, 120, 30},
                                   {QE_COMBO_BOX, 10, -120, 120, 24}});
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    icons_.clear();
    icon_call_observer = [this](const IconCall& c) { icons_.push_back(c); };
  }
  void TearDown() override {
    icon_call_observer = nullptr;
    standin_recording() = false;
    scroll_bar_calls().clear();
    LayoutTest::TearDown();
  }
  obj_rec* spin_control() { return piece(tree_, 0); }
  obj_rec* value_box() { return piece(tree_, 1); }
  obj_rec* combo() { return piece(tree_, 2); }

  spin_rec* spin(int32_t count, int32_t index, const char16_t* format) {
    obj_rec* o = spin_control();
    if (!o->ext_rec) {
      o->ext_rec = qe_alloc(sizeof(spin_rec));
      std::memset(o->ext_rec, 0, sizeof(spin_rec));
    }
    auto* s = static_cast<spin_rec*>(o->ext_rec);
    s->value[0] = count, s->value[1] = index;
    checked_free(s->format);
    s->format = format ? mem_wcsdup(format) : nullptr;
    return s;
  }
  void entries(obj_rec* o, const std::vector<std::u16string>& texts, int32_t current) {
    std::vector<const char16_t*> p;
    std::vector<int32_t> values;
    for (const auto& t : texts) p.push_back(t.c_str()), values.push_back(int32_t(values.size()));
    ASSERT_EQ(set_para_obj(o, p.data(), values.data(), int32_t(texts.size()), current, 0), 0);
  }
  int32_t draw(obj_rec* o, int32_t active = 0) {
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(find_obj(tree_, -1), 0), 0);
    const int32_t r = draw_value_object(o, -1, active);
    free_env(env);
    return r;
  }
  std::u16string spin_shows() {
    const char16_t* t = etext_value(spin_control());
    return t ? t : u"<none>";
  }

  int32_t tree_ = -1, window_ = 0;
  std::vector<IconCall> icons_;
};

TEST_F(ValueObjects, ASpinControlShowsItsPositionThroughItsFormat) {
  struct Case {
    const char16_t* format;
    std::u16string shows;
  } cases[] = {
      {nullptr, u"7"},
      {u"%.1f;1;0.5", u"4.5"},    // 7 x 0.5 + 1
      {u"%.2f;1;0.5", u"4.50"},
      {u"%f %f;1;0.5", u"4"},     // two conversions print as "%.0f"
      {u"%s;2;0.5", u"6"},     // 5.5 rounded to even
  };
  for (const Case& c : cases) {
    spin(20, 7, c.format);
    spin_control()->stat = 0;
    ASSERT_EQ(draw(spin_control()), 0);
    EXPECT_EQ(spin_shows(), c.shows) << (c.format ? std::string(c.format, c.format + 3) : "none");
    EXPECT_TRUE(spin_control()->stat & 0x80) << "editing starts afresh";
    EXPECT_EQ(spin_control()->v_pos, int32_t(c.shows.size()));
  }
  // The same text again is left alone.
  spin_control()->stat = 0;
  ASSERT_EQ(draw(spin_control()), 0);
  EXPECT_FALSE(spin_control()->stat & 0x80);
}

TEST_F(ValueObjects, ASpinControlsOwnTextTurnsFormFeedsIntoTabs) {
  spin(20, 7, nullptr);
  set_obj_text(spin_control(), u"a\fb\n");
  ASSERT_EQ(draw(spin_control()), 0);
  EXPECT_EQ(spin_shows(), u"a\tb");
}

TEST_F(ValueObjects, ASpinTextWithoutMemoryIsReportedAndDrawsNothing) {
  spin(20, 7, nullptr);
  const std::u16string before = spin_shows();
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(draw(spin_control()), 0);
  const std::string printed = testing::internal::GetCapturedStderr();
  mem_inject_failures(0);
  EXPECT_NE(printed.find("Sarvint9: calloc(size=2048) failed"), std::string::npos) << printed;
  EXPECT_EQ(error_word, 0x07070201);
  EXPECT_TRUE(icons_.empty());
  EXPECT_EQ(spin_shows(), before);
}

TEST_F(ValueObjects, ButtonsShowTheirSymbolsUnlessOnlyTheValueIsDrawn) {
  spin(20, 7, nullptr);
  entries(combo(), {u"one", u"two"}, 1);
  combo()->design = 2;  // the drop-down style
  struct Case {
    obj_rec* object;
    int32_t active;
    size_t symbols;
  } cases[] = {
      {spin_control(), 0, 2},  // up and down
      {combo(), 0, 1},         // the drop-down
      {combo(), 2, 0},
  };
  for (const Case& c : cases) {
    icons_.clear();
    ASSERT_EQ(draw(c.object, c.active), 0);
    EXPECT_EQ(icons_.size(), c.symbols) << c.active;
    for (const IconCall& i : icons_) EXPECT_EQ(i.handle & 0x400, 0) << "drawn without the focus bit";
  }
}

TEST_F(ValueObjects, ListStylesDrawAScrollBarForTheirItems) {
  standin_recording() = true;
  entries(value_box(), {u"\x11one", u"two", u"three"}, 2);
  for (uint8_t style : {uint8_t(1), uint8_t(2)}) {
    scroll_bar_calls().clear();
    value_box()->design = style;
    ASSERT_EQ(draw(value_box()), 0);
    if (style == 2) {
      EXPECT_TRUE(scroll_bar_calls().empty());
      continue;
    }
    ASSERT_EQ(scroll_bar_calls().size(), 1u);
    EXPECT_EQ(scroll_bar_calls()[0].range, 3);
    EXPECT_EQ(scroll_bar_calls()[0].position, 2);
    EXPECT_EQ(scroll_bar_calls()[0].kind, 0x10000);
  }
}

TEST_F(ValueObjects, AValueBoxWithoutItemsDrawsAnEmptyText) {
  value_box()->structur = -1;
  EXPECT_EQ(draw(value_box()), 0);
  EXPECT_EQ(draw(value_box(), 1), 0);
}

}  // namespace
}  // namespace qe::test
