// The editor's reading of the element list: marks, figure and group walks,
// animation bindings, saved animation values and the settings.
#include <gtest/gtest.h>

#include <string>

#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_payload.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

// Nested groups behind an animation block, a polyline, and a group without end.
std::vector<vector_element> nested() {
  return {
      el(kAnimationReference), el(kName), el(kAnimateMode),             // 0-2
      el(kGroupStart, 10, -90), el(kName), el(kSurroundingBox, 50, 50),  // 3-5 outer group
      el(kPos, 10, -10), el(kLine | kMarked, 40, -40),                   // 6-7 marked member
      el(0xE3, 20, -80), el(kPos, 20, -20), el(kRect, 30, -30),          // 8-10 inner group, marked
      el(kGroupEnd, 30, -80), el(kGroupEnd, 60, -10),                    // 11-12
      el(kPosPolyline, 0, 0), el(kLine, 5, 5),                           // 13-14
      el(kMarkedGroup), el(kPos, 1, 1), el(kFrect, 9, 9),               // 15-17 group without end
  };
}

TEST(VecEditWalks, NestedGroupsTable) {
  List list(nested());
  struct Case {
    const char* what;
    int (*f)(const vecedit_state&, int);
    int index, expected;
  };
  const Case cases[] = {
      {"is_marked outer start, member marked", vecedit_is_marked, 3, 0},
      {"is_marked figure with marked line", vecedit_is_marked, 6, 1},
      {"is_marked marked start 0xE3", vecedit_is_marked, 8, 1},
      {"is_marked at count", vecedit_is_marked, 18, 0},
      {"is_marked unmarked polyline", vecedit_is_marked, 13, 0},
      {"figure_start 0", figure_start, 0, 0},
      {"figure_start in animation block", figure_start, 2, 0},
      {"figure_start of a line", figure_start, 7, 6},
      {"figure_start of an inner group end", figure_start, 11, 9},
      {"figure_length outer group", figure_length, 3, 10},
      {"figure_length inner group", figure_length, 8, 4},
      {"figure_length definition with mode", figure_length, 0, 3},
      {"figure_length member up to group start", figure_length, 6, 2},
      {"figure_length group without end", figure_length, 15, 3},
      {"group_start_of member", group_start_of, 7, 3},
      {"group_start_of inner member", group_start_of, 10, 8},
      {"group_start_of a group start", group_start_of, 8, 8},
      {"group_start_of outside", group_start_of, 14, -1},
      {"group_start_of in group without end", group_start_of, 16, 15},
      {"outermost_group inner member", outermost_group, 10, 3},
      {"outermost_group inner start", outermost_group, 8, 3},
      {"outermost_group top-level start", outermost_group, 3, -1},
      {"outermost_group outside", outermost_group, 14, -1},
      {"group_end_of outer", group_end_of, 3, 12},
      {"group_end_of inner", group_end_of, 8, 11},
      {"group_end_of missing", group_end_of, 15, -1},
      {"surrounding_box_of outer", surrounding_box_of, 3, 5},
      {"surrounding_box_of inner", surrounding_box_of, 8, -1},
      {"figure_type group", figure_type, 3, kGroupStart},
      {"figure_type line figure", figure_type, 7, kLine},
      {"figure_type polyline", figure_type, 14, kPosPolyline},
      {"figure_is_fillable rect", figure_is_fillable, 9, 0},
      {"figure_is_fillable frect", figure_is_fillable, 17, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(list.s, c.index), c.expected) << c.what;
  EXPECT_EQ(count_marked_groups(list.s), 2);
  EXPECT_EQ(count_selected_figures(list.s), 3);
  EXPECT_EQ(vecedit_any_marked(list.s), 1);
  EXPECT_EQ(nth_point(list.s.elements, list.s.count, 0), 7);
  EXPECT_EQ(nth_point(list.s.elements + 13, 2, 1), 1);
  EXPECT_EQ(nth_point(list.s.elements + 13, 2, 2), -1);
}

TEST(VecEditWalks, ListsWithoutFiguresOrElements) {
  List plain({el(kName), el(kLine, 1, 1), el(kLineAttr)});
  EXPECT_EQ(figure_start(plain.s, 2), 0);
  EXPECT_EQ(vecedit_any_marked(plain.s), 0);
  List empty({});
  EXPECT_EQ(figure_start(empty.s, 3), 0);
  EXPECT_EQ(figure_length(empty.s, 0), 0);
  EXPECT_EQ(group_start_of(empty.s, 0), -1);
  EXPECT_EQ(vecedit_is_marked(empty.s, 0), 0);
}

TEST(VecEditWalks, RotationPositionOfTheFigure) {
  List list({el(kPos), el(kRotatePos, 1, 2), el(kRotate, 90000), el(kRect, 5, 5), el(kPos), el(kLine)});
  EXPECT_EQ(set_rotation_position(list.s, 3, 40, -40), 1);
  EXPECT_EQ(list[1].value1, 40);
  EXPECT_EQ(list[1].value2, -40);
  EXPECT_EQ(set_rotation_position(list.s, 5, 1, 1), 0);
}

// A path definition: ANIMATION_REFERENCE with flag 0x01 and its number in
// byte 3, a NAME whose value 2 is the index of the path.
TEST(VecEditBindings, PathsFollowTheirFigures) {
  List list({el(kAnimationReference, 0, 0, 0, 0x01, 7), el(kName, 0, 9),   // 0-1 path 7, at 9 before
             el(kAnimationReference, 0, 0, 0, 0x01, 8), el(kName, 0, 9),   // 2-3 another one at 9
             el(kPos), el(kLine, 3, 3),                                    // 4-5
             el(kPosPolyline, 0, 0, 0, 0x04 | 0x10, 7), el(kLine, 1, 1),  // 6-7 moved path of 7
             el(kPosPolygon, 0, 0, 0, 0x04 | 0x10, 3), el(kLine, 2, 2)}); // 8-9 definition 3 deleted
  vecedit_set_count(list.s, 10);
  EXPECT_EQ(list[1].value2, 6);
  EXPECT_EQ(list[3].value2, 6) << "a definition that held the old index follows";
  EXPECT_EQ(list[6].p2, 0x14);
  EXPECT_EQ(list[8].p2, 0x10);
  EXPECT_EQ(list[8].p3, 0);
  EXPECT_EQ(vecedit_bind_path(list.s, 5, 2, 0), 0);
}

struct Named {
  List list;
  explicit Named(std::vector<vector_element> e) : list(std::move(e)) {}
  void name(int i, const std::string& text) { list[i].value1 = payload_text(text.c_str()); }
};

TEST(VecEditBindings, SavedAnimationValuesComeBackByName) {
  Named file({el(kAnimationReference, 0, 0x00010005), el(kName), el(kAnimationReference, 0, 0x00020006),
              el(kName), el(kPos), el(kAnimationReference, 0, 0x0003000a), el(kName)});
  file.name(1, "speed");
  file.name(3, "level");
  file.name(6, "late");
  vecedit_save_animation_values(file.list.s.elements, file.list.s.count);
  ASSERT_EQ(saved_animation_values().size(), 3u);
  // The test mode changed the current values, and something the high halves.
  for (int i : {0, 2, 5}) file.list[i].value2 = 0x00770099;
  vecedit_restore_animation_values(file.list.s.elements, file.list.s.count);
  EXPECT_EQ(file.list[0].value2, 0x00770005);
  EXPECT_EQ(file.list[2].value2, 0x00770006);
  EXPECT_EQ(file.list[5].value2, 0x00770099) << "searches stop at the POS (byte 0 is 0)";

  vecedit_clear_variable_values(file.list.s.elements, file.list.s.count);
  EXPECT_EQ(file.list[0].value2, 0x00770000);

  List plain({el(kPos), el(kLine, 4, 4)});
  vecedit_save_animation_values(plain.s.elements, plain.s.count);
  EXPECT_TRUE(saved_animation_values().empty());
  vecedit_restore_animation_values(file.list.s.elements, file.list.s.count);
  EXPECT_EQ(file.list[2].value2, 0x00770000);
}

TEST(VecEditBindings, LongNamesAlikeInSixtyBytesKeepTheirValues) {
  const std::string common(60, 'n');
  Named file({el(kAnimationReference, 0, 11), el(kName), el(kAnimationReference, 0, 22), el(kName)});
  file.name(1, common + "aaaaaaaaaa");
  file.name(3, common + "bbbbbbbbbb");
  vecedit_save_animation_values(file.list.s.elements, file.list.s.count);
  file.list[0].value2 = file.list[2].value2 = 0;
  vecedit_restore_animation_values(file.list.s.elements, file.list.s.count);
  EXPECT_EQ(file.list[0].value2, 11);
  EXPECT_EQ(file.list[2].value2, 22);
}

TEST(VecEditBindings, NamesTheEditorDoesNotOwnAreNotSaved) {
  static const char borrowed[] = "borrowed";
  const int32_t handle = qe_vector_handle_add(borrowed);
  List list({el(kAnimationReference, 0, 5), el(kName, handle), el(kAnimationReference, 0, 5), el(kName, 1234)});
  vecedit_save_animation_values(list.s.elements, list.s.count);
  EXPECT_TRUE(saved_animation_values().empty());
  qe_vector_handle_remove(handle);
}

TEST(VecEditBindings, RenumberMarksCleared) {
  List list({el(kAnimate, 0, 0, 3, 0x81), el(kFont, 0, 0, 0, 0x80)});
  vecedit_clear_renumber_marks(list.s.elements, list.s.count);
  EXPECT_EQ(list[0].p2, 0x01);
  EXPECT_EQ(list[1].p2, 0x80);
}

TEST(VecEditSettings, ResetKeepsZoomAndDragRectangle) {
  vecedit_state s{};
  vecedit_state_init(s);
  EXPECT_EQ(s.fill_colour, 65);
  EXPECT_EQ(s.fill_gradient_colour, 63);
  EXPECT_EQ(s.hit_tolerance, 5);
  EXPECT_EQ(s.reserved_after_tolerance, -1);
  EXPECT_EQ(s.zoom, 1);
  EXPECT_EQ(s.shadow_direction, 315000);
  EXPECT_EQ(s.face_direction, 135000);
  EXPECT_EQ(s.face_diffusion, 2);
  s.zoom = -3;
  s.drag_x1 = 1, s.drag_y1 = 2, s.drag_x2 = 3, s.drag_y2 = 4;
  s.fill_colour = 7, s.face_diffusion = 9, s.gradient2[3] = 4, s.current = 12;
  vecedit_reset_settings(s);
  EXPECT_EQ(s.zoom, -3);
  EXPECT_EQ(s.drag_x1 + s.drag_y1 + s.drag_x2 + s.drag_y2, 10);
  EXPECT_EQ(s.fill_colour, 65);
  EXPECT_EQ(s.face_diffusion, 2);
  EXPECT_EQ(s.gradient2[3], 0);
  EXPECT_EQ(s.current, -1);
}

TEST(VecEditSettings, PackedWords) {
  struct Case {
    uint32_t word;
    bool writemode_first;
    int32_t expected[4];
  };
  const Case cases[] = {
      {0xff123456u, false, {0x6, 0x34, 0x12, 0x7f}},
      {0xff123456u, true, {0x6, 0x34, 0x12, 0x77}},
      {0x0800000fu, true, {0xf, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t out[4];
    unpack_colour(c.word, out, c.writemode_first);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << std::hex << c.word << " " << i;
  }
  const int32_t parts[4] = {5, 6, 7, 8};
  EXPECT_EQ(pack_colour(parts), 0x88070605u);
  EXPECT_EQ(vecedit_packed_x(static_cast<int32_t>(0xfffe0005u)), 5);
  EXPECT_EQ(vecedit_packed_y(static_cast<int32_t>(0xfffe0005u)), -2);
  EXPECT_EQ(vecedit_packed_x(0x0000ffff), -1);

  vecedit_state s{};
  vecedit_state_init(s);
  const vector_element shadow = make_shadow(s);
  EXPECT_EQ(shadow.value1, 2 | 128 << 8 | 2 << 16);
  EXPECT_EQ(shadow.value2, 315000);
  vecedit_state t{};
  s.face_option = 3, s.face_extra = 200;
  read_face_effect(make_face_effect(s), t);
  EXPECT_EQ(t.face_option, 3);
  EXPECT_EQ(t.face_extra, 200);
  EXPECT_EQ(t.face_transparency, 128);
  EXPECT_EQ(t.face_direction, 135000);
  EXPECT_STREQ(kind_name(kScaleMark), "SCALE_MARK");
  EXPECT_STREQ(kind_name(kGroupStart), "GROUP_START");
}

}  // namespace
