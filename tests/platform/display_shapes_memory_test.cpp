// Pointer shapes, screen outlines and screen changes on the display in
// memory: the shape recorded for the session's viewers, the configured
// cursor size in the profile, and ScreenChanged from a new configuration.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/display.h"
#include "tests/platform/display_util.h"

namespace qe::platform {
namespace {

using test::RecordingSink;

// A 32 x 32 premultiplied image: a white diagonal line on transparency.
std::unique_ptr<Surface> cursor_image(Size size = {kCursorSide, kCursorSide},
                                      PixelFormat format = PixelFormat::Argb8888Premul) {
  auto s = Surface::create(format, size);
  for (int32_t y = 0; y < size.h; ++y)
    for (int32_t x = 0; x < size.w; ++x)
      reinterpret_cast<uint32_t*>(s->row(y))[x] = x == y ? 0xffffffffu : 0;
  return s;
}

TEST(DisplayMemoryCursor, ACreatedCursorIsRecordedWithItsPixelsAndHotSpot) {
  auto d = display_open_memory();
  EXPECT_EQ(d->cursor(), kNoCursor);
  EXPECT_EQ(d->cursor_shape().standard, StandardCursor::Arrow);
  auto image = cursor_image();
  const CursorId c = d->cursor_create(*image, {16, 16});
  ASSERT_NE(c, kNoCursor);
  ASSERT_TRUE(d->set_cursor(c));
  EXPECT_EQ(d->cursor(), c);
  const PointerShape shape = d->cursor_shape();
  EXPECT_FALSE(shape.standard);
  EXPECT_EQ(shape.hot, (Point{16, 16}));
  ASSERT_EQ(shape.pixels.size(), size_t(kCursorSide * kCursorSide));
  EXPECT_EQ(shape.pixels[5 * kCursorSide + 5], 0xffffffffu);
  EXPECT_EQ(shape.pixels[5 * kCursorSide + 6], 0u);
  // The caller's image is copied: changing it changes nothing shown.
  reinterpret_cast<uint32_t*>(image->row(0))[1] = 0xff000000u;
  EXPECT_EQ(d->cursor_shape().pixels[1], 0u);
}

TEST(DisplayMemoryCursor, StandardShapesAreSharedAndStay) {
  auto d = display_open_memory();
  const CursorId nwse = d->cursor_standard(StandardCursor::SizeNWSE);
  ASSERT_NE(nwse, kNoCursor);
  EXPECT_EQ(d->cursor_standard(StandardCursor::SizeNWSE), nwse);
  EXPECT_NE(d->cursor_standard(StandardCursor::SizeNESW), nwse);
  ASSERT_TRUE(d->set_cursor(nwse));
  EXPECT_EQ(d->cursor_shape().standard, StandardCursor::SizeNWSE);
  EXPECT_FALSE(d->cursor_destroy(nwse));
  EXPECT_EQ(d->cursor(), nwse);
  EXPECT_FALSE(d->cursor_standard(StandardCursor(200)));
}

TEST(DisplayMemoryCursor, DestroyingTheSetCursorShowsTheArrowAndUnknownIdsAreRefused) {
  auto d = display_open_memory();
  const CursorId c = d->cursor_create(*cursor_image(), {0, 0});
  const CursorId other = d->cursor_create(*cursor_image(), {1, 1});
  ASSERT_TRUE(d->set_cursor(c));
  ASSERT_TRUE(d->cursor_destroy(other));  // not the one set: nothing changes
  EXPECT_EQ(d->cursor(), c);
  ASSERT_TRUE(d->cursor_destroy(c));
  EXPECT_EQ(d->cursor(), kNoCursor);
  EXPECT_EQ(d->cursor_shape().standard, StandardCursor::Arrow);
  EXPECT_FALSE(d->cursor_destroy(c));
  EXPECT_FALSE(d->set_cursor(c));
  EXPECT_FALSE(d->set_cursor(kNoCursor));
}

TEST(DisplayMemoryCursor, BadImagesAreRefusedAndHotSpotsClampedIntoTheImage) {
  auto d = display_open_memory();
  struct Image {
    Size size;
    PixelFormat format;
  };
  const Image refused[] = {{{31, 32}, PixelFormat::Argb8888Premul},
                           {{32, 33}, PixelFormat::Argb8888Premul},
                           {{16, 16}, PixelFormat::Argb8888Premul},
                           {{48, 48}, PixelFormat::Argb8888Premul},
                           {{32, 32}, PixelFormat::Xrgb8888}};
  for (const Image& i : refused)
    EXPECT_EQ(d->cursor_create(*cursor_image(i.size, i.format), {0, 0}), kNoCursor)
        << i.size.w << "x" << i.size.h;
  struct Hot {
    Point given, kept;
  };
  const Hot spots[] = {{{-4, -2}, {0, 0}}, {{40, 35}, {31, 31}}, {{31, -1}, {31, 0}}, {{7, 9}, {7, 9}}};
  for (const Hot& h : spots) {
    const CursorId c = d->cursor_create(*cursor_image(), h.given);
    ASSERT_NE(c, kNoCursor);
    ASSERT_TRUE(d->set_cursor(c));
    EXPECT_EQ(d->cursor_shape().hot, h.kept) << h.given.x << "," << h.given.y;
  }
}

TEST(DisplayMemoryCursor, TheProfileReportsTheConfiguredCursorSize) {
  struct Case {
    int32_t configured, reported;
  };
  const Case cases[] = {{32, 32}, {48, 48}, {0, 32}, {-5, 32}};
  for (const Case& c : cases) {
    MemoryConfig config;
    config.cursor_size = c.configured;
    auto d = display_open_memory(config);
    EXPECT_EQ(d->system_metric(13), c.reported);  // SM_CXCURSOR
    EXPECT_EQ(d->system_metric(14), c.reported);  // SM_CYCURSOR
    EXPECT_EQ(d->system_metric(4), 23);           // the rest is the profile's
  }
  EXPECT_EQ(display_open_memory()->system_metric(13), 32);
}

TEST(DisplayMemoryScreen, ANewMonitorListGivesOneScreenChangedAndScreenReportsIt) {
  auto d = display_open_memory();
  MemoryConfig config;
  config.monitors = {{Rect::from_xywh(0, 0, 512, 768), Rect::from_xywh(0, 0, 512, 740)},
                     {Rect::from_xywh(512, 0, 512, 768), Rect::from_xywh(512, 0, 512, 768)}};
  ASSERT_TRUE(d->reconfigure_memory(config));
  RecordingSink sink(d.get());
  d->deliver_events(sink);
  EXPECT_EQ(sink.count(EventType::ScreenChanged), 1);
  EXPECT_EQ(d->screen().monitors, config.monitors);
  EXPECT_EQ(d->screen().size, (Size{1024, 768}));

  // The same again is no change; back to no list is one: the whole screen.
  sink.events.clear();
  ASSERT_TRUE(d->reconfigure_memory(config));
  d->deliver_events(sink);
  EXPECT_EQ(sink.count(EventType::ScreenChanged), 0);
  ASSERT_TRUE(d->reconfigure_memory(MemoryConfig{}));
  d->deliver_events(sink);
  EXPECT_EQ(sink.count(EventType::ScreenChanged), 1);
  ASSERT_EQ(d->screen().monitors.size(), 1u);
  EXPECT_EQ(d->screen().monitors[0].work, Rect::from_xywh(0, 0, 1024, 768));

  // A new cursor size is a settings change too.
  sink.events.clear();
  MemoryConfig bigger;
  bigger.cursor_size = 48;
  ASSERT_TRUE(d->reconfigure_memory(bigger));
  d->deliver_events(sink);
  EXPECT_EQ(sink.count(EventType::ScreenChanged), 1);
  EXPECT_EQ(d->system_metric(13), 48);
}

TEST(DisplayMemoryOutline, AWindowDrawnOverTheOutlineStillShowsItInverted) {
  auto d = display_open_memory();
  const WindowId w = d->create_window(Rect::from_xywh(40, 40, 80, 100), WindowKind::Normal);
  d->show(w, ShowCommand::Show);
  d->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 80, 100), Rgb{120, 130, 20});
  d->flush();
  const Rect outline = Rect::from_xywh(50, 50, 30, 20);
  ASSERT_TRUE(d->screen_xor_outline(outline, 1));
  auto before = d->read_screen(outline);
  d->client_canvas(w)->fill_rect(Rect::from_xywh(0, 0, 80, 100), Rgb{120, 130, 20});
  d->flush();
  auto after = d->read_screen(outline);
  ASSERT_TRUE(before && after);
  for (int32_t y = 0; y < outline.height(); ++y)
    EXPECT_EQ(std::memcmp(before->row(y), after->row(y), size_t(outline.width()) * 4), 0) << "row " << y;
  // At 8 bits the index is inverted.
  MemoryConfig eight;
  eight.depth = 8;
  auto p = display_open_memory(eight);
  auto plain = p->read_screen(Rect::from_xywh(10, 10, 1, 1));
  ASSERT_TRUE(p->screen_xor_outline(Rect::from_xywh(10, 10, 4, 4), 1));
  auto dotted = p->read_screen(Rect::from_xywh(10, 10, 1, 1));
  ASSERT_TRUE(plain && dotted);
  EXPECT_NE(plain->pixel({0, 0}), dotted->pixel({0, 0}));
}

}  // namespace
}  // namespace qe::platform
