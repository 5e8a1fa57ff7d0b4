// The animation list on a stopped clock: queueing, due runs, retargeting,
// removal of finished, orphaned and closed entries.
#include "server/vector/gbox/animation_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/core/window_stack.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/standin_raster.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{uint8_t(code), p1, p2, p3, v1, v2};
}
int32_t halves(int32_t high, int32_t low) {
  return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff));
}

// Milliseconds the code reads; only the test moves them.
uint64_t g_now_us = 0;
uint64_t fake_clock() { return g_now_us; }

struct Knob {
  int32_t pos_min = 0, pos_max = 100, first = 0, last = 100, travel = 1000;
};

class AnimationList : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    standin_recording() = false;
    g_now_us = uint64_t(1'000'000) * 1000;
    _qe_set_tick_source(fake_clock);
    ASSERT_GE(make_rsc("anim"), 0);
    vector_object_observer = [this](const VectorObjectCall&) { ++figures_; };
  }
  void TearDown() override {
    // Entries left by a test go with their windows.
    for (int32_t i = 0; i < 200; ++i) {
      int32_t n = 0;
      const animation_entry* a = animation_list(&n);
      if (!a) break;
      rs_change(a[0].resource);
      obj_rec* o = find_obj(a[0].window, a[0].object);
      gbox_rec* b = gbox_of_object(o);
      if (b) remove_window_animations(o, &b->entries[a[0].name_index]);
      else break;
    }
    vector_object_observer = nullptr;
    _qe_set_tick_source(nullptr);
    for (size_t i = 0; i < objects_.size(); ++i) {
      gbox_rec* b = gbox_of_object(box(int32_t(i)));
      if (b) gbox_free_cache(b), free_gbox_items(b), b->elements = nullptr, b->element_count = 0;
    }
    for (int32_t h : handles_) {
      qe_free(qe_vector_handle_ptr(h));
      qe_vector_handle_remove(h);
    }
    ObjectModel::TearDown();
  }
  // A tree of `boxes` graphic boxes, each with `knobs` named knobs over rectangles.
  int32_t boxes(int32_t boxes, const Knob& k = {}, int32_t knobs = 1) {
    int32_t tree = -1;
    add_boxes(boxes, k, knobs, &tree);
    return tree;
  }
  void add_boxes(int32_t boxes, const Knob& k, int32_t knobs, int32_t* tree_out) {
    std::vector<vector_element> e;
    for (int32_t n = 0; n < knobs; ++n) {
      const std::string text = "k" + std::to_string(n);
      void* block = qe_alloc(long(text.size() + 1));
      std::memcpy(block, text.c_str(), text.size() + 1);
      handles_.push_back(qe_vector_handle_add(block));
      e.insert(e.end(), {el(kVAnimationReference, 0, 0, uint8_t(n), halves(k.pos_min, k.pos_max), halves(k.travel, 0)),
                         el(kVName, 0, 0, 0, handles_.back(), 0),
                         el(kVAnimateMode, 2, 0, 0, halves(k.first, k.last), halves(0, k.first)),
                         el(kVPos, 0, 0, 0, 1 + n, 1), el(kVRect, 4, 0, 0, 10, 8)});
    }
    elements_.push_back(std::move(e));
    std::vector<vector_element>& list = elements_.back();
    const int32_t tree = *tree_out = make_tree(std::initializer_list<int16_t>{});
    for (int32_t i = 0; i < boxes; ++i) {
      // Object numbers are unique within the resource.
      obj_rec* o = find_obj(tree, obj_insert(tree, QE_G_BOX, 0, -1, nullptr, -1, -1));
      gbox_rec* b = gbox_of_object(o);
      ASSERT_NE(b, nullptr);
      o->width = 40, o->height = 30;
      b->stored[kGboxViewType] = kViewAnisotrop;
      const int32_t rect[4] = {0, 0, 40, 30};
      std::copy_n(rect, 4, b->stored + kGboxViewRect);
      std::copy_n(rect, 4, b->stored + kGboxWholeRect);
      b->elements = list.data(), b->element_count = int32_t(list.size());
      gbox_index_elements(o, b);
      EXPECT_EQ(b->entry_count, knobs);
      objects_.push_back({tree, o->name});
    }
  }
  // Looked up each time: records move when trees grow.
  obj_rec* box(int32_t i = 0) { return find_obj(objects_[size_t(i)].first, objects_[size_t(i)].second); }
  gbox_name_entry& knob(int32_t i = 0, int32_t n = 0) { return gbox_of_object(box(i))->entries[n]; }
  void queue(int32_t kind, int32_t target, int32_t i = 0, int32_t n = 0) {
    queue_animation(kind, box(i), &knob(i, n), target);
  }
  void advance(uint32_t ms) { g_now_us += uint64_t(ms) * 1000; }
  int32_t count() {
    int32_t n = 0;
    (void)animation_list(&n);
    return n;
  }
  // Runs the list `ms` after the previous step.
  void run_after(uint32_t ms) {
    advance(ms);
    AnimateFromList();
  }

  std::vector<std::vector<vector_element>> elements_;
  std::vector<int32_t> handles_;
  std::vector<std::pair<int32_t, int32_t>> objects_;  // tree, number
  int32_t figures_ = 0;
};

TEST_F(AnimationList, PositionTravelsOverItsShareOfTheTravelTime) {
  boxes(1);
  queue(39, 50);
  ASSERT_EQ(count(), 1);
  const animation_entry& a = *find_animation(current_rsc(), tree_head(box())->name, box()->name, 0);
  EXPECT_EQ(a.duration, 500u);
  EXPECT_EQ(knob().s.pos, 2) << "the first 20 ms are covered at once";
  struct Step {
    uint32_t after;
    int32_t pos;
    int32_t left;
  } steps[] = {
      {5, 2, 1},     // not due within one period
      {245, 27, 1},  // 270 ms in: 51 * 270 / 500
      {230, 50, 1},  // the full duration gives the target
      {10, 50, 0},   // past it: removed without moving
  };
  for (const Step& s : steps) {
    run_after(s.after);
    EXPECT_EQ(knob().s.pos, s.pos) << "after " << s.after;
    EXPECT_EQ(count(), s.left) << "after " << s.after;
  }
  EXPECT_EQ(animation_list(nullptr), nullptr) << "an empty list is freed";
}

TEST_F(AnimationList, ValueTargetMapsIntoThePositionRangeAndTheValueFollows) {
  Knob k;
  k.last = 10;
  boxes(1, k);
  ASSERT_TRUE(knob().flags & kEntryValueRange);
  queue(32, 5);
  EXPECT_EQ(find_animation(current_rsc(), tree_head(box())->name, box()->name, 0)->target_pos, 50);
  EXPECT_EQ(knob().s.pos, 2);
  run_after(300);
  EXPECT_EQ(knob().s.pos, 32);
  EXPECT_EQ(knob().s.value, 3);
  run_after(300);
  EXPECT_EQ(knob().s.pos, 50);
  EXPECT_EQ(knob().s.value, 5);
  EXPECT_FLOAT_EQ(knob().s.value_f, 5.0f);
}

TEST_F(AnimationList, ShortMovesJumpAndLeaveAtTheNextDueRun) {
  Knob k;
  k.travel = 30;  // 0 -> 50 takes 15 ms
  boxes(1, k);
  queue(39, 50);
  EXPECT_EQ(knob().s.pos, 50);
  ASSERT_EQ(count(), 1);
  run_after(9);
  EXPECT_EQ(count(), 1) << "not due yet";
  run_after(1);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(knob().s.pos, 50);
}

TEST_F(AnimationList, ANewTargetRestartsFromWhereTheElementIs) {
  boxes(1);
  queue(39, 50);
  run_after(250);
  ASSERT_EQ(knob().s.pos, 27);
  queue(39, 0);
  ASSERT_EQ(count(), 1) << "the entry is reused";
  const animation_entry& a = *animation_list(nullptr);
  EXPECT_EQ(a.start_pos, 27);
  EXPECT_EQ(a.duration, 270u);
  EXPECT_EQ(knob().s.pos, 25);  // 27 - 28 * 20 / 270
  run_after(260);
  EXPECT_EQ(knob().s.pos, 0);
}

TEST_F(AnimationList, LeavingTheMaximumSlowlyIsNotTheEnd) {
  Knob k;
  k.travel = 30000;
  boxes(1, k);
  knob().s.pos = 100;
  queue(39, 0);
  EXPECT_EQ(knob().s.pos, 100) << "20 ms cover no unit";
  run_after(10);
  EXPECT_EQ(count(), 1);
  run_after(2000);
  EXPECT_EQ(knob().s.pos, 94);  // 100 - 101 * 2030 / 30000
}

TEST_F(AnimationList, TheTickCountWrapsWithoutAJump) {
  g_now_us = (uint64_t(1) << 32) * 1000 - 100'000;  // 100 ms before the wrap
  boxes(1);
  queue(39, 50);
  run_after(250);
  EXPECT_EQ(knob().s.pos, 27);
  run_after(250);
  EXPECT_EQ(knob().s.pos, 50);
}

TEST_F(AnimationList, EntriesOfADeletedBoxGoAtTheirNextDueRun) {
  const int32_t tree = boxes(2);
  queue(39, 50, 0);
  queue(39, 50, 1);
  ASSERT_EQ(count(), 2);
  gbox_rec* gone = gbox_of_object(box(0));
  free_gbox_items(gone);
  gone->elements = nullptr, gone->element_count = 0;  // the test's own array
  const int32_t kept = box(1)->name;
  ASSERT_GE(obj_delete(tree, box(0)->name, 0), 0);
  objects_ = {{tree, kept}};
  ASSERT_NE(gbox_of_object(box()), nullptr);
  run_after(100);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(animation_list(nullptr)->object, kept);
  EXPECT_GT(knob().s.pos, 2);
}

TEST_F(AnimationList, ClosingAWindowDropsItsEntriesOnly) {
  const int32_t shown = boxes(2);
  boxes(1);
  for (int32_t i = 0; i < 3; ++i) queue(39, 50, i);
  ASSERT_EQ(count(), 3);
  window_rec w;
  w.tree = tree_head(box(0)), w.window = 77, w.resource = current_rsc();
  window_stack().push_back(w);
  ASSERT_EQ(w.tree->name, shown);
  remove_window_animations(77);
  ASSERT_EQ(count(), 1);
  EXPECT_NE(animation_list(nullptr)->window, shown);
  remove_window_animations(box(2), &knob(2));
  EXPECT_EQ(animation_list(nullptr), nullptr);
}

TEST_F(AnimationList, MovedFiguresAreDrawnAgain) {
  boxes(2);
  for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(draw_g_obj(box(i), 0, 0, kAllElements, nullptr, 0, nullptr, 0), 0);
  queue(39, 50, 0);
  queue(39, 50, 1);
  figures_ = 0;
  run_after(100);
  EXPECT_EQ(figures_, 2) << "the knob of each box";
  EXPECT_EQ(knob(0).s.pos, knob(1).s.pos) << "both boxes move in one run";
}

TEST_F(AnimationList, AThousandEntriesAndFlatRangesRunThrough) {
  struct Case {
    const char* name;
    Knob knob;
  } cases[] = {{"moving", {}}, {"no position range", {7, 7, 0, 100, 1000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t base = int32_t(objects_.size());
    for (int t = 0; t < 10; ++t) boxes(10, c.knob, 10);
    for (int32_t round = 0; round < 3; ++round)
      for (int32_t i = 0; i < 100; ++i)
        for (int32_t n = 0; n < 10; ++n) queue(39, 10 * round + 5 + n, base + i, n);
    ASSERT_EQ(count(), 1000) << "one entry per element";
    for (int32_t i = 0; i < 100 && count() > 0; ++i) run_after(50);
    EXPECT_EQ(count(), 0);
    for (int32_t i = 0; i < 100; ++i)
      for (int32_t n = 0; n < 10; ++n) ASSERT_EQ(knob(base + i, n).s.pos, 25 + n) << i << " " << n;
  }
}

}  // namespace
}  // namespace qe::test
