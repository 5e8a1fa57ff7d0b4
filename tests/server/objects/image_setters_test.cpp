// Image data, icons, pixels and task icons set on a resource built in this
// process; requests run as task 1 with their data in task 1's module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "server/core/design_load.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/objects/image_setters.h"
#include "server/render/object_colors.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/server_palette.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kBitmap = 0, kText, kIcon, kButton, kPoolIcon, kOtherIcon, kBox };
constexpr int32_t kPoolId = 5;

// A BMP of w x h at `bits` (8: a 256-entry grey table) whose pixel bytes count up from seed.
std::vector<uint8_t> make_bmp(int32_t w, int32_t h, int32_t bits, int seed = 0) {
  const int32_t table = bits <= 8 ? 1024 : 0;
  const int32_t row = (w * bits / 8 + 3) / 4 * 4, offset = 54 + table, size = offset + row * h;
  std::vector<uint8_t> b(size_t(size), 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, uint32_t(offset), 4), put(14, 40, 4);
  put(18, uint32_t(w), 4), put(22, uint32_t(h), 4), put(26, 1, 2), put(28, uint32_t(bits), 2);
  put(34, uint32_t(row * h), 4);
  for (int i = 0; i < table / 4; ++i) b[size_t(54 + 4 * i)] = b[size_t(55 + 4 * i)] = b[size_t(56 + 4 * i)] = uint8_t(i);
  for (size_t i = size_t(offset); i < b.size(); ++i) b[i] = uint8_t(i + size_t(seed));
  return b;
}

// A 766-byte icon image: the empty icon with its pixel bytes set to `fill`.
std::vector<uint8_t> make_icon(uint8_t fill) {
  std::vector<uint8_t> icon(766, 0);
  init_icon_image(icon.data());
  std::memset(icon.data() + 126, fill, 512);
  return icon;
}

// One colour-key entry: the key, its value's length at 40, the value at 44.
void add_key(std::vector<uint8_t>& data, const char* key, int32_t value, int32_t length = 4) {
  std::vector<uint8_t> e(44 + size_t(std::max(length, 4)), 0);
  std::memcpy(e.data(), key, std::strlen(key));
  std::memcpy(e.data() + 40, &length, 4);
  std::memcpy(e.data() + 44, &value, 4);
  e.resize(44 + size_t(length > 4 ? length : 4));
  data.insert(data.end(), e.begin(), e.end());
}

class ImageSetters : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("images"), 0);
    tree_ = make_tree({QE_BITMAP, QE_TEXT, QE_ICON, QE_BTEXT, QE_ICON, QE_ICON, QE_G_BOX});
    ASSERT_GE(tree_, 0);
    for (int32_t n : {kIcon, kPoolIcon, kOtherIcon}) set_icon_bytes(n, make_icon(0x11));
    ASSERT_EQ(add_pool_entry(QE_ICON_POOL, kPoolId, "lamp"), kPoolId);
    pool_entry* e = find_pool_item(QE_ICON_POOL, kPoolId);
    const auto icon = make_icon(0x22);
    e->data = static_cast<uint8_t*>(mem_alloc(766));
    std::memcpy(e->data, icon.data(), 766);
    e->size = 766;
    obj(kPoolIcon)->attr |= kAttrImageFromPool;
    obj(kPoolIcon)->structur = kPoolId;
    forget_drawing();
  }

  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  image_rec* record() { return bitmap_object_record(obj(kBitmap)); }

  void set_icon_bytes(int32_t n, const std::vector<uint8_t>& bytes) {
    icon_entry& e = rsc().icons[obj(n)->structur];
    checked_free(e.data);
    e.data = static_cast<uint8_t*>(mem_alloc(long(bytes.size())));
    std::memcpy(e.data, bytes.data(), bytes.size());
    e.size = int32_t(bytes.size());
  }
  std::vector<uint8_t> icon_bytes(int32_t n) {
    const uint8_t* p = get_obj_image(obj(n));
    return p ? std::vector<uint8_t>(p, p + 766) : std::vector<uint8_t>{};
  }

  size_t drawn() const { return redraw_requests().size() + size_t(obj_draws_asked); }
  void forget_drawing() {
    redraw_requests().clear();
    obj_draws_asked = 0;
  }

  int32_t slot(int k) {
    char* p = server_area().arguments(1) + 4 * k;
    return QE_PSEUDO_BASE + static_cast<int32_t>(p - server_area().base());
  }
  uint8_t* bytes(int k) { return reinterpret_cast<uint8_t*>(server_area().arguments(1) + 4 * k); }

  int32_t run(int32_t (*handler)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = static_cast<int32_t>(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    c.args = server_area().arguments(1);
    error_word = -1;
    return handler(c);
  }

  int32_t tree_ = -1;
};

TEST_F(ImageSetters, BitmapDataIsKeptOnceAndChecked) {
  const auto bmp = make_bmp(20, 10, 24);
  ASSERT_EQ(set_bitmap(tree_, kBitmap, 0, bmp.data(), int32_t(bmp.size())), 0);
  ASSERT_NE(record()->pixels, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(record()->pixels, record()->pixels + bmp.size()), bmp);
  EXPECT_EQ(record()->width, 20);
  EXPECT_EQ(record()->height, 10);
  EXPECT_EQ(drawn(), 1u);

  forget_drawing();
  const uint8_t* kept = record()->pixels;
  EXPECT_EQ(set_bitmap(tree_, kBitmap, 0, bmp.data(), int32_t(bmp.size())), 0);
  EXPECT_EQ(record()->pixels, kept) << "the same picture is not stored again";
  EXPECT_EQ(drawn(), 0u);

  // A header that claims more rows than were sent is refused; the picture stays.
  auto cut = bmp;
  cut.resize(cut.size() - 60);
  EXPECT_EQ(set_bitmap(tree_, kBitmap, 0, cut.data(), int32_t(cut.size())), -1);
  EXPECT_EQ(error_word & 0xff, 10);
  EXPECT_EQ(record()->pixels, kept);

  EXPECT_EQ(set_bitmap(tree_, kBitmap, 0, nullptr, 0), 0);
  EXPECT_EQ(record()->pixels, nullptr);
  EXPECT_EQ(record()->width, 0);
}

TEST_F(ImageSetters, RefusedCombinations) {
  struct Case {
    const char* what;
    int32_t tree, number, kind;
    int32_t error;
  };
  const auto bmp = make_bmp(4, 4, 24);
  const Case cases[] = {
      {"icon pool with kind 0", QE_ICON_POOL, kPoolId, 0, kErrImageCombination},
      {"tree -8 with kind 0", -8, 0, 0, kErrImageCombination},
      {"BMP into an icon", tree_, kIcon, 0, kErrImageCombination},
      {"picture without a colour key", tree_, kText, 0, kErrNoImageType},
      {"a button without a colour key", tree_, kButton, 0, kErrNoImageType},
  };
  for (const Case& c : cases) {
    error_word = -1;
    EXPECT_EQ(set_bitmap(c.tree, c.number, c.kind, bmp.data(), int32_t(bmp.size())), -1) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
  }
  error_word = -1;
  EXPECT_EQ(set_bitmap(QE_ICON_POOL, 77, 6, bmp.data(), int32_t(bmp.size())), -1) << "missing pool item";
}

TEST_F(ImageSetters, ServerAddressesInARequestAreRefused) {
  // The data word would be read as a server pointer: the request never gets that far.
  std::memset(bytes(8), 0, 64);
  const int32_t answer = run(handlers::set_bitmap, {tree_, kBitmap, 0x8000000, 0x1000, 54});
  EXPECT_NE(answer, 0);
  EXPECT_EQ(error_word & 0xff, 1);
  EXPECT_EQ(uint32_t(error_word) >> 24, 1u);
  EXPECT_EQ(record()->pixels, nullptr);
}

TEST_F(ImageSetters, PicturesThroughTheTasksSharedBlock) {
  const auto bmp = make_bmp(30, 20, 32, 7);
  const std::string name = "Shared_1";
  qe_free_shared_memory(name.c_str());
  void* view = qe_create_shared_memory(name.c_str(), long(bmp.size()), 0);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, bmp.data(), bmp.size());
  EXPECT_EQ(run(handlers::set_bitmap, {tree_, kBitmap, 0x1000000, 0, int32_t(bmp.size())}), 0);
  qe_shared_memory_close(name.c_str());
  qe_free_shared_memory(name.c_str());
  ASSERT_NE(record()->pixels, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(record()->pixels, record()->pixels + bmp.size()), bmp);
  EXPECT_EQ(error_word, -1);

  // A missing block gives zeros: nothing valid to keep.
  EXPECT_EQ(run(handlers::set_bitmap, {tree_, kBitmap, 0x1000000, 0, int32_t(bmp.size())}), -1);
  EXPECT_EQ(error_word & 0xff, 10) << "zeros are no picture";
  // Data that are not a picture at all show the block's error word.
  EXPECT_EQ(run(handlers::set_bitmap, {tree_, kIcon, 0x1000000 | 6, 0, 766}), 0);
  EXPECT_EQ(error_word, kErrSharedImage);
  EXPECT_EQ(icon_bytes(kIcon), std::vector<uint8_t>(766, 0));
}

TEST_F(ImageSetters, ColourKeys) {
  struct Case {
    const char* key;
    uint32_t valid;
  };
  const Case cases[] = {{"COLOR", kOverrideFill}, {"FILL_COLOR", kOverrideFill}, {"LINE_COLOR", kOverrideLine},
                        {"TEXT_COLOR", kOverrideText}, {"SHADOW_COLOR", 0}};
  for (const Case& c : cases) {
    clear_colour_override(obj(kText));
    std::vector<uint8_t> data;
    add_key(data, c.key, 0x12345600);
    ASSERT_EQ(set_bitmap(tree_, kText, 0, data.data(), int32_t(data.size())), 0) << c.key;
    const ColourOverride* o = colour_override(obj(kText));
    ASSERT_NE(o, nullptr) << c.key;
    EXPECT_EQ(o->valid, c.valid) << c.key;
    if (c.valid == kOverrideText) {
      EXPECT_EQ(o->text, 0x12345600);
    }
    // The drawing takes the fill as the object's colour.
    EXPECT_EQ(object_color(obj(kText)) == 0x12345600, c.valid == kOverrideFill) << c.key;
    set_runtime_background(obj(kText), -1);
  }
  // An entry whose length runs past the data ends the sequence there.
  clear_colour_override(obj(kText));
  std::vector<uint8_t> data;
  add_key(data, "COLOR", 7);
  add_key(data, "TEXT_COLOR", 9, 4);
  const int32_t huge = 0x7fffff00;
  std::memcpy(data.data() + 48 + 40, &huge, 4);
  ASSERT_EQ(set_bitmap(tree_, kText, 0, data.data(), int32_t(data.size())), 0);
  EXPECT_EQ(colour_override(obj(kText))->valid, kOverrideFill);
  EXPECT_EQ(colour_override(obj(kText))->fill, 7);
}

TEST_F(ImageSetters, IconPoolEntryRedrawsOnlyItsUsers) {
  // An icon of another resource naming the same id belongs to that resource's pool.
  const int32_t first = current_rsc();
  ASSERT_GE(make_rsc("elsewhere"), 0);
  const int32_t t = make_tree({QE_ICON});
  find_obj(t, 0)->attr |= kAttrImageFromPool;
  find_obj(t, 0)->structur = kPoolId;
  ASSERT_EQ(rs_change(first), 0);
  const auto icon = make_icon(0x33);
  ASSERT_EQ(set_bitmap(QE_ICON_POOL, kPoolId, 6, icon.data(), 766), 0);
  EXPECT_EQ(icon_bytes(kPoolIcon), icon);
  EXPECT_EQ(icon_bytes(kIcon), make_icon(0x11));
  EXPECT_EQ(drawn(), 1u) << "the one icon that refers to the entry";
}

TEST_F(ImageSetters, SetIcon) {
  struct Case {
    const char* what;
    int32_t tree, number;
    bool image;
    int32_t result, error;
  };
  const auto icon = make_icon(0x44);
  const Case cases[] = {
      {"slot 40", -1, 40, true, -1, kErrSetIconSlot},
      {"a button", tree_, kButton, true, -1, kErrSetIconType},
      {"the bitmap pool", -4, 1, true, -1, kErrSetIconType},
      {"no image", tree_, kIcon, false, -1, kErrSetIconAddress},
      {"slot 3", -1, 3, true, 0, -1},
      {"pool entry", QE_ICON_POOL, kPoolId, true, 0, -1},
  };
  for (const Case& c : cases) {
    error_word = -1;
    EXPECT_EQ(set_icon(c.tree, c.number, c.image ? icon.data() : nullptr, nullptr), c.result) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
  }
  EXPECT_EQ(std::vector<uint8_t>(image_slots()[3].buffer, image_slots()[3].buffer + 766), icon);

  forget_drawing();
  ASSERT_EQ(set_icon(tree_, kIcon, icon.data(), nullptr), 0);
  EXPECT_EQ(icon_bytes(kIcon), icon);
  EXPECT_EQ(drawn(), 1u);
  forget_drawing();
  ASSERT_EQ(set_icon(tree_, kIcon, icon.data(), nullptr), 0);
  EXPECT_EQ(drawn(), 0u) << "the present image again";

  // An icon that referred to the pool gets a record of its own.
  ASSERT_EQ(set_icon(tree_, kPoolIcon, icon.data(), nullptr), 0);
  EXPECT_EQ(obj(kPoolIcon)->attr & kAttrImageFromPool, 0u);
  EXPECT_EQ(icon_bytes(kPoolIcon), icon);

  // An image whose size cannot be told becomes the empty icon.
  std::vector<uint8_t> junk(766, 0x5a);
  ASSERT_EQ(set_icon(tree_, kOtherIcon, junk.data(), nullptr), 0);
  const icon_entry& e = rsc().icons[obj(kOtherIcon)->structur];
  EXPECT_EQ(e.size, 768);
  std::vector<uint8_t> empty(768, 0);
  init_icon_image(empty.data());
  EXPECT_EQ(std::vector<uint8_t>(e.data, e.data + 768), empty);
}

// ---- Pixels ----

struct PixelImage {
  const char* what;
  int32_t bits;  // 4: the 32 x 32 icon
};

class Pixels : public ImageSetters, public ::testing::WithParamInterface<PixelImage> {
 protected:
  obj_rec* target() {
    if (GetParam().bits == 4) return obj(kIcon);
    const auto bmp = make_bmp(16, 8, GetParam().bits);
    EXPECT_EQ(set_bitmap(tree_, kBitmap, 0, bmp.data(), int32_t(bmp.size())), 0);
    return obj(kBitmap);
  }
  int32_t width() const { return GetParam().bits == 4 ? 32 : 16; }
  PixelRecord read(obj_rec* o, int32_t x, int32_t y, uint8_t form = 0) {
    PixelRecord r{x, y, 0, 0, 0, form, 0};
    EXPECT_EQ(edit_bitmap_pixels(o, &r, 1, 0), 1);
    return r;
  }
};

TEST_P(Pixels, OutsideTheImageStopsTheLoop) {
  obj_rec* o = target();
  const PixelRecord before = read(o, 2, 1);
  PixelRecord recs[] = {{1, 1, 3, 0, 255, 0, 0}, {width(), 0, 5, 0, 255, 0, 0}, {2, 1, 6, 0, 255, 0, 0}};
  error_word = -1;
  EXPECT_EQ(edit_bitmap_pixels(o, recs, 3, 1), 3);
  EXPECT_EQ(error_word, kErrPixelPlace);
  EXPECT_EQ(read(o, 2, 1).colour, before.colour) << "nothing from the bad record on";
  EXPECT_NE(read(o, 1, 1).colour, before.colour == 3 ? 3u : before.colour);
}

TEST_P(Pixels, WrittenValuesReadBack) {
  obj_rec* o = target();
  PixelRecord w{3, 2, 9, 0, 255, 0, 0};
  ASSERT_EQ(edit_bitmap_pixels(o, &w, 1, 1 | kPixelsRawColour), 1);
  const PixelRecord r = read(o, 3, 2);
  const uint32_t entry = palette_entry(9);
  const uint32_t packed = (entry >> 16 & 0xff) << 24 | (entry >> 8 & 0xff) << 16 | (entry & 0xff) << 8;
  switch (GetParam().bits) {
    case 4:
    case 8:
      EXPECT_EQ(r.colour, 9u);
      break;
    default:
      EXPECT_EQ(r.colour, packed) << "palette entry 9's colour";
      EXPECT_EQ(r.form, 1);
  }
  EXPECT_EQ(r.alpha, 255);
}

INSTANTIATE_TEST_SUITE_P(Images, Pixels,
                         ::testing::Values(PixelImage{"icon", 4}, PixelImage{"8-bit", 8}, PixelImage{"24-bit", 24},
                                           PixelImage{"32-bit", 32}),
                         [](const auto& info) { return std::string(info.param.bits == 4 ? "icon" : "bits") +
                                                       std::to_string(info.param.bits); });

TEST_F(ImageSetters, IconPixelsAndMaskBits) {
  PixelRecord w{3, 0, 0xa, 0, 255, 0, 0};
  ASSERT_EQ(edit_bitmap_pixels(obj(kIcon), &w, 1, 1), 1);
  std::vector<uint8_t> icon = icon_bytes(kIcon);
  EXPECT_EQ(icon[126 + 1], 0x1a) << "(3, 0) is the low nibble of byte 1";
  EXPECT_EQ(icon[638] & 0x08, 0) << "mask cleared";
  // Colour -1 with mask 1: only the mask bit changes.
  PixelRecord m{3, 0, 0xffffffffu, 1, 255, 0, 0};
  ASSERT_EQ(edit_bitmap_pixels(obj(kIcon), &m, 1, 1), 1);
  icon = icon_bytes(kIcon);
  EXPECT_EQ(icon[126 + 1], 0x1a);
  EXPECT_EQ(icon[638], 0x08);
  EXPECT_EQ(m.colour, 0xau) << "the record receives the old colour";
  // With form bits the table colour comes with the index.
  PixelRecord r{3, 0, 0, 0, 0, 3, 0};
  ASSERT_EQ(edit_bitmap_pixels(obj(kIcon), &r, 1, 0), 1);
  EXPECT_EQ(r.colour & 0xff, 0xau);
  EXPECT_EQ(r.mask, 1);
}

TEST_F(ImageSetters, AlphaPlaneComesWithTheFirstTranslucentPixel) {
  const auto bmp = make_bmp(8, 8, 32);
  ASSERT_EQ(set_bitmap(tree_, kBitmap, 0, bmp.data(), int32_t(bmp.size())), 0);
  PixelRecord opaque{0, 0, 0xffffffffu, 0, 255, 0, 0};
  ASSERT_EQ(edit_bitmap_pixels(obj(kBitmap), &opaque, 1, 1), 1);
  EXPECT_EQ(record()->alpha_plane, nullptr);
  PixelRecord w{2, 3, 0x11223300, 0, 100, 0, 0};
  ASSERT_EQ(edit_bitmap_pixels(obj(kBitmap), &w, 1, 1), 1);
  ASSERT_NE(record()->alpha_plane, nullptr);
  PixelRecord r[] = {{2, 3, 0, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0, 0}};
  ASSERT_EQ(edit_bitmap_pixels(obj(kBitmap), r, 2, 0), 2);
  EXPECT_EQ(r[0].alpha, 100);
  EXPECT_EQ(r[0].colour, 0x11223300u);
  EXPECT_EQ(r[1].alpha, 255);
  // The pixel's own alpha byte stayed.
  const uint8_t* p = record()->pixels + 54 + 3 * 32 + 2 * 4;
  EXPECT_EQ(p[3], bmp[size_t(54 + 3 * 32 + 2 * 4 + 3)]);
}

TEST_F(ImageSetters, EightBitColoursMapToTheNearestEntry) {
  const auto bmp = make_bmp(8, 8, 8);
  ASSERT_EQ(set_bitmap(tree_, kBitmap, 0, bmp.data(), int32_t(bmp.size())), 0);
  PixelRecord w{1, 1, 0x80808000u, 0, 255, 0, 0};  // grey 128 is entry 128 of the grey table
  ASSERT_EQ(edit_bitmap_pixels(obj(kBitmap), &w, 1, 1), 1);
  EXPECT_EQ(record()->pixels[1078 + 8 + 1], 128);
  EXPECT_EQ(edit_bitmap_pixels(obj(kText), &w, 1, 1), -1);
  EXPECT_EQ(error_word, kErrPixelType);
}

TEST_F(ImageSetters, PixelsRequestWidensAndReadsBack) {
  auto put = [&](int i, int16_t x, int16_t y, int32_t colour, uint8_t mode) {
    uint8_t* p = bytes(8) + 12 * i;
    std::memset(p, 0, 12);
    std::memcpy(p, &x, 2), std::memcpy(p + 2, &y, 2), std::memcpy(p + 4, &colour, 4);
    p[8] = mode, p[9] = 255;
  };
  put(0, 4, 0, 0x5, 1);
  ASSERT_EQ(run(handlers::set_pixels, {tree_, kIcon, slot(8), 1, 1}), 1);
  put(0, 4, 0, 0, 0);
  ASSERT_EQ(run(handlers::set_pixels, {tree_, kIcon, slot(8), 1, 0}), 1);
  int32_t colour;
  std::memcpy(&colour, bytes(8) + 4, 4);
  EXPECT_EQ(colour, 5);
  EXPECT_EQ(bytes(8)[8], 0) << "mode 1 cleared the mask bit";
  EXPECT_EQ(run(handlers::set_pixels, {tree_, kIcon, slot(8), 0, 1}), -1);
}

// ---- Task icons and names ----

TEST_F(ImageSetters, TaskIconFromFiles) {
  struct Case {
    size_t size;
    bool kept;
  };
  char dir[] = "/tmp/taskiconXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const Case& c : {Case{766, true}, Case{767, false}}) {
    const std::string path = std::string(dir) + "/icon" + std::to_string(c.size);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> data(c.size, 0x3c);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    std::memcpy(bytes(8), path.c_str(), path.size() + 1);
    EXPECT_EQ(run(handlers::set_task_icon, {0, slot(8), 0, 0, 1}), 0) << c.size;
    size_t n = 0;
    const uint8_t* icon = task_icon(1, &n);
    EXPECT_EQ(icon != nullptr && n == 766, c.kept) << c.size;
    // A task behind a display link names no file of this machine.
    server_area().entry(1)->link_owner = 4242;
    EXPECT_EQ(run(handlers::set_task_icon, {0, slot(8), 0, 0, 1}), 0) << c.size;
    EXPECT_EQ(task_icon(1, &n), nullptr) << c.size;
    server_area().entry(1)->link_owner = -1;
    std::remove(path.c_str());
  }
  rmdir(dir);
  EXPECT_EQ(run(handlers::set_task_icon, {3, slot(8), 0, 0, 1}), -1);
  EXPECT_EQ(error_word, kErrTaskIconKind);
  EXPECT_EQ(run(handlers::set_task_icon, {1, 0, 0, 0, 1}), -1);
  EXPECT_EQ(error_word, kErrTaskIconData);
}

TEST_F(ImageSetters, TaskIconNameKeeps63Units) {
  std::u16string name(100, u'n');
  std::memcpy(bytes(8), name.c_str(), (name.size() + 1) * 2);
  EXPECT_EQ(run(handlers::set_task_iconname, {slot(8)}), 1);
  EXPECT_EQ(std::u16string(task_icon_name(1)), std::u16string(63, u'n'));
}

TEST_F(ImageSetters, BitmapNamesOnlyForBitmapsAndExistingFiles) {
  const char* missing = "/nonexistent/picture.bmp";
  std::memcpy(bytes(8), missing, std::strlen(missing) + 1);
  EXPECT_EQ(run(handlers::set_bitmap_name, {tree_, kBitmap, slot(8)}), -1);
  EXPECT_EQ(error_word, kErrBitmapFile);
  EXPECT_EQ(run(handlers::set_bitmap_name, {tree_, kButton, slot(8)}), -1);
  EXPECT_EQ(error_word, kErrNotBitmapObject);
  // A task behind a display link names no paths of this machine.
  server_area().entry(1)->link_owner = 4242;
  for (const char* name : {"../x", "/etc/passwd", "a\\b"}) {
    std::memcpy(bytes(8), name, std::strlen(name) + 1);
    EXPECT_EQ(run(handlers::set_bitmap_name, {tree_, kBitmap, slot(8)}), -1) << name;
    EXPECT_EQ(error_word, kErrBitmapFile) << name;
  }
  server_area().entry(1)->link_owner = -1;

  // A picture file that exists: the record takes its size and name.
  char dir[] = "/tmp/bitmapnameXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lamp.bmp";
  const auto bmp = make_bmp(12, 7, 24);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bmp.data(), 1, bmp.size(), f);
  std::fclose(f);
  std::memcpy(bytes(8), path.c_str(), path.size() + 1);
  EXPECT_EQ(run(handlers::set_bitmap_name, {tree_, kBitmap, slot(8)}), 0);
  EXPECT_EQ(record()->width, 12);
  EXPECT_EQ(record()->height, 7);
  EXPECT_STREQ(record()->file_name, path.c_str());
  std::remove(path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

// ---- Images from elsewhere ----

TEST_F(ImageSetters, IconFromRefusals) {
  struct Case {
    const char* what;
    int32_t number, resource, source, id;
    int32_t error;
  };
  const Case cases[] = {
      {"missing pool item", kIcon, -1, QE_ICON_POOL, 77, 0x10108414},
      {"bitmap from an object", kBitmap, -1, tree_, kIcon, 0x10109114},
      {"text object", kText, -1, QE_ICON_POOL, kPoolId, 0x10108c02},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(handlers::set_icon_from, {tree_, c.number, c.resource, c.source, c.id, -1}), -1) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
  }
}

TEST_F(ImageSetters, IconFromThePoolRefersToIt) {
  const int32_t icons_before = rsc().icon_count;
  const auto other = icon_bytes(kOtherIcon);
  set_icon_bytes(kOtherIcon, make_icon(0x77));
  ASSERT_EQ(run(handlers::set_icon_from, {tree_, kIcon, -1, QE_ICON_POOL, kPoolId, -1}), 0);
  EXPECT_EQ(obj(kIcon)->attr & kAttrImageFromPool, kAttrImageFromPool);
  EXPECT_EQ(obj(kIcon)->structur, kPoolId);
  EXPECT_EQ(rsc().icon_count, icons_before - 1) << "its own record is gone";
  EXPECT_EQ(icon_bytes(kIcon), make_icon(0x22));
  EXPECT_EQ(icon_bytes(kOtherIcon), make_icon(0x77)) << "a later icon still finds its image";

  // From an object the image is copied.
  ASSERT_EQ(run(handlers::set_icon_from, {tree_, kIcon, -1, tree_, kOtherIcon, -1}), 0);
  EXPECT_EQ(obj(kIcon)->attr & kAttrImageFromPool, 0u);
  EXPECT_EQ(icon_bytes(kIcon), make_icon(0x77));
  // A task without an icon gives 766 bytes of 0xff, no image of a known
  // size: the object gets the empty icon.
  ASSERT_EQ(run(handlers::set_icon_from, {tree_, kIcon, -1, -5, 3, -1}), 0);
  std::vector<uint8_t> empty(766, 0);
  init_icon_image(empty.data());
  EXPECT_EQ(icon_bytes(kIcon), empty);
}

// Another resource made current and this one again: the record removed and
// the count lowered stay so, and no entry is left pointing at a freed image.
TEST_F(ImageSetters, IconRecordsRemovedStaySoAcrossResourceChanges) {
  const int32_t mine = current_rsc();
  const int32_t icons_before = rsc().icon_count;
  set_icon_bytes(kOtherIcon, make_icon(0x77));
  ASSERT_EQ(run(handlers::set_icon_from, {tree_, kIcon, -1, QE_ICON_POOL, kPoolId, -1}), 0);
  ASSERT_GE(make_rsc("elsewhere"), 0);
  ASSERT_EQ(rs_change(mine), mine);
  EXPECT_EQ(rsc().icon_count, icons_before - 1);
  EXPECT_EQ(icon_bytes(kOtherIcon), make_icon(0x77));
  for (int32_t i = 0; i + 1 < rsc().icon_count; ++i)
    for (int32_t k = i + 1; k < rsc().icon_count; ++k)
      EXPECT_NE(rsc().icons[i].data, rsc().icons[k].data) << i << " and " << k << " share one image";
}

// A record added (and its table grown past its room) while current survives
// a change of resource as well.
TEST_F(ImageSetters, IconRecordsAddedStaySoAcrossResourceChanges) {
  const int32_t mine = current_rsc();
  const int32_t before = rsc().icon_count;
  for (int i = 0; i < 20; ++i) ASSERT_GE(add_icon_entry(), 0);
  const icon_entry* table = rsc().icons;
  ASSERT_GE(make_rsc("elsewhere"), 0);
  ASSERT_EQ(rs_change(mine), mine);
  EXPECT_EQ(rsc().icon_count, before + 20);
  EXPECT_EQ(rsc().icons, table);
}

// A blank entry of another resource is no missing one: the icon is emptied.
TEST_F(ImageSetters, BlankPoolEntryOfAnotherResourceGivesTheEmptyIcon) {
  constexpr int32_t kBlankId = 6;
  const int32_t first = current_rsc();
  ASSERT_EQ(add_pool_entry(QE_ICON_POOL, kBlankId, "blank"), kBlankId);
  ASSERT_GE(make_rsc("second"), 0);
  const int32_t t = make_tree({QE_ICON});
  ASSERT_EQ(run(handlers::set_icon_from, {t, 0, first, QE_ICON_POOL, kBlankId, -1}), 0);
  obj_rec* o = find_obj(t, 0);
  EXPECT_EQ(o->attr & kAttrImageFromPool, 0u);
  std::vector<uint8_t> empty(766, 0);
  init_icon_image(empty.data());
  const uint8_t* p = get_obj_image(o);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 766), empty);
  // An entry that is not there at all still is an error.
  EXPECT_EQ(run(handlers::set_icon_from, {t, 0, first, QE_ICON_POOL, 77, -1}), -1);
  EXPECT_EQ(error_word, 0x10108414);
}

TEST_F(ImageSetters, BitmapOfAnotherResourceRefersToThePool) {
  const int32_t first = current_rsc();
  ASSERT_GE(make_rsc("second"), 0);
  const int32_t t = make_tree({QE_BITMAP});
  ASSERT_EQ(run(handlers::set_icon_from, {t, 0, first, QE_ICON_POOL, kPoolId, -1}), 0);
  obj_rec* o = find_obj(t, 0);
  EXPECT_EQ(o->attr & kAttrImageFromPool, kAttrImageFromPool);
  EXPECT_EQ(o->text, kPoolId);
  EXPECT_EQ(o->active_color, first);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

TEST_F(ImageSetters, GlobalImageBlockReadsBack) {
  const auto block = make_bmp(6, 2, 24, 3);
  ASSERT_EQ(set_bitmap(-8, 0, 6, block.data(), int32_t(block.size())), 0);
  std::memset(bytes(8), 0, block.size());
  ASSERT_EQ(run(handlers::get_bitmap, {-8, 0, 6 << 24, slot(8)}), int32_t(block.size()));
  EXPECT_EQ(std::vector<uint8_t>(bytes(8), bytes(8) + block.size()), block);
}

TEST_F(ImageSetters, BoxVectorObjectTakenReplacedAndRemoved) {
  // An empty object: the 52-byte header of a 120 x 80 box and nothing else.
  const int32_t header[13] = {1, 52, 0, -79, 120, 80, 0, 0, 0, 0, 0, 0, 0};
  gbox_rec* box = gbox_of_object(obj(kBox));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(set_bitmap(tree_, kBox, 6, header, int32_t(sizeof header)), 0);
  void* const taken = box->vector_object;
  ASSERT_NE(taken, nullptr);
  // Data that are no vector object leave the one there.
  const char alien[60] = "not a vector object";
  EXPECT_EQ(set_bitmap(tree_, kBox, 6, alien, int32_t(sizeof alien)), -1);
  EXPECT_EQ(box->vector_object, taken);
  // No data remove it: a box without content.
  EXPECT_EQ(set_bitmap(tree_, kBox, 6, nullptr, 0), 0);
  EXPECT_EQ(box->vector_object, nullptr);
  EXPECT_EQ(set_bitmap(tree_, kBox, 6, nullptr, 0), 0) << "a box without one stays so";
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

// One animation entry: name, group, kind and an int32 value, in either byte order.
void add_entry(std::vector<uint8_t>& data, const char* name, int32_t kind, int32_t value, bool swapped,
               int32_t length = 4) {
  std::vector<uint8_t> e(44 + 4, 0);
  std::memcpy(e.data(), name, std::strlen(name));
  uint32_t words[4] = {uint32_t(-1), uint32_t(kind), uint32_t(length), uint32_t(value)};
  for (uint32_t& w : words)
    if (swapped) w = __builtin_bswap32(w);
  std::memcpy(e.data() + 32, words, sizeof words);
  data.insert(data.end(), e.begin(), e.end());
}

class Animations : public ImageSetters {
 protected:
  void SetUp() override {
    ImageSetters::SetUp();
    gbox_rec* r = gbox_of_object(obj(kBox));
    ASSERT_NE(r, nullptr);
    auto* elements = static_cast<vector_element*>(mem_alloc(2 * sizeof(vector_element)));
    elements[0] = {QE_GPOS, 0, 0, 0, 5, 6};
    elements[1] = {QE_GLINE, 0, 0, 0, 50, 60};
    r->elements = elements;
    r->element_count = 2;
    auto* entries = static_cast<gbox_name_entry*>(mem_alloc(2 * sizeof(gbox_name_entry)));
    entries[0].name = mem_strdup("lamp");
    entries[1].name = mem_strdup("pump");
    entries[1].element_index = 1;
    r->entries = entries;
    r->entry_count = 2;
    r->search_size = 4;  // the name search's power of two above the count
  }
  gbox_name_entry& entry(int i) { return gbox_of_object(obj(kBox))->entries[i]; }
};

TEST_F(Animations, EntriesInEitherByteOrderCountTheirChanges) {
  for (bool swapped : {false, true}) {
    const int32_t colour = swapped ? 9 : 7;
    std::vector<uint8_t> data;
    add_entry(data, "lamp", 1, colour, swapped);
    add_entry(data, "lamp", 1, colour, swapped);  // the same again changes nothing
    add_entry(data, "pump", 2, colour, swapped);
    add_entry(data, "nobody", 1, colour, swapped);
    EXPECT_EQ(set_bitmap(tree_, kBox, 8, data.data(), int32_t(data.size())), 2) << swapped;
    EXPECT_EQ(entry(0).attrs.fill & 0xff, colour) << swapped;
    EXPECT_EQ(entry(1).attrs.line & 0xff, colour) << swapped;
  }
}

TEST_F(Animations, AnEntryRunningPastTheDataEndsThem) {
  std::vector<uint8_t> data;
  add_entry(data, "lamp", 1, 3, false);
  add_entry(data, "pump", 1, 4, false, 0x100000);
  EXPECT_EQ(set_bitmap(tree_, kBox, 8, data.data(), int32_t(data.size())), 1);
  EXPECT_NE(entry(1).attrs.fill & 0xff, 4);
}

}  // namespace
}  // namespace qe::test
