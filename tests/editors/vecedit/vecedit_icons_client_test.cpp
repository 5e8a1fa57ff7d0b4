// Renderings at icon sizes, the icon export dialog and the icon files it
// writes, and icon files the editor opens, against a real server on the
// memory display with the editor's form. The dialog reads its answers from
// events the test queues for itself beforehand.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_icons.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_undo.h"
#include "editors/vecedit/vecedit_view.h"
#include "editors/vecedit/vecedit_window.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "library/vectors/graphic.h"
#include "tests/editors/vecedit/vecedit_server.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kIconTree = 8, kIconOk = 809, kEmbed = 850, kTarget64 = 766;
// Size switches of 256, 128, 64, 48, 32 and 16 pixels.
constexpr int kToggles[] = {770, 771, 772, 849, 782, 785};
constexpr int kToggleBits[] = {0x100, 0x080, 0x010, 0x008, 0x004, 0x002};
constexpr int kFill = 12;  // a colour of the palette

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

uint32_t get(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

// The pixels of a BMP block made 32-bit (rows bottom first); the block is freed.
Bytes pixels32(void* bmp, long size) {
  Bytes out;
  long wide_size = 0;
  auto* b32 = static_cast<uint8_t*>(vecedit_bitmap_32(bmp, size, &wide_size));
  if (b32) out.assign(b32 + get(b32 + 10, 4), b32 + wide_size);
  if (b32) qe_free(b32);
  if (bmp) qe_free(bmp);
  return out;
}

Bytes png_pixels(const uint8_t* png, uint32_t n) {
  long size = 0;
  void* bmp = qe_convert_png_to_bmp(png, n, &size, 0);
  return pixels32(bmp, size);
}

// Alpha of the pixel at (x, memory row) of a square 32-bit image.
int alpha(const Bytes& p, int side, int x, int row) { return p[4 * (row * side + x) + 3]; }

class VecEditIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(qe::vecedit::test::serve_as_vecedit("vecicons", &server_));
    vecedit_state_init(s_);
    file_state() = FileState{};
    raster_display() = true;
  }
  void TearDown() override {
    vecedit_free_document(s_);
    if (object_) qe_vector_object_free(object_);
    file_state() = FileState{};
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  static void queue(std::initializer_list<int> events) {
    for (int e : events) ASSERT_GE(qe_send_task_event(getpid(), e), 0) << e;
  }
  // A fixed w x h canvas; `filled` covers it with one filled rectangle.
  vector_object* canvas(int w, int h, bool filled, int background = -1) {
    if (object_) qe_vector_object_free(object_);
    object_ = new_object_header(w, h);
    object_->flags = kFixedSize;
    object_->background->kind = background;
    list_ = {el(kPos, 0, 1 - h), el(kFrect, w - 1, 0, kFill)};
    if (filled) {
      object_->lists[0].elements = vecedit_alloc_elements(2);
      std::memcpy(object_->lists[0].elements, list_.data(), sizeof(vector_element) * 2);
      object_->lists[0].count = 2;
    }
    return object_;
  }
  std::string path(const std::string& name) const { return dir_.file(name); }

  qe::test::TempDir dir_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  vecedit_state s_{};
  vector_object* object_ = nullptr;
  std::vector<vector_element> list_;
};

// A 200 x 100 canvas in the 64-pixel target: the view is 200 x 200 around
// it, so the picture fills the middle band and leaves a quarter free above
// and below.
TEST_F(VecEditIcons, SquareTargetsCentreAWideCanvas) {
  vector_object* o = canvas(200, 100, true);
  long size = 0;
  void* bmp = vecedit_render_bitmap(kIconTree, kTarget64, o, 64, 64, &size, 32);
  ASSERT_NE(bmp, nullptr);
  BitmapSize dims{};
  ASSERT_TRUE(bmp_dimensions(bmp, size, &dims));
  EXPECT_EQ(dims.width, 64);
  EXPECT_EQ(dims.height, 64);
  const Bytes p = pixels32(bmp, size);
  ASSERT_EQ(p.size(), 64u * 64 * 4);
  for (int x = 2; x < 62; x += 3) {
    for (int row : {2, 8, 13, 50, 56, 61}) EXPECT_EQ(alpha(p, 64, x, row), 0) << x << "," << row;
    for (int row : {20, 32, 43}) EXPECT_EQ(alpha(p, 64, x, row), 255) << x << "," << row;
  }
  int type = 0, x = 0, y = 0, w = 0, h = 0, vx = 0, vy = 0, vw = 0, vh = 0;
  ASSERT_GE(qe_get_g_view(kIconTree, kTarget64, &type, &x, &y, &w, &h, &vx, &vy, &vw, &vh), 0);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, -99 - 50, 200, 200}));
}

struct ExportCase {
  const char* what;
  int icon_info;
  bool elements;
  int background;
  std::vector<int> widths;  // width bytes of the entries before the last
  int info;
};

TEST_F(VecEditIcons, ExportWritesTheChosenSizes) {
  const ExportCase cases[] = {
      {"nothing chosen before: 32 and the object", 0, true, -1, {32}, 0x204},
      {"32 and 16 of an empty object", 0x006, false, -1, {32, 16}, 0x006},
      {"256, 48 and the object", 0x108, true, -1, {0, 48}, 0x308},
      {"no size switch: the 32-pixel image", 0x020, false, -1, {32}, 0x004},
      {"a background colour: 24-bit renderings", 0x014, true, 5, {64, 32}, 0x214},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.what);
    vector_object* o = canvas(100, 100, c.elements, c.background);
    file_state().icon_info = c.icon_info;
    const std::string name = path("icon.ico");
    queue({kIconOk});
    const long written = vecedit_icon_export(o, wide(name).c_str());
    const Bytes file = qe::test::read_file(name);
    ASSERT_EQ(written, static_cast<long>(file.size()));
    // The switches as the dialog preset them.
    const int preset = c.icon_info ? c.icon_info : 0x004;
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(qe_get_state(kIconTree, kToggles[i]) & kSelectedState, (preset & kToggleBits[i]) ? 1 : 0) << i;
    EXPECT_EQ(qe_get_state(kIconTree, kEmbed) & kSelectedState, 1);

    const size_t n = c.widths.size() + 1;
    ASSERT_GE(file.size(), 6 + 16 * n);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{0, 0, 1, 0, uint8_t(n), 0}));
    uint32_t offset = uint32_t(6 + 16 * n);
    for (size_t i = 0; i < c.widths.size(); ++i) {
      const uint8_t* e = file.data() + 6 + 16 * i;
      const int side = c.widths[i] ? c.widths[i] : 256;
      EXPECT_EQ(e[0], c.widths[i]);
      EXPECT_EQ(e[1], c.widths[i]);
      EXPECT_EQ((Bytes{e[2], e[3], e[4], e[5], e[6], e[7]}), (Bytes{0, 0, 1, 0, 32, 0})) << "PNG entry";
      EXPECT_EQ(get(e + 12, 4), offset);
      const uint32_t length = get(e + 8, 4);
      ASSERT_LE(offset + length, file.size());
      const Bytes p = png_pixels(file.data() + offset, length);
      ASSERT_EQ(p.size(), size_t(side) * side * 4);
      // The whole canvas is one filled rectangle, or nothing.
      const int middle = side / 2;
      for (int at : {side / 4, middle, 3 * side / 4}) {
        if (c.elements || c.background >= 0) EXPECT_EQ(alpha(p, side, at, at), 255) << side;
        EXPECT_EQ(std::memcmp(&p[4 * (at * side + at)], &p[4 * (middle * side + middle)], 4), 0) << side;
      }
      offset += length;
    }
    const uint8_t* last = file.data() + 6 + 16 * (n - 1);
    if (c.elements) {
      EXPECT_GT(last[0], last[1]);
      EXPECT_EQ(get(last + 12, 4), offset);
      EXPECT_EQ(offset + get(last + 8, 4), file.size());
      const uint8_t* d = file.data() + offset;
      EXPECT_EQ(get(d, 4), 40u);
      EXPECT_EQ(get(d + 4, 4), last[0] + 0u);
      const long image = vecedit_save(nullptr, o, 0);
      std::string want(static_cast<size_t>(image), '\0');
      vecedit_save(want.data(), o, QE_VO_SAVE_MEMORY);
      EXPECT_EQ(std::string(d + 40, d + 40 + image), want);
      EXPECT_EQ(file_state().reference, want);
      vector_object* back = qe_vector_object_getW(wide(name).c_str());
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(back->lists[0].count, 2);
      EXPECT_EQ(std::memcmp(back->lists[0].elements, list_.data(), 2 * sizeof(vector_element)), 0);
      qe_vector_object_free(back);
    } else {
      EXPECT_EQ(Bytes(last, last + 16), Bytes(16, 0));
      EXPECT_EQ(offset, file.size());
      EXPECT_TRUE(file_state().reference.empty());
    }
    EXPECT_EQ(file_state().icon_info, c.info);
    EXPECT_EQ(vecedit_icon_sizes(file.data(), static_cast<long>(file.size())), c.info);
    std::filesystem::remove(name);
  }
}

TEST_F(VecEditIcons, CancelAndCloseWriteNothing) {
  vector_object* o = canvas(100, 100, true);
  for (int answer : {-2, -8}) {
    queue({answer});
    EXPECT_EQ(vecedit_icon_export(o, wide(path("no.ico")).c_str()), 0) << answer;
    EXPECT_FALSE(std::filesystem::exists(path("no.ico")));
  }
}

// Saving to an icon name that cannot be created: the export answers -1 and
// the save asks with dialog 512, whose OK runs the export again.
TEST_F(VecEditIcons, UncreatableNameGoesToTheWriteDialog) {
  vector_object* o = canvas(100, 100, true);
  const std::u16string name = wide(path("missing/dir/x.ico"));
  queue({kIconOk});
  EXPECT_EQ(vecedit_icon_export(o, name.c_str()), -1);
  queue({kIconOk, -3, kIconOk, -2});
  EXPECT_EQ(vecedit_save(name.c_str(), o, 0), -1);
  EXPECT_EQ(qe_test_event(-2), 0) << "dialog 512 took the last answer";
  EXPECT_EQ(qe_test_event(kIconOk), 0);
}

// Written by the export and opened again: the object with its elements and
// the sizes of the file.
TEST_F(VecEditIcons, OpeningAnExportedIconGivesItsSizes) {
  vector_object* o = canvas(100, 100, true);
  const std::string name = path("round.ico");
  file_state().icon_info = 0x108;
  queue({kIconOk});
  ASSERT_GT(vecedit_icon_export(o, wide(name).c_str()), 0);
  file_state().icon_info = 0;
  ASSERT_EQ(vecedit_open(s_, wide(name).c_str(), 0), 1);
  EXPECT_EQ(file_state().icon_info, 0x308);
  ASSERT_EQ(s_.count, 2);
  EXPECT_EQ(std::memcmp(s_.elements, list_.data(), 2 * sizeof(vector_element)), 0);
  EXPECT_EQ(s_.object->flags & kHasPicture, 0);
}

// Icon files of other writers that lie about their entries open as an empty
// object or a picture, never read outside the file and stay as they were.
TEST_F(VecEditIcons, MalformedIconFilesOpenSafely) {
  vector_object* o = canvas(100, 100, true);
  const std::string good_name = path("good.ico");
  file_state().icon_info = 0x004;
  queue({kIconOk});
  ASSERT_GT(vecedit_icon_export(o, wide(good_name).c_str()), 0);
  const Bytes good = qe::test::read_file(good_name);
  ASSERT_GT(good.size(), 6u + 32);
  const auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  const uint32_t vector_at = get(good.data() + 6 + 16 + 12, 4);
  struct Case {
    const char* what;
    Bytes b;
  };
  Bytes many(100, 0);
  many[2] = 1, many[4] = 255;
  const Case cases[] = {
      {"negative count", with(4, {0xFE, 0xFF})},
      {"first offset beyond the file", with(6 + 12, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"first size beyond the file", with(6 + 8, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"vector offset beyond the file", with(6 + 16 + 12, {0xF0, 0xFF, 0xFF, 0x00})},
      {"vector entry shorter than its header", Bytes(good.begin(), good.begin() + vector_at + 20)},
      {"vector image cut", Bytes(good.begin(), good.begin() + vector_at + 40 + 30)},
      {"255 entries in 100 bytes", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = path("bad.ico");
    ASSERT_TRUE(qe::test::write_file(name, c.b));
    queue({-2});
    EXPECT_EQ(vecedit_open(s_, wide(name).c_str(), 0), 1);
    EXPECT_NE(s_.object, nullptr);
    EXPECT_EQ(qe::test::read_file(name), c.b);
    while (qe_test_event(-2) > 0) qe_check_event();
  }
}

}  // namespace
