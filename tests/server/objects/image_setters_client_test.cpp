// Pictures, icons, pixels and task icons sent by a real client to a server in
// a child process; what changed is read back with the library's queries and
// redraws are told from marks left on the screen: a redrawn object paints
// over the mark, one left alone keeps it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/command_table.h"
#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/win32/class_icons.h"
#include "tests/server/objects/fixture_server.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/error_report.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/objects/texts.h"
#include "library/images/icon.h"
#include "library/transport/transport.h"
#include "library/vectors/graphic.h"

using namespace qe::test;

namespace {

enum : int32_t { kBitmap = 0, kPoolIcon, kOwnIcon, kHiddenPoolIcon, kButton, kIconList };
constexpr int32_t kPoolId = 5;
constexpr int32_t kProbe = 111;
enum : int32_t { kPixel = 0, kMark, kRecordSize, kCells, kClassIcon, kZoom };
constexpr int32_t kMarker = 0x123456;

// Where each object lies in the 200 x 120 window: x, y as stored, width, height.
struct Place {
  int32_t x, y, w, h;
};
constexpr Place kPlaces[] = {{10, -70, 60, 60}, {90, -50, 32, 32}, {140, -50, 32, 32}, {90, -110, 32, 32}};

// A point inside object n, in client coordinates.
int32_t inside_x(int32_t n) { return kPlaces[n].x + kPlaces[n].w / 2; }
int32_t inside_y(int32_t n) { return -kPlaces[n].y - kPlaces[n].h / 2; }

// A BMP of w x h at `bits` bits whose pixels all have one colour (blue, green, red).
std::vector<uint8_t> solid_bmp(int32_t w, int32_t h, int32_t bits, uint8_t b, uint8_t g, uint8_t r) {
  const int32_t bytes = bits / 8, row = (w * bytes + 3) / 4 * 4, size = 54 + row * h;
  std::vector<uint8_t> v(size_t(size), 0);
  auto put = [&](size_t at, uint32_t x, int n) {
    for (int k = 0; k < n; ++k) v[at + size_t(k)] = uint8_t(x >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, uint32_t(w), 4), put(22, uint32_t(h), 4), put(26, 1, 2), put(28, uint32_t(bits), 2);
  put(34, uint32_t(row * h), 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = v.data() + 54 + size_t(y) * size_t(row) + size_t(x) * size_t(bytes);
      p[0] = b, p[1] = g, p[2] = r;
      if (bytes == 4) p[3] = 255;
    }
  return v;
}

// A 766-byte opaque icon whose every pixel has colour index `index`.
std::vector<uint8_t> solid_icon(uint8_t index) {
  std::vector<uint8_t> icon(766, 0);
  qe::init_icon_image(icon.data());
  std::memset(icon.data() + 126, index << 4 | index, 512);
  std::memset(icon.data() + 638, 0, 128);
  return icon;
}

int32_t mark_pixel(int32_t window, int32_t x, int32_t y) {
  qe::ScreenState& s = qe::screen_state();
  qe::platform::Canvas* c = s.display ? s.display->client_canvas(qe::platform::WindowId(window)) : nullptr;
  if (!c) return -1;
  qe::platform::Surface& store = c->surface();
  store.set_pixel({x, y}, store.encode({0x12, 0x34, 0x56}));
  store.mark_damage(qe::platform::Rect::from_xywh(x, y, 1, 1));
  s.display->flush();
  return 0;
}

// The picture record's width << 16 | height.
int32_t record_size(int32_t number) {
  using namespace qe;
  obj_rec* o = find_obj(0, number);
  const image_rec* r = o ? bitmap_object_record(o) : nullptr;
  return r ? int32_t(r->width) << 16 | r->height : -1;
}

// The number of cell icons of the bitmap, -2 when one is not {32, 32, 768}
// followed by icon image i + 1 (its first pixel byte).
int32_t cell_icons() {
  using namespace qe;
  const image_rec* r = bitmap_object_record(find_obj(0, kBitmap));
  if (!r) return -1;
  for (int32_t k = 0; k < r->frame_count; ++k) {
    int32_t head[3];
    std::memcpy(head, r->frames + k * 1040, sizeof head);
    if (head[0] != 32 || head[1] != 32 || head[2] != 768 || r->frames[k * 1040 + 16 + 126] != 0x11 * (k + 1))
      return -2;
  }
  return r->frame_count;
}

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kPixel: return window_pixel(call.arg[1], call.arg[2], call.arg[3]);
    case kMark: return mark_pixel(call.arg[1], call.arg[2], call.arg[3]);
    case kRecordSize: return record_size(call.arg[1]);
    case kCells: return cell_icons();
    case kClassIcon: return int32_t(qe::class_icon_of(qe::platform::WindowId(call.arg[1])));
    case kZoom: {  // both zooms of the bitmap object
      qe::obj_rec* o = qe::find_obj(0, kBitmap);
      o->v_pos = int32_t((uint32_t(o->v_pos) & 0xffff) | uint32_t(uint8_t(call.arg[1])) << 16 |
                         uint32_t(uint8_t(call.arg[1])) << 24);
      return 0;
    }
  }
  return -1;
}

void build_fixture() {
  using namespace qe;
  set_command_handler(kProbe, probe);
  if (rs_creat("pictures", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  for (int16_t type : {QE_BITMAP, QE_ICON, QE_ICON, QE_ICON, QE_BTEXT, QE_I_BOX}) obj_insert(t, type, 0, -1, nullptr, -1, -1);
  place_form_head(find_obj(t, -1), 200, 120);
  for (int32_t n = 0; n < 4; ++n) {
    obj_rec* o = find_obj(t, n);
    o->x = kPlaces[n].x, o->y = kPlaces[n].y, o->width = kPlaces[n].w, o->height = kPlaces[n].h;
  }
  RscGlobals& g = rsc();
  const auto own = solid_icon(4);
  icon_entry& e = g.icons[find_obj(t, kOwnIcon)->structur];
  checked_free(e.data);
  e.data = static_cast<uint8_t*>(mem_alloc(766));
  std::memcpy(e.data, own.data(), 766);
  e.size = 766;
  add_pool_entry(QE_ICON_POOL, kPoolId, "lamp");
  pool_entry* p = find_pool_item(QE_ICON_POOL, kPoolId);
  p->data = static_cast<uint8_t*>(mem_alloc(766));
  std::memcpy(p->data, own.data(), 766);
  p->size = 766;
  for (int32_t n : {kPoolIcon, kHiddenPoolIcon}) {
    find_obj(t, n)->attr |= kAttrImageFromPool;
    find_obj(t, n)->structur = kPoolId;
  }
  find_obj(t, kHiddenPoolIcon)->attr |= 0x100;
  save_rsc_globals();
}

QE_CHILD(image_setter_server) { run_fixture_server(build_fixture); }

// A client that sends long cell-icon lists or icon lists over and over, once
// it has left the file argv[1]; it ends only when killed. (name, file, "pool" or "list")
QE_CHILD(image_list_sender) {
  if (argc < 3) return 2;
  char* args[] = {argv[0], nullptr};
  if (qe_init_appl(1, args) < 1 || qe__rs_change(0) != 0) return 3;
  const bool pool = std::string(argv[2]) == "pool";
  constexpr int kItems = 4000;
  std::vector<uint8_t> icons(size_t(kItems) * 766, 0);
  std::vector<int32_t> values(kItems, 1);
  std::vector<std::u16string> labels(kItems, u"label");
  std::vector<const qe_wchar*> lines;
  for (const auto& l : labels) lines.push_back(reinterpret_cast<const qe_wchar*>(l.c_str()));
  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) return 4;
  std::fclose(f);
  for (;;) {
    if (pool) (void)qe_set_bitmap_pool(0, kBitmap, icons.data(), kItems);
    else (void)qe_set_icon_listW(0, kIconList, values.data(), lines.data(), kItems, icons.data(), kItems, nullptr, 0, 0);
  }
}

class ImageSettersClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // the display in memory
    ASSERT_TRUE(start_session("isc", "image_setter_server", "imagesetters"));
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

  int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  // Marks a point inside object n; true when the mark is on the screen.
  bool mark(int32_t window, int32_t n) {
    return ask(kMark, window, inside_x(n), inside_y(n)) == 0 &&
           ask(kPixel, window, inside_x(n), inside_y(n)) == kMarker;
  }
  bool marked(int32_t window, int32_t n) { return ask(kPixel, window, inside_x(n), inside_y(n)) == kMarker; }

  std::vector<uint8_t> picture(int32_t number) {
    long size = 0;
    void* data = qe_get_bitmap(0, number, nullptr, &size);
    if (!data) return {};
    std::vector<uint8_t> v(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    qe_free(data);
    return v;
  }
  static int32_t last_error() { return errors().empty() ? 0 : errors().back().error; }
};

TEST_F(ImageSettersClient, PicturesArriveWholeAndAreShown) {
  const int window = qe_form_draw(0);
  ASSERT_GT(window, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bmp;
    int32_t colour;
  };
  // Up to 50,000 bytes go inline in chunks; the full-screen picture through "Shared_<task>".
  const Case cases[] = {
      {"inline", solid_bmp(128, 130, 24, 0x30, 0x60, 0x90), 0x906030},
      {"shared", solid_bmp(1920, 1080, 32, 0xc0, 0x80, 0x20), 0x2080c0},
  };
  ASSERT_EQ(cases[0].bmp.size(), 49'974u);
  for (const Case& c : cases) {
    ASSERT_TRUE(mark(window, kBitmap)) << c.what;
    ASSERT_EQ(qe_set_bitmap(0, kBitmap, QE_IMAGE_BMP, c.bmp.data(), long(c.bmp.size())), 0) << c.what;
    EXPECT_EQ(picture(kBitmap), c.bmp) << c.what;
    int32_t w, h;
    std::memcpy(&w, c.bmp.data() + 18, 4), std::memcpy(&h, c.bmp.data() + 22, 4);
    EXPECT_EQ(ask(kRecordSize, kBitmap), w << 16 | h) << c.what;
    EXPECT_EQ(ask(kPixel, window, inside_x(kBitmap), inside_y(kBitmap)), c.colour) << c.what;

    // The same picture again is neither stored nor drawn.
    ASSERT_TRUE(mark(window, kBitmap)) << c.what;
    ASSERT_EQ(qe_set_bitmap(0, kBitmap, QE_IMAGE_BMP, c.bmp.data(), long(c.bmp.size())), 0) << c.what;
    EXPECT_TRUE(marked(window, kBitmap)) << c.what;
  }
  // Size 0 clears the picture.
  ASSERT_EQ(qe_set_bitmap(0, kBitmap, QE_IMAGE_BMP, nullptr, 0), 0);
  EXPECT_EQ(ask(kRecordSize, kBitmap), 0);
  EXPECT_TRUE(picture(kBitmap).empty());

  errors().clear();
  const auto icon = solid_icon(2);
  EXPECT_EQ(qe_set_bitmap(QE_ICON_POOL, kPoolId, QE_IMAGE_BMP, cases[0].bmp.data(), long(cases[0].bmp.size())), -1);
  EXPECT_EQ(last_error(), 0x100ad202);
  qe_form_redraw(window);
}

TEST_F(ImageSettersClient, PoolIconRedrawsItsVisibleUsersOnly) {
  const int window = qe_form_draw(0);
  ASSERT_GT(window, 0);
  for (int32_t n : {kPoolIcon, kOwnIcon}) ASSERT_TRUE(mark(window, n)) << n;
  const auto icon = solid_icon(2);
  ASSERT_EQ(qe_set_bitmap(QE_ICON_POOL, kPoolId, QE_IMAGE_ICON_FILE, icon.data(), 766), 0);
  EXPECT_FALSE(marked(window, kPoolIcon)) << "the user of the entry is drawn again";
  EXPECT_TRUE(marked(window, kOwnIcon)) << "an icon of its own is left alone";
  std::vector<uint8_t> back(766, 0);
  ASSERT_EQ(qe_get_icon(QE_ICON_POOL, kPoolId, back.data()), 0);
  EXPECT_EQ(back, icon);
  qe_form_redraw(window);
}

TEST_F(ImageSettersClient, PixelsWrittenAndReadBack) {
  const auto bmp = solid_bmp(16, 16, 24, 0, 0, 0);
  ASSERT_EQ(qe_set_bitmap(0, kBitmap, QE_IMAGE_BMP, bmp.data(), long(bmp.size())), 0);
  std::vector<qe_pixel> pixels(40);
  for (int i = 0; i < 40; ++i) {
    pixels[size_t(i)] = {};
    pixels[size_t(i)].x = int16_t(i % 16), pixels[size_t(i)].y = int16_t(i / 16);
    pixels[size_t(i)].color = int32_t(uint32_t(i + 1) << 24 | 0x800000);
    pixels[size_t(i)].flags[1] = 255;
  }
  ASSERT_EQ(qe_set_pixels(0, kBitmap, pixels.data(), 40), 40);
  std::vector<qe_pixel> back(40);
  for (int i = 0; i < 40; ++i) back[size_t(i)] = {}, back[size_t(i)].x = pixels[size_t(i)].x, back[size_t(i)].y = pixels[size_t(i)].y;
  ASSERT_EQ(qe_get_pixels(0, kBitmap, back.data(), 40), 40);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(uint32_t(back[size_t(i)].color), uint32_t(i + 1) << 24 | 0x800000) << i;
    EXPECT_EQ(back[size_t(i)].flags[2], 1) << i;
  }
}

TEST_F(ImageSettersClient, TaskIconAndName) {
  const int window = qe_form_draw(0);
  ASSERT_GT(window, 0);
  const int32_t class_icon = ask(kClassIcon, window);
  char dir[] = "/tmp/taskiconXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/task.ico";
  const auto icon = solid_icon(9);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(icon.data(), 1, icon.size(), f);
  std::fclose(f);
  ASSERT_EQ(qe_set_task_icon(0, intptr_t(path.c_str()), 0, 0), 0);
  std::vector<uint8_t> back(766, 0);
  ASSERT_EQ(qe_get_icon(-5, qe_get_task_table_id(), back.data()), 0);
  EXPECT_EQ(back, icon);
  const int32_t rebuilt = ask(kClassIcon, window);
  EXPECT_NE(rebuilt, 0) << "the window shows the task's icon";
  EXPECT_NE(rebuilt, class_icon);
  std::remove(path.c_str());
  rmdir(dir);

  EXPECT_EQ(qe_set_task_iconnameW(reinterpret_cast<const qe_wchar*>(std::u16string(100, u'k').c_str())), 1);

  // The command is queued: its refusal comes with the next answer.
  errors().clear();
  (void)qe_set_task_icon(3, 0, 0, 0);
  qe_flush();
  EXPECT_EQ(last_error(), 0x101e111a);
}

TEST_F(ImageSettersClient, BitmapPoolOfCellIcons) {
  std::vector<uint8_t> records;
  for (uint8_t k = 1; k <= 3; ++k) {
    const auto icon = solid_icon(k);
    records.insert(records.end(), icon.begin(), icon.end());
  }
  ASSERT_EQ(qe_set_bitmap_pool(0, kBitmap, records.data(), 3), 0);
  EXPECT_EQ(ask(kCells), 3);
  errors().clear();
  EXPECT_EQ(qe_set_bitmap_pool(0, kButton, records.data(), 3), -1);
  EXPECT_EQ(last_error(), 0x0f0ae202);
  EXPECT_EQ(qe_set_bitmap_pool(0, kBitmap, records.data(), 1), 0);
  EXPECT_EQ(ask(kCells), 1);
}

TEST_F(ImageSettersClient, IconListItemsLayoutAndCaption) {
  std::vector<uint8_t> icons;
  for (uint8_t k = 1; k <= 2; ++k) {
    const auto icon = solid_icon(k);
    icons.insert(icons.end(), icon.begin(), icon.end());
  }
  const int32_t values[3] = {7, 8, 9};
  const qe_wchar* labels[3] = {u"one", u"two", u"three"};
  struct Case {
    int layout;
    uint32_t handle;  // bits 0xC0 afterwards
  };
  for (const Case& c : {Case{1, 0x40}, Case{0xffff, 0x40}, Case{2, 0x80}, Case{0, 0}}) {
    ASSERT_EQ(qe_set_icon_listW(0, kIconList, values, labels, 3, icons.data(), 2,
                                reinterpret_cast<const qe_wchar*>(u"Tools"), c.layout, 1),
              0)
        << c.layout;
    EXPECT_EQ(uint32_t(qe_get_handling(0, kIconList)) & 0xC0, c.handle) << c.layout;
  }
  qe_wchar caption[32] = {};
  ASSERT_GE(qe_get_captionW(0, kIconList, caption), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(caption)), u"Tools");
  errors().clear();
  EXPECT_EQ(qe_set_icon_listW(0, kBitmap, values, labels, 3, nullptr, 0, nullptr, 0, 0), -1);
  EXPECT_EQ(last_error(), 0x0f0ae202);
  // The server is still in step.
  EXPECT_EQ(qe_get_handling(0, kIconList) & 0xC0, 0);
}

// Written pixels draw their own cells, at the picture's zoom: a mark
// elsewhere on the picture stays.
TEST_F(ImageSettersClient, WrittenPixelsDrawOnlyTheirCells) {
  const auto bmp = solid_bmp(16, 16, 24, 0, 0, 0);
  const int window = qe_form_draw(0);
  ASSERT_GT(window, 0);
  for (int32_t zoom : {1, 3}) {
    ASSERT_EQ(ask(kZoom, zoom), 0);
    // Cleared first, so that the picture is drawn anew at this zoom.
    ASSERT_EQ(qe_set_bitmap(0, kBitmap, QE_IMAGE_BMP, nullptr, 0), 0) << zoom;
    ASSERT_EQ(qe_set_bitmap(0, kBitmap, QE_IMAGE_BMP, bmp.data(), long(bmp.size())), 0) << zoom;
    // The picture's bottom-left corner sits on the object's: row 0 is its lowest line.
    const int32_t left = kPlaces[kBitmap].x, bottom = -kPlaces[kBitmap].y - 1;
    ASSERT_EQ(ask(kMark, window, left + 10 * zoom, bottom - 10 * zoom), 0);
    qe_pixel p{};
    p.x = 2, p.y = 3, p.color = int32_t(0x00ff0000u), p.flags[1] = 255;
    ASSERT_EQ(qe_set_pixels(0, kBitmap, &p, 1), 1) << zoom;
    for (int32_t dx = 0; dx < zoom; ++dx)
      for (int32_t dy = 0; dy < zoom; ++dy)
        EXPECT_EQ(ask(kPixel, window, left + 2 * zoom + dx, bottom - 3 * zoom - dy), 0x00ff00) << zoom;
    EXPECT_EQ(ask(kPixel, window, left + 3 * zoom, bottom - 3 * zoom), 0) << "the next cell, " << zoom;
    EXPECT_EQ(ask(kPixel, window, left + 10 * zoom, bottom - 10 * zoom), kMarker) << "another cell, " << zoom;
  }
}

// set_bitmap_name has no library call: the name goes into the request's slots
// as the display link's executor puts it there.
TEST_F(ImageSettersClient, BitmapNameRefusalsReachTheClient) {
  struct Case {
    const char* what;
    int32_t object;
    const char* name;
    int32_t error;
  };
  const Case cases[] = {
      {"missing file", kBitmap, "/nonexistent/picture.bmp", 0x100a0512},
      {"a button", kButton, "/nonexistent/picture.bmp", 0x0f0ae202},
  };
  for (const Case& c : cases) {
    qe_flush();
    qe_queue_alloc(200);
    std::strcpy(static_cast<char*>(_qe_modul_data_ptr(20)), c.name);
    errors().clear();
    (void)_qe_set_fkt(36, 3, intptr_t(0), intptr_t(c.object), intptr_t(_qe_server_data(20)));
    qe_flush();
    EXPECT_EQ(last_error(), c.error) << c.what;
  }
  EXPECT_EQ(ask(kRecordSize, kBitmap), 0) << "nothing was opened";
}

// A client killed in the middle of a long transfer holds up nobody: the
// server's wait for its next chunk ends and the others are served.
TEST_F(ImageSettersClient, AClientKilledInsideATransferHoldsUpNobody) {
  for (const char* what : {"pool", "list"}) {
    char dir[] = "/tmp/sendersXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string started = std::string(dir) + "/started";
    const pid_t sender = spawn_child("image_list_sender", {"sender", started, what});
    ASSERT_GT(sender, 0) << what;
    ASSERT_TRUE(poll_for([&] { return access(started.c_str(), F_OK) == 0; })) << what;
    kill(sender, SIGKILL);
    (void)wait_child(sender, 5000);
    EXPECT_GE(qe_get_handling(0, kIconList), 0) << what;
    std::remove(started.c_str());
    rmdir(dir);
  }
}

}  // namespace
