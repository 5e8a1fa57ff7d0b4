// Images, icons and graphic-box contents through a real client: a server
// program in a child process builds a fixture resource; the test process asks
// for them with the library's calls, large data coming through "BMP<pid>".
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/command_table.h"
#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/fixture_server.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/error_report.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

using namespace qe::test;

namespace {

enum : int32_t { kIcon = 0, kButton, kText, kBitmap, kBox };
constexpr int32_t kSmallBmp = 5, kLargeBmp = 6;
constexpr int32_t kProbe = 111;

// A 24-bit BMP of w x h whose pixel bytes count up from `seed`.
std::vector<uint8_t> make_bmp(int32_t w, int32_t h, int seed) {
  const int32_t row = (w * 3 + 3) / 4 * 4, size = 54 + row * h;
  std::vector<uint8_t> b(size_t(size), 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, uint32_t(w), 4), put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(row * h), 4);
  for (size_t i = 54; i < b.size(); ++i) b[i] = uint8_t(i + size_t(seed));
  return b;
}

uint8_t* heap_copy(const std::vector<uint8_t>& v) {
  auto* p = static_cast<uint8_t*>(qe::mem_alloc(long(v.size())));
  std::memcpy(p, v.data(), v.size());
  return p;
}

// Questions of the test: the screen's colour at a client point of a window,
// or where the window and its client area lie on the screen.
enum : int32_t { kPixel = 0, kClientLeft, kClientTop, kWindowX, kWindowY, kWindowW, kWindowH, kScreenHeight, kMark };

// Paints a client point of the window in colour 0x0000nn, where n is x + y.
int32_t mark_pixel(int32_t window, int32_t x, int32_t y) {
  qe::ScreenState& s = qe::screen_state();
  qe::platform::Canvas* c = s.display ? s.display->client_canvas(qe::platform::WindowId(window)) : nullptr;
  if (!c) return -1;
  qe::platform::Surface& store = c->surface();
  store.set_pixel({x, y}, store.encode({0, 0, uint8_t(x + y)}));
  store.mark_damage(qe::platform::Rect::from_xywh(x, y, 1, 1));
  s.display->flush();
  return 0;
}

int32_t probe(qe::Call& call) {
  const int32_t question = call.arg[0], window = call.arg[1];
  if (question == kPixel) return window_pixel(window, call.arg[2], call.arg[3]);
  qe::ScreenState& s = qe::screen_state();
  if (question == kScreenHeight) return s.height_1 + 1;
  if (question == kMark) return mark_pixel(window, call.arg[2], call.arg[3]);
  if (question == kClientLeft || question == kClientTop) {
    const auto client = s.display ? s.display->client_rect(qe::platform::WindowId(window)) : std::nullopt;
    if (!client) return -1;
    return question == kClientLeft ? client->left : client->top;
  }
  const qe::window_rec* w = qe::find_window_by_handle(window);
  if (!w) return -1;
  return question == kWindowX ? w->x : question == kWindowY ? w->y : question == kWindowW ? w->w : w->h;
}

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  if (rs_creat("images", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  for (int16_t type : {QE_ICON, QE_BICON, QE_TEXT, QE_BITMAP, QE_G_BOX}) obj_insert(t, type, 0, -1, nullptr, -1, -1);
  obj_rec* head = find_obj(t, -1);
  place_form_head(head, 160, 100);
  RscGlobals& g = rsc();
  for (auto [n, size] : {std::pair{kIcon, 900}, {kButton, 766}}) {
    icon_entry& e = g.icons[find_obj(t, n)->structur];
    e.data = heap_copy(std::vector<uint8_t>(size_t(size), uint8_t(n + 1)));
    e.size = size;
  }
  bitmap_object_record(find_obj(t, kBitmap))->file_name = mem_strdup("/pictures/lamp.bmp");
  for (auto [id, w] : {std::pair{kSmallBmp, 10}, {kLargeBmp, 40}}) {
    add_pool_entry(QE_ICON_POOL, id, id == kSmallBmp ? "small" : "large");
    pool_entry* e = find_pool_item(QE_ICON_POOL, id);
    const auto bmp = make_bmp(w, 10, id);
    e->data = heap_copy(bmp);
    e->size = int32_t(bmp.size());
  }
  obj_rec* box = find_obj(t, kBox);
  box->x = 10, box->y = -90, box->width = 100, box->height = 60;
  gbox_rec* r = gbox_of_object(box);
  auto* elements = static_cast<vector_element*>(mem_alloc(2 * sizeof(vector_element)));
  elements[0] = {QE_GPOS, 0, 0, 0, 5, 6};
  elements[1] = {QE_GLINE, 0, 0, 0, 50, 60};
  r->elements = elements;
  r->element_count = 2;
  for (int k = 0; k <= 8; ++k) r->stored[k] = k == 0 ? 3 : 10 * k;
  r->texts[0] = mem_wcsdup(u"seconds");
  r->texts[1] = mem_wcsdup(u"volts");
  auto* entries = static_cast<gbox_name_entry*>(mem_alloc(2 * sizeof(gbox_name_entry)));
  entries[0].name = mem_strdup("lamp");
  entries[1].flags = 0x1000;
  entries[1].text = mem_wcsdup(u"W\u00e4rme");
  r->entries = entries;
  r->entry_count = 2;
  save_rsc_globals();
}

QE_CHILD(image_query_server) { run_fixture_server(build_fixture); }

class ImageClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    ASSERT_TRUE(start_session("imc", "image_query_server", "imageclient"));
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  // The error word of the last failed call, 0 without one.
  static int32_t last_error() { return errors().empty() ? 0 : errors().back().error; }
};

TEST_F(ImageClient, ImagesAndIconsAsTheServerHasThem) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
    int32_t error;
  };
  std::vector<uint8_t> icon(800, 0);
  char name[300] = "x";
  const Case cases[] = {
      {"icon of 900 bytes", [&] { return qe_get_icon(0, kIcon, icon.data()); }, -1, 0x0705FE23},
      {"icon button", [&] { return qe_get_icon(0, kButton, icon.data()); }, 0, 0},
      {"kind -4", [&] { return qe_get_icon(-4, 1, icon.data()); }, -1, 0x0705C102},
      {"kind -2", [&] { return qe_get_icon(-2, 1, icon.data()); }, -1, 0x0705C102},
      {"null out", [&] { return qe_get_icon(0, kButton, nullptr); }, -1, 0x0705BB01},
      {"no such slot", [&] { return qe_get_icon(-1, 45, icon.data()); }, -1, 0x0705EB06},
      {"text icon", [&] { return qe_get_icon(0, kText, icon.data()); }, -1, 0x07061202},
      {"bitmap name", [&] { return qe_get_bitmap_nameA(0, kBitmap, name); }, 0, 0},
      {"name of a text", [&] { return qe_get_bitmap_nameA(0, kText, name); }, -1, 0x0F0AD602},
      {"header", [&] {
         qe_bitmap_infoheader info{};
         return qe_get_bitmap_infoheader(QE_ICON_POOL, kLargeBmp, &info) == 40 ? int(info.width) : -1;
       }, 40, 0},
  };
  for (const Case& c : cases) {
    errors().clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(last_error(), c.error) << c.what;
  }
  EXPECT_EQ(std::vector<uint8_t>(icon.begin(), icon.begin() + 766), std::vector<uint8_t>(766, uint8_t(kButton + 1)));
  qe_get_bitmap_nameA(0, kBitmap, name);
  EXPECT_STREQ(name, "/pictures/lamp.bmp");
}

TEST_F(ImageClient, PicturesComeThroughTheClientsSharedMemory) {
  for (auto [id, w] : {std::pair{kSmallBmp, 10}, {kLargeBmp, 40}}) {
    long size = 0;
    void* data = qe_get_bitmap(QE_ICON_POOL, id, nullptr, &size);
    const auto expected = make_bmp(w, 10, id);
    ASSERT_NE(data, nullptr) << id;
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size), expected);
    qe_free(data);
  }
}

TEST_F(ImageClient, GraphicBoxContents) {
  long size = 0;
  void* file = qe_get_data(0, kBox, 6, nullptr, &size);
  ASSERT_NE(file, nullptr);
  vector_object* o = qe_vector_object_structur_get(file, size);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->lists[0].count, 2);
  EXPECT_EQ(o->lists[0].elements[1].value2, 60);
  qe_vector_object_free(o);
  qe_free(file);

  int type = 0, x = 0, y = 0, w = 0, h = 0, vx = 0, vy = 0, vw = 0, vh = 0;
  EXPECT_EQ(qe_get_g_view(0, kBox, &type, &x, &y, &w, &h, &vx, &vy, &vw, &vh), 0);
  EXPECT_EQ((std::vector<int>{type, x, y, w, h, vx, vy, vw, vh}),
            (std::vector<int>{3, 10, 20, 30, 40, 50, 60, 70, 80}));

  int count = 0;
  qe_animate_entry* entries = qe_animate_entries_get(0, kBox, 0, &count);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(entries[0].name, "lamp");
  EXPECT_STREQ(entries[1].name, "Index1");
  ASSERT_NE(entries[1].text, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(entries[1].text)), u"W\u00e4rme");
  EXPECT_EQ(qe_animate_entries_free(entries, count), 0);
}

TEST_F(ImageClient, AWindowCopyHoldsTheScreensPixels) {
  const int window = qe_form_draw(0);
  ASSERT_GT(window, 0);
  auto ask = [&](int32_t question, int32_t x = 0, int32_t y = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(window), intptr_t(x), intptr_t(y));
  };
  for (int32_t k = 1; k < 40; k += 3) ASSERT_EQ(ask(kMark, 2 * k, k), 0);
  long size = 0;
  auto* bmp = static_cast<uint8_t*>(qe_get_bitmap(0, -1, nullptr, &size));
  ASSERT_NE(bmp, nullptr);
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  ASSERT_EQ(qe_read_bitmap_structur(reinterpret_cast<intptr_t>(bmp), &file, &info), 54);
  EXPECT_EQ(info.bit_count, 32);
  ASSERT_GT(info.width, 0);
  const int32_t left = ask(kClientLeft), top = ask(kClientTop), wx = ask(kWindowX), wy = ask(kWindowY);
  const int32_t screen_h = ask(kScreenHeight);
  ASSERT_EQ(info.width, ask(kWindowW));
  const int32_t h = info.height;
  ASSERT_EQ(h, ask(kWindowH));
  // The copy is the window's rectangle with its rows from the bottom; the
  // window's y is its bottom row counted from the screen's bottom.
  const uint8_t* pixels = bmp + file.offset;
  int checked = 0;
  std::set<int32_t> colours;
  for (int32_t cy = 0; cy < 100; ++cy)
    for (int32_t cx = 0; cx < 160; cx += cy < 40 ? 1 : 5) {
      const int32_t row = screen_h - 1 - (top + cy) - wy, col = left + cx - wx;
      if (row < 0 || row >= h || col < 0 || col >= info.width) continue;
      const uint8_t* p = pixels + (size_t(row) * size_t(info.width) + size_t(col)) * 4;
      const int32_t copied = p[2] << 16 | p[1] << 8 | p[0];
      ASSERT_EQ(copied, ask(kPixel, cx, cy)) << cx << "," << cy;
      colours.insert(copied);
      ++checked;
    }
  EXPECT_GT(checked, 500);
  // The marks came along: the background, the graphic box's and 13 colours of their own.
  EXPECT_EQ(colours.size(), 15u);
  qe_free(bmp);
  qe_form_redraw(window);
}

}  // namespace
