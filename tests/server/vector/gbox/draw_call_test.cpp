// The drawing call of a graphic box over its own elements: what reaches the
// renderer and the raster cache, and the calls that must draw nothing.
#include "server/vector/gbox/draw_call.h"

#include <gtest/gtest.h>

#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/render/server_palette.h"
#include "server/render/object_colors.h"
#include "server/render/object_redraw.h"
#include "server/render/standin_object_draw.h"
#include "server/render/visible_pieces.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/animation_pass.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/gbox_grid.h"
#include "server/vector/gbox/element_commands.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/gbox_pictures.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/rect_redraw.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/win32/display_open.h"
#include "server/core/window_stack.h"
#include "server/objects/window_areas.h"
#include "server/vector/span.h"
#include "server/vector/surface.h"
#include "server/vector/gbox/draw_passes.h"
#include "server/vector/gbox/screen_copy.h"
#include "server/vector/gbox/set_view.h"
#include "server/forms/draw_env.h"
#include "server/render/draw_state.h"
#include "server/objects/pools.h"
#include "server/objects/trees.h"
#include "server/objects/refresh_rects.h"
#include "server/forms/standin_forms.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/protocol_lines.h"

namespace qe::test {
namespace {

vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{uint8_t(code), p1, p2, p3, v1, v2};
}

// A rectangle, a filled ellipse and a three-line polyline.
std::vector<vector_element> three_figures() {
  return {el(kVPos, 0, 0, 0, 1, 1),         el(kVRect, 4, 0, 0, 10, 8),
          el(kVPos, 0, 0, 0, 12, 2),        el(kVFellipse, 5, 0, 0, 20, 9),
          el(kVPosPolyline, 6, 0, 0, 0, 0), el(kVLine, 0, 0, 0, 5, 0),
          el(kVLine, 0, 0, 0, 5, 5),        el(kVLine, 0, 0, 0, 0, 5)};
}

class DrawCall : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    reset_server_palette(32);
    ASSERT_GE(make_rsc("draw"), 0);
    object_ = find_obj(make_tree({QE_G_BOX}), 0);
    box_ = gbox_of_object(object_);
    ASSERT_NE(box_, nullptr);
    object_->width = 40, object_->height = 30;
    object_->color = 3;
    view(40, 30);
    use(three_figures());
    // The surface lives only during the call: its size and depth are read then.
    vector_object_observer = [this](const VectorObjectCall& c) {
      calls_.push_back(c);
      surfaces_.push_back({c.d->width, c.d->bits_per_pixel});
    };
  }
  void TearDown() override {
    if (window_open_) drawing_state().origin_x = saved_origin_.first, drawing_state().origin_y = saved_origin_.second;
    vector_object_observer = nullptr;
    gbox_free_cache(box_);
    box_->elements = nullptr, box_->element_count = 0;
    mem_inject_failures(0);
    error_word = 0;
    ObjectModel::TearDown();
  }
  void view(int32_t w, int32_t h) {
    box_->stored[kGboxViewType] = kViewAnisotrop;
    const int32_t rect[4] = {0, 0, w, h};
    std::copy_n(rect, 4, box_->stored + kGboxViewRect);
    std::copy_n(rect, 4, box_->stored + kGboxWholeRect);
  }
  void use(std::vector<vector_element> e) {
    elements_ = std::move(e);
    box_->elements = elements_.data();
    box_->element_count = int32_t(elements_.size());
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
  }
  int32_t draw(int32_t mode = 0, int32_t first = 0, int32_t count = 268435456) {
    calls_.clear();
    surfaces_.clear();
    return draw_g_obj(object_, mode, first, count, nullptr, 0, nullptr, 0);
  }
  // The box's tree as an open window of 200 x 200, the box at (10, 10) in it
  // with a plain frame.
  void open_window() {
    obj_rec* head = tree_head(object_);
    ASSERT_NE(head, nullptr);
    head->width = 200, head->height = 200;
    object_->x = 10, object_->y = -(10 + object_->height);
    object_->attr |= 0x800;  // a plain frame: the work area is the object
    window_rec w;
    w.tree = head, w.window = 77, w.task = 1, w.resource = current_rsc();
    w.x = 0, w.y = 0, w.w = 200, w.h = 200;
    window_stack().push_back(w);
    // Window coordinates grow upwards from the window's top; the screen's rows 0..199.
    saved_origin_ = {drawing_state().origin_x, drawing_state().origin_y};
    drawing_state().origin_x = 0, drawing_state().origin_y = 200;
    window_open_ = true;
  }
  bool window_open_ = false;
  std::pair<int32_t, int32_t> saved_origin_;
  uint32_t cache_pixel(int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(box_->raster_cache) + (int64_t(y) * box_->raster_width + x) * 4, 4);
    return v;
  }
  obj_rec* object_ = nullptr;
  gbox_rec* box_ = nullptr;
  std::vector<vector_element> elements_;
  std::vector<VectorObjectCall> calls_;
  struct Surface {
    int32_t width, bits;
  };
  std::vector<Surface> surfaces_;
};

TEST_F(DrawCall, WholeBoxDrawsTheFiguresInOrderOverItsBackground) {
  ASSERT_EQ(draw(), 0);
  ASSERT_EQ(calls_.size(), 3u);
  const int32_t kinds[3][2] = {{kFigurePoints, 4}, {kFigureEllipse, 3}, {kFigurePoints, 4}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls_[i].kind, kinds[i][0]) << i;
    EXPECT_EQ(calls_[i].count, kinds[i][1]) << i;
    EXPECT_EQ(surfaces_[i].width, 40);
  }
  EXPECT_EQ(box_->raster_width, 40);
  EXPECT_EQ(box_->raster_height, 30);
  const uint32_t bg = palette_entry(3) & 0xffffff;
  // Around the figures, the background.
  EXPECT_EQ(cache_pixel(30, 20) & 0xffffff, bg);
  EXPECT_EQ(cache_pixel(39, 29) & 0xffffff, bg);
  EXPECT_EQ(box_->stored[kGboxFlagsWord] & kGboxDrawNew, 0);
  // The cache stays: a range drawn over it reaches only that range.
  ASSERT_EQ(draw(kDrawIncremental | kDrawCacheOnly, 4, 4), 0);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].count, 4);
  EXPECT_EQ(calls_[0].style.pen.index, 6);
}

TEST_F(DrawCall, CallsThatDrawNothing) {
  struct Case {
    const char* name;
    int32_t width, first, result, error;
  };
  const Case cases[] = {
      {"empty object", 0, 0, 0, 0},
      {"first one past the elements", 40, 9, -1, kFirstBeyondCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_->width = c.width;
    error_word = 0;
    EXPECT_EQ(draw(0, c.first), c.result);
    EXPECT_EQ(error_word, c.error);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(box_->raster_cache, nullptr);
  }
  // The last element itself is still a valid start.
  object_->width = 40;
  EXPECT_EQ(draw(0, 8), 0);
}

TEST_F(DrawCall, DepthOfTheCacheOnAnEightBitScreen) {
  const int32_t bits = screen_state().bits;
  screen_state().bits = 8;
  struct Case {
    uint8_t colour;
    int32_t depth;
  };
  for (const Case& c : {Case{3, 8}, Case{uint8_t(-2), 32}}) {
    SCOPED_TRACE(int(c.colour));
    object_->color = c.colour;  // the cache is not marked new: its depth alone must tell
    ASSERT_EQ(draw(), 0);
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(surfaces_[0].bits, c.depth);
    EXPECT_GE(_qe_block_room(box_->raster_cache), long(40 * 30 * c.depth / 8));
  }
  // Transparent: cleared to nothing, alpha included, where no figure lies.
  EXPECT_EQ(cache_pixel(30, 20), 0u);
  screen_state().bits = bits;
}

TEST_F(DrawCall, GreyBoxDrawsPaletteColoursAsTheirGrey) {
  set_palette_entry(200, 30, 60, 150);
  object_->color = 200;
  box_->stored[kGboxFlagsWord] |= 0x1000000;
  ASSERT_EQ(draw(), 0);
  const uint32_t grey = (30 + 60 + 150) / 3;
  EXPECT_EQ(cache_pixel(3, 3) & 0xffffff, grey | grey << 8 | grey << 16);
  // The palette is the screen's again afterwards.
  EXPECT_EQ(server_palette().entries[200][2], 30);
}

TEST_F(DrawCall, MarkedElementsGetTheMarkedPass) {
  auto e = three_figures();
  e[3].code |= 0x40;
  use(e);
  ASSERT_EQ(draw(), 0);
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[3].kind, kFigurePoints);  // the ellipse as its box
  EXPECT_EQ(calls_[3].points[2].x, 20);
}

TEST_F(DrawCall, CacheThatCannotBeHadLeavesTheBoxUndrawn) {
  struct Case {
    const char* name;
    int32_t size;
    bool inject;
  };
  for (const Case& c : {Case{"allocation failure", 40, true}, Case{"30,000 pixels square", 30000, false}}) {
    SCOPED_TRACE(c.name);
    gbox_free_cache(box_);
    object_->width = object_->height = c.size;
    view(c.size, c.size);
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    testing::internal::CaptureStderr();
    if (c.inject) mem_inject_failures(1);
    EXPECT_EQ(draw(), 0);
    mem_inject_failures(0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("calloc(size="), std::string::npos);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(box_->raster_cache, nullptr);
  }
}

TEST_F(DrawCall, HostileElementsStayInside) {
  const int32_t big = 2147483647;
  use({el(kVGroupEnd), el(kVPos, 0, 0, 0, -big, big), el(kVFcircle, 1, 0, 0, -big, 0), el(kVGroupStart),
       el(kVRect, 1, 2, 0, big, big)});
  box_->element_count = 5;
  EXPECT_EQ(draw(0, 4, big), 0);  // a start inside a group, a count beyond the array
  EXPECT_EQ(draw(), 0);
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(DrawCall, LinkedVectorObjectWithoutSizeGetsTheDefaultView) {
  std::vector<vector_element> e = three_figures();
  element_list list{};
  list.count = int32_t(e.size());
  list.elements = e.data();
  vector_object vo{};
  vo.box_width = 77;
  vo.list_count = 1;
  vo.lists = &list;
  // Below y 0, where the default view starts from its top edge.
  for (vector_element& v : e) v.value2 -= 10;
  use({});
  box_->elements = nullptr;
  box_->vector_object = &vo;
  box_->stored[kGboxWholeRect + 2] = 0;
  object_->attr |= 0x800;  // no frame: the work area is the box
  ASSERT_EQ(draw(), 0);
  object_->attr &= ~0x800u;
  box_->vector_object = nullptr;
  // Fixed pixel size at zoom 1 over the linked object's width, a million units high.
  EXPECT_EQ(box_->stored[kGboxViewType], 0x101102);
  const std::vector<int32_t> whole(box_->stored + kGboxWholeRect, box_->stored + kGboxWholeRect + 4);
  EXPECT_EQ(whole, (std::vector<int32_t>{0, -999999, 77, 1000000}));
  EXPECT_EQ(box_->stored[kGboxViewRect + 2], 1);
  EXPECT_EQ(box_->stored[kGboxViewRect + 3], 1);
  // The linked object's figures are drawn as a foreign array.
  EXPECT_EQ(calls_.size(), 3u);
}

TEST_F(DrawCall, PooledPictureIsDrawnInPlaceOfTheBoxsOwn) {
  constexpr int32_t kId = 5;
  ASSERT_GE(add_pool_entry(QE_VECTOR_OBJECT_POOL, kId, "pic"), 0);
  vector_object* picture = make_object({{el(kVPos, 0, 0, 0, 1, 1), el(kVFellipse, 5, 0, 0, 20, 9)}});
  const std::vector<uint8_t> bytes = write_to_memory(picture);
  qe_vector_object_free(picture);
  ASSERT_FALSE(bytes.empty());
  pool_entry* e = find_pool_item(QE_VECTOR_OBJECT_POOL, kId);
  ASSERT_NE(e, nullptr);
  object_->attr |= kAttrVectorFromPool;
  struct Case {
    const char* name;
    int32_t id, result;
    size_t figures;
  };
  for (const Case& c : {Case{"missing entry", kId + 1, -1, 0}, Case{"pooled ellipse", kId, 0, 1}}) {
    SCOPED_TRACE(c.name);
    object_->font_fcolor = uint8_t(c.id);
    e->data = const_cast<uint8_t*>(bytes.data()), e->size = int32_t(bytes.size());
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    EXPECT_EQ(draw(), c.result);
    ASSERT_EQ(calls_.size(), c.figures);
    if (c.figures) {
      EXPECT_EQ(calls_[0].kind, kFigureEllipse);
    }
    // The box's own picture is back.
    EXPECT_EQ(box_->elements, elements_.data());
    EXPECT_EQ(box_->vector_object, nullptr);
  }
  e->data = nullptr, e->size = 0;
  object_->attr &= ~kAttrVectorFromPool;
}

TEST_F(DrawCall, TheCallIsTracedWithItsKeptMode) {
  set_state_flag(214);
  ProtocolLines protocol;
  ASSERT_EQ(draw(kDrawPartial | kDrawIncremental | 1, 2, 5), 0);  // a new cache: every element
  clear_state_flag(214);
  const std::vector<std::string> lines{"\fdraw_g_obj(x=0,y=0,w=40,h=30,mode=0x1,first=2,n=5)", "Draw vectors (8)",
                                       "\x9d" "done"};
  EXPECT_EQ(protocol.lines(), lines);
}

TEST_F(DrawCall, NamedElementsAnimatedAtOnceDrawOnlyTheirFigures) {
  std::vector<int32_t> handles;
  auto name = [&](const char* n) {
    void* block = qe_alloc(long(std::strlen(n) + 1));
    std::memcpy(block, n, std::strlen(n) + 1);
    handles.push_back(qe_vector_handle_add(block));
    return el(kVName, 0, 0, 0, handles.back());
  };
  use({el(kVPos, 0, 0, 0, 1, 1), name("a"), el(kVLine, 4, 0, 0, 9, 9),
       el(kVPos, 0, 0, 0, 2, 2), el(kVFrect, 5, 0, 0, 20, 20),
       el(kVPos, 0, 0, 0, 3, 3), name("b"), el(kVLine, 6, 0, 0, 7, 7)});
  gbox_index_elements(object_, box_);
  ASSERT_EQ(box_->entry_count, 2);
  ASSERT_EQ(draw(), 0);  // the whole picture first
  const int32_t both[2] = {gbox_find_name(box_, "a"), gbox_find_name(box_, "b")};
  auto pens = [&] {
    std::vector<int32_t> out;
    for (const VectorObjectCall& c : calls_) out.push_back(c.style.pen.index);
    calls_.clear();
    return out;
  };
  // The animation walk draws the two named lines alone; then the places
  // they take are cleared and drawn again with all that lies there.
  calls_.clear();
  ASSERT_EQ(draw_g_obj(object_, kDrawPartial | kDrawAnimate, 0, 0, nullptr, 0, both, 2), 0);
  EXPECT_EQ(pens(), (std::vector<int32_t>{4, 6, 4, 4, 6}));
  // One name carried by the count.
  box_->entries[both[1]].s.value = 7;
  set_state_flag(214);
  ProtocolLines protocol;
  ASSERT_EQ(draw_g_obj(object_, kDrawPartial | kDrawAnimate, 0, both[1], nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(pens(), (std::vector<int32_t>{6, 4, 4, 6}));
  ASSERT_EQ(draw_g_obj(object_, kDrawPartial | kDrawAnimate, 0, 0, nullptr, 0, both, 2), 0);
  clear_state_flag(214);
  const std::vector<std::string> lines{"\fAnimate(\"b\",7)", "Animate: b", "Draw vectors (8)", "\x9d" "done",
                                       "\fAnimateVectors(2)", "Animate: a", "Animate: b", "Draw vectors (8)",
                                       "\x9d" "done"};
  EXPECT_EQ(protocol.lines(), lines);
  free_gbox_items(box_);
  for (int32_t h : handles) {
    qe_free(qe_vector_handle_ptr(h));
    qe_vector_handle_remove(h);
  }
}

TEST_F(DrawCall, RangesOfAnimatedEntries) {
  // A group (0..4) with its frames 2 and 3, then a figure at 5.
  const std::vector<vector_element> e = {el(kVGroupStart), el(kVPos), el(kVPos), el(kVLine, 1, 0, 0, 4, 4),
                                         el(kVGroupEnd),   el(kVPos), el(kVLine, 1, 0, 0, 5, 5)};
  struct Case {
    const char* name;
    int32_t element, flags, group_start, first_frame, last_frame;
    int32_t first, end;
  };
  const Case cases[] = {
      {"a figure and its span", 5, 0, -1, 0, 0, 5, 7},
      {"a group and its span", 0, 0, -1, 0, 0, 0, 5},
      {"frames from their group start", 0, kEntryAnimated, 1, 2, 3, 1, 4},
      {"frames outside their range from the first frame", 0, kEntryAnimated, 3, 2, 3, 2, 4},
      {"frames without a group from the first frame", 0, kEntryAnimated, -1, 2, 3, 2, 4},
      {"a start not before the last frame runs to the end", 0, kEntryAnimated, -1, 3, 3, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gbox_name_entry entry{};
    entry.element_index = c.element, entry.flags = uint32_t(c.flags), entry.group_start = c.group_start;
    entry.first_figure = c.first_frame, entry.last_figure = c.last_frame;
    gbox_rec box{};
    box.entries = &entry, box.entry_count = 1;
    int32_t first = -1, end = -1;
    ASSERT_TRUE(entry_walk_range(&box, e.data(), int32_t(e.size()), 0, &first, &end));
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(end, c.end);
    EXPECT_FALSE(entry_walk_range(&box, e.data(), int32_t(e.size()), 1, &first, &end));
  }
}

TEST_F(DrawCall, AResizedBoxDrawsEveryElementEvenForARange) {
  ASSERT_EQ(draw(), 0);
  object_->width = 60, object_->height = 50;
  view(60, 50);
  ASSERT_EQ(draw(kDrawIncremental | kDrawCacheOnly, 4, 4), 0);
  EXPECT_EQ(calls_.size(), 3u);
  EXPECT_EQ(box_->raster_width, 60);
  EXPECT_EQ(box_->raster_height, 50);
  ASSERT_FALSE(surfaces_.empty());
  EXPECT_EQ(surfaces_[0].width, 60);
}

TEST_F(DrawCall, AMarkedPathGetsHaloAndLineWithItsEntrysSpeed) {
  char path_name[] = "path";
  gbox_name_entry entry{};
  entry.name = path_name;
  entry.flags = kEntryValueRange;
  entry.s.anim_number = 3;
  entry.s.travel_ms = 24;
  struct Case {
    const char* name;
    int32_t entries, width;
  };
  for (const Case& c : {Case{"speed of the path's entry", 1, 24}, Case{"no entry", 0, kDefaultMarkerWidth}}) {
    SCOPED_TRACE(c.name);
    use({el(kVPosPolyline, 6, 0x14, 3, 0, 0), el(kVLine, 0, 0, 0, 5, 0), el(kVLine | 0x40, 0, 0, 0, 5, 5)});
    box_->entries = &entry, box_->entry_count = c.entries;
    ASSERT_EQ(draw(), 0);
    box_->entries = nullptr, box_->entry_count = 0;
    // The path, then in the marked pass its halo, its line and the path again.
    ASSERT_EQ(calls_.size(), 4u);
    EXPECT_EQ(calls_[1].count, 3);
    EXPECT_EQ(calls_[1].style.pen_width, c.width * 2 * 256);
    EXPECT_LT(calls_[2].style.pen_width, calls_[1].style.pen_width);
    EXPECT_EQ(calls_[3].style.pen.index, 6);
  }
}

TEST_F(DrawCall, ABoxFittingItsLinkedPictureSetsTheViewOverItsBounds) {
  std::vector<vector_element> e = three_figures();
  element_list list{};
  list.count = int32_t(e.size());
  list.elements = e.data();
  vector_object vo{};
  vo.box_x = 5, vo.box_y = 6, vo.box_width = 70, vo.box_height = 50;
  vo.list_count = 1;
  vo.lists = &list;
  // Below y 0, where the default view starts from its top edge.
  for (vector_element& v : e) v.value2 -= 10;
  use({});
  box_->elements = nullptr;
  box_->vector_object = &vo;
  box_->stored[kGboxViewType] = kViewAnisotrop | 0x100;
  struct Case {
    const char* name;
    uint32_t attr;
    std::vector<int32_t> whole_and_view;
  };
  const Case cases[] = {{"not fitting", 0, {0, 0, 40, 30, 0, 0, 40, 30}},
                        {"fitting", 0x800, {5, 6, 70, 50, 5, 6, 70, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_->attr = c.attr;
    EXPECT_EQ(draw(), 0);
    EXPECT_EQ(std::vector<int32_t>(box_->stored + kGboxWholeRect, box_->stored + kGboxViewRect + 4),
              c.whole_and_view);
    EXPECT_EQ(box_->stored[kGboxViewType], kViewAnisotrop | 0x100);
  }
  object_->attr = 0;
  box_->vector_object = nullptr;
}

TEST_F(DrawCall, AsRefreshTargetTheBoxCopiesUnlessChangesArePending) {
  ASSERT_EQ(draw(), 0);
  struct Case {
    const char* name;
    bool changed, drawn_new;
    size_t figures;
  };
  const Case cases[] = {
      {"nothing pending: the cache is copied", false, false, 0},
      {"a changed element", true, false, 3},
      {"a picture to draw anew", false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.changed) {
      box_->changed_elements = static_cast<uint8_t*>(mem_alloc(1));
      box_->changed_elements[0] = 0x2;
      box_->changed_elements_room = 1;
    }
    if (c.drawn_new) box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    refreshed_object() = object_;
    EXPECT_EQ(draw(), 0);
    refreshed_object() = nullptr;
    EXPECT_EQ(calls_.size(), c.figures);
    EXPECT_EQ(box_->changed_elements, nullptr);
  }
}

TEST_F(DrawCall, ElementsOfASharedBlockAreReadOnlyAndCutToTheBlock) {
  const std::u16string label = u"Tank";
  void* text_block = qe_alloc(long(2 * (label.size() + 1)));
  std::memcpy(text_block, label.c_str(), 2 * (label.size() + 1));
  const int32_t text = qe_vector_handle_add(text_block);
  // A filled ellipse, and a text whose payload word means something only in this process.
  const vector_element in_block[] = {el(kVPos, 0, 0, 0, 1, 1), el(kVFellipse, 5, 0, 0, 20, 9),
                                     el(kVPos, 0, 0, 0, 3, 3), el(kVTextW, 4, 0, 0, text, 0)};
  auto* view = static_cast<vector_element*>(qe_create_shared_memory("gboxelems", sizeof in_block, 0));
  ASSERT_NE(view, nullptr);
  std::memcpy(view, in_block, sizeof in_block);
  const size_t room = display_module_size("gboxelems");
  ASSERT_GE(room, sizeof in_block);
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(view), reinterpret_cast<uint8_t*>(view) + room);
  object_->attr |= 0x20;
  struct Case {
    const char* name;
    const char* block;
    int32_t count, result;
    size_t figures;
  };
  const Case cases[] = {
      {"no name", nullptr, 4, -1, 0},
      {"no such block", "gboxnothere", 4, -1, 0},
      {"the block's elements, its text left out", "gboxelems", 4, 0, 1},
      {"a count far beyond the block", "gboxelems", 1000000, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box_->shared_name = c.block ? mem_strdup(c.block) : nullptr;
    box_->element_count = c.count;
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    EXPECT_EQ(draw(), c.result);
    ASSERT_EQ(calls_.size(), c.figures);
    if (c.figures) {
      EXPECT_EQ(calls_[0].kind, kFigureEllipse);
    }
    mem_free(box_->shared_name);
    box_->shared_name = nullptr;
    // Nothing was written into the block.
    EXPECT_EQ(std::memcmp(view, before.data(), room), 0);
  }
  object_->attr &= ~0x20u;
  box_->element_count = int32_t(elements_.size());
  qe_free_shared_memory("gboxelems");
  qe_free(qe_vector_handle_ptr(text));
  qe_vector_handle_remove(text);
}

TEST_F(DrawCall, WhichBoxesAreTransparentAndWhatFillsTheOthers) {
  struct Case {
    const char* name;
    uint32_t attr;
    uint8_t colour;
    bool transparent;
  };
  const Case cases[] = {
      {"colour -2", 0, uint8_t(-2), true},
      {"plain frame seen through", 0x1800, 3, true},
      {"plain frame in colour -1", 0x800, uint8_t(-1), true},
      {"colour -1: the object's colour", 0, uint8_t(-1), false},
      {"an ordinary colour", 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_->attr = c.attr, object_->color = c.colour;
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    if (c.transparent) {
      EXPECT_EQ(cache_pixel(30, 20), 0u);
    } else {
      const int32_t fill = int8_t(c.colour) == -1 ? object_color(object_) & 0xff : c.colour;
      EXPECT_EQ(cache_pixel(30, 20) & 0xffffff, palette_entry(fill) & 0xffffff);
    }
  }
  object_->attr = 0, object_->color = 3;
}

TEST_F(DrawCall, AnimatedFiguresFollowTheirEntrysPosition) {
  const char name[] = "clock";
  void* block = qe_alloc(long(sizeof name));
  std::memcpy(block, name, sizeof name);
  const int32_t handle = qe_vector_handle_add(block);
  auto halves = [](int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); };
  // Reference, name and mode of animation 0 (positions 0..1000), then a box
  // whose key frame moves it 40 to the right by position 100.
  use({el(kVAnimationReference, 0, 0, 0, halves(0, 1000), 0), el(kVName, 0, 0, 0, handle),
       el(kVAnimateMode, 2, 0, 0, halves(0, 1000), 0), el(kVPos, 0, kElemAnimatedStart, 0, 10, 10),
       el(kVFrect, 1, 0, 0, 20, 20), el(kVAnimate, kAttrHorizontal, 0, 0, 40, 100)});
  gbox_index_elements(object_, box_);
  ASSERT_EQ(box_->entry_count, 1);
  struct Case {
    int32_t pos, x;
  };
  for (const Case& c : {Case{0, 10}, Case{50, 30}, Case{100, 50}}) {
    SCOPED_TRACE(c.pos);
    box_->entries[0].s.pos = c.pos;
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].points[0].x, c.x);
  }
  free_gbox_items(box_);
  qe_free(qe_vector_handle_ptr(handle));
  qe_vector_handle_remove(handle);
}

// A 4 x 2 picture: top row red, bottom row blue (rows stored bottom up).
image_rec* two_row_picture() {
  constexpr int32_t kRow = 12, kSize = 54 + 2 * kRow;
  auto* b = static_cast<uint8_t*>(mem_alloc(kSize));
  std::memset(b, 0, kSize);
  auto put = [&](int at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, kSize, 4), put(10, 54, 4), put(14, 40, 4);
  put(18, 4, 4), put(22, 2, 4), put(26, 1, 2), put(28, 24, 2), put(34, 2 * kRow, 4);
  for (int x = 0; x < 4; ++x) b[54 + 3 * x] = 0xff, b[54 + kRow + 3 * x + 2] = 0xff;
  auto* r = static_cast<image_rec*>(mem_alloc(sizeof(image_rec)));
  *r = image_rec{};
  r->pixels = b, r->pixel_size = kSize, r->width = 4, r->height = 2;
  return r;
}

TEST_F(DrawCall, TheBoxPictureLiesUnderItsElementsWherePlaced) {
  constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff;
  const uint32_t bg = palette_entry(3) & 0xffffff;
  box_->picture = two_row_picture();
  // The figures away from the picture's corners.
  std::vector<vector_element> e = three_figures();
  for (vector_element& q : e)
    if (q.code == kVPos || q.code == kVPosPolyline || q.code == kVLine || q.code == kVRect || q.code == kVFellipse)
      q.value1 += 10, q.value2 += 10;
  use(e);
  struct Case {
    const char* name;
    int32_t view_bits, left;
  };
  const Case cases[] = {{"no alignment: top left", 0, 0}, {"right, top", 0x400 | 0x4000, 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box_->stored[kGboxViewType] = kViewAnisotrop | c.view_bits;
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    EXPECT_EQ(calls_.size(), 3u) << "the figures still drawn over it";
    EXPECT_EQ(cache_pixel(c.left, 0) & 0xffffff, kRed);
    EXPECT_EQ(cache_pixel(c.left + 3, 0) & 0xffffff, kRed);
    EXPECT_EQ(cache_pixel(c.left, 1) & 0xffffff, kBlue);
    EXPECT_EQ(cache_pixel(c.left, 2) & 0xffffff, bg);
    EXPECT_EQ(cache_pixel(c.left == 0 ? 4 : 35, 0) & 0xffffff, bg);
  }
  // A partial drawing restores the picture inside its rectangle only.
  box_->stored[kGboxViewType] = kViewAnisotrop;
  box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
  ASSERT_EQ(draw(), 0);
  auto poke = [&](int32_t x, int32_t y) {
    std::memset(static_cast<uint8_t*>(box_->raster_cache) + (int64_t(y) * box_->raster_width + x) * 4, 0x11, 3);
  };
  poke(0, 0), poke(3, 0);
  const QeRect rect{0, 0, 2, 30};
  ASSERT_EQ(draw_g_obj(object_, kDrawPartial | kDrawCacheOnly, 0, 8, &rect, 1, nullptr, 0), 0);
  EXPECT_EQ(cache_pixel(0, 0) & 0xffffff, kRed);
  EXPECT_EQ(cache_pixel(3, 0) & 0xffffff, 0x111111u) << "outside the rectangle nothing is drawn";
  free_image_rec(box_->picture);
  mem_free(box_->picture);
  box_->picture = nullptr;
}

TEST_F(DrawCall, DrawnFiguresKeepTheirPixelBoxesAtTheirStart) {
  struct Box {
    int32_t x0, x1, y0, y1;  // all 0: no box
    bool operator==(const Box&) const = default;
  };
  auto boxes = [&] {
    std::vector<Box> out;
    for (int32_t i = 0; i < box_->element_box_count; ++i) {
      const gbox_element_box& b = box_->element_boxes[i];
      out.push_back({b.x0, b.x1, b.y0, b.y1});
    }
    return out;
  };
  // Rectangle, ellipse and polyline at their start elements, one pixel of pen around.
  ASSERT_EQ(draw(), 0);
  const Box none{0, 0, 0, 0}, rect{0, 11, 0, 9}, ellipse{11, 21, 1, 10}, polyline{0, 6, 0, 6};
  EXPECT_EQ(boxes(), (std::vector<Box>{rect, none, ellipse, none, polyline, none, none, none}));
  // The polyline drawn again from another start changes its box only.
  elements_[4].value1 = 20, elements_[4].value2 = 20;
  ASSERT_EQ(draw(kDrawIncremental | kDrawCacheOnly, 4, 4), 0);
  const Box moved{0, 21, 0, 21};
  EXPECT_EQ(boxes(), (std::vector<Box>{rect, none, ellipse, none, moved, none, none, none}));
}

// The boxes are the raster's pixels, not the picture's units: zoomed, and
// from the view's origin, rows counting upwards in a fixed-pixel-size view.
TEST_F(DrawCall, PixelBoxesFollowTheZoomAndTheViewsOrigin) {
  object_->attr |= 0x800;  // no frame: the work area is the box
  struct Case {
    const char* name;
    int32_t type, whole[4], view[4];
    int32_t y0, y1;  // the rectangle's corners in y
    int32_t box[4];  // x0, x1, y0, y1, one pixel of pen around
  };
  const Case cases[] = {
      {"anisotropic, zoom 2", kViewAnisotrop, {0, 0, 40, 30}, {0, 0, 20, 15}, 1, 8, {1, 21, 1, 17}},
      {"fixed size, zoom 1, from the top edge", kViewFixedPixelSize | 0x1000, {0, -29, 40, 30}, {0, 0, 1, 1}, -8, -1,
       {0, 11, 20, 29}},
      {"fixed size, zoom 2, from the top edge", kViewFixedPixelSize | 0x1000, {0, -29, 40, 30}, {0, 0, 2, 2}, -8, -1,
       {1, 21, 11, 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use({el(kVPos, 0, 0, 0, 1, c.y0), el(kVRect, 4, 0, 0, 10, c.y1)});
    ASSERT_EQ(set_g_view(object_, -1, c.type, c.whole[0], c.whole[1], c.whole[2], c.whole[3], c.view[0], c.view[1],
                         c.view[2], c.view[3]),
              0);
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    ASSERT_GE(box_->element_box_count, 1);
    const gbox_element_box& b = box_->element_boxes[0];
    EXPECT_EQ((std::vector<int32_t>{b.x0, b.x1, b.y0, b.y1}), std::vector<int32_t>(c.box, c.box + 4));
  }
}

TEST_F(DrawCall, TheGridLiesUnderTheFiguresAndComesBackInClearedAreas) {
  const uint32_t bg = palette_entry(3) & 0xffffff, line = palette_entry(7) & 0xffffff;
  struct Case {
    const char* name;
    int32_t flags, origin_x;
    std::vector<int32_t> columns, rows;  // of grid lines
  };
  // Figures paint the surface pixel at their first point: (1, 1) under a grid line.
  vector_object_observer = [this](const VectorObjectCall& c) {
    calls_.push_back(c);
    uint8_t* p = c.d->pixels + c.d->rows[c.points[0].y] + int64_t(c.points[0].x) * 4;
    if (c.points[0].x == 1 && c.points[0].y == 1) p[0] = 0x11, p[1] = 0x11, p[2] = 0x11;
  };
  struct Over {
    int32_t flags;
    uint32_t at_figure;
  };
  for (const Over& o : {Over{kGridVertical | 2, 0x111111u}, Over{kGridVertical | 2 | kGridNotOnRefresh, line}}) {
    const int32_t grid[7] = {o.flags, 7, 0, 1, 1, 10, 10};
    ASSERT_EQ(set_obj_grid(object_, grid), 0);
    ASSERT_EQ(draw(), 0);
    EXPECT_EQ(cache_pixel(1, 1) & 0xffffff, o.at_figure) << o.flags;
  }
  const Case cases[] = {
      {"both, from the origin", kGridVertical | 2, 5, {5, 15, 25, 35}, {0, 10, 20}},
      {"horizontal only", 2, 5, {}, {0, 10, 20}},
      {"vertical from the view's edge", kGridVertical | kGridFromViewEdge, 5, {0, 10, 20, 30}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t grid[7] = {c.flags, 7, 0, c.origin_x, 0, 10, 10};
    ASSERT_EQ(set_obj_grid(object_, grid), 0);
    ASSERT_EQ(draw(), 0);
    EXPECT_EQ(calls_.size(), 3u);
    for (int32_t x = 0; x < 40; ++x) {
      const bool on = std::count(c.columns.begin(), c.columns.end(), x) > 0;
      EXPECT_EQ(cache_pixel(x, 29) & 0xffffff, on ? line : bg) << x;
    }
    for (int32_t y = 0; y < 30; ++y) {
      const bool on = std::count(c.rows.begin(), c.rows.end(), y) > 0;
      EXPECT_EQ(cache_pixel(39, y) & 0xffffff, on ? line : bg) << y;
    }
  }
  // Cleared for a rectangle, the grid is drawn again there only.
  const int32_t grid[7] = {kGridVertical | 2, 7, 0, 5, 0, 10, 10};
  ASSERT_EQ(set_obj_grid(object_, grid), 0);
  ASSERT_EQ(draw(), 0);
  std::memset(static_cast<uint8_t*>(box_->raster_cache) + (20 * 40 + 5) * 4, 0x11, 3);
  std::memset(static_cast<uint8_t*>(box_->raster_cache) + (20 * 40 + 15) * 4, 0x11, 3);
  const QeRect rect{0, 15, 10, 10};
  ASSERT_EQ(draw_g_obj(object_, kDrawPartial | kDrawCacheOnly, 0, 8, &rect, 1, nullptr, 0), 0);
  EXPECT_EQ(cache_pixel(5, 20) & 0xffffff, line);
  EXPECT_EQ(cache_pixel(15, 20) & 0xffffff, 0x111111u);
  const int32_t none[7] = {};
  ASSERT_EQ(set_obj_grid(object_, none), 0);
}

TEST_F(DrawCall, WhenTheCacheIsShownAsItIs) {
  struct Case {
    const char* name;
    int flag;  // a state flag set for the call, 0 none, -1 an object of the window takes input
    bool clip_limit, draw_new;
    int32_t mode;
    size_t figures;  // 0: the cache only
  };
  const Case cases[] = {
      {"nothing special: drawn", 0, false, false, 0, 3},
      {"an object rendered off-screen", 235, false, true, 0, 0},
      {"a piece of the screen drawn again", 0, true, false, 0, 0},
      {"that piece while the box is to be drawn anew", 0, true, true, 0, 3},
      {"that piece after a view change", 59, true, false, 0, 3},
      {"caches kept", 185, false, false, 0, 0},
      {"caches kept, yet to be drawn anew", 185, false, true, 0, 3},
      {"stale caches kept", 186, false, true, 0, 0},
      {"caches kept, for the cache only", 185, false, false, kDrawCacheOnly, 3},
      {"an object taking input", -1, false, false, 0, 0},
      {"an object taking input, the box to be drawn anew", -1, false, true, 0, 3},
  };
  open_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(draw(), 0);
    if (c.draw_new) box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    window_rec* w = find_window_of_obj(object_);
    ASSERT_NE(w, nullptr);
    if (c.flag > 0) set_state_flag(c.flag);
    if (c.flag < 0) w->active_input = object_;
    drawing_state().clip_limit_on = c.clip_limit ? 1 : 0;
    drawing_state().clip_limit = {0, 0, 4000, 4000};
    EXPECT_EQ(draw(c.mode), 0);
    drawing_state().clip_limit_on = 0;
    if (c.flag > 0) clear_state_flag(c.flag);
    w->active_input = nullptr;
    EXPECT_EQ(calls_.size(), c.figures);
  }
}

TEST_F(DrawCall, PixelZoomMagnifiesInTheMarkedPassOnlyWithItsViewBit) {
  auto e = three_figures();
  e[3].code |= 0x40;  // a marked ellipse lights the marked pass
  use(e);
  open_window();
  area_rec a;
  ASSERT_GE(calc_obj_work_area(object_, &a, 0, 0), 0);
  const QeRect work = a.rect[kAreaClient];
  // The rectangle leaves a mark at (7, 3) of the 1:1 raster, where no figure draws.
  constexpr uint8_t kMark = 9;
  vector_object_observer = [this](const VectorObjectCall& c) {
    calls_.push_back(c);
    surfaces_.push_back({c.d->width, c.d->bits_per_pixel});
    if (calls_.size() == 1) surface_span(c.d, 3, 7, kMark, 1);
  };
  struct Case {
    const char* name;
    int32_t type_bits;
    bool zoomed;
    int32_t view_y;  // the bottom edge, or the top edge with 0x1000
  };
  for (const Case& c : {Case{"magnified by the copy", 0, false, 0}, Case{"magnified in the marked pass", 0x800000, true, 0},
                        Case{"from its top edge, magnified in the marked pass", 0x801000, true, 7}}) {
    SCOPED_TRACE(c.name);
    const int32_t view[9] = {kViewFixedPixelSize | kViewPixelZoom | c.type_bits, 0, 0, 10, 8, 0, c.view_y, 3, 3};
    std::copy_n(view, 9, box_->stored);
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    ASSERT_EQ(calls_.size(), 4u);  // three figures, then the marked ellipse
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(surfaces_[i].width, 10);
    EXPECT_EQ(calls_[3].style.zoom_x_num, c.zoomed ? 3 : 1);
    EXPECT_EQ(surfaces_[3].width, c.zoomed ? work.w : 10);
    ASSERT_EQ(box_->zoomed_raster != nullptr, c.zoomed);
    if (!c.zoomed) continue;
    EXPECT_EQ(box_->zoomed_width, work.w);
    EXPECT_EQ(box_->zoomed_height, work.h);
    // Picture pixel (7, 3) covers 3 x 3 pixels; beyond the picture the background.
    const auto* z = static_cast<const uint8_t*>(box_->zoomed_raster);
    const int32_t line = box_->zoomed_width * 4;
    auto pixel = [&](int32_t x, int32_t y) {
      uint32_t v;
      std::memcpy(&v, z + int64_t(y) * line + int64_t(x) * 4, 4);
      return v & 0xffffff;
    };
    const uint32_t mark = palette_entry(kMark) & 0xffffff, bg = palette_entry(3) & 0xffffff;
    // The raster's rows count upwards: row 3 of its 8 is the fifth from the top.
    // A view from its top edge shows its 24 rows at the top of the 30, another
    // one at the bottom.
    const bool from_top = c.type_bits & 0x1000;
    const int32_t top = (from_top ? 0 : box_->zoomed_height - 8 * 3) + (8 - 1 - 3) * 3;
    ASSERT_EQ(box_->zoomed_height, 30);
    for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(pixel(22, from_top ? 24 + y : y), bg) << y;
    for (int32_t y = top; y < top + 3; ++y) {
      EXPECT_EQ(pixel(20, y), bg);
      for (int32_t x = 21; x < 24; ++x) EXPECT_EQ(pixel(x, y), mark) << x << "," << y;
      EXPECT_EQ(pixel(24, y), bg);
    }
    if (work.w > 30) {
      EXPECT_EQ(pixel(30, 1), bg);
    }
  }
  mem_free(box_->zoomed_raster);
  box_->zoomed_raster = nullptr;
}

TEST_F(DrawCall, TheSnapshotKeepsThePictureUnderTheFirstNamedElement) {
  std::vector<int32_t> handles;
  auto name = [&](const char* n) {
    void* block = qe_alloc(long(std::strlen(n) + 1));
    std::memcpy(block, n, std::strlen(n) + 1);
    handles.push_back(qe_vector_handle_add(block));
    return el(kVName, 0, 0, 0, handles.back());
  };
  // A static filled box, then the named line "a".
  use({el(kVPos, 0, 0, 0, 2, 2), el(kVFrect, 5, 0, 0, 20, 20), el(kVPos, 0, 0, 0, 1, 1), name("a"),
       el(kVLine, 4, 0, 0, 9, 9)});
  gbox_index_elements(object_, box_);
  ASSERT_EQ(box_->entry_count, 1);
  auto drawn = [&] {
    std::vector<int32_t> out;
    for (const VectorObjectCall& c : calls_) out.push_back(c.kind == kFigurePoints && c.count == 4 ? 5 : 4);
    calls_.clear();
    return out;
  };
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(drawn(), (std::vector<int32_t>{5, 4}));
  ASSERT_NE(box_->accel_snapshot, nullptr);
  EXPECT_EQ(box_->accel_count, 2);
  // The snapshot holds the filled box; the cache only what lies over it, on nothing.
  uint32_t under;
  std::memcpy(&under, static_cast<const uint8_t*>(box_->accel_snapshot) + (5 * 40 + 5) * 4, 4);
  EXPECT_EQ(under & 0xffffff, palette_entry(5) & 0xffffff);
  EXPECT_EQ(cache_pixel(15, 5), 0u);
  // Animating "a" redraws it and what lies over the snapshot, never the static box.
  const int32_t a = gbox_find_name(box_, "a");
  ASSERT_EQ(draw_g_obj(object_, kDrawPartial | kDrawAnimate, 0, a, nullptr, 0, nullptr, 0), 0);
  const std::vector<int32_t> animated = drawn();
  EXPECT_FALSE(animated.empty());
  EXPECT_EQ(std::count(animated.begin(), animated.end(), 5), 0);
  EXPECT_NE(box_->accel_snapshot, nullptr);
  // A whole new picture takes its snapshot anew.
  box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
  ASSERT_EQ(draw(), 0);
  EXPECT_EQ(drawn(), (std::vector<int32_t>{5, 4}));
  EXPECT_EQ(box_->accel_count, 2);
  // Drawn for the web display, only the part under the snapshot is drawn.
  set_state_flag(239);
  ASSERT_EQ(draw(kDrawIncremental | kDrawCacheOnly, 0, 5), 0);
  clear_state_flag(239);
  EXPECT_EQ(drawn(), (std::vector<int32_t>{5}));
  free_gbox_items(box_);
  for (int32_t h : handles) {
    qe_free(qe_vector_handle_ptr(h));
    qe_vector_handle_remove(h);
  }
}

TEST_F(DrawCall, AWebDisplayBrowserKeepsTheBoxsCache) {
  object_->attr &= ~0x8u;
  set_state_flag(278);
  ASSERT_EQ(draw(), 0);
  clear_state_flag(278);
  EXPECT_NE(object_->attr & 0x8u, 0u);
}

TEST_F(DrawCall, ADashedGridLeavesGaps) {
  const uint32_t line = palette_entry(7) & 0xffffff;
  const int32_t grid[7] = {2, 7, 2, 0, 0, 10, 10};  // horizontal lines, style 2
  ASSERT_EQ(set_obj_grid(object_, grid), 0);
  ASSERT_EQ(draw(), 0);
  int32_t on = 0;
  for (int32_t x = 0; x < 40; ++x) on += (cache_pixel(x, 10) & 0xffffff) == line;
  EXPECT_GT(on, 10);
  EXPECT_LT(on, 30);
}

TEST_F(DrawCall, LineWidthsFollowTheBaseAxisOfAnUnequalZoom) {
  struct Case {
    const char* name;
    int32_t xn, xd, yn, yd;
    uint32_t axis;
  };
  const Case cases[] = {
      {"equal scales", 2, 4, 1, 2, 0},
      {"both magnify, y less", 3, 1, 2, 1, 0x40},
      {"both magnify, x less", 2, 1, 3, 1, 0x80},
      {"both reduce, x less", 1, 2, 1, 4, 0x80},
      {"both reduce, y less", 1, 4, 1, 2, 0x40},
      {"x magnifies, y reduces", 2, 1, 1, 2, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gbox_base_axis(c.xn, c.xd, c.yn, c.yd), c.axis);
  }
  // A width of 3 units: 3 pixels by y, 6 by x.
  use({el(kVLineAttr, 0, 0, 0, 0, 3), el(kVPos, 0, 0, 0, 1, 1), el(kVLine, 4, 0, 0, 9, 9)});
  for (const Case& c : {Case{"y leads", 3, 1, 1, 1, 0}, Case{"x leads", 2, 1, 3, 1, 0}}) {
    SCOPED_TRACE(c.name);
    const int32_t pairs[4] = {c.xn, c.xd, c.yn, c.yd};
    std::copy_n(pairs, 4, box_->zoom_pairs);
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].style.pen_width, (c.xn == 3 ? 1 : 2) * 3 * 256);
  }
}

TEST_F(DrawCall, TheGridDrawnOnTheWindowTakesItsPenAndStaysInTheWorkArea) {
  // The window's drawing goes to this surface.
  display_rec d{};
  std::vector<uint8_t> pixels(200 * 4 * 200);
  d.bits_per_pixel = 32, d.width = 200, d.height = 200, d.bytes_per_line = 800, d.row_mode = 1;
  surface_set_depth(pixels.data(), kRowsTopDown, &d);
  set_display_callbacks(&d);
  open_window();
  area_rec a;
  ASSERT_GE(calc_obj_work_area(object_, &a, drawing_state().origin_x, drawing_state().origin_y), 0);
  const QeRect w = a.rect[kAreaClient];
  ASSERT_GE(w.x, 0);
  ASSERT_GE(w.y, 0);
  ASSERT_LT(w.x + w.w, 200);
  ASSERT_LT(w.y + w.h, 200);
  const int32_t grid[7] = {kGridVertical, 7, 0, 0, 0, 10, 10};
  ASSERT_EQ(set_obj_grid(object_, grid), 0);
  display_rec* target = vector_target;
  vector_target = &d;
  draw_gbox_grid(nullptr, object_, w.x, w.y);
  vector_target = target;
  auto lit = [&](int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, pixels.data() + d.rows[y] + int64_t(x) * 4, 4);
    return (v & 0xffffff) != 0;
  };
  int32_t inside = 0, outside = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const bool in = x >= w.x && x < w.x + w.w && y >= w.y && y < w.y + w.h;
      (in ? inside : outside) += lit(x, y);
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(lit(w.x, w.y + w.h / 2));
  EXPECT_FALSE(lit(w.x + 5, w.y + w.h / 2));
  surface_free_bits(&d);
}

TEST_F(DrawCall, OpaqueBoxesDrawStraightOntoTheShadowDisplayWhenAsked) {
  display_rec d{};
  std::vector<uint8_t> pixels(200 * 4 * 201);
  d.bits_per_pixel = 32, d.width = 200, d.height = 200, d.bytes_per_line = 800, d.row_mode = 1;
  surface_set_depth(pixels.data(), kRowsTopDown, &d);
  set_display_callbacks(&d);
  open_window();
  gbox_screen s{};
  ASSERT_TRUE(gbox_screen_of(object_, &s));
  const QeRect p = s.picture;
  ASSERT_LT(p.x + p.w, 200);
  ASSERT_LT(p.y + p.h, 200);
  std::vector<const display_rec*> targets;
  vector_object_observer = [&](const VectorObjectCall& c) {
    calls_.push_back(c);
    targets.push_back(c.d);
  };
  struct Case {
    const char* name;
    uint8_t colour;
    bool shadow, direct;
  };
  const Case cases[] = {
      {"an opaque box", 3, true, true},
      {"a transparent box keeps its cache", uint8_t(-2), true, false},
      {"no shadow display", 3, false, false},
  };
  display_rec* kept = cur_shadow_display;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gbox_free_cache(box_);
    mem_free(box_->raster_cache);
    box_->raster_cache = nullptr;
    std::fill(pixels.begin(), pixels.end(), 0);
    targets.clear();
    object_->color = c.colour;
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    cur_shadow_display = c.shadow ? &d : nullptr;
    set_state_flag(113);
    EXPECT_EQ(draw(), 0);
    clear_state_flag(113);
    cur_shadow_display = kept;
    ASSERT_EQ(calls_.size(), 3u);
    EXPECT_EQ(box_->raster_cache == nullptr, c.direct);
    EXPECT_EQ(targets[0] == &d, c.direct);
    if (!c.direct) continue;
    EXPECT_EQ(calls_[0].style.draw_origin[0], p.x * 256);
    EXPECT_EQ(calls_[0].style.draw_origin[1], p.y * 256);
    uint32_t v;
    std::memcpy(&v, pixels.data() + d.rows[p.y + p.h / 2] + int64_t(p.x + p.w / 2) * 4, 4);
    EXPECT_EQ(v & 0xffffff, palette_entry(3) & 0xffffff);
  }
  object_->color = 3;
  surface_free_bits(&d);
}

TEST_F(DrawCall, ABoxScrolledWithItsRegisterPageIsDrawnAgain) {
  obj_rec* reg = find_obj(make_tree({QE_REGISTER}, 5), 5);
  ASSERT_NE(reg, nullptr);
  object_->refer_to_obj = reg->name;
  open_window();
  struct Case {
    const char* name;
    bool register_scrolls;
    int16_t page_offset;  // from the register's current page
    size_t figures;       // 0: the cache only
  };
  const Case cases[] = {
      {"the box itself scrolls: its cache is shown", false, 0, 0},
      {"its register page scrolls: drawn", true, 0, 3},
      {"another page of the register scrolls: its cache is shown", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_->refer_to_nr = int16_t(cur_state_index(reg) + c.page_offset);
    ASSERT_EQ(draw(), 0);
    set_scrolled_view_object(c.register_scrolls ? reg : object_);
    // Under a clip limit an unscrolled box would only be copied.
    drawing_state().clip_limit_on = 1;
    drawing_state().clip_limit = {0, 0, 4000, 4000};
    const int32_t result = draw();
    drawing_state().clip_limit_on = 0;
    set_scrolled_view_object(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls_.size(), c.figures);
  }
}

TEST_F(DrawCall, ARightAlignedZoomedViewEndsAtTheWorkAreasRightEdge) {
  open_window();
  struct Case {
    const char* name;
    int32_t type_bits, whole_w;
    int32_t x, w, skip;  // x from the work area's left edge
  };
  // A work area 40 wide at 3 screen pixels a picture pixel.
  const Case cases[] = {
      {"left: at the left edge", 0, 10, 0, 30, 0},
      {"right: at the right edge", 0x400, 10, 10, 30, 0},
      {"right and wider than the area: its left columns cut", 0x400, 20, 0, 40, 2},
      {"right, magnified in the marked pass: as it comes", 0x400 | 0x800000, 10, 0, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t view[9] = {kViewFixedPixelSize | kViewPixelZoom | c.type_bits, 0, 0, c.whole_w, 8, 0, 0, 3, 3};
    std::copy_n(view, 9, box_->stored);
    gbox_screen s{};
    ASSERT_TRUE(gbox_screen_of(object_, &s));
    const QeRect& work = s.areas.rect[kAreaClient];
    ASSERT_EQ(work.w, 40);
    EXPECT_EQ(s.picture.x - work.x, c.x);
    EXPECT_EQ(s.picture.w, c.w);
    EXPECT_EQ(s.skip_x, c.skip);
  }
}

TEST_F(DrawCall, TheCopyOfARightAlignedZoomedViewEndsWithItsLastColumn) {
  display_rec d{};
  std::vector<uint8_t> pixels(200 * 4 * 201);
  d.bits_per_pixel = 32, d.width = 200, d.height = 200, d.bytes_per_line = 800, d.row_mode = 1;
  surface_set_depth(pixels.data(), kRowsTopDown, &d);
  open_window();
  // The picture's last column, 10 pixels at 3 screen pixels each, is marked.
  constexpr uint8_t kMark = 9;
  vector_object_observer = [this](const VectorObjectCall& c) {
    calls_.push_back(c);
    if (calls_.size() == 1) surface_span(c.d, 0, 9, kMark, 1);
  };
  const int32_t view[9] = {kViewFixedPixelSize | kViewPixelZoom | 0x400, 0, 0, 10, 8, 0, 0, 3, 3};
  std::copy_n(view, 9, box_->stored);
  box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
  // Placed first: placing drops a fixed-pixel-size view's cache.
  gbox_screen s{};
  ASSERT_TRUE(gbox_screen_of(object_, &s));
  s.depth = 32;
  ASSERT_EQ(draw(kDrawCacheOnly), 0);
  const QeRect work = s.areas.rect[kAreaClient];
  // The copy goes to this surface.
  display_rec* target = vector_target;
  vector_target = &d;
  gbox_show_raster(box_, s);
  vector_target = target;
  const uint32_t mark = palette_entry(kMark) & 0xffffff;
  std::vector<int32_t> columns;
  for (int32_t x = 0; x < 200; ++x)
    for (int32_t y = 0; y < 200; ++y) {
      uint32_t v;
      std::memcpy(&v, pixels.data() + d.rows[y] + int64_t(x) * 4, 4);
      if ((v & 0xffffff) == mark) {
        columns.push_back(x - work.x);
        break;
      }
    }
  EXPECT_EQ(columns, (std::vector<int32_t>{37, 38, 39}));
  surface_free_bits(&d);
}

TEST_F(DrawCall, UnderFlag261ADrawingKeepsToTheGlobalRefreshList) {
  open_window();
  const uint32_t poked = 0x111111u;
  auto poke = [&](int32_t x, int32_t y) {
    std::memset(static_cast<uint8_t*>(box_->raster_cache) + (int64_t(y) * box_->raster_width + x) * 4, 0x11, 3);
  };
  struct Case {
    const char* name;
    bool flag;
    bool outside_kept;
  };
  // The list's rectangle: the box's bottom left 10 x 10 pixels, the cache's rows 20..29.
  area_rec a;
  ASSERT_GE(calc_obj_work_area(object_, &a, 0, 0), 0);
  const QeRect work = a.rect[kAreaClient];
  const QeRect listed{work.x, work.y, 10, 10};
  for (const Case& c : {Case{"flag set: only the listed pixels", true, true}, Case{"flag clear: all", false, false}}) {
    SCOPED_TRACE(c.name);
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    ASSERT_EQ(box_->raster_height, 30);
    poke(5, 25), poke(30, 5);
    calls_.clear();
    if (c.flag) set_state_flag(261);
    {
      const RestrictedRefresh keep({listed}, listed);
      EXPECT_EQ(draw_g_obj(object_, 1, 0, 268435456, nullptr, 0, nullptr, 0), 0);
    }
    clear_state_flag(261);
    // The figure lies outside the listed rectangle: kept to the list, it is passed over.
    EXPECT_EQ(calls_.empty(), c.outside_kept);
    EXPECT_NE(cache_pixel(5, 25) & 0xffffff, poked) << "inside the list";
    EXPECT_EQ((cache_pixel(30, 5) & 0xffffff) == poked, c.outside_kept) << "outside the list";
  }
}

TEST_F(DrawCall, DrawnStraightOntoTheScreenUnderFlag261OnlyTheListedPixelsChange) {
  display_rec d{};
  std::vector<uint8_t> pixels(200 * 4 * 201);
  d.bits_per_pixel = 32, d.width = 200, d.height = 200, d.bytes_per_line = 800, d.row_mode = 1;
  surface_set_depth(pixels.data(), kRowsTopDown, &d);
  set_display_callbacks(&d);
  open_window();
  gbox_screen s{};
  ASSERT_TRUE(gbox_screen_of(object_, &s));
  const QeRect p = s.picture;
  auto pixel = [&](int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, pixels.data() + d.rows[y] + int64_t(x) * 4, 4);
    return v & 0xffffff;
  };
  display_rec* kept = cur_shadow_display;
  cur_shadow_display = &d;
  set_state_flag(113);
  set_state_flag(261);
  area_rec a;
  ASSERT_GE(calc_obj_work_area(object_, &a, 0, 0), 0);
  const QeRect listed{a.rect[kAreaClient].x, a.rect[kAreaClient].y, 10, 10};
  {
    const RestrictedRefresh keep({listed}, listed);
    EXPECT_EQ(draw(), 0);
  }
  clear_state_flag(261);
  EXPECT_FALSE(calls_.empty());
  clear_state_flag(113);
  cur_shadow_display = kept;
  EXPECT_EQ(pixel(p.x + 2, p.y + 2), palette_entry(3) & 0xffffff) << "inside the list";
  EXPECT_EQ(pixel(p.x + 30, p.y + 25), 0u) << "outside the list";
  surface_free_bits(&d);
}

// The raster of a view and where a filled 10 x 10 unit square lands in it.
// A fixed-pixel-size view holds zoom factors in its view words: its raster is
// the part of the work area (40 x 30 here) the picture reaches, its top row
// the view's top, picture y growing upwards; pixel zoom keeps picture pixels
// 1:1 for the copy to magnify. Other views keep the picture's own units.
TEST_F(DrawCall, RasterSizeAndPlaceOfTheFiguresByViewKindAndZoom) {
  object_->attr |= 0x800;  // no frame: the work area is the box
  constexpr int32_t kTopLeft = kViewFixedPixelSize | 0x1000 | 0x100;
  struct Probe {
    int32_t x, y;  // raster pixel, rows from the top
    bool painted;
  };
  struct Case {
    const char* name;
    int32_t type, whole[4], view[4];
    vector_element square[2];
    int32_t raster_w, raster_h;
    std::vector<Probe> probes;
  };
  const vector_element top_square[2] = {el(kVPos, 0, 0, 0, 0, -9), el(kVFrect, 5, 0, 0, 9, 0)};
  const vector_element low_square[2] = {el(kVPos, 0, 0, 0, 30, -29), el(kVFrect, 5, 0, 0, 39, -20)};
  const Case cases[] = {
      {"fixed size, zoom 1, from the top edge", kTopLeft, {0, -29, 40, 30}, {0, 0, 1, 1},
       {top_square[0], top_square[1]}, 40, 30, {{1, 1, true}, {8, 8, true}, {1, 12, false}, {12, 1, false}, {1, 28, false}}},
      {"fixed size, zoom 1, from the bottom edge", kViewFixedPixelSize | 0x100, {0, -29, 40, 30}, {0, -29, 1, 1},
       {low_square[0], low_square[1]}, 40, 30, {{31, 28, true}, {38, 21, true}, {31, 18, false}, {28, 28, false}, {31, 1, false}}},
      {"fixed size, zoom 2", kTopLeft, {0, -29, 40, 30}, {0, 0, 2, 2},
       {top_square[0], top_square[1]}, 40, 30, {{2, 2, true}, {16, 16, true}, {2, 24, false}, {24, 2, false}}},
      {"fixed size, pixel zoom 2: the picture pixels", kTopLeft | kViewPixelZoom, {0, -29, 40, 30}, {0, 0, 2, 2},
       {top_square[0], top_square[1]}, 20, 15, {{1, 1, true}, {8, 8, true}, {1, 12, false}, {12, 1, false}}},
      {"fixed size, zoom 1, a picture smaller than the area", kTopLeft, {0, -9, 20, 10}, {0, 0, 1, 1},
       {top_square[0], top_square[1]}, 20, 10, {{1, 1, true}, {8, 8, true}, {12, 1, false}}},
      {"anisotropic, zoom 1", kViewAnisotrop, {0, 0, 40, 30}, {0, 0, 40, 30},
       {el(kVPos, 0, 0, 0, 0, 0), el(kVFrect, 5, 0, 0, 9, 9)}, 40, 30, {{1, 1, true}, {8, 8, true}, {12, 1, false}}},
      {"anisotropic, zoom 2", kViewAnisotrop, {0, 0, 40, 30}, {0, 0, 20, 15},
       {el(kVPos, 0, 0, 0, 0, 0), el(kVFrect, 5, 0, 0, 9, 9)}, 40, 30, {{2, 2, true}, {16, 16, true}, {24, 2, false}}},
  };
  const uint32_t colour = palette_entry(5) & 0xffffff;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use({c.square[0], c.square[1]});
    ASSERT_EQ(set_g_view(object_, -1, c.type, c.whole[0], c.whole[1], c.whole[2], c.whole[3], c.view[0], c.view[1],
                         c.view[2], c.view[3]),
              0);
    box_->stored[kGboxFlagsWord] |= kGboxDrawNew;
    ASSERT_EQ(draw(), 0);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(box_->raster_width, c.raster_w);
    EXPECT_EQ(box_->raster_height, c.raster_h);
    for (const Probe& p : c.probes)
      EXPECT_EQ((cache_pixel(p.x, p.y) & 0xffffff) == colour, p.painted) << p.x << "," << p.y;
  }
}

// Rectangles of the raster in the work area (y up): a raster whose rows run
// down has its first rows at the picture's top, one whose rows count upwards
// (a fixed-pixel-size view) at its bottom.
TEST_F(DrawCall, RasterRectanglesInTheWorkArea) {
  object_->attr |= 0x800;  // no frame: the work area is the box, 40 x 30
  struct Case {
    const char* name;
    int32_t type, view[4];
    int32_t y;
  };
  const Case cases[] = {
      {"rows down", kViewAnisotrop, {0, 0, 40, 30}, 30 - 2 - 5},
      {"rows up", kViewFixedPixelSize | 0x1000, {0, 29, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(set_g_view(object_, -1, c.type, 0, 0, 40, 30, c.view[0], c.view[1], c.view[2], c.view[3]), 0);
    const QeRect r{3, 2, 4, 5};
    const std::vector<QeRect> out = gbox_work_area_rects(object_, box_, &r, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, 3);
    EXPECT_EQ(out[0].y, c.y);
    EXPECT_EQ(out[0].w, 4);
    EXPECT_EQ(out[0].h, 5);
  }
}

// The pointer's picture unit in a fixed-pixel-size view: the inverse of
// where the view draws it, from the top edge (0x1000) or the bottom edge.
TEST_F(DrawCall, PointerCellsOfAFixedPixelSizeView) {
  object_->attr |= 0x800;  // no frame: the work area is the box, 40 x 30
  area_rec work;
  ASSERT_GE(calc_obj_work_area(object_, &work, -1, -1), 0);
  const QeRect c = work.rect[kAreaClient];
  const int32_t top = c.y + c.h - 1;
  struct Point {
    int32_t x, y;            // in the work area, y up
    int32_t column, row;     // picture units
  };
  struct Case {
    const char* name;
    int32_t type, view[4];
    std::vector<Point> points;
  };
  const Case cases[] = {
      {"zoom 1, from the top edge", kViewFixedPixelSize | 0x1000, {0, 0, 1, 1},
       {{c.x, top, 0, 0}, {c.x + 5, top - 3, 5, -3}, {c.x, c.y, 0, -29}}},
      {"zoom 2, from the top edge", kViewFixedPixelSize | 0x1000, {0, 0, 2, 2},
       {{c.x, top, 0, 0}, {c.x + 5, top - 3, 2, -1}, {c.x, c.y, 0, -14}}},
      {"pixel zoom 2, from the top edge", kViewFixedPixelSize | kViewPixelZoom | 0x1000, {0, 0, 2, 2},
       {{c.x, top, 0, 0}, {c.x + 5, top - 3, 2, -1}}},
      {"zoom 1, from the bottom edge", kViewFixedPixelSize, {0, -29, 1, 1},
       {{c.x, c.y, 0, -29}, {c.x + 5, top, 5, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(set_g_view(object_, -1, k.type, 0, -29, 40, 30, k.view[0], k.view[1], k.view[2], k.view[3]), 0);
    for (const Point& p : k.points) {
      int32_t column = 0, row = 0;
      ASSERT_TRUE(gbox_cursor_cell(object_, p.x, p.y, &column, &row));
      EXPECT_EQ(column, p.column) << p.x - c.x << "," << p.y - c.y;
      EXPECT_EQ(row, p.row) << p.x - c.x << "," << p.y - c.y;
    }
  }
}

// A fixed-pixel-size box as a bitmap: the whole picture at the view's zoom,
// its top row the picture's top.
TEST_F(DrawCall, AFixedPixelSizeBoxAsABitmapHoldsTheWholePictureZoomed) {
  object_->attr |= 0x800;
  ASSERT_EQ(set_g_view(object_, -1, kViewFixedPixelSize | 0x1000, 0, -29, 40, 30, 0, 0, 2, 2), 0);
  use({el(kVPos, 0, 0, 0, 0, -9), el(kVFrect, 5, 0, 0, 9, 0)});
  const char* name = "gbox_fixed_bitmap";
  ASSERT_GT(gbox_to_shared_bitmap(object_, 32, name), 0);
  const auto* bmp = static_cast<const uint8_t*>(qe_shared_memory_open(name));
  ASSERT_NE(bmp, nullptr);
  auto word = [&](int at) { return int32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t(bmp[at + 3]) << 24); };
  const int32_t w = word(18), h = word(22), offset = word(10);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 60);
  // Rows bottom-up in the file; (x, y) from the top-left corner.
  auto rgb = [&](int32_t x, int32_t y) {
    const uint8_t* p = bmp + offset + int64_t(h - 1 - y) * w * 4 + int64_t(x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  const uint32_t square = palette_entry(5) & 0xffffff;
  EXPECT_EQ(rgb(2, 2), square);
  EXPECT_EQ(rgb(16, 16), square);
  EXPECT_NE(rgb(30, 2), square);
  EXPECT_NE(rgb(2, 30), square);
  EXPECT_NE(rgb(2, 58), square);
  (void)qe_shared_memory_close(name);
  (void)qe_free_shared_memory(name);
}

}  // namespace
}  // namespace qe::test
