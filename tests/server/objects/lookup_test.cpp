#include <climits>
#include <cstring>

#include "tests/server/objects/object_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class Lookup : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    rsc_ = make_rsc("look");
    t0_ = make_tree({QE_TEXT, QE_BTEXT}, 1);           // objects 1, 2
    t1_ = make_tree({QE_TEXT, QE_TEXT, QE_TEXT}, 5);   // objects 5, 6, 7
    t2_ = make_tree({QE_TEXT}, 8);                     // object 8
    error_word = -1;
  }
  int32_t rsc_ = -1, t0_ = -1, t1_ = -1, t2_ = -1;
};

struct FindCase {
  int32_t tree, number;
  int32_t expect_tree;    // tree of the result, -1 = none
  int32_t expect_number;  // number of the result (tree number for a window)
  int32_t error;
};

TEST_F(Lookup, FindObjCases) {
  rsc().trees[t2_][1].name = 7;  // a later tree also has a 7: the lowest one wins
  const FindCase cases[] = {
      {t1_, 0x10005, t1_, 5, -1},
      {t1_, 5, t1_, 5, -1},
      {t1_, -1, t1_, t1_, -1},
      {t1_, INT32_MIN, t1_, t1_, -1},
      {t1_, 0x10000 + t1_, t1_, t1_, -1},   // low 16 bits may name the window record
      {-1, 7, t1_, 7, -1},
      {-1, 2, t0_, 2, -1},
      {-2, 5, -1, 0, 0x0F0B0405},
      {3, 5, -1, 0, 0x0F0B0405},
      {1000, 5, -1, 0, 0x0F0B0405},
      {t1_, 99, -1, 0, 0x0F0B2E06},
      {-1, 99, -1, 0, 0x0F0B3E06},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.tree) + "," + std::to_string(c.number));
    error_word = -1;
    obj_rec* r = find_obj(c.tree, c.number);
    EXPECT_EQ(error_word, c.error);
    if (c.expect_tree < 0) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(tree_head(r), rsc().trees[c.expect_tree]);
    EXPECT_EQ(r->name, c.expect_number);
    EXPECT_EQ(tree_head(last_tree()), rsc().trees[c.expect_tree]);
  }
}

TEST_F(Lookup, EmptySlotAndNoResource) {
  ASSERT_EQ(obj_delete(t1_, -1, 0), 0);
  EXPECT_EQ(find_obj(t1_, 5), nullptr);
  EXPECT_EQ(error_word, 0x0F0B0C05);
  rs_change(-1);
  EXPECT_EQ(find_obj(t0_, 1), nullptr);
  EXPECT_EQ(error_word, 0x0F0AF011);
}

TEST_F(Lookup, RecordPointersMustBelongToTheCurrentResource) {
  obj_rec* r = find_obj(t1_, 6);
  EXPECT_EQ(find_obj(r), r);
  obj_rec stray[2] = {};
  stray[0].typ = QE_FIRSTOBJECT;
  stray[0].name = static_cast<int16_t>(t1_);
  stray[1].typ = QE_END_OF_TREE;
  EXPECT_EQ(find_obj(&stray[1]), nullptr);
  EXPECT_EQ(error_word, 0x0F0AFD06);
}

TEST_F(Lookup, SharedResourceShownByAnotherTaskIsReadOnlyButForTheEditor) {
  rsc_slot(rsc_)->share_count = 1;
  window_stack().push_back({.tree = rsc().trees[t1_], .active_input = nullptr, .resource = rsc_, .task = 1});
  struct Case {
    int32_t task;
    bool writable;
  } cases[] = {{1, true}, {2, false}, {3, true}};
  // Task 3 is the resource editor.
  task_entry* e = server_area().entry(3);
  // Every task works on the shared resource.
  for (int32_t t : {1, 2, 3}) server_area().entry(t)->current_resource = rsc_;
  std::memset(e->name, 0, sizeof e->name);
  const char16_t name[] = u"QeResEd";
  std::memcpy(e->name, name, sizeof name);
  for (const Case& c : cases) {
    set_current_task(c.task);
    error_word = -1;
    obj_rec* r = find_obj_writable(t1_, 5);
    EXPECT_EQ(r != nullptr, c.writable) << c.task;
    EXPECT_EQ(error_word, c.writable ? -1 : 0x0F0AC816) << c.task;
  }
  // Trees not shown, and private resources, are writable by everyone.
  set_current_task(2);
  EXPECT_NE(find_obj_writable(t0_, 1), nullptr);
  rsc_slot(rsc_)->share_count = 0;
  EXPECT_NE(find_obj_writable(t1_, 5), nullptr);
  // A changing call made from task 2 fails the same way and changes nothing.
  rsc_slot(rsc_)->share_count = 1;
  int32_t objects = rsc().object_count;
  EXPECT_EQ(obj_insert(t1_, QE_TEXT, 0, -1, nullptr, -1, -1), -1);
  EXPECT_EQ(obj_delete(t1_, 5, 0), -1);
  EXPECT_EQ(error_word, 0x0F0AC816);
  EXPECT_EQ(rsc().object_count, objects);
}

TEST_F(Lookup, PoolItems) {
  EXPECT_EQ(add_pool_entry(QE_FONT_POOL, -1, nullptr), 256);
  pool_entry* e = find_pool_item(QE_FONT_POOL, 0x105);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 0x100);
  EXPECT_EQ(find_pool_item(-5, 1), nullptr);
  EXPECT_EQ(error_word, 0x0714F502);
  // Created resources keep the error word when an id is missing.
  error_word = -1;
  EXPECT_EQ(find_pool_item(QE_TEXT_POOL, 3), nullptr);
  EXPECT_EQ(error_word, -1);
  rsc_slot(rsc_)->origin = 0;
  EXPECT_EQ(find_pool_item(QE_TEXT_POOL, 3), nullptr);
  EXPECT_EQ(error_word, 0x07150106);
}

TEST_F(Lookup, FontIds) {
  obj_rec* r = find_obj(t1_, 5);
  set_obj_font_id(r, 0x205);
  EXPECT_EQ(r->font_type, 5);
  EXPECT_EQ(r->ext_data[1], 2);
  EXPECT_EQ(get_obj_font_id(r), 0x205);
  EXPECT_EQ(font_resource(), rsc_);
  set_obj_font_id(r, 0x1234);  // not a pool id: the low byte only
  EXPECT_EQ(r->font_type, 0x34);
  EXPECT_EQ(r->ext_data[1], 0);
  r->font_type = 0xFF;
  EXPECT_EQ(get_obj_font_id(r), -1);
}

TEST_F(Lookup, StateEntries) {
  int32_t p = obj_insert(t0_, QE_P_BOX, 0, 20, nullptr, -1, -1);
  obj_rec* r = find_obj(t0_, p);
  EXPECT_EQ(get_state_entry(r, 0), nullptr);  // first entry -1
  RscGlobals& g = rsc();
  ASSERT_TRUE(grow_table(g.state_entries, g.state_entry_count, 3));
  ASSERT_TRUE(grow_table(g.entry_texts, g.state_entry_count, 3));
  g.state_entries[0] = 10, g.state_entries[1] = 11, g.state_entries[2] = 12;
  g.state_entry_count = 3;
  g.state_descs[r->structur] = {1, 2, -1, -1};
  EXPECT_EQ(cur_state_index(r), 0);
  EXPECT_EQ(*get_state_entry(r, -1), 11);
  EXPECT_EQ(*get_state_entry(r, 1), 12);
  EXPECT_EQ(get_entry_text(r, -1), nullptr);  // current -1 is no text slot
  EXPECT_EQ(get_entry_text(r, 1), &g.entry_texts[2]);
  EXPECT_EQ(get_entry_text(r, 2), nullptr);
  save_rsc_globals();
}

TEST(Rectangles, Routines) {
  int32_t x, y, w, h;
  EXPECT_EQ(rect_intersection(20, 0, -10, 10, 0, 0, 100, 100, &x, &y, &w, &h), 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(rect_intersection(0, 0, 100, 100, 10, 10, 5, 5, &x, &y, &w, &h), 2);
  EXPECT_EQ(rect_intersection(0, 0, 10, 10, 10, 0, 5, 5, &x, &y, &w, &h), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(rects_overlap({0, 0, 10, 10}, {10, 0, 5, 5}), 0);  // touching edges
  EXPECT_EQ(rects_overlap({0, 0, 10, 10}, {2, 2, 5, 5}), 2);
  EXPECT_EQ(rects_overlap({0, 0, 10, 10}, {5, 5, 10, 10}), 1);
  QeRect out;
  EXPECT_EQ(intersect_rects({0, 0, 10, 10}, {5, 5, 10, 10}, &out), 1);
  EXPECT_EQ(out.w, 5);
  EXPECT_EQ(intersect_rects({0, 0, 0, 10}, {0, 0, 5, 5}, &out), 0);
  EXPECT_EQ(out.w, 0);
  EXPECT_EQ(inset_rect({0, 0, 10, 10}, &out, -3), 0);
  EXPECT_EQ(inset_rect({0, 0, 100, 100}, &out, 0x10002), 2);
  EXPECT_EQ(out.x, 2);
  EXPECT_EQ(out.w, 96);
}

// Clients send any 32-bit values: edges past the 32-bit range are reckoned
// in full, never wrapped round into an overlap.
TEST(Rectangles, ExtremeValues) {
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  struct Case {
    QeRect a, b;
    int overlap;
  };
  const Case cases[] = {
      {{kMin, kMin, kMin, kMin}, {0, 0, 10, 10}, 0},
      {{kMax, kMax, kMax, kMax}, {0, 0, 10, 10}, 0},
      {{kMax - 5, 0, kMax, 10}, {kMax - 2, 0, 1, 5}, 2},
      {{0, 0, 10, 10}, {kMin, kMin, kMax, kMax}, 0},
      {{-10, -10, kMax, kMax}, {0, 0, 10, 10}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rects_overlap(c.a, c.b), c.overlap) << c.a.x << "," << c.a.w;
    QeRect out;
    EXPECT_EQ(intersect_rects(c.a, c.b, &out) != 0, c.overlap != 0 && c.a.w > 0 && c.a.h > 0);
  }
  int32_t x, y, w, h;
  EXPECT_EQ(rect_intersection(kMin, kMin, kMin, kMin, 0, 0, 10, 10, &x, &y, &w, &h), 0);
  EXPECT_EQ(rect_intersection(kMax, 0, kMax, 10, kMax - 1, 0, 10, 10, &x, &y, &w, &h), 1);
  EXPECT_EQ(x, kMax);
  EXPECT_EQ(w, 9);
  EXPECT_EQ(rect_intersection(0, 0, kMin, 10, -5, 0, 5, 5, &x, &y, &w, &h), 2);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(w, 5);
}

TEST(StateFlags, SetClearAndRead) {
  EXPECT_EQ(state_flag(98, 1), 0);
  EXPECT_EQ(state_flag(98, 5), 1);  // only reads
  EXPECT_EQ(test_state_flag(98), 1);
  EXPECT_EQ(clear_state_flag(98), 1);
  EXPECT_EQ(test_state_flag(98), 0);
  EXPECT_EQ(state_flag(320, 1), 0);  // beyond the 320 flags: nothing
  EXPECT_EQ(state_flag(-1, 1), 0);
}

TEST(BlankIcon, HeaderAndPalette) {
  uint8_t icon[766];
  std::memset(icon, 0xAA, sizeof icon);
  init_icon_image(icon);
  const uint8_t head[] = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 0xE8, 2, 0, 0, 22, 0, 0, 0, 40, 0, 0, 0};
  EXPECT_EQ(std::memcmp(icon, head, sizeof head), 0);
  EXPECT_EQ(icon[62 + 4 * 3 + 1], 0xB2);   // entry 3: (0, 0xB2, 0xB2)
  EXPECT_EQ(icon[62 + 4 * 15 + 2], 0xFF);
  EXPECT_EQ(icon[126], 0xAA);              // pixels are left as they were
}

TEST(CheckedCopies, RejectIds) {
  char buf[8];
  EXPECT_EQ(copy_cstr_checked(buf, "abc"), 1);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(copy_cstr_checked(reinterpret_cast<char*>(5), "abc"), 0);
  char16_t w[4] = {u'x', 0};
  EXPECT_EQ(copy_wstr_checked(w, nullptr), 0);
  EXPECT_EQ(w[0], 0);
  int32_t word = 0;
  EXPECT_EQ(put_word_checked(&word, 9), 4);
  EXPECT_EQ(word, 9);
  EXPECT_EQ(put_word_checked(reinterpret_cast<int32_t*>(100), 9), 0);
}

}  // namespace
