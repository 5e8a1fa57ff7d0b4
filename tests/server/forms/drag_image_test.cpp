// Dragging list items: the drag image made from an icon or pixels with its
// label and count, the items a drag carries, the drop position marked in a
// list under the pointer and its scrolling at the edge, the copy window that
// shows the image, and the caret going off when a move starts.
#include "server/forms/drag_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/forms/frame_events.h"
#include "server/forms/frame_ops.h"
#include "server/forms/move_box.h"
#include "server/objects/image_setters.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/forms/standin_focus.h"
#include "server/forms/temp_move.h"
#include "server/objects/area_rec.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/text/lists/list_model.h"
#include "server/text/caret.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/protocol_lines.h"

using namespace qe;
using namespace qe::test;

namespace {

// A 766-byte icon in the server's layout: every pixel colour 1 (red), the
// first pixel (bottom row, left) masked.
std::vector<uint8_t> red_icon() {
  std::vector<uint8_t> icon(766, 0);
  icon[62 + 4 * 1 + 2] = 255;                   // palette entry 1: blue, green, red
  std::memset(icon.data() + 126, 0x11, 512);    // two pixels a byte
  icon[638] = 0x01;                             // mask bit of pixel 0
  return icon;
}

class DragImageTest : public LayoutTest {
 protected:
  void TearDown() override {
    clear_drag_image();
    caret_record() = CaretRecord{};
    LayoutTest::TearDown();
  }
  // A shown window with a text list of `rows` rows at (10, -190), 200 x 180.
  int32_t list_window(int32_t rows, int16_t elements = 0x100) {
    tree_ = layout_tree(300, 200, {{QE_L_BOX, 10, -190, 200, 180}});
    obj_rec* o = piece(tree_, 0);
    list_rec& l = rsc().lists[o->structur];
    l.lines = static_cast<char16_t**>(qe_alloc(long(rows) * long(sizeof(char16_t*))));
    for (int32_t i = 0; i < rows; ++i) l.lines[i] = mem_wcsdup(u"row");
    l.line_count = rows;
    l.marks = static_cast<uint8_t*>(qe_calloc(1, (rows + 7) / 8));
    o->v_length = rows;
    window_ = open(tree_);
    EXPECT_GT(window_, 0);
    // Opening resets the scroll-bar bits; the list's layout sets them again.
    list()->elements = elements;
    screen_state().display->show(platform::WindowId(window_), platform::ShowCommand::Show);
    return window_;
  }
  obj_rec* list() { return piece(tree_, 0); }
  list_rec& lines() { return rsc().lists[list()->structur]; }
  // The list's rectangle on the screen.
  QeRect view() {
    draw_env* env = alloc_env();
    EXPECT_EQ(select_window_area(head(tree_), 0), 0);
    const QeRect r{drawing_state().origin_x + list()->x, drawing_state().origin_y + list()->y, list()->width,
                   list()->height};
    free_env(env);
    return r;
  }
  int32_t tree_ = -1, window_ = 0;
};

TEST_F(DragImageTest, AnIconBecomesThePictureAndTheLabelLosesItsIcons) {
  const std::vector<uint8_t> icon = red_icon();
  DragPicture picture;
  picture.icon = icon.data();
  create_drag_image(64, 3, &picture, u"Pump\x04/A00001 7");
  const DragImage& d = drag_image();
  ASSERT_EQ(d.size, 64);
  ASSERT_EQ(d.pixels.size(), 64u * 64u);
  // Doubled: the masked bottom-left pixel is a 2 x 2 hole in the last rows.
  EXPECT_EQ(d.pixels[63 * 64 + 0], 0u);
  EXPECT_EQ(d.pixels[62 * 64 + 1], 0u);
  EXPECT_EQ(d.pixels[63 * 64 + 2], 0xffff0000u);
  EXPECT_EQ(d.pixels[0], 0xffff0000u);
  EXPECT_EQ(d.label, u"Pump 7");
  EXPECT_EQ(d.count, 3);

  // Pixels are scaled to at least 32 x 32.
  const uint32_t four[4] = {1, 2, 3, 4};
  picture = DragPicture{};
  picture.pixels = four, picture.width = 2, picture.height = 2;
  create_drag_image(8, 1, &picture, nullptr);
  ASSERT_EQ(drag_image().size, 32);
  EXPECT_EQ(drag_image().pixels[0], 1u);
  EXPECT_EQ(drag_image().pixels[31], 2u);
  EXPECT_EQ(drag_image().pixels[31 * 32], 3u);
  EXPECT_TRUE(drag_image().label.empty());

  // Nothing to show: no drag image.
  create_drag_image(32, 1, nullptr, u"\x04/A00001");
  EXPECT_FALSE(drag_image().present());
}

TEST_F(DragImageTest, MarkedRowsCountInAMultiSelectState) {
  (void)list_window(20);
  lines().marks[0] = 0x28;  // rows 3 and 5
  lines().marks[1] = 0x01;  // row 8
  struct Case {
    uint8_t mode, stat;
    int32_t count, first;
  } cases[] = {{2, 0, 3, 3}, {1, 0x80, 3, 3}, {1, 0, 1, 7}, {0, 0x80, 1, 7}};
  for (const Case& c : cases) {
    list()->event_mode = c.mode, list()->stat = c.stat;
    int32_t first = -5;
    EXPECT_EQ(count_selected_items(list(), 7, &first), c.count) << int(c.mode);
    EXPECT_EQ(first, c.first) << int(c.mode);
  }
  // A multi-select list with nothing marked drags the row given.
  std::memset(lines().marks, 0, 3);
  list()->event_mode = 2;
  int32_t first = -5;
  EXPECT_EQ(count_selected_items(list(), 4, &first), 1);
  EXPECT_EQ(first, 4);
}

TEST_F(DragImageTest, TheDropRowIsMarkedAndCleared) {
  const int32_t window = list_window(20);
  const int32_t number = list()->name;
  EXPECT_EQ(show_drop_target(window, number, 4, 1), 1);
  EXPECT_EQ(list_drop_row(list()), 4);
  EXPECT_EQ(show_drop_target(window, number, 4, 1), 0);  // already there
  EXPECT_EQ(show_drop_target(window, number, 6, 1), 1);
  EXPECT_EQ(list_drop_row(list()), 6);
  EXPECT_EQ(show_drop_target(window, number, -1, 0), 1);
  EXPECT_EQ(list_drop_row(list()), -1);
  // Not a list, or no such window.
  EXPECT_EQ(show_drop_target(window, head(tree_)->name, 1, 1), -1);
  EXPECT_EQ(show_drop_target(window + 999, number, 1, 1), -1);
}

// The drop rows seen while move_box waits for the pointer.
std::vector<int32_t> drop_rows_seen;
obj_rec* drop_list = nullptr;

// A drag that carries no object of its own, over a list of another window:
// the row under the pointer is the drop row while the pointer is there.
TEST_F(DragImageTest, ADragOverAListMarksTheRowUnderThePointer) {
  (void)list_window(20);
  list()->v_pos = 2;
  area_rec a;
  ASSERT_EQ(calc_obj_work_area(list(), &a, -1, -1), 0);
  const QeRect work = a.rect[kAreaClient];
  const int32_t lh = obj_line_height(list());
  drop_rows_seen.clear();
  drop_list = list();
  main_loop_hooks().animate = [] { drop_rows_seen.push_back(list_drop_row(drop_list)); };
  window_event_mode = 1;
  const int32_t x = work.x + 20, y = work.y + work.h - 1 - 3 * lh - lh / 2;  // the fourth row
  held_at(x - 200, y);
  feed(kRecordLeft, x - 100, y);
  feed(kRecordLeft, x, y);
  feed(kRecordLeft, x + 1, y);
  release(x + 1, y);
  int32_t nx = 0, ny = 0;
  (void)move_box(x - 210, y - 10, 20, 20, 0, 0, 0, 0, &nx, &ny, nullptr, nullptr, 0);
  window_event_mode = 0;
  main_loop_hooks().animate = nullptr;
  ASSERT_FALSE(drop_rows_seen.empty());
  EXPECT_NE(std::find(drop_rows_seen.begin(), drop_rows_seen.end(), 2 + 3), drop_rows_seen.end())
      << "v_pos 2 and the fourth row";
  EXPECT_EQ(list_drop_row(list()), -1) << "cleared when the drag ends";
}

TEST_F(DragImageTest, AListScrollsOnceThePointerRestsAtItsEdge) {
  const int32_t window = list_window(40);
  const int32_t number = list()->name;
  list()->v_pos = 10;
  ASSERT_EQ(show_drop_target(window, number, 12, 1), 1);
  const QeRect v = view();
  // In the zone along the top edge (y grows upwards).
  pointer_position() = {v.x + 50, v.y + v.h - 10};
  EXPECT_EQ(show_drop_target(window, number, -1, 2), 0);  // the zone is entered
  usleep(230000);
  EXPECT_EQ(show_drop_target(window, number, -1, 2), 1);
  EXPECT_EQ(list()->v_pos, 9);
  usleep(120000);
  EXPECT_EQ(show_drop_target(window, number, -1, 2), 1);
  EXPECT_EQ(list()->v_pos, 8);
  // Leaving the zone starts the wait again; the bottom edge scrolls down.
  pointer_position() = {v.x + 50, v.y + v.h / 2};
  EXPECT_EQ(show_drop_target(window, number, -1, 2), 0);
  pointer_position() = {v.x + 50, v.y + 5};
  EXPECT_EQ(show_drop_target(window, number, -1, 2), 0);
  usleep(230000);
  EXPECT_EQ(show_drop_target(window, number, -1, 2), 1);
  EXPECT_EQ(list()->v_pos, 9);
  // Without a drop row nothing scrolls.
  ASSERT_EQ(show_drop_target(window, number, -1, 0), 1);
  usleep(230000);
  EXPECT_EQ(show_drop_target(window, number, -1, 2), 0);
  EXPECT_EQ(list()->v_pos, 9);
}

TEST_F(DragImageTest, TheCopyShowsThePictureTheLabelAndTheCount) {
  const uint32_t pixel = 0xff00ff00u;
  DragPicture picture;
  picture.pixels = &pixel, picture.width = picture.height = 1;
  create_drag_image(48, 5, &picture, u"Valves");
  form_open_calls().clear();
  const int32_t copy = CreateTransparentCopy(nullptr, nullptr, {200, 200, 120, 120}, nullptr, 1, nullptr);
  ASSERT_GT(copy, 0);
  const window_rec* w = record(copy);
  ASSERT_TRUE(w && w->tree);
  const obj_rec* image = nullptr;
  std::vector<const obj_rec*> texts;
  for (const obj_rec* o = w->tree + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->typ == QE_BITMAP) image = o;
    if (o->typ == QE_TEXT) texts.push_back(o);
  }
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 48);
  EXPECT_EQ(image->x, (120 - 48) / 2);  // centred across
  // The one green pixel at the picture's size, in the copy's own resource.
  const int32_t before = current_rsc();
  ASSERT_GE(rs_change(w->resource), 0);
  const image_rec* picture_record = bitmap_object_record(image);
  (void)rs_change(before);
  ASSERT_TRUE(picture_record && picture_record->pixels);
  EXPECT_EQ(picture_record->width, 48);
  EXPECT_EQ(picture_record->pixels[54 + 1], 0xff);
  ASSERT_EQ(texts.size(), 2u);  // the label and the count
  const obj_rec* count = texts[0]->font_fcolor == 15 ? texts[0] : texts[1];
  EXPECT_EQ(count->font_fcolor, 15);
  EXPECT_EQ(count->color, 'F');
  const obj_rec* label = count == texts[0] ? texts[1] : texts[0];
  EXPECT_LT(label->y, image->y) << "the label lies under the picture";
  end_temp_move(copy);
}

TEST_F(DragImageTest, AMoveWithADragImageDragsItsWindowAndForgetsIt) {
  const uint32_t pixel = 0xff0000ffu;
  DragPicture picture;
  picture.pixels = &pixel, picture.width = picture.height = 1;
  create_drag_image(32, 1, &picture, u"Tank");
  const size_t windows = window_stack().size();
  ProtocolLines protocol;
  form_open_calls().clear();
  held_at(400, 300);
  feed(kRecordLeft, 430, 280);
  release(430, 280);
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_box(390, 290, 32, 32, 0, 0, 0, 0, &nx, &ny, nullptr, nullptr, 0), 1);
  EXPECT_EQ(nx, 420);
  EXPECT_EQ(ny, 270);
  EXPECT_EQ(copies_made(protocol.lines()), 1);
  EXPECT_EQ(window_stack().size(), windows);
  EXPECT_FALSE(drag_image().present());
}

TEST_F(DragImageTest, TheCaretGoesOffWhenItsTreeMoves) {
  (void)list_window(3);
  // Just started: its own blink would wait another 500 ms.
  const QeRect at{20, 30, 2, 12};
  ASSERT_EQ(cursor_blink(list(), kCaretStart, &at, 9, &lines().caret_shown), 1);
  lines().caret_shown = 1;
  form_open_calls().clear();
  held_at(400, 300);
  release(400, 300);
  int32_t nx = 0, ny = 0;
  (void)move_box(100, 100, 50, 40, 0, 0, 0, 0, &nx, &ny, list(), nullptr, 0);
  EXPECT_EQ(lines().caret_shown, 0);
  const auto draws = calls_named("draw_caret");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args[3], 0);
  // A caret owned by another tree stays as it is.
  obj_rec other{};
  caret_record().owner = &other;
  lines().caret_shown = 1;
  const uint32_t toggled = caret_record().last_tick;
  held_at(400, 300);
  release(400, 300);
  (void)move_box(100, 100, 50, 40, 0, 0, 0, 0, &nx, &ny, list(), nullptr, 0);
  EXPECT_EQ(lines().caret_shown, 1);
  EXPECT_EQ(caret_record().last_tick, toggled);
}

TEST_F(DragImageTest, AJoinedLineKeepsItsGroupOnlyWithItsPartners) {
  const int32_t t = layout_tree(300, 200, {{QE_H_LINE, 10, -50, 100, 1}, {QE_V_LINE, 10, -150, 1, 100},
                                           {QE_V_LINE, 150, -150, 1, 100}});
  ASSERT_GT(open(t), 0);
  for (int i = 0; i < 3; ++i) piece(t, i)->group = 3;
  struct Case {
    const char* what;
    bool mark_second, mark_third;
    int kept;  // copies that keep group 3
  } cases[] = {{"all partners go along", true, true, 3}, {"one partner stays", true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    piece(t, 1)->stat = c.mark_second ? 0x10 : 0;
    piece(t, 2)->stat = c.mark_third ? 0x10 : 0;
    const int32_t copy = CreateTransparentCopy(piece(t, 0), nullptr, {100, 100, 200, 150}, nullptr, 1, nullptr);
    ASSERT_GT(copy, 0);
    int kept = 0;
    for (const obj_rec* o = record(copy)->tree + 1; o->typ != QE_END_OF_TREE; ++o) kept += o->group == 3;
    EXPECT_EQ(kept, c.kept);
    end_temp_move(copy);
  }
}

}  // namespace
