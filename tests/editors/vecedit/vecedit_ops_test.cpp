// Operations on the whole list: groups and their relative form, stacking
// order, deleting, moving, pasting clipboard data, names, rectangles and
// polylines, and the undo stack they feed.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_send.h"
#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int M = kMarked;

class Ops : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_undo(undo_stack());
    clear_undo(redo_stack());
    send_record() = SendRecord{};
    send_record().on = true;
    vecedit_event_keys() = 0;
  }
  void TearDown() override {
    clear_undo(undo_stack());
    clear_undo(redo_stack());
    send_record() = SendRecord{};
    image_table_clear();
  }
  // The points of the figure elements, marks left out.
  static std::vector<std::pair<int, int>> points(const List& l) {
    std::vector<std::pair<int, int>> out;
    for (const vector_element& e : l.elements())
      if (is_figure_starter(kind_of(e)) || is_point_shape(kind_of(e))) out.emplace_back(e.value1, e.value2);
    return out;
  }
  static std::string data_of(const std::vector<vector_element>& list) {
    vector_object* o = new_object_header(0, 0);
    o->lists[0].elements = vecedit_alloc_elements(static_cast<int>(list.size()));
    if (!list.empty()) std::memcpy(o->lists[0].elements, list.data(), list.size() * sizeof(vector_element));
    o->lists[0].count = static_cast<int>(list.size());
    const long size = qe_vector_object_saveW(nullptr, o, 0);
    std::string data(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) qe_vector_object_saveW(reinterpret_cast<const qe_wchar*>(data.data()), o, QE_VO_SAVE_MEMORY);
    qe_vector_object_free(o);
    return data;
  }
};

TEST_F(Ops, GroupThenUngroupGivesBackEveryAbsolutePoint) {
  List list({el(kPos, 10, -10), el(kLineAttr), el(kRect | M, 50, -50, 3), el(kPos, 100, -100), el(kLine | M, 120, -120),
             el(kPos, 300, -300), el(kLine, 310, -310)});
  const auto before = points(list);
  vecedit_group(list.s);
  ASSERT_EQ(list.s.current, 0);
  EXPECT_EQ(list[0].code, kMarkedGroup);
  EXPECT_EQ(list[0].value1, 10) << "the box's lower corner";
  EXPECT_EQ(list[0].value2, -120);
  EXPECT_EQ(kind_of(list[1]), kSurroundingBox);
  EXPECT_EQ(list[2].p2 & kRelative, kRelative);
  EXPECT_EQ(list[2].value1, 0);
  EXPECT_EQ(list[2].value2, 110);
  const int end = group_end_of(list.s, 0);
  ASSERT_EQ(end, 7);
  EXPECT_EQ(list[end].value1, 120);
  EXPECT_EQ(kind_of(list[8]), kPos) << "the unselected figure behind the group";
  EXPECT_EQ(undo_stack().count, 1);

  vecedit_ungroup(list.s);
  EXPECT_EQ(points(list), before);
  for (const vector_element& e : list.elements()) EXPECT_EQ(e.p2 & kRelative, 0);
  EXPECT_EQ(list.s.current, 0);
  EXPECT_EQ(list[0].code, kPos | M) << "the members come out selected";
  EXPECT_EQ(undo_stack().count, 2);
}

TEST_F(Ops, OneSelectedFigureStillBecomesAGroup) {
  List list({el(kPos, 0, 0), el(kRect | M, 10, 10)});
  vecedit_group(list.s);
  ASSERT_EQ(list.s.count, 5);
  EXPECT_EQ(list[0].code, kMarkedGroup);
  EXPECT_EQ(kind_of(list[4]), kGroupEnd);
  List nothing({el(kPos, 0, 0), el(kRect, 10, 10)});
  vecedit_group(nothing.s);
  EXPECT_EQ(nothing.s.count, 2) << "no selection, no group";
}

TEST_F(Ops, NestedGroupsComeBackAbsolute) {
  List list({el(kGroupStart | M, 0, 0), el(kPos, 5, 5), el(kRect, 9, 9), el(kGroupEnd, 9, 9), el(kPos, 20, 20),
             el(kRect | M, 30, 30)});
  list[0].code = kMarkedGroup;
  const auto before = points(list);
  vecedit_group(list.s);
  vecedit_ungroup(list.s);
  // The inner group stays a group, relative to its own start.
  vecedit_make_group_absolute(list.s, 0, true);
  EXPECT_EQ(points(list), before);
}

TEST_F(Ops, StackingOrder) {
  // To back: before the animation definitions.
  List back({el(kAnimationReference, 0, 0, 0, 1, 1), el(kName), el(kPos, 1, 1), el(kRect, 2, 2), el(kPos, 3, 3),
             el(kLine | M, 4, 4)});
  vecedit_to_back(back.s);
  EXPECT_EQ(kind_of(back[0]), kPos);
  EXPECT_EQ(back[0].value1, 3);
  EXPECT_EQ(kind_of(back[2]), kAnimationReference);

  // To front: to the list's end, or before the end of the outermost group.
  List front({el(kPos, 1, 1), el(kLine | M, 2, 2), el(kPos, 3, 3), el(kLine, 4, 4)});
  vecedit_to_front(front.s);
  EXPECT_EQ(front[2].value1, 1);
  List grouped({el(kGroupStart), el(kPos, 1, 1), el(kLine | M, 2, 2), el(kPos, 3, 3), el(kLine, 4, 4), el(kGroupEnd),
                el(kPos, 9, 9), el(kLine, 9, 9)});
  vecedit_to_front(grouped.s);
  EXPECT_EQ(grouped[3].value1, 1) << "last inside its group";
  EXPECT_EQ(kind_of(grouped[5]), kGroupEnd);

  // Forward and backward swap with the neighbour, a group counted whole.
  List forward({el(kPos, 1, 1), el(kLine | M, 2, 2), el(kGroupStart), el(kPos, 3, 3), el(kLine, 4, 4), el(kGroupEnd)});
  vecedit_forward(forward.s);
  EXPECT_EQ(kind_of(forward[0]), kGroupStart);
  EXPECT_EQ(forward[4].value1, 1);
  vecedit_backward(forward.s);
  EXPECT_EQ(forward[0].value1, 1);
  EXPECT_EQ(kind_of(forward[2]), kGroupStart);
}

TEST_F(Ops, DeletingFiguresElementsAndIndexesOutsideTheList) {
  List list({el(kPos, 1, 1), el(kLine, 2, 2), el(kPos, 3, 3), el(kLine | M, 4, 4)});
  for (const int bad : {-1, 4, INT_MAX, INT_MIN}) EXPECT_EQ(vecedit_delete_at(list.s, bad, 1), 0) << bad;
  EXPECT_EQ(undo_stack().count, 0);
  EXPECT_EQ(list.s.count, 4);
  EXPECT_EQ(vecedit_delete_selected(list.s), 1);
  ASSERT_EQ(list.s.count, 2);
  EXPECT_EQ(list[0].value1, 1);
  EXPECT_EQ(undo_stack().count, 1);
  EXPECT_EQ(vecedit_delete_selected(list.s), 0);

  // Without its surrounding box the group's members become absolute.
  List group({el(kGroupStart, 100, 100), el(kSurroundingBox, 11, 11), el(kPos, 1, 2, 0, kRelative),
              el(kLine, 5, 6, 0, kRelative), el(kGroupEnd, 110, 110)});
  EXPECT_EQ(vecedit_delete_at(group.s, 1, 0), 1);
  ASSERT_EQ(group.s.count, 4);
  EXPECT_EQ(group[1].value1, 101);
  EXPECT_EQ(group[2].value2, 106);
  EXPECT_EQ(group[2].p2 & kRelative, 0);
}

TEST_F(Ops, MovingSelectedFiguresStaysInRange) {
  List list({el(kPos, INT_MAX - 5, INT_MIN + 5), el(kLine | M, INT_MAX, INT_MIN), el(kClipping, int32_t(0x00020003)),
             el(kPos, 0, 0), el(kLine, 1, 1)});
  vecedit_move_selected(list.s, 100, -100);
  EXPECT_EQ(list[0].value1, INT_MAX);
  EXPECT_EQ(list[0].value2, INT_MIN);
  EXPECT_EQ(list[1].value1, INT_MAX);
  EXPECT_EQ(vecedit_packed_x(list[2].value1), 103);
  EXPECT_EQ(vecedit_packed_y(list[2].value1), -98);
  EXPECT_EQ(list[3].value1, 0) << "not selected";

  // Grouping and ungrouping at the limits.
  List far({el(kPos, INT_MIN, INT_MAX), el(kRect | M, INT_MAX, INT_MIN)});
  vecedit_group(far.s);
  vecedit_move_selected(far.s, INT_MAX, INT_MAX);
  vecedit_ungroup(far.s);
  for (const vector_element& e : far.elements()) EXPECT_EQ(e.p2 & kRelative, 0);
}

TEST_F(Ops, PastingClipboardData) {
  const std::string data = data_of({el(kPos, 10, -10), el(kRect, 30, -40, 5)});
  ASSERT_FALSE(data.empty());
  List list({el(kPos, 1, 1), el(kLine | M, 2, 2)});
  ASSERT_EQ(vecedit_paste_data(list.s, data.data(), static_cast<long>(data.size()), 100, -100), 1);
  ASSERT_EQ(vecedit_paste_data(list.s, data.data(), static_cast<long>(data.size()), 100, -100), 1);
  ASSERT_EQ(list.s.count, 6);
  EXPECT_EQ(list[1].code, kLine) << "the selection was cleared";
  for (const int at : {2, 4}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(list[at].value1, 100) << "the upper-left corner lands on the point";
    EXPECT_EQ(list[at + 1].value1, 120);
    EXPECT_EQ(list[at + 1].value2, -130);
    EXPECT_EQ(list[at + 1].p1, 5);
  }
  EXPECT_EQ(list[2].value2, list[4].value2);
  EXPECT_EQ(list[3].code, kRect) << "only the second paste stays selected";
  EXPECT_EQ(list[5].code, kRect | M);
  EXPECT_EQ(undo_stack().count, 2);
}

TEST_F(Ops, ClipboardDataThatDoesNotParsePastesNothing) {
  List list({el(kPos, 1, 1), el(kLine | M, 2, 2)});
  const std::string header = data_of({el(kPos, 10, -10), el(kRect, 30, -40, 5)});
  std::vector<std::string> bad = {"", "junk", std::string(52, '\xff'), header.substr(0, header.size() / 2),
                                  data_of({})};
  for (const std::string& d : bad) {
    EXPECT_EQ(vecedit_paste_data(list.s, d.data(), static_cast<long>(d.size()), 0, 0), 0) << d.size();
    EXPECT_EQ(list.s.count, 2);
    EXPECT_EQ(list[1].code, kLine | M);
  }
  EXPECT_EQ(undo_stack().count, 0);
}

TEST_F(Ops, RectanglesPolylinesAndNames) {
  List boxes({el(kPos, 10, 10), el(kRect, 0, 0), el(kPos, 10, 10), el(kLine, 0, 0)});
  vecedit_normalise(boxes.s);
  EXPECT_EQ(boxes[0].value1, 0);
  EXPECT_EQ(boxes[1].value2, 10);
  EXPECT_EQ(boxes[2].value1, 10) << "lines keep their direction";

  List line({el(kPosPolyline, 1, 1), el(kLineAttr), el(kLine, 1, 1), el(kLine, 5, 5), el(kLine, 5, 5), el(kLine, 6, 6)});
  vecedit_remove_duplicate_points(line.s, 0);
  ASSERT_EQ(line.s.count, 4);
  EXPECT_EQ(line[2].value1, 5);
  EXPECT_EQ(line[3].value1, 6);

  List named({el(kPos), el(kLine)});
  EXPECT_EQ(vecedit_set_name(named.s, 0, "pump"), 1);
  EXPECT_EQ(vecedit_set_name(named.s, 0, "pump"), 0);
  EXPECT_EQ(vecedit_set_name(named.s, 0, "valve"), 1);
  EXPECT_STREQ(payload_text8(named[1].value1), "valve");
  EXPECT_EQ(vecedit_set_name(named.s, 0, ""), 1);
  EXPECT_EQ(named.s.count, 2);
  EXPECT_EQ(vecedit_set_name(named.s, 0, nullptr), 0);
}

// Damaged lists: ends without starts, starts without ends, nothing but
// attributes. Every operation stays inside the list.
TEST_F(Ops, DamagedListsAreWalkedSafely) {
  const std::vector<std::vector<vector_element>> lists = {
      {el(kGroupEnd, 1, 1), el(kPos | M, 1, 1), el(kRect | M, 2, 2)},
      {el(kMarkedGroup, 0, 0), el(kPos, 1, 1), el(kRect | M, 2, 2)},
      {el(kMarkedGroup, 0, 0), el(kMarkedGroup, 0, 0), el(kGroupEnd), el(kLine | M, 3, 3)},
      {el(kLineAttr | M), el(kWriteMode | M), el(kRotate | M), el(kRotatePos | M)},
      {el(kPosPolygon | M, 0, 0, 65), el(kLine | M, 1, 1)},
      {el(kSurroundingBox, -5, -5), el(kMarkedGroup), el(kSurroundingBox), el(kScale | M), el(kRect | M)},
      {el(kClipping | M, -1, -1), el(kAnimationReference | M), el(kName | M)},
  };
  for (size_t k = 0; k < lists.size(); ++k) {
    SCOPED_TRACE(k);
    for (int op = 0; op < 12; ++op) {
      List list(lists[k]);
      list.s.current = op % 3 == 0 ? -1 : static_cast<int>(op % list.s.count);
      list.s.drag_x1 = list.s.drag_y1 = -10;
      list.s.drag_x2 = list.s.drag_y2 = 10;
      list.s.fill_colour = op & 1 ? 254 : 40;
      switch (op) {
        case 0: vecedit_group(list.s); break;
        case 1: vecedit_ungroup(list.s); break;
        case 2: vecedit_to_front(list.s), vecedit_to_back(list.s); break;
        case 3: vecedit_forward(list.s), vecedit_backward(list.s); break;
        case 4: vecedit_delete_selected(list.s); break;
        case 5: vecedit_move_selected(list.s, INT_MAX, INT_MIN); break;
        case 6: vecedit_normalise(list.s), vecedit_make_group_relative(list.s, 0); break;
        case 7: vecedit_edit(list.s, kEditSettings, 0); break;
        case 8: vecedit_edit(list.s, kEditGeometry, 0); break;
        case 9: vecedit_edit(list.s, kEditRubberBand, 0); break;
        case 10: vecedit_edit(list.s, kEditSelect, 0), vecedit_read_settings(list.s); break;
        case 11: vecedit_delete_at(list.s, list.s.count - 1, 1); break;
      }
      EXPECT_GE(list.s.count, 0);
      for (const vector_element& e : list.elements()) EXPECT_LT(kind_of(e), 64);
    }
  }
}

TEST_F(Ops, UndoAndRedoSwapTheLists) {
  List list({el(kPos, 1, 1), el(kLine | M, 2, 2)});
  vecedit_undo(list.s);
  EXPECT_EQ(list.s.count, 2) << "an empty stack does nothing";
  vecedit_move_selected(list.s, 0, 0);
  vecedit_push_undo(list.s);
  vecedit_move_selected(list.s, 10, 0);
  vecedit_undo(list.s);
  EXPECT_EQ(list[0].value1, 1);
  EXPECT_EQ(undo_stack().count, 0);
  EXPECT_EQ(redo_stack().count, 1);
  vecedit_redo(list.s);
  EXPECT_EQ(list[0].value1, 11);
  EXPECT_EQ(redo_stack().count, 0);
  EXPECT_EQ(undo_stack().count, 1);
}

}  // namespace
