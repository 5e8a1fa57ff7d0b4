// The geometry queries in-process: a window stack made by the test, two
// monitors on the display in memory, and the handlers' replies in task 1's
// argument area.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display.h"
#include "server/core/core_tables.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/text/font_cache.h"
#include "server/win32/display_open.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kText = 0, kList, kOnPage, kRegister };

class GeometryQueries : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    init_core_tables();
    ScreenState& st = screen_state();
    saved_display_ = std::move(st.display);
    platform::MemoryConfig config;
    config.size = {2048, 768};
    config.monitors = {{platform::Rect{0, 0, 1024, 768}, platform::Rect{0, 0, 1024, 768}},
                       {platform::Rect{1024, 0, 2048, 768}, platform::Rect{1024, 0, 2048, 728}}};
    st.display = platform::display_open_memory(config);
    st.width_1 = 2047;
    st.height_1 = 767;
    st.bits = 32;
    make_rsc("geometry");
    tree_ = make_tree({QE_TEXT, QE_L_BOX, QE_TEXT, QE_REGISTER});
    obj_rec* head = find_obj(tree_, -1);
    head->x = 100, head->y = 50, head->width = 400, head->height = 300;
    obj_rec* text = find_obj(tree_, kText);
    text->x = 10, text->y = 20, text->width = 30, text->height = 40;
    obj_rec* reg = find_obj(tree_, kRegister);
    reg->h_length = 10, reg->h_pos = 6, reg->v_length = 10, reg->v_pos = 2;
    obj_rec* on_page = find_obj(tree_, kOnPage);
    on_page->x = 30, on_page->y = 30, on_page->width = 5, on_page->height = 5;
    on_page->refer_to_obj = kRegister;
  }
  void TearDown() override {
    screen_state().display = std::move(saved_display_);
    screen_state().monitors.clear();
    screen_state().work_areas.clear();
    pointer_position() = {};
    ObjectModel::TearDown();
  }

  int32_t slot(int k) {
    char* p = server_area().arguments(1) + 4 * k;
    return QE_PSEUDO_BASE + static_cast<int32_t>(p - server_area().base());
  }
  int32_t* words(int k) { return reinterpret_cast<int32_t*>(server_area().arguments(1) + 4 * k); }
  std::vector<int32_t> reply(int from, int n) { return std::vector<int32_t>(words(from), words(from) + n); }

  int32_t run(int32_t (*handler)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = static_cast<int32_t>(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    error_word = -1;
    return handler(c);
  }
  // A window record of task `task` showing tree `tree` (null: none).
  window_rec& add_window(int32_t handle, obj_rec* tree, int32_t task = 1) {
    window_rec w;
    w.x = 100, w.y = 50, w.w = 400, w.h = 300;
    w.normal_x = 1, w.normal_y = 2, w.normal_w = 3, w.normal_h = 4;
    w.tree = tree;
    if (tree) tree->attr |= 0x100000;  // shown, as drawing the form leaves it
    w.window = handle;
    w.task = task;
    w.resource = current_rsc();
    window_stack().push_back(w);
    return window_stack().back();
  }

  int32_t tree_ = -1;
  std::unique_ptr<platform::Display> saved_display_;
};

TEST_F(GeometryQueries, SizesOfSpecialIdsWindowsAndObjects) {
  const int32_t outs[4] = {slot(1), slot(2), slot(3), slot(4)};
  auto size_of = [&](int32_t id) { return run(handlers::get_size_of, {id, outs[0], outs[1], outs[2], outs[3]}); };
  EXPECT_EQ(size_of(-100), 0);
  EXPECT_EQ(reply(1, 4), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(size_of(-82), 0);
  EXPECT_EQ(reply(1, 4), (std::vector<int32_t>{-1, -1, -1, -1}));

  add_window(0, nullptr, 0);  // the bottom record
  window_rec& minimised = add_window(-150, nullptr);
  minimised.focus_state = 2;
  add_window(-151, find_obj(tree_, -1));
  EXPECT_EQ(size_of(-150), -19);
  EXPECT_EQ(reply(1, 4), (std::vector<int32_t>{1, 2, 3, 4}));
  // A shown window answers its placement: normal (-29) without a display.
  EXPECT_EQ(size_of(-151), -29);
  EXPECT_EQ(reply(1, 4), (std::vector<int32_t>{100, 50, 400, 300}));
  EXPECT_EQ(size_of(-1), -29);
  // A window hidden from view answers its record's rectangle and -29.
  find_obj(tree_, -1)->attr |= 0x800;
  EXPECT_EQ(size_of(tree_), -29);
  EXPECT_EQ(reply(1, 4), (std::vector<int32_t>{100, 50, 400, 300}));
  area_rec areas;
  clear_area_rec(&areas);
  areas.rect[kAreaObject] = {5, 6, 7, 8};
  window_stack().back().area_record = &areas;
  EXPECT_EQ(size_of(-151), -29);
  EXPECT_EQ(reply(1, 4), (std::vector<int32_t>{5, 6, 7, 8}));
  window_stack().back().area_record = nullptr;
  find_obj(tree_, -1)->attr &= ~0x800u;
  EXPECT_EQ(size_of(-152), -1);
  EXPECT_EQ(error_word, 0x07134C06);
  // Not a window: the object with that number in any tree.
  EXPECT_EQ(size_of(kText + 1000), -1);
  obj_insert(tree_, QE_TEXT, 0, 77, nullptr, -1, -1);
  find_obj(tree_, 77)->width = 9;
  EXPECT_EQ(size_of(77), 0);
  EXPECT_EQ(words(3)[0], 9);
  // A null out.
  EXPECT_EQ(run(handlers::get_size_of, {-100, outs[0], 0, outs[2], outs[3]}), -1);
  EXPECT_EQ(error_word, 0x0712D001);
}

TEST_F(GeometryQueries, WorkAreasOfMonitorsAndObjects) {
  auto work = [&](int32_t a, int32_t b) { return run(handlers::get_work_area, {a, b, slot(2), slot(3)}); };
  auto unpack = [&] {
    const uint32_t p = uint32_t(words(2)[0]), s = uint32_t(words(3)[0]);
    return std::vector<int32_t>{int16_t(p >> 16), int16_t(p & 0xFFFF), int32_t(s >> 16), int32_t(s & 0xFFFF)};
  };
  // The bounding rectangle of both work areas, and the count.
  EXPECT_EQ(work(-1, 99), 2);
  EXPECT_EQ(unpack(), (std::vector<int32_t>{0, 0, 2048, 768}));
  EXPECT_EQ(work(-1, 1), 1);
  EXPECT_EQ(unpack(), (std::vector<int32_t>{1024, 40, 1024, 728}));
  EXPECT_EQ(work(-2, 1), 1);
  EXPECT_EQ(unpack(), (std::vector<int32_t>{1024, 0, 1024, 768}));
  EXPECT_EQ(work(-2, -1), 2);
  // A list's content and a text's refusal.
  obj_rec* list = find_obj(tree_, kList);
  list->h_pos = 3, list->v_pos = 4, list->width = 50, list->height = 60;
  EXPECT_EQ(work(tree_, kList | 0x40000000), 0);
  EXPECT_EQ(unpack(), (std::vector<int32_t>{3, 4, 50, 60}));
  EXPECT_EQ(work(tree_, kText), -1);
  // The window record's client area, asked for as -1 (no content mark).
  EXPECT_EQ(work(tree_, -1), 0);
  EXPECT_GT(unpack()[2], 0);
  EXPECT_GT(unpack()[3], 0);
}

TEST_F(GeometryQueries, ScreenObjectSizesAndPointer) {
  EXPECT_EQ(run(handlers::get_screen_size, {slot(0), slot(1)}), 32);
  EXPECT_EQ(reply(0, 2), (std::vector<int32_t>{2048, 768}));
  // An object on a register page reads shifted by the page position.
  EXPECT_EQ(run(handlers::get_obj_size, {tree_, kOnPage, slot(2), slot(3), slot(4), slot(5)}), 0);
  EXPECT_EQ(reply(2, 4), (std::vector<int32_t>{36, 28, 5, 5}));
  EXPECT_EQ(run(handlers::get_obj_size, {tree_, kText, slot(2), slot(3), slot(4), slot(5)}), 0);
  EXPECT_EQ(reply(2, 4), (std::vector<int32_t>{10, 20, 30, 40}));

  // The pointer relative to the task's top window: none yet.
  EXPECT_EQ(run(handlers::get_cursor, {slot(0), slot(1), slot(2)}), 0);
  EXPECT_EQ(reply(0, 3), (std::vector<int32_t>{-1, -1, -1}));
  add_window(0, nullptr, 0);
  add_window(-120, find_obj(tree_, -1));
  pointer_position() = {150, 500};
  pointer_button_word() = 1;
  EXPECT_EQ(run(handlers::get_cursor, {slot(0), slot(1), slot(2)}), 1);
  EXPECT_EQ(reply(0, 3), (std::vector<int32_t>{50, 150, 1}));
  pointer_button_word() = 0;
}

TEST_F(GeometryQueries, WindowIdsAndTheStack) {
  add_window(0, nullptr, 0);
  window_rec& first = add_window(-130, find_obj(tree_, -1));
  first.focus_state = 1;
  const int32_t second_tree = make_tree({QE_TEXT}, 10);
  add_window(-131, find_obj(second_tree, -1));
  const int32_t pid = server_area().entry(1)->pid;
  EXPECT_EQ(run(handlers::get_window_id, {pid, -1, tree_}), -130);
  EXPECT_EQ(run(handlers::get_window_id, {pid | 0x7F000000, -1, second_tree}), -131);
  EXPECT_EQ(run(handlers::get_window_id, {pid, -1, second_tree + 5}), 0);
  EXPECT_EQ(run(handlers::get_window_id, {pid + 1, -1, tree_}), 0);

  EXPECT_EQ(run(handlers::get_window_stack, {slot(2), 10}), 3);
  const std::vector<int32_t> a = reply(2 + 11, 11), b = reply(2 + 22, 11);
  EXPECT_EQ(a[4], 0x2000);  // the window with the keyboard focus
  EXPECT_EQ(a[5], tree_);
  EXPECT_EQ(a[6], -130);
  EXPECT_EQ(b[5], second_tree);
  EXPECT_EQ(b[7], -130);  // the task's window before it
  EXPECT_EQ(b[8], 1);
  EXPECT_EQ(b[9], current_rsc());
  EXPECT_EQ(b[4], 0);
  EXPECT_EQ(run(handlers::get_window_stack, {slot(2), 0}), 0);
  // Only what fits into the argument area is written: from near its end, one record.
  const int32_t last = (4000 - 44) / 4;
  EXPECT_EQ(run(handlers::get_window_stack, {slot(last), 10}), 1);
}

TEST_F(GeometryQueries, ImagePixelUnderThePointer) {
  const int32_t outs[5] = {slot(2), slot(3), slot(4), slot(5), slot(6)};
  auto cursor = [&](int32_t n) { return run(handlers::get_obj_cursor, {tree_, n, outs[0], outs[1], outs[2], outs[3], outs[4]}); };
  obj_insert(tree_, QE_BITMAP, 0, 40, nullptr, -1, -1);
  obj_rec* b = find_obj(tree_, 40);
  // On the window's top edge (350) the bitmap lies at 110, 250, 64 x 40, shown at zoom 2.
  b->x = 10, b->y = -100, b->width = 64, b->height = 40;
  b->attr |= 0x800;
  b->elements = 0;
  b->v_pos = int32_t(0x02020000u);
  pointer_position() = {110 + 9, 250 + 40 - 1 - 5};
  pointer_button_word() = 5;
  EXPECT_EQ(cursor(40), 1);
  EXPECT_EQ(reply(2, 5), (std::vector<int32_t>{4, 2, 1, 0, 1}));
  pointer_position() = {300, 300};
  EXPECT_EQ(cursor(40), 0);
  EXPECT_EQ(reply(2, 5), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  pointer_button_word() = 0;
  EXPECT_EQ(cursor(kText), -1);
  EXPECT_EQ(error_word, 0x070C6202);
  // The inner area of a text object is not computed.
  area_rec areas;
  EXPECT_EQ(calc_obj_work_area(find_obj(tree_, kText), &areas, 0, 0), -1);
}

TEST_F(GeometryQueries, ObjectFormSetsTheEventCursor) {
  obj_insert(tree_, QE_BITMAP, 0, 40, nullptr, -1, -1);
  obj_rec* b = find_obj(tree_, 40);
  b->x = 10, b->y = -100, b->width = 64, b->height = 40;  // as above: at 110, 250, zoom 2
  b->attr |= 0x800;
  b->elements = 0;
  b->v_pos = int32_t(0x02020000u);
  EventPosition& ep = event_position();
  const EventPosition saved = ep;
  ep.x2 = 77;
  pointer_position() = {110 + 9, 250 + 40 - 1 - 5};
  get_obj_cursor(b);
  EXPECT_EQ(ep.x1, 4);
  EXPECT_EQ(ep.y1, 2);
  EXPECT_EQ(ep.x2, 77);  // the second pair stays
  pointer_position() = {300, 300};
  get_obj_cursor(b);
  EXPECT_EQ(ep.x1, 0);
  EXPECT_EQ(ep.y1, 0);
  get_obj_cursor(nullptr);
  ep = saved;
}

TEST_F(GeometryQueries, ObjectsWithTheirScreenRectangles) {
  auto record = [&](int i) { return reinterpret_cast<const Object*>(words(4) + 20 * i); };
  const int32_t t = make_tree({QE_TEXT, QE_TEXT, QE_TEXT}, 50);
  obj_rec* head = find_obj(t, -1);
  head->x = 200, head->y = 100, head->width = 300, head->height = 200;
  for (int32_t n : {50, 51, 52}) {
    obj_rec* r = find_obj(t, n);
    r->x = 10 * (n - 49), r->y = -30, r->width = 20, r->height = 10;
  }
  find_obj(t, 51)->attr |= 0x100;  // hidden
  const int32_t answer = run(handlers::get_memlist, {13, t, 0, slot(4), 0});
  ASSERT_EQ(answer & 0xFFFF, 3);
  EXPECT_EQ(answer >> 16, 4);  // behind the window record and the three objects
  EXPECT_EQ(std::vector<int32_t>({record(0)->x, record(0)->y, record(0)->width}), (std::vector<int32_t>{200, 100, 300}));
  EXPECT_EQ(record(1)->name, 50);
  EXPECT_EQ(std::vector<int32_t>({record(1)->x, record(1)->y, record(1)->width, record(1)->height}),
            (std::vector<int32_t>{210, 270, 20, 10}));
  EXPECT_EQ(record(2)->name, 52);
  EXPECT_EQ(words(4)[60], -1);

  // The objects of a register page, scrolled by the page position.
  obj_insert(tree_, QE_TEXT, 0, 60, nullptr, -1, -1);
  obj_rec* on_page = find_obj(tree_, 60);
  on_page->x = 30, on_page->y = 30, on_page->width = 5, on_page->height = 5;
  on_page->refer_to_obj = kRegister, on_page->refer_to_nr = 0;
  const int32_t page = run(handlers::get_memlist, {14, tree_, kRegister, slot(4), 0});
  ASSERT_EQ(page & 0xFFFF, 2);
  EXPECT_EQ(record(0)->typ, QE_FIRSTOBJECT);
  EXPECT_EQ(record(1)->name, 60);
  EXPECT_EQ(std::vector<int32_t>({record(1)->x, record(1)->y}), (std::vector<int32_t>{100 + 36, 350 + 28}));
  EXPECT_EQ(words(4)[40], -1);
}

TEST_F(GeometryQueries, ClipAndOrigin) {
  DrawingState& d = drawing_state();
  const DrawingState saved = d;
  d.clip = {1, 2, 3, 4};
  d.clip_on = 1;
  d.origin_x = 7, d.origin_y = 9;
  int32_t x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(get_clip_state(&x, &y, &w, &h), 1);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), (std::vector<int32_t>{1, 2, 3, 4}));
  QeRect r{};
  d.clip_on = 0;
  EXPECT_EQ(get_clip_rect(&r), 0);
  EXPECT_EQ(r.w, 3);
  EXPECT_EQ(get_draw_origin(&x, nullptr), 0);
  EXPECT_EQ(x, 7);
  d = saved;
}

// The line height of an object's font as drawing selects it.
int32_t font_height_of(const obj_rec* o) {
  const FontState before = font_state();
  (void)select_obj_font(o, -1, -1);
  const int32_t h = font_state().line_height > 0 ? font_state().line_height : font_state().height;
  restore_font_state(before);
  return h;
}

TEST_F(GeometryQueries, LineDistancesOfListsAndElementObjects) {
  ASSERT_EQ(obj_insert(tree_, QE_I_BOX, 0, 20, nullptr, -1, -1), 20);
  obj_rec* list = find_obj(tree_, kList);
  obj_rec* icons = find_obj(tree_, 20);
  ASSERT_GE(icons->structur, 0);
  list->font_height = 20;
  int32_t n = 0;
  auto distances = [&](const obj_rec* o) -> int32_t* {
    return o->typ == QE_L_BOX ? rsc().lists[o->structur].line_distance : ltext_table(&n)[o->structur].line_distance;
  };
  const int32_t list_font = font_height_of(list);
  ASSERT_GT(list_font, 0);
  struct Case {
    const char* what;
    int32_t object, first, second;
    int32_t result;
    std::vector<int32_t> outs;
  };
  const Case cases[] = {
      {"list", kList, 3, 7, 7 + list_font, {3, 7}},
      {"list without distances", kList, 0, 0, list_font, {0, 0}},
      {"element object", 20, 5, 9, 0, {5, 9}},
      {"text: none", kText, 0, 0, 0, {0, 0}},
      {"register: none", kRegister, 0, 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const obj_rec* o = find_obj(tree_, c.object);
    if (o->typ == QE_L_BOX || o->typ == QE_I_BOX) distances(o)[0] = c.first, distances(o)[1] = c.second;
    words(2)[0] = words(3)[0] = -77;
    const FontState before = font_state();
    EXPECT_EQ(run(handlers::get_line_distance, {tree_, c.object, slot(2), slot(3)}), c.result) << c.what;
    EXPECT_EQ(reply(2, 2), c.outs) << c.what;
    EXPECT_EQ(font_state().height, before.height) << c.what << ": the current font stays";
    EXPECT_EQ(font_state().type, before.type) << c.what << ": the current font stays";
  }
  // Outs that are not given are skipped; one outside the task's area fails.
  words(2)[0] = -77;
  EXPECT_EQ(run(handlers::get_line_distance, {tree_, kList, slot(2), 0}), 0 + list_font);
  EXPECT_EQ(words(2)[0], 0);
  EXPECT_EQ(run(handlers::get_line_distance, {tree_, kList, 0x7ffffff0, slot(3)}), QE_FAILURE);
  EXPECT_EQ(error_word & 0xff, kWrongAddress);
  EXPECT_EQ(run(handlers::get_line_distance, {tree_, 99, slot(2), slot(3)}), -1);
  EXPECT_EQ(error_word, kErrNoObject);
  EXPECT_EQ(run(handlers::get_line_distance, {-7, kList, slot(2), slot(3)}), -1);
  EXPECT_EQ(error_word, kErrBadTree);
}

TEST_F(GeometryQueries, LineHeightOfAnObject) {
  obj_rec* list = find_obj(tree_, kList);
  obj_rec* text = find_obj(tree_, kText);
  int32_t* d = rsc().lists[list->structur].line_distance;
  struct Case {
    const char* what;
    obj_rec* object;
    int32_t spacing_word, event_mode;
    int32_t spacing, half;
  };
  const Case cases[] = {
      {"text: spacing 2", text, 0, 0, 2, 1},
      {"list below 2", list, 1, 0, 2, 1},
      {"list spacing 6", list, 6, 0, 6, 3},
      {"list spacing 7", list, 7, 1, 7, 3},
      {"editable list, odd spacing", list, 7, 3, 7, 4},
      {"editable list, even spacing", list, 8, 3, 8, 4},
  };
  for (const Case& c : cases) {
    d[1] = c.spacing_word;
    c.object->event_mode = uint8_t(c.event_mode);
    int32_t half = -1;
    EXPECT_EQ(obj_line_height(c.object, &half), font_height_of(c.object) + c.spacing) << c.what;
    EXPECT_EQ(half, c.half) << c.what;
  }
  EXPECT_EQ(obj_line_height(nullptr), 0);
}

}  // namespace
}  // namespace qe::test
