// The tooltip's own window on the memory display: it opens after the pointer
// rested, in the design's tooltip font and colours, holds the modal flags and
// the pointer capture while shown, and a press while it is shown takes it
// down and still reaches the object under the pointer.
#include "server/core/tooltip_window.h"

#include "library/core/signals.h"
#include "server/core/pending_press.h"
#include "server/core/pointer_hover.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/pointer_trail.h"
#include "server/core/window_stack_op.h"
#include "server/core/window_stack_paths.h"
#include "server/core/design_colors.h"
#include "server/forms/areas.h"
#include "server/objects/trees.h"
#include "server/objects/values/value_setters.h"
#include "server/render/server_palette.h"
#include "server/win32/screen_pixels.h"
#include "server/win32/window_activation.h"
#include "server/win32/window_hit_test.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/touch_tables.h"
#include "server/win32/window_proc.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/win32/fon_file.h"

namespace qe {
namespace {

const auto* const kInstall = ::testing::AddGlobalTestEnvironment(new test::InstallDir);

class TooltipWindow : public test::FormOpen {
 protected:
  void SetUp() override {
    test::FormOpen::SetUp();
    reset_pointer();
    tree_ = window_tree(100, 200, 200, 150);
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    text_ = find_obj(tree_, text_number(tree_, 0));
    ASSERT_NE(text_, nullptr);
    area_rec areas;
    ASSERT_EQ(calc_window_areas(head(tree_), &areas), 0);
    const QeRect& c = areas.rect[kAreaClient];
    x_ = c.x + 10, y_ = c.y + c.h - 15;  // inside the text (5..35, -20..-12 from the top)
    pointer_position() = {x_, y_};
    tooltip_gone_at() = 0;
  }
  void TearDown() override {
    show_tooltip(0);
    tooltip_track(nullptr, 0);
    clear_pressed_obj();
    reset_pointer();
    free_pointer_trail();
    test::FormOpen::TearDown();
  }
  void reset_pointer() {
    pointer_button_word() = 0;
    pointer_state() = PointerState{};
    pointer_position() = PointerPosition{};
    pointer_proc_state() = PointerProcState{};
    reset_touch_state();
  }
  // Rests the pointer on the text long enough for its tooltip.
  void rest_on_text() {
    tooltip_track(text_, 1);
    ASSERT_NE(tooltip_record(), nullptr);
    tooltip_record()->rest_since = qe_get_ticks() - 600;
  }

  // Pixels of palette colour c inside the client area of `window`.
  int count_colour(int32_t window, int32_t c) {
    window_rec* r = record(window);
    area_rec areas;
    if (!r || calc_window_areas(r->tree, &areas) != 0) return -1;
    const QeRect& a = areas.rect[kAreaClient];
    screen_state().display->flush();
    const uint32_t want = palette_entry(c) & 0xFFFFFF;
    uint8_t* b = read_screen_pixels(a.x, a.y, a.w, a.h, nullptr, 32);
    int n = 0;
    for (int32_t i = 0; b && i < a.w * a.h; ++i) n += (reinterpret_cast<uint32_t*>(b)[i] & 0xFFFFFF) == want;
    mem_free(b);
    return n;
  }

  int32_t tree_ = -1, window_ = 0, x_ = 0, y_ = 0;
  obj_rec* text_ = nullptr;
};

TEST_F(TooltipWindow, ShowsTheDesignsTooltipFontAndColours) {
  DesignState& d = design_state();
  const DesignState saved = d;
  constexpr int32_t kText = 4, kBack = 12;
  d.tooltip_text_color = kText;
  d.tooltip_back_color = kBack;
  d.settings.font_type = 24;
  d.settings.font_height = 12;
  set_obj_help_text(text_, u"Pump\\nValve");
  rest_on_text();
  show_tooltip(1);
  const int32_t tip = tooltip_window();
  ASSERT_GT(tip, 0);
  window_rec* r = record(tip);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tree->color, kBack);
  for (obj_rec* o = r->tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    EXPECT_EQ(o->font_fcolor, kText);
    EXPECT_EQ(o->font_type, 24);
    EXPECT_EQ(o->font_height, 12);
  }
  // On the screen: the background fills most of the window, the lines are in the text colour.
  area_rec areas;
  ASSERT_EQ(calc_window_areas(r->tree, &areas), 0);
  const QeRect& a = areas.rect[kAreaClient];
  EXPECT_GT(count_colour(tip, kBack), a.w * a.h / 2);
  EXPECT_GT(count_colour(tip, kText), 0);
  show_tooltip(0);
  d = saved;
}

TEST_F(TooltipWindow, HoldsThePointerCaptureWhileShownAndIsNeverActivated) {
  platform::Display* d = screen_state().display.get();
  const platform::WindowId focus = d->focus();
  set_obj_help_text(text_, u"Help");
  rest_on_text();
  show_tooltip(1);
  const platform::WindowId tip = platform::WindowId(tooltip_window());
  ASSERT_NE(tip, platform::kNoWindow);
  EXPECT_EQ(window_proc_state().popup_capture, tip);
  EXPECT_EQ(d->capture(), tip);
  EXPECT_EQ(nc_hit_test(tip, {0, 0}), kHtClient);
  // The server's own releases leave the capture with the tooltip.
  release_capture_unless_popup();
  EXPECT_EQ(d->capture(), tip);
  // Neither showing it nor clicking it activates it.
  EXPECT_EQ(d->focus(), focus);
  EXPECT_EQ(mouse_activation(tip, 1), kMouseNoActivate);
  EXPECT_EQ(d->focus(), focus);
  show_tooltip(0);
  EXPECT_EQ(window_proc_state().popup_capture, platform::kNoWindow);
  EXPECT_EQ(d->capture(), platform::kNoWindow);
}

TEST_F(TooltipWindow, ANewHelpTextGoesIntoTheShownTooltip) {
  text_->handle |= 0x8000;  // QE_SEND_HELP_REQUEST
  set_obj_help_text(text_, u"Old");
  rest_on_text();
  show_tooltip(1);
  ASSERT_GT(tooltip_window(), 0);
  EXPECT_EQ(set_obj_help(text_, u"New\\nlines"), 1);
  EXPECT_EQ(shown_tooltip_text(), u"New\\nlines");
  ASSERT_GT(tooltip_window(), 0);
  window_rec* r = record(tooltip_window());
  ASSERT_NE(r, nullptr);
  int lines = 0;
  for (obj_rec* o = r->tree + 1; o->typ != QE_END_OF_TREE; ++o) lines += o->typ == QE_TEXT;
  EXPECT_EQ(lines, 2);
  show_tooltip(0);
}

TEST_F(TooltipWindow, HelpTextsSplitAtNewlinesAndBackslashN) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"one", {u"one"}},
      {u"one\ntwo", {u"one", u"two"}},
      {u"one\\ntwo\\n", {u"one", u"two", u""}},
      {u"a\\b\r\n", {u"a\\b", u""}},
  };
  for (const Case& c : cases) EXPECT_EQ(tooltip_lines(c.text), c.lines);
}

TEST_F(TooltipWindow, OpensAfterTheRestWithALinePerTextAndTheModalFlags) {
  set_obj_help_text(text_, u"Start the pump\\nthen wait");
  tooltip_track(text_, 1);
  show_tooltip(1);
  EXPECT_EQ(tooltip_window(), 0);  // not rested yet
  rest_on_text();
  show_tooltip(1);
  const int32_t tip = tooltip_window();
  ASSERT_GT(tip, 0);
  window_rec* r = record(tip);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->resource, tooltip_record()->resource);
  EXPECT_EQ(exclusive_window(), tip);
  for (int flag : {kFlagTooltipShown, kFlagTooltipModal, kFlagTooltipOpen}) EXPECT_TRUE(test_state_flag(flag)) << flag;
  // One text per line, the window 8 px left of the pointer and above it.
  ASSERT_NE(r->tree, nullptr);
  int texts = 0;
  for (obj_rec* o = r->tree + 1; o->typ != QE_END_OF_TREE; ++o) texts += o->typ == QE_TEXT;
  EXPECT_EQ(texts, 2);
  area_rec areas;
  ASSERT_EQ(calc_window_areas(r->tree, &areas), 0);
  EXPECT_EQ(areas.rect[kAreaObject].x, x_ - 8);
  EXPECT_GT(areas.rect[kAreaObject].y, y_);
  // A second pass keeps the one window.
  show_tooltip(1);
  EXPECT_EQ(tooltip_window(), tip);
  // Taken down: the window, its flags and the exclusive note go.
  show_tooltip(0);
  EXPECT_EQ(tooltip_window(), 0);
  EXPECT_EQ(record(tip), nullptr);
  EXPECT_EQ(exclusive_window(), 0);
  for (int flag : {kFlagTooltipShown, kFlagTooltipModal, kFlagTooltipOpen}) EXPECT_FALSE(test_state_flag(flag)) << flag;
}

TEST_F(TooltipWindow, APressWhileShownTakesItDownAndReachesTheObjectUnderIt) {
  set_obj_help_text(text_, u"Help");
  rest_on_text();
  show_tooltip(1);
  const int32_t tip = tooltip_window();
  ASSERT_GT(tip, 0);
  ASSERT_TRUE(write_pointer_record(screen_state().pointer_fifo, {kRecordLeft, x_, y_}));
  pointer_proc_state().presses = 1;  // as the window procedure counts the press it wrote
  StackOp pass;
  const bool pass_done = stack_pointer_path(pass) == PathEnd::Done;
  EXPECT_FALSE(pass_done);
  EXPECT_EQ(pass.index, stack_index(window_));
  EXPECT_EQ(tooltip_window(), 0);
  EXPECT_EQ(record(tip), nullptr);
  EXPECT_FALSE(test_state_flag(kFlagTooltipModal));
  ASSERT_NE(pending_press(), nullptr);
  EXPECT_EQ(pending_press()->object, text_);
}

TEST_F(TooltipWindow, ALeftPressOnTheDisplayTakesItDownAndGivesItsWindowTheFocus) {
  set_obj_help_text(text_, u"Help");
  rest_on_text();
  show_tooltip(1);
  const int32_t tip = tooltip_window();
  ASSERT_GT(tip, 0);
  platform::Display* d = screen_state().display.get();
  (void)d->set_focus(platform::kNoWindow);
  platform::Event e;
  e.type = platform::EventType::PointerButton;
  e.window = platform::WindowId(window_);
  e.button = platform::MouseButton::Left;
  e.down = true;
  e.screen = {x_, screen_state().height_1 - y_};
  window_proc().on_event(e);
  EXPECT_EQ(tooltip_window(), 0);
  EXPECT_EQ(record(tip), nullptr);
  EXPECT_EQ(d->focus(), platform::WindowId(window_));
  e.down = false;
  window_proc().on_event(e);
}

TEST_F(TooltipWindow, NearTheTopOfTheScreenItOpensBelowThePointer) {
  set_obj_help_text(text_, u"Help");
  rest_on_text();
  tooltip_record()->y = display_size().max_y - 2;
  show_tooltip(1);
  window_rec* r = record(tooltip_window());
  ASSERT_NE(r, nullptr);
  area_rec areas;
  ASSERT_EQ(calc_window_areas(r->tree, &areas), 0);
  const QeRect& outer = areas.rect[kAreaObject];
  EXPECT_LT(outer.y + outer.h, display_size().max_y - 2);
  EXPECT_GE(outer.y, 0);
}

}  // namespace
}  // namespace qe
