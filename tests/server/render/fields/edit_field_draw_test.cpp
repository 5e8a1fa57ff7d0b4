// Edit fields drawn into a window of the memory display: scrolling after the
// cursor, password fields, the selection's colours on the screen, the input
// method's composition and a display text without memory.
#include "server/render/fields/edit_field_draw.h"

#include <gtest/gtest.h>

#include <string>

#include "server/core/api_area_server.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/forms/draw_env.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/object_text_colors.h"
#include "server/render/fields/edit_field_geometry.h"
#include "server/text/edit/edit_fields.h"
#include "server/text/edit/edit_state.h"
#include "server/text/font_cache.h"
#include "server/text/text_output.h"
#include "server/win32/keyboard.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/render/object_shot.h"

namespace qe::test {
namespace {

constexpr int32_t kSelText = 15, kSelBack = 4;  // white on blue
constexpr int kFlagInclusiveEnd = 31;

class EditFieldDraw : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    tree_ = layout_tree(300, 120, {{QE_ETEXT, 10, -40, 200, 24}});
    field()->handle = 0x1;
    set_field(u"abcdefgh", u"________________");
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
  }
  void TearDown() override {
    keyboard_state().composition.reset();
    edit_field_record() = EditFieldRecord{};
    clear_state_flag(kFlagInclusiveEnd);
    LayoutTest::TearDown();
  }
  obj_rec* field() { return piece(tree_, 0); }
  void set_field(const std::u16string& value, const std::u16string& templ) {
    const int32_t i = obj_etext_index(field());
    ASSERT_GE(i, 0);
    char16_t** tables[3] = {rsc().etext_values, rsc().etext_templates, rsc().etext_classes};
    const std::u16string classes(templ.size(), u'x');
    const std::u16string* texts[3] = {&value, &templ, &classes};
    for (int k = 0; k < 3; ++k) {
      checked_free(tables[k][i]);
      tables[k][i] = mem_wcsdup(texts[k]->c_str());
    }
    field()->v_pos = 0;
    field()->h_pos = 0;
  }
  // Drawn in the field's window, as obj_draw sets it up.
  int32_t draw() {
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(find_obj(tree_, -1), 0), 0);
    const int32_t r = draw_edit_field(field());
    free_env(env);
    return r;
  }
  // The field's text rectangle on the screen.
  Shot shot() {
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(find_obj(tree_, -1), 0), 0);
    const DrawingState& d = drawing_state();
    const QeRect r = edit_field_place(field()).box;
    free_env(env);
    return Shot::take(d.origin_x + r.x, d.origin_y + r.y, r.w, r.h);
  }
  // Width of the first n characters of the value in the field's font.
  int32_t width_of(const char16_t* text, int32_t n) {
    const FontState saved = font_state();
    (void)select_obj_font(field(), -1, -1);
    const int32_t w = n ? measure_text(text, n, 0) : 0;
    restore_font_state(saved);
    return w;
  }

  int32_t tree_ = -1, window_ = 0;
};

TEST_F(EditFieldDraw, TheFirstShownCharacterFollowsTheCursor) {
  set_field(u"abcdefghijklmnop", u"________________");
  struct Case {
    int16_t h_pos;
    int32_t cursor;
    int16_t after;
  } cases[] = {
      {10, 7, 6},  // 3 left of the shown part: 4 back, not 3
      {3, 1, 0},   // never before the start
      {5, 5, 5},   // shown already
  };
  for (const Case& c : cases) {
    field()->h_pos = c.h_pos;
    field()->v_pos = c.cursor;
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(field()->h_pos, c.after) << c.h_pos << " " << c.cursor;
  }
  // A cursor beyond a narrow field's shown part pulls it right until it shows.
  field()->width = 40;
  field()->h_pos = 0;
  field()->v_pos = 16;
  ASSERT_EQ(draw(), 1);
  EXPECT_GT(field()->h_pos, 0);
  EXPECT_LE(field()->v_pos, field()->h_pos + field()->h_length);
}

TEST_F(EditFieldDraw, APasswordFieldLosesItsFont) {
  field()->attr |= 0x400;
  field()->font_type = 5;
  font_high_byte(*field()) = 3;
  ASSERT_EQ(draw(), 1);
  EXPECT_EQ(field()->font_type, 0);
  EXPECT_EQ(font_high_byte(*field()), 0);
}

TEST_F(EditFieldDraw, TheSelectionShowsInItsColoursWithTheLargerEndIncluded) {
  field()->handle |= 0x400;
  field()->active_color = kSelText;
  field()->position = kSelBack;
  edit_field_record().object = field();
  record_edit_selection(5, 2);
  const char16_t* value = u"abcdefgh";
  const EditFieldPlace place = edit_field_place(field());
  for (bool inclusive_off : {true, false}) {
    if (inclusive_off) clear_state_flag(kFlagInclusiveEnd);
    else set_state_flag(kFlagInclusiveEnd);
    ASSERT_EQ(draw(), 1);
    const Shot s = shot();
    const QeRect sel = s.box(kSelBack);
    ASSERT_GT(sel.w, 0) << "selection background drawn";
    const int32_t end = inclusive_off ? 6 : 5;  // exclusive display positions
    const int32_t x0 = s.x + place.x - place.box.x + width_of(value, 2);
    const int32_t x1 = s.x + place.x - place.box.x + width_of(value, end);
    EXPECT_NEAR(sel.x, x0, 1) << inclusive_off;
    EXPECT_NEAR(sel.x + sel.w, x1, 1) << inclusive_off;
  }
}

TEST_F(EditFieldDraw, ACompositionShowsOnlyWhileAReadyInputMethodRuns) {
  field()->handle |= 0x400;
  const int32_t ime = 2;
  task_entry* e = server_area().entry(ime);
  std::u16string name = u"ZaRAV";
  std::copy(name.begin(), name.end() + 1, e->name);
  struct Case {
    const char* what;
    bool running;
    uint32_t bits;
    bool kept;
  } cases[] = {
      {"no input-method task", false, 0x3, false},
      {"one state bit only", true, 0x1, false},
      {"running with both bits", true, 0x3, true},
  };
  ASSERT_EQ(draw(), 1);
  const Shot plain = shot();
  for (const Case& c : cases) {
    if (c.running) run_task_as(ime);
    else e->pid = -1;
    task_ime_state(ime) = c.bits;
    keyboard_state().composition = copy_to_heap(u"WWWW");
    ASSERT_EQ(draw(), 1);
    EXPECT_EQ(keyboard_state().composition != nullptr, c.kept) << c.what;
    EXPECT_EQ(shot() == plain, !c.kept) << c.what;
  }
  e->pid = -1;
  e->name[0] = 0;
}

TEST_F(EditFieldDraw, WithoutMemoryForTheDisplayNothingIsDrawn) {
  mem_inject_failures(1);
  testing::internal::CaptureStderr();
  error_word = 0;
  EXPECT_EQ(draw(), 0);
  const std::string printed = testing::internal::GetCapturedStderr();
  mem_inject_failures(0);
  EXPECT_NE(printed.find("Sarvint9: calloc(size=20000) failed"), std::string::npos) << printed;
  EXPECT_EQ(error_word, 0x02004a09);
}

}  // namespace
}  // namespace qe::test
