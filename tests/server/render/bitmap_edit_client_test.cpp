// Painting on bitmap objects as a client sees it: a server program in a child
// process on the display in memory, the pointer injected there step by step
// (each step once the server has taken the one before), the pictures read
// back with qe_get_bitmap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "library/core/heap.h"
#include "platform/input.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/memory.h"
#include "server/objects/image_setters.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/pixel_readout.h"
#include "server/render/server_palette.h"
#include "server/vector/surface.h"
#include "server/vector/surface_ellipse.h"
#include "server/win32/display_open.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kBmp = 1, kBmp4 = 2, kIcon = 3, kReadout = 4;
constexpr int32_t kBitmapType = 33, kIconType = 20;
constexpr uint32_t kSelectable = 0x1, kSignal = 0x8, kNoFrame = 0x800;
constexpr int32_t kW = 30, kH = 20;  // both pictures
enum ProbeQuestion : int32_t {
  kSetUp = 0,  // tree arg[1]: places the window, the two bitmaps and the icon
  kSettings,   // object arg[2] of tree arg[1] takes v_length arg[3], handle arg[4] and pen width arg[5]
  kPress,      // the pointer onto pixel (arg[3] >> 16, arg[3] & 0xffff) of object arg[2] shown at zoom
               // arg[5] (0: 1), then button arg[4] down
  kMove,       // the pointer onto that pixel (it may lie outside the picture)
  kRelease,    // the button up
  kTaken,      // 1 once the server's pointer and buttons are those of the display
  kPalette,    // palette entry arg[1] as 0xRRGGBB
  kOriginShows,  // the screen colour at object_origin of object arg[2] (0xRRGGBB)
  kPointerAt,  // the server's pointer as x << 16 | y
  kButtons,    // the buttons the server holds down
  kFlag,       // state flag arg[1] set (arg[2] 1) or cleared
  kIconPixel,  // pixel (arg[2], arg[3]) of the icon of tree arg[1]: index | mask bit << 8
  kShowReadout,  // the 24-bit bitmap of tree arg[1] writes its readout into text object kReadout
  kZoom,       // the 24-bit bitmap of tree arg[1] shown at zoom arg[2] in both directions
};

using qe::platform::MouseButton;
constexpr int32_t at(int32_t x, int32_t y) { return x << 16 | (y & 0xffff); }

// The buttons the last step left down.
struct Injected {
  uint32_t buttons = 0;
} last;

// The server point in the middle of picture pixel p's cell at a zoom, from
// the window's work area (object_origin), not from the editor's own origin.
bool screen_point(int32_t tree, int32_t number, int32_t p, int32_t zoom, int32_t* x, int32_t* y) {
  qe::obj_rec* o = qe::find_obj(tree, number);
  if (!o) return false;
  qe::object_origin(o, x, y);
  zoom = std::max(zoom, 1);
  *x += int16_t(p >> 16) * zoom + zoom / 2, *y += int16_t(p & 0xffff) * zoom + zoom / 2;
  return true;
}

bool inject_move(int32_t x, int32_t y) {
  qe::ScreenState& s = qe::screen_state();
  qe::platform::Injector in(*s.display);
  return in.move({x, s.height_1 - y});
}

bool inject_button(MouseButton b, bool down) {
  qe::platform::Injector in(*qe::screen_state().display);
  const uint32_t bit = b == MouseButton::Left ? qe::kButtonLeft : b == MouseButton::Right ? qe::kButtonRight : qe::kButtonMiddle;
  last.buttons = down ? bit : 0;
  return in.button(b, down);
}

MouseButton button_of(int32_t n) { return n == 1 ? MouseButton::Right : n == 2 ? MouseButton::Middle : MouseButton::Left; }

int32_t set_up(int32_t tree) {
  using namespace qe;
  obj_rec* head = find_obj(tree, -1);
  if (!head) return -1;
  head->x = head->design_rect[0] = 100, head->y = head->design_rect[1] = 300;
  head->width = head->design_rect[2] = 200, head->height = head->design_rect[3] = 150;
  const std::pair<int32_t, int32_t> places[] = {{kBmp, 10}, {kBmp4, 100}};
  for (auto [n, x] : places) {
    obj_rec* o = find_obj(tree, n);
    if (!o) return -1;
    o->x = x, o->y = -60, o->width = kW, o->height = kH;
    o->attr = kNoFrame;
    o->handle = kSelectable;
    o->event_mode = 0;
  }
  // An icon of index 4 everywhere, no pixel transparent.
  obj_rec* icon = find_obj(tree, kIcon);
  if (!icon) return -1;
  icon->x = 150, icon->y = -60, icon->width = icon->height = 32;
  icon->attr = 0, icon->handle = kSelectable, icon->event_mode = 1;
  std::vector<uint8_t> image(kIconImageBytes, 0);
  init_icon_image(image.data());
  std::memset(image.data() + 126, 0x44, 512);
  std::memset(image.data() + 638, 0, 128);
  return set_icon(tree, kIcon, image.data(), nullptr);
}

int32_t probe(qe::Call& call) {
  using namespace qe;
  const int32_t tree = call.arg[1];
  int32_t x = 0, y = 0;
  switch (call.arg[0]) {
    case kSetUp: return set_up(tree);
    case kSettings: {
      obj_rec* o = find_obj(tree, call.arg[2]);
      if (!o) return -1;
      o->v_length = call.arg[3];
      o->v_pos = int32_t((uint32_t(o->v_pos) & ~0xfu) | (uint32_t(call.arg[5]) & 0xf));
      o->handle = uint32_t(call.arg[4]);
      return 0;
    }
    case kPress:
      if (!screen_point(tree, call.arg[2], call.arg[3], call.arg[5], &x, &y)) return -1;
      return inject_move(x, y) && inject_button(button_of(call.arg[4]), true) ? 0 : -1;
    case kMove:
      if (!screen_point(tree, call.arg[2], call.arg[3], call.arg[5], &x, &y)) return -1;
      return inject_move(x, y) ? 0 : -1;
    case kRelease: return inject_button(button_of(call.arg[4]), false) ? 0 : -1;
    case kTaken: {
      // The display clamps a step to a confinement: where it put the pointer counts.
      const ScreenState& s = screen_state();
      const platform::Point shown = s.display->pointer_position();
      const PointerPosition p = pointer_position();
      return (pointer_button_word() & 7) == last.buttons && p.x == shown.x && p.y == s.height_1 - shown.y ? 1 : 0;
    }
    case kPalette: return int32_t(palette_entry(call.arg[1]) & 0xffffff);
    case kOriginShows: {
      obj_rec* o = find_obj(tree, call.arg[2]);
      if (!o) return -1;
      object_origin(o, &x, &y);
      screen_state().display->flush();
      uint8_t* p = read_screen_pixels(x + call.arg[3], y + call.arg[4], 1, 1, nullptr, 32);
      const int32_t v = p ? int32_t(*reinterpret_cast<uint32_t*>(p) & 0xFFFFFF) : -1;
      mem_free(p);
      return v;
    }
    case kPointerAt: return pointer_position().x << 16 | (pointer_position().y & 0xffff);
    case kButtons: return int32_t(pointer_button_word() & 7);
    case kIconPixel: {
      PixelRecord r{call.arg[2], call.arg[3], 0, 0, 0, 0, 0};
      obj_rec* o = find_obj(tree, kIcon);
      return o && edit_bitmap_pixels(o, &r, 1, 0) == 1 ? int32_t(r.colour | uint32_t(r.mask) << 8) : -1;
    }
    case kShowReadout: {
      obj_rec* o = find_obj(tree, kBmp);
      if (!o) return -1;
      o->v_step = int16_t(kReadout), o->h_length = int16_t(tree);
      return 0;
    }
    case kZoom: {
      obj_rec* o = find_obj(tree, kBmp);
      if (!o) return -1;
      const uint32_t z = uint32_t(call.arg[2]) & 0xff;
      o->v_pos = int32_t((uint32_t(o->v_pos) & 0xffff) | z << 16 | z << 24);
      o->width = kW * call.arg[2], o->height = kH * call.arg[2];
      return 0;
    }
    case kFlag: return call.arg[2] ? set_state_flag(call.arg[1]) : clear_state_flag(call.arg[1]);
  }
  return -1;
}

QE_CHILD(bitmap_edit_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0, int32_t e = 0) {
  return _qe_set_fkt(kProbeCommand, 6, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c), intptr_t(d),
                     intptr_t(e));
}

// A bottom-up BMP of kW x kH: 24 bits of one colour, or 4 bits of index 0 with
// a 16-entry table whose entry 0 is that colour.
std::vector<uint8_t> picture_bmp(int32_t bits) {
  const int32_t table = bits == 4 ? 16 * 4 : 0, row = (kW * bits + 31) / 32 * 4, offset = 54 + table;
  const int32_t size = offset + row * kH;
  std::vector<uint8_t> b(size_t(size), 0);
  auto put = [&](size_t where, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[where + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, uint32_t(offset), 4), put(14, 40, 4);
  put(18, kW, 4), put(22, kH, 4), put(26, 1, 2), put(28, uint32_t(bits), 2), put(34, uint32_t(row * kH), 4);
  const uint8_t bgr[3] = {0x30, 0x60, 0x90};
  if (bits == 4) {
    put(46, 1, 4);  // one colour used: the others are free for painting
    std::memcpy(b.data() + 54, bgr, 3);
    return b;
  }
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) std::memcpy(b.data() + offset + y * row + x * 3, bgr, 3);
  return b;
}

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

PixelSet rect_pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  PixelSet s;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) s.insert({x, y});
  return s;
}

// The editing bytes: tool, left, middle and right colour.
constexpr int32_t settings(int32_t tool, int32_t left, int32_t right) { return tool | left << 8 | right << 24; }

class BitmapEditClient : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("bec", "bitmap_edit_server", "bitmapeditclient"));
    poll_for([] { return ask(kPalette, 1) >= 0; }, std::chrono::seconds(30));
    ASSERT_GE(qe_rs_creatA("bitmapeditclient"), 0);
    tree_ = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    ASSERT_EQ(qe_obj_insert(tree_, kBitmapType, 0, kBmp, 0, -1, -1), kBmp);
    ASSERT_EQ(qe_obj_insert(tree_, kBitmapType, 0, kBmp4, 0, -1, -1), kBmp4);
    ASSERT_EQ(qe_obj_insert(tree_, kIconType, 0, kIcon, 0, -1, -1), kIcon);
    ASSERT_EQ(qe_obj_insert(tree_, 1, 0, kReadout, 0, -1, -1), kReadout);
    ASSERT_EQ(ask(kSetUp, tree_), 0);
    load_pictures();
    ASSERT_GT(qe_form_draw(tree_), 0);
  }
  void TearDown() override { stop_session(); }

  void load_pictures() {
    for (auto [n, bits] : {std::pair{kBmp, 24}, {kBmp4, 4}}) {
      const auto b = picture_bmp(bits);
      ASSERT_EQ(qe_set_bitmap(tree_, n, QE_IMAGE_BMP, b.data(), long(b.size())), 0);
    }
  }

  // Waits (a bounded safety net of seconds) until the server took the step.
  static void taken() {
    if (poll_for([] { return ask(kTaken) == 1; }, std::chrono::seconds(30))) return;
    ADD_FAILURE() << "the server did not take the pointer step";
  }
  // Presses on the first pixel, moves through the others, releases.
  void drag(int32_t number, const std::vector<std::pair<int32_t, int32_t>>& path, int32_t button = 0,
            int32_t zoom = 1) {
    ASSERT_EQ(ask(kPress, tree_, number, at(path[0].first, path[0].second), button, zoom), 0);
    taken();
    for (size_t i = 1; i < path.size(); ++i) {
      ASSERT_EQ(ask(kMove, tree_, number, at(path[i].first, path[i].second), 0, zoom), 0);
      taken();
    }
    ASSERT_EQ(ask(kRelease, tree_, 0, 0, button), 0);
    taken();
  }

  // Pixel (x, y) of a picture read back as 0xRRGGBB (4 bits: the index).
  std::vector<int32_t> pixels(int32_t number) {
    long size = 0;
    void* data = qe_get_bitmap(tree_, number, nullptr, &size);
    std::vector<int32_t> out;
    if (!data) return out;
    const auto* b = static_cast<const uint8_t*>(data);
    int32_t offset, bits;
    std::memcpy(&offset, b + 10, 4);
    bits = b[28];
    const int32_t row = (kW * bits + 31) / 32 * 4;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const uint8_t* p = b + offset + y * row;
        out.push_back(bits == 4 ? (x % 2 ? p[x / 2] & 0xf : p[x / 2] >> 4)
                                : p[x * 3 + 2] << 16 | p[x * 3 + 1] << 8 | p[x * 3]);
      }
    qe_free(data);
    return out;
  }
  // The pixels that differ from the background, with the colour of the first.
  PixelSet changed(int32_t number, int32_t* colour = nullptr) {
    const std::vector<int32_t> v = pixels(number);
    const int32_t background = number == kBmp4 ? 0 : 0x906030;
    PixelSet s;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] != background) {
        if (colour && s.empty()) *colour = v[i];
        s.insert({int32_t(i) % kW, int32_t(i) / kW});
      }
    return s;
  }

  int32_t tree_ = -1;
};

TEST_F(BitmapEditClient, OriginIsWhereThePictureShows) {
  EXPECT_EQ(ask(kOriginShows, tree_, kBmp, 0, 0), 0x906030);
  EXPECT_EQ(ask(kOriginShows, tree_, kBmp, kW - 1, kH - 1), 0x906030);
  EXPECT_NE(ask(kOriginShows, tree_, kBmp, -1, 0), 0x906030);
  EXPECT_NE(ask(kOriginShows, tree_, kBmp, 0, kH), 0x906030);
}

TEST_F(BitmapEditClient, DragsChangeExactlyTheirShapesPixels) {
  struct Case {
    const char* what;
    int32_t tool, pen;
    std::vector<std::pair<int32_t, int32_t>> path;
    PixelSet want;
  };
  const Case cases[] = {
      {"a pencil jump of three pixels is connected", 1, 0, {{2, 2}, {5, 2}, {5, 5}},
       {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}},
      {"outside the canvas paints the edge pixel", 1, 0, {{27, 4}, {45, 4}}, {{27, 4}, {28, 4}, {29, 4}}},
      {"pen width 3 paints 3 x 3 squares", 1, 3, {{10, 10}}, rect_pixels(9, 9, 11, 11)},
      {"a line back to its start leaves no preview", 2, 0, {{3, 3}, {12, 8}, {20, 3}, {3, 3}}, {{3, 3}}},
      {"a line", 2, 0, {{3, 3}, {6, 3}}, {{3, 3}, {4, 3}, {5, 3}, {6, 3}}},
      {"a rectangle outline", 3, 0, {{2, 2}, {9, 9}, {4, 5}},
       [] {
         PixelSet s = rect_pixels(2, 2, 4, 5);
         s.erase({3, 3}), s.erase({3, 4});
         return s;
       }()},
      {"a filled rectangle", 4, 0, {{2, 2}, {9, 9}, {6, 5}}, rect_pixels(2, 2, 6, 5)},
      {"a circle outline", 5, 0, {{2, 2}, {6, 9}, {10, 10}},
       [] {
         PixelSet s;
         const qe::circle_pixels& t = qe::circle_pixel_table[9];
         for (int32_t i = 0; i < t.count; ++i) s.insert({2 + t.xy[i][0], 2 + t.xy[i][1]});
         return s;
       }()},
      {"a flood fill", 8, 0, {{3, 3}}, rect_pixels(0, 0, kW - 1, kH - 1)},
      {"tool 7 draws nothing", 7, 0, {{3, 3}, {8, 8}}, {}},
      {"tool 9 draws nothing", 9, 0, {{3, 3}, {8, 8}}, {}},
  };
  const int32_t left = ask(kPalette, 12);
  for (const Case& c : cases) {
    ASSERT_EQ(ask(kSettings, tree_, kBmp, settings(c.tool, 12, 0), kSelectable, c.pen), 0);
    drag(kBmp, c.path);
    int32_t colour = -1;
    EXPECT_EQ(changed(kBmp, &colour), c.want) << c.what;
    if (!c.want.empty()) {
      EXPECT_EQ(colour, left) << c.what;
    }
    load_pictures();
  }
}

TEST_F(BitmapEditClient, ZoomedPictureMapsThePointerToItsPixels) {
  ASSERT_EQ(ask(kZoom, tree_, 3), 0);
  ASSERT_EQ(ask(kSettings, tree_, kBmp, settings(1, 12, 0), kSelectable), 0);
  drag(kBmp, {{2, 2}, {5, 2}, {5, 4}}, 0, 3);
  EXPECT_EQ(changed(kBmp), PixelSet({{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}}));
}

TEST_F(BitmapEditClient, RightButtonPaintsInTheRightColourAndTheReadoutFollows) {
  ASSERT_EQ(ask(kShowReadout, tree_), 0);
  ASSERT_EQ(ask(kSettings, tree_, kBmp, settings(1, 12, 10), kSelectable), 0);
  drag(kBmp, {{4, 4}, {12, 7}}, 1);
  int32_t colour = -1;
  EXPECT_EQ(changed(kBmp).count({12, 7}), 1u);
  (void)changed(kBmp, &colour);
  EXPECT_EQ(colour, ask(kPalette, 10));
  qe_wchar text[64] = {};
  (void)qe_get_textW(tree_, kReadout, text, 0);
  EXPECT_EQ(std::u16string(text), u"(12,7 )");
}

TEST_F(BitmapEditClient, FourBitPicturesTakeTheSameFills) {
  // The mask as the engine draws a filled ellipse into the box (3, 2)..(14, 11)
  // (empty while the figure renderer is a stand-in).
  qe::display_rec* mask = qe::create_display(kW, kH, 8);
  ASSERT_NE(mask, nullptr);
  std::vector<uint8_t> bytes(size_t(mask->bytes_per_line) * kH, 0);
  qe::surface_set_depth(bytes.data(), qe::kRowsTopDown, mask);
  ASSERT_EQ(qe::surface_ellipse(mask, 3, 2, 12, 10, 0, 0, 1, -1), 1);
  PixelSet want;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      if (bytes[size_t(mask->rows[y] + x)]) want.insert({x, y});
  qe::surface_free_bits(mask);
  qe::mem_free(mask);

  for (int32_t n : {kBmp4, kBmp}) {
    ASSERT_EQ(ask(kSettings, tree_, n, settings(6, 12, 0), kSelectable), 0);
    drag(n, {{3, 2}, {8, 8}, {14, 11}});
    EXPECT_EQ(changed(n), want) << "bitmap " << n;
  }
  // A filled rectangle goes through the pixel editor on four bits.
  load_pictures();
  ASSERT_EQ(ask(kSettings, tree_, kBmp4, settings(4, 12, 0), kSelectable), 0);
  drag(kBmp4, {{2, 2}, {9, 9}, {6, 5}});
  EXPECT_EQ(changed(kBmp4), rect_pixels(2, 2, 6, 5));
  // A flood fill on four bits does nothing.
  load_pictures();
  ASSERT_EQ(ask(kSettings, tree_, kBmp4, settings(8, 12, 0), kSelectable), 0);
  drag(kBmp4, {{3, 3}});
  EXPECT_TRUE(changed(kBmp4).empty());
}

TEST_F(BitmapEditClient, IconsTakePaletteIndexesAndTransparency) {
  // Left paints index 9; right paints 255, the transparent 15 with its mask bit.
  ASSERT_EQ(ask(kSettings, tree_, kIcon, settings(1, 9, 255), kSelectable), 0);
  drag(kIcon, {{3, 3}, {6, 3}});
  drag(kIcon, {{10, 12}}, 1);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const bool stroke = y == 3 && x >= 3 && x <= 6, clear = x == 10 && y == 12;
      ASSERT_EQ(ask(kIconPixel, tree_, x, y), stroke ? 9 : clear ? (15 | 1 << 8) : 4) << x << "," << y;
    }
}

// Whether an event of `object` arrives (a bounded wait of seconds).
bool event_of(int32_t object) {
  for (int k = 0; k < 3000; ++k) {
    for (Qe_event e{}; qe_read_event(&e) != -1;)
      if (e.object == object) return true;
    usleep(10000);
  }
  return false;
}

TEST_F(BitmapEditClient, SignalObjectAnswersItsNumberAfterAnEdit) {
  ASSERT_EQ(ask(kSettings, tree_, kBmp, settings(1, 12, 0), kSelectable | kSignal), 0);
  drag(kBmp, {{4, 4}, {6, 4}});
  EXPECT_TRUE(event_of(kBmp));
}

TEST_F(BitmapEditClient, PointerIsConfinedWhileHeldUnlessFlag78) {
  constexpr uint32_t kClipCursor = 0x40000000;
  constexpr int kFlagNoConfine = 78;
  ASSERT_EQ(ask(kSettings, tree_, kBmp, settings(1, 12, 0), int32_t(kSelectable | kClipCursor)), 0);
  // Where the pointer ends after a press at (4, 4) and a move far to the right,
  // while held and after the release.
  auto drag_out = [&](int32_t* held_x, int32_t* free_x) {
    ASSERT_EQ(ask(kPress, tree_, kBmp, at(4, 4), 0), 0);
    taken();
    const int32_t inside = ask(kPointerAt);
    ASSERT_EQ(ask(kMove, tree_, kBmp, at(kW + 40, 4)), 0);
    poll_for([&] { return ask(kPointerAt) != inside; }, std::chrono::seconds(30));
    *held_x = ask(kPointerAt) >> 16;
    ASSERT_EQ(ask(kRelease, tree_, 0, 0, 0), 0);
    poll_for([] { return ask(kButtons) == 0; }, std::chrono::seconds(30));
    ASSERT_EQ(ask(kMove, tree_, kBmp, at(kW + 40, 4)), 0);
    taken();
    *free_x = ask(kPointerAt) >> 16;
  };
  int32_t held_x = 0, free_x = 0;
  drag_out(&held_x, &free_x);
  EXPECT_LT(held_x, free_x) << "held inside the object";
  EXPECT_EQ(changed(kBmp), rect_pixels(4, 4, kW - 1, 4));

  (void)ask(kFlag, kFlagNoConfine, 1);
  drag_out(&held_x, &free_x);
  EXPECT_EQ(held_x, free_x) << "flag 78 leaves the pointer free";
  (void)ask(kFlag, kFlagNoConfine, 0);
}

}  // namespace
