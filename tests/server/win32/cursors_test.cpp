// Pointer shapes on the display in memory: the shape it shows for each
// number, user cursors made from icon images, the busy look, and the
// confinement state clip_cursor leaves for pointer polling.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "server/core/design_load.h"
#include "server/core/pointer_input.h"
#include "server/objects/resources.h"
#include "server/objects/screen_lists.h"
#include "server/win32/cursors.h"
#include "server/win32/pointer_confine.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/set_view.h"
#include "server/win32/pointer_poll.h"
#include "server/win32/window_proc.h"
#include "tests/server/forms/form_open_fixture.h"

namespace qe {
namespace {

using platform::StandardCursor;
constexpr uint32_t kClear = 0, kBlack = 0xff000000u, kWhite = 0xffffffffu;
constexpr int32_t kTask = 1;

// A 766-byte icon image in the server's layout, every pixel transparent
// until put; (x, y) counts from the top left as the cursor shows it.
struct Image {
  std::array<uint8_t, 766> bytes{};
  Image() {
    for (size_t i = 126; i < 766; ++i) bytes[i] = 0xff;
  }
  Image& put(int x, int y, int colour) {
    const int i = (31 - y) * 32 + x;
    bytes[size_t(638 + i / 8)] &= uint8_t(~(1u << (i % 8)));
    uint8_t& b = bytes[size_t(126 + i / 2)];
    b = uint8_t((i & 1) ? (b & 0xf0) | colour : (b & 0x0f) | colour << 4);
    return *this;
  }
  const uint8_t* data() const { return bytes.data(); }
};

Image black_and_white() { return Image().put(0, 0, 0).put(1, 0, 15).put(31, 31, 0); }

class Cursors : public test::FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    pointer_state().mode = 1;
  }
  void TearDown() override {
    window_proc_state().popup_capture = 0;
    pointer_state() = PointerState{};
    confinement_request() = ConfinementRequest{};
    FormOpen::TearDown();
  }
  platform::PointerShape shown() { return display()->cursor_shape(); }
  std::optional<StandardCursor> standard() { return shown().standard; }
  platform::Display* display() { return screen_state().display.get(); }
  uint32_t pixel(int x, int y) { return shown().pixels.at(size_t(y * 32 + x)); }
  // A form at (100, 100) of 200 x 100 with one text object; its window.
  int32_t form() { return open(window_tree(100, 100, 200, 100)); }
};

TEST_F(Cursors, EachNumberShowsItsStandardShape) {
  struct Case {
    int32_t number;
    StandardCursor shape;
  };
  const Case cases[] = {
      {0, StandardCursor::Arrow},     {1, StandardCursor::Cross},     {2, StandardCursor::Hand},
      {3, StandardCursor::Wait},      {4, StandardCursor::IBeam},     {5, StandardCursor::SizeAll},
      {6, StandardCursor::SizeAll},   {7, StandardCursor::SizeWE},    {8, StandardCursor::SizeNS},
      {9, StandardCursor::SizeNWSE},  {10, StandardCursor::SizeNESW}, {11, StandardCursor::SizeNWSE},
      {12, StandardCursor::SizeNESW}, {13, StandardCursor::SizeNS},   {14, StandardCursor::SizeWE},
      {15, StandardCursor::SizeNS},   {16, StandardCursor::SizeWE},   {17, StandardCursor::Help},
      {19, StandardCursor::No},       {-1, StandardCursor::Arrow},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set_cursor_form(c.number), 0) << c.number;
    EXPECT_EQ(standard(), c.shape) << c.number;
    EXPECT_EQ(current_cursor(), c.number == -1 ? 0 : c.number);
  }
  // 18 shows its slot, the arrow while the slot is empty.
  ASSERT_EQ(set_cursor_form(18), 0);
  EXPECT_EQ(standard(), StandardCursor::Arrow);
}

TEST_F(Cursors, TheSameNumberAgainReachesNoDisplay) {
  ASSERT_EQ(set_cursor_form(5), 0);
  // The display is told something else behind the server's back.
  ASSERT_TRUE(display()->set_cursor(display()->cursor_standard(StandardCursor::Hand)));
  EXPECT_EQ(set_cursor_form(5), 0);
  EXPECT_EQ(standard(), StandardCursor::Hand);
  // Another number of the same shape is a change.
  EXPECT_EQ(set_cursor_form(6), 0);
  EXPECT_EQ(standard(), StandardCursor::SizeAll);
}

TEST_F(Cursors, NumbersOutsideTheTableOrFreeChangeNothing) {
  ASSERT_EQ(set_cursor_form(8), 0);
  for (int32_t n : {-2, 22, 23, 99, 100}) {
    EXPECT_EQ(set_cursor_form(n), -1) << n;
    EXPECT_EQ(alloc_cursor(kTask, n, nullptr, 0, 0), -1) << n;
  }
  EXPECT_EQ(current_cursor(), 8);
  EXPECT_EQ(standard(), StandardCursor::SizeNS);
}

TEST_F(Cursors, APopupCaptureShowsTheArrowAndASizeLoopKeepsTheShape) {
  ASSERT_EQ(set_cursor_form(2), 0);
  window_proc_state().popup_capture = 77;
  EXPECT_EQ(set_cursor_form(5), 0);
  EXPECT_EQ(standard(), StandardCursor::Arrow);
  window_proc_state().popup_capture = 0;

  const int32_t window = form();
  ASSERT_GT(window, 0);
  ASSERT_EQ(set_cursor_form(4), 0);
  platform::Event loop;
  loop.type = platform::EventType::SizeMove;
  loop.window = platform::WindowId(window);
  loop.gained = true;
  window_proc().on_event(loop);
  EXPECT_EQ(set_cursor_form(5), -1);
  EXPECT_EQ(standard(), StandardCursor::IBeam);
  EXPECT_EQ(current_cursor(), 4);
  loop.gained = false;
  window_proc().on_event(loop);
  EXPECT_EQ(set_cursor_form(5), 0);
  EXPECT_EQ(standard(), StandardCursor::SizeAll);
}

TEST_F(Cursors, TheBusyLookComesAndGoesWithTheMode) {
  ASSERT_EQ(set_cursor_form(1), 0);
  EXPECT_EQ(set_cursor_mode(kTask, 2), 2);
  EXPECT_EQ(standard(), StandardCursor::Wait);
  EXPECT_TRUE(cursor_task_busy(kTask));
  EXPECT_FALSE(cursor_task_busy(kTask + 1));
  // Mode 0 takes the mark away and leaves the shape.
  EXPECT_EQ(set_cursor_mode(kTask, 0), 0);
  EXPECT_FALSE(cursor_task_busy(kTask));
  EXPECT_EQ(standard(), StandardCursor::Wait);

  // Mode 1 brings back the shape of the object under the pointer.
  const int32_t window = form();
  ASSERT_GT(window, 0);
  obj_rec* text = find_obj(find_window_by_handle(window)->tree_number, text_number(find_window_by_handle(window)->tree_number, 0));
  ASSERT_TRUE(text);
  text->mouse_form = 4;
  const QeRect box = obj_screen_rect(text);
  pointer_position() = {box.x + 2, box.y + 2};
  EXPECT_EQ(set_cursor_mode(kTask, 5), 5);
  EXPECT_EQ(standard(), StandardCursor::Wait);
  EXPECT_EQ(set_cursor_mode(kTask, 1), 1);
  EXPECT_EQ(standard(), StandardCursor::IBeam);
  // In touch input the arrow.
  ASSERT_EQ(set_cursor_mode(kTask, 2), 2);
  pointer_state().mode = 2;
  EXPECT_EQ(set_cursor_mode(kTask, 1), 1);
  EXPECT_EQ(standard(), StandardCursor::Arrow);
}

TEST_F(Cursors, OtherModesTouchOnlyTheirFlagOrNothing) {
  ASSERT_EQ(set_cursor_form(7), 0);
  const int32_t before = cursor_mode();
  EXPECT_EQ(set_cursor_mode(kTask, 1025), -1);
  EXPECT_TRUE(test_state_flag(129));
  EXPECT_EQ(set_cursor_mode(kTask, 1024), -1);
  EXPECT_FALSE(test_state_flag(129));
  for (int32_t mode : {3, 4, 6, -1, 1026}) {
    EXPECT_EQ(set_cursor_mode(kTask, mode), -1) << mode;
    EXPECT_FALSE(cursor_task_busy(kTask));
    EXPECT_EQ(standard(), StandardCursor::SizeWE);
    EXPECT_EQ(cursor_mode(), before);
  }
}

TEST_F(Cursors, AUserCursorIsTheImageTurnedRightSideUp) {
  const Image image = black_and_white();
  ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), 22);
  ASSERT_EQ(set_cursor_form(22), 0);
  const platform::PointerShape s = shown();
  EXPECT_FALSE(s.standard);
  EXPECT_EQ(s.hot, (platform::Point{16, 16}));
  EXPECT_EQ(pixel(0, 0), kBlack);
  EXPECT_EQ(pixel(1, 0), kWhite);
  EXPECT_EQ(pixel(31, 31), kBlack);
  EXPECT_EQ(pixel(2, 0), kClear);
  for (uint32_t p : s.pixels) EXPECT_TRUE(p == kClear || p == kBlack || p == kWhite) << std::hex << p;

  // A hot spot counts from the bottom; the next number is 23.
  ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), 3, 5), 23);
  ASSERT_EQ(set_cursor_form(23), 0);
  EXPECT_EQ(shown().hot, (platform::Point{3, 26}));
}

TEST_F(Cursors, OneColouredPixelMakesAColourCursor) {
  const Image image = black_and_white().put(10, 10, 9);
  ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), 0, 31), 22);
  ASSERT_EQ(set_cursor_form(22), 0);
  EXPECT_EQ(shown().hot, (platform::Point{0, 0}));
  const uint32_t red = pixel(10, 10);
  EXPECT_EQ(red >> 24, 0xffu);
  EXPECT_NE(red, kBlack);
  EXPECT_NE(red, kWhite);
  EXPECT_EQ(pixel(0, 0), kBlack);
  EXPECT_EQ(pixel(5, 5) >> 24, 0u);
}

TEST_F(Cursors, TheDragCursorInColourGetsAShadowAndItsSpotMoves) {
  const Image image = Image().put(10, 10, 9).put(11, 10, 9);
  EXPECT_EQ(alloc_cursor(kTask, 20, image.data(), 12, 31 - 14), 20);
  ASSERT_EQ(set_cursor_form(20), 0);
  EXPECT_EQ(shown().hot, (platform::Point{8, 12}));
  EXPECT_EQ(pixel(6, 8) >> 24, 0xffu) << "the image, 4 left and 2 up";
  EXPECT_EQ(pixel(11, 10), 0x80000000u) << "its shadow where it was";
  EXPECT_EQ(pixel(12, 12), kClear);
}

TEST_F(Cursors, ReplacingTheShownCursorShowsTheNewShape) {
  ASSERT_EQ(alloc_cursor(kTask, -1, black_and_white().data(), -1, -1), 22);
  ASSERT_EQ(set_cursor_form(22), 0);
  const Image other = Image().put(7, 7, 0);
  EXPECT_EQ(alloc_cursor(kTask, 22, other.data(), -1, -1), 22);
  EXPECT_EQ(current_cursor(), 22);
  EXPECT_EQ(pixel(7, 7), kBlack);
  EXPECT_EQ(pixel(0, 0), kClear);
  // A built-in number takes an image too, and keeps no owner.
  EXPECT_EQ(alloc_cursor(kTask, 18, other.data(), -1, -1), 18);
  EXPECT_EQ(cursor_record(18)->owner, 0);
  ASSERT_EQ(set_cursor_form(18), 0);
  EXPECT_EQ(pixel(7, 7), kBlack);
}

TEST_F(Cursors, FreeingTheShownCursorShowsTheArrowAndTheNumberComesBack) {
  const Image image = black_and_white();
  ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), 22);
  ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), 23);
  ASSERT_EQ(set_cursor_form(22), 0);
  EXPECT_EQ(alloc_cursor(kTask, 22, nullptr, -1, -1), 22);
  EXPECT_EQ(standard(), StandardCursor::Arrow);
  EXPECT_EQ(current_cursor(), 0);
  EXPECT_EQ(cursor_slots()[22], 0);
  EXPECT_EQ(set_cursor_form(22), -1);
  EXPECT_EQ(alloc_cursor(kTask, -1, nullptr, -1, -1), -1) << "no image";
  EXPECT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), 22);
}

TEST_F(Cursors, NoNumberBeyondTheSlotsIsHandedOut) {
  const Image image = black_and_white();
  for (int32_t n = 22; n < kCursorSlots; ++n) ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), n);
  EXPECT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), -1);
  EXPECT_EQ(cursor_count(), kCursorSlots);
  EXPECT_EQ(alloc_cursor(kTask, 40, nullptr, -1, -1), 40);
  EXPECT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), 40);
}

TEST_F(Cursors, ATaskThatEndsLeavesNoCursorsOrBusyMark) {
  const Image image = black_and_white();
  ASSERT_EQ(alloc_cursor(kTask, -1, image.data(), -1, -1), 22);
  ASSERT_EQ(alloc_cursor(kTask + 1, -1, image.data(), -1, -1), 23);
  ASSERT_EQ(set_cursor_form(22), 0);
  ASSERT_EQ(set_cursor_mode(kTask, 2), 2);
  release_task_resources(kTask);
  EXPECT_EQ(cursor_record(22)->owner, 0);
  EXPECT_EQ(cursor_slots()[22], 0);
  EXPECT_EQ(cursor_record(23)->owner, kTask + 1);
  EXPECT_FALSE(cursor_task_busy(kTask));
  EXPECT_NE(standard(), std::nullopt);
}

TEST_F(Cursors, FailingDestructionsAndFreesAreReported) {
  ASSERT_EQ(alloc_cursor(kTask, -1, black_and_white().data(), -1, -1), 22);
  int not_a_block = 0;
  cursor_record(22)->blocks[1] = &not_a_block;
  cursor_slots()[30] = 0x3039;  // nothing the display made
  testing::internal::CaptureStderr();
  destroy_cursor(30);
  EXPECT_EQ(alloc_cursor(kTask, 22, nullptr, -1, -1), 22);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("DestroyCursor(0x3039) failed, "), std::string::npos) << said;
  EXPECT_NE(said.find("Sarvint9: error in free(0x"), std::string::npos) << said;
  EXPECT_EQ(cursor_slots()[30], 0);
  EXPECT_EQ(cursor_record(22)->owner, 0);
}

TEST_F(Cursors, OtherCursorSizesTakeStandardShapesAndStoreNothing) {
  platform::MemoryConfig big;
  big.cursor_size = 48;
  ASSERT_TRUE(display()->reconfigure_memory(big));
  const Image image = black_and_white();
  EXPECT_EQ(create_cursor(4, image.data(), 0, 0), display()->cursor_standard(StandardCursor::IBeam));
  EXPECT_EQ(create_cursor(19, image.data(), 0, 0), display()->cursor_standard(StandardCursor::Icon));
  EXPECT_EQ(cursor_slots()[4], 0);
  EXPECT_EQ(cursor_slots()[19], 0);
}

TEST_F(Cursors, OpeningMakesTheCrossAndTheDesignsDragCursor) {
  ASSERT_TRUE(create_design_record());
  load_design_file("");
  close_display();
  const char* argv[] = {"Sarvint9", "-ram", "-vga=800x600"};
  ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
  ASSERT_EQ(set_cursor_form(21), 0);
  EXPECT_EQ(shown().hot, (platform::Point{8, 7}));
  EXPECT_EQ(pixel(16, 5), kBlack);
  EXPECT_EQ(pixel(5, 16), kBlack);
  EXPECT_EQ(pixel(16, 16), kClear);
  // The drag cursor is the design's arrow, its tip the hot spot.
  ASSERT_EQ(set_cursor_form(20), 0);
  EXPECT_EQ(shown().hot, (platform::Point{0, 31}));
  EXPECT_EQ(pixel(0, 0), kBlack);
  EXPECT_EQ(pixel(1, 0), kClear);
  EXPECT_EQ(pixel(1, 5), kWhite);
  EXPECT_EQ(pixel(3, 20), kClear);
  release_design_record();
}

// ---- confinement ----

TEST_F(Cursors, ClipCursorOnAnObjectRequestsItsRectangle) {
  const int32_t window = form();
  ASSERT_GT(window, 0);
  const int32_t tree = find_window_by_handle(window)->tree_number;
  const int32_t object = text_number(tree, 0);
  const QeRect box = obj_screen_rect(find_obj(tree, object));
  ASSERT_EQ(clip_cursor(0x11, tree, object), 0);
  const ConfinementRequest& c = confinement_request();
  EXPECT_TRUE(c.active && c.while_pressed);
  EXPECT_EQ(c.x, box.x);
  EXPECT_EQ(c.y, box.y);
  EXPECT_EQ(c.w, box.w);
  EXPECT_EQ(c.h, box.h);
  for (int f : {77, 78, 79}) EXPECT_TRUE(test_state_flag(f)) << f;
  EXPECT_FALSE(test_state_flag(80));
  const window_rec& w = *find_window_by_handle(window);
  EXPECT_EQ(w.flags >> 16 & 0xff, 0x11u);
  EXPECT_EQ(w.clip_request.object, object);

  // With bit 31 the window keeps its request; no rectangle is remembered.
  ASSERT_EQ(clip_cursor(int32_t(0x80000032), tree, object), 0);
  EXPECT_EQ(w.flags >> 16 & 0xff, 0x11u);
  EXPECT_FALSE(test_state_flag(78));
  EXPECT_TRUE(test_state_flag(80));
  EXPECT_FALSE(test_state_flag(79));

  // Mode & 3 = 0 switches it off.
  ASSERT_EQ(clip_cursor(0x10, tree, object), 0);
  EXPECT_FALSE(confinement_request().active);
  for (int f : {77, 78, 79, 80}) EXPECT_FALSE(test_state_flag(f)) << f;
}

TEST_F(Cursors, ClipCursorOnAGraphicBoxConfinesToItsPictureRectangleThroughTheView) {
  const int32_t window = form();
  ASSERT_GT(window, 0);
  const int32_t tree = find_window_by_handle(window)->tree_number;
  constexpr int32_t kBox = 900;
  ASSERT_EQ(obj_insert(tree, QE_G_BOX, 0, kBox, nullptr, -1, -1), kBox);
  obj_rec* o = find_obj(tree, kBox);
  o->x = 10, o->y = -90, o->width = 100, o->height = 80;
  o->attr |= 0x800;  // no frame, no bars
  // 100 pixels show 200 units from unit 100 on: half size, 50 pixels scrolled.
  ASSERT_EQ(set_g_view(o, -1, kViewAnisotrop, 0, 0, 400, 80, 100, 0, 200, 80), 0);
  o = find_obj(tree, kBox);  // drawing may have moved the tree
  area_rec a;
  ASSERT_EQ(calc_obj_work_area(o, &a, -1, -1), 0);
  const QeRect client = a.rect[kAreaClient];
  ASSERT_EQ(clip_cursor(0x11, tree, kBox, 120, 20, 40, 20), 0);
  const ConfinementRequest& c = confinement_request();
  EXPECT_TRUE(c.active);
  EXPECT_EQ(c.x, client.x + 60 - 50);
  EXPECT_EQ(c.w, 20);
  EXPECT_EQ(c.y, client.y + 20);
  EXPECT_EQ(c.h, 20);
  // A rectangle scrolled out of sight confines to nothing.
  ASSERT_EQ(clip_cursor(0x11, tree, kBox, 0, 0, 40, 20), 0);
  EXPECT_FALSE(confinement_request().active);
}

TEST_F(Cursors, ClipCursorRefusesMissingAndHiddenObjects) {
  const int32_t window = form();
  const int32_t tree = find_window_by_handle(window)->tree_number;
  EXPECT_EQ(clip_cursor(0x11, tree, 4711), -1);
  obj_rec* text = find_obj(tree, text_number(tree, 0));
  text->attr |= 0x100;  // hidden
  EXPECT_EQ(clip_cursor(0x11, tree, text->name), -1);
  EXPECT_FALSE(confinement_request().active);
  text->attr &= ~0x100u;
  // A given rectangle needs no object; above 0x30 there is no rectangle.
  EXPECT_EQ(clip_cursor(0x02, -1, -1, 10, 20, 30, 40), 0);
  EXPECT_TRUE(confinement_request().active);
  EXPECT_EQ(confinement_request().h, 40);
  EXPECT_EQ(clip_cursor(0x41, tree, text_number(tree, 0)), 0);
  EXPECT_FALSE(confinement_request().active);
}

TEST_F(Cursors, InputModeZeroSetsNoConfinement) {
  const QeRect r{10, 10, 50, 50};
  pointer_state().mode = 0;
  set_pointer_flags(&r, 0x103);
  EXPECT_FALSE(confinement_request().active);
  for (int f : {77, 79, 80, 160}) EXPECT_FALSE(test_state_flag(f)) << f;
  pointer_state().mode = 2;
  set_pointer_flags(&r, 0x103);
  EXPECT_TRUE(confinement_request().active);
  for (int f : {77, 79, 80, 160}) EXPECT_TRUE(test_state_flag(f)) << f;
}

}  // namespace
}  // namespace qe
