// set_bitmap kinds besides whole pictures on a resource built in this process:
// the blocks over a bitmap's picture, vector objects drawn into pictures,
// graphic boxes, lines, icon-list items and pictures named by module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/modules.h"
#include "server/core/memory.h"
#include "server/objects/image_setters.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/pictures/object_images.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/render/pictures/picture_fixtures.h"

namespace qe::test {
namespace {

enum : int32_t { kBitmap = 0, kBox, kLine, kList };

// A w x h picture at `bits` whose pixel bytes count up from seed.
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
  for (size_t i = size_t(offset); i < b.size(); ++i) b[i] = uint8_t(i + size_t(seed));
  return b;
}

class ImageKinds : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("kinds"), 0);
    tree_ = make_tree({QE_BITMAP, QE_G_BOX, QE_H_LINE, QE_I_BOX});
    ASSERT_GE(tree_, 0);
    forget_drawing();
  }

  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }
  image_rec* record() { return bitmap_object_record(obj(kBitmap)); }
  gbox_rec* box() { return gbox_of_object(obj(kBox)); }
  int32_t set(int32_t n, int32_t kind, const std::vector<uint8_t>& data) {
    error_word = -1;
    return set_bitmap(tree_, n, kind, data.data(), int32_t(data.size()));
  }
  size_t drawn() const { return redraw_requests().size() + size_t(obj_draws_asked); }
  void forget_drawing() {
    redraw_requests().clear();
    obj_draws_asked = 0;
  }

  int32_t tree_ = -1;
};

// ---- Bitmap objects ----

TEST_F(ImageKinds, BlocksOverAPictureCoverItWhole) {
  ASSERT_EQ(set(kBitmap, 0, make_bmp(8, 4, 24)), 0);
  struct Case {
    int32_t kind;
    size_t least;  // what readers of the block take
    uint8_t fill;  // what was not sent reads as
  };
  const Case cases[] = {{1, 8 * 4, 255}, {2, 8 * 4 / 8 + 1, 0},
                        {3, 8 * 4 / 8 + 1, 0}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> sent = {1, 2};
    ASSERT_EQ(set(kBitmap, c.kind, sent), 0) << c.kind;
    const uint8_t* block = c.kind == 1 ? record()->byte_map : record()->masks[c.kind - 2];
    ASSERT_NE(block, nullptr) << c.kind;
    EXPECT_EQ(block[0], 1) << c.kind;
    EXPECT_EQ(block[1], 2) << c.kind;
    EXPECT_EQ(block[c.least - 1], c.fill) << c.kind;
  }
  // A new picture has other sizes: the blocks go with the old one.
  ASSERT_EQ(set(kBitmap, 0, make_bmp(16, 16, 24)), 0);
  EXPECT_EQ(record()->byte_map, nullptr);
  EXPECT_EQ(record()->masks[0], nullptr);
  EXPECT_EQ(record()->masks[1], nullptr);
}

TEST_F(ImageKinds, VectorObjectBecomesAPictureOfItsBoxSize) {
  PictureWindow window;
  const auto vo = vector_fixture(40, 30, {vector_element{QE_GRECT, 0, 0, 0, 4, 4}});
  ASSERT_EQ(set(kBitmap, 6, vo), 0);
  EXPECT_EQ(record()->width, 40);
  EXPECT_EQ(record()->height, 30);
  ASSERT_NE(record()->pixels, nullptr);
  EXPECT_EQ(record()->pixels[28], 32) << "32 bits per pixel";
  EXPECT_EQ(drawn(), 1u);

  // Data that are no vector object, or one whose box would cost gigabytes, leave the picture.
  const uint8_t* kept = record()->pixels;
  for (const auto& data : {std::vector<uint8_t>(80, 0x41), vector_fixture(30000, 30000, {})}) {
    EXPECT_EQ(set(kBitmap, 6, data), -1);
    EXPECT_EQ(error_word & 0xff, 10);
    EXPECT_EQ(record()->pixels, kept);
  }
}

TEST_F(ImageKinds, NamedModulePictureRedrawsOnlyWhenItChanged) {
  const std::string name = "kinds_picture";
  auto bmp = make_bmp(12, 6, 32, 1);
  qe_free_shared_memory(name.c_str());
  auto* view = static_cast<uint8_t*>(qe_create_shared_memory(name.c_str(), long(bmp.size()), 0));
  ASSERT_NE(view, nullptr);
  std::memcpy(view, bmp.data(), bmp.size());
  auto send = [&] {
    forget_drawing();
    return set_bitmap(tree_, kBitmap, 0x10000000, name.c_str(), -int32_t(bmp.size()));
  };
  ASSERT_EQ(send(), 0);
  EXPECT_EQ(record()->width, 12);
  EXPECT_EQ(record()->height, 6);
  EXPECT_NE(obj(kBitmap)->attr & QE_USE_SHAREDMEMORY, 0u);
  EXPECT_EQ(drawn(), 1u);
  EXPECT_EQ(send(), 0);
  EXPECT_EQ(drawn(), 0u) << "the same picture again";
  // Two pixels swapped keep every byte sum of the block; the picture changed all the same.
  std::swap(view[60], view[64]);
  EXPECT_EQ(send(), 0);
  EXPECT_EQ(drawn(), 1u);
  qe_shared_memory_close(name.c_str());
  qe_free_shared_memory(name.c_str());
}

// ---- Graphic boxes and lines ----

TEST_F(ImageKinds, GraphicBoxKinds) {
  const auto bmp = make_bmp(10, 5, 24);
  ASSERT_EQ(set(kBox, 0, bmp), 0);
  ASSERT_NE(box()->picture, nullptr);
  EXPECT_EQ(box()->picture->width, 10);
  EXPECT_EQ(box()->picture->height, 5);
  EXPECT_EQ(std::vector<uint8_t>(box()->picture->pixels, box()->picture->pixels + bmp.size()), bmp);
  forget_drawing();
  ASSERT_EQ(set(kBox, 0, bmp), 0);
  EXPECT_EQ(drawn(), 0u) << "the same picture again";

  std::vector<uint8_t> extra(600);
  for (size_t i = 0; i < extra.size(); ++i) extra[i] = uint8_t(i);
  ASSERT_EQ(set(kBox, 20, extra), 0);
  ASSERT_NE(box()->extra, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(box()->extra, box()->extra + 500), std::vector<uint8_t>(extra.begin(), extra.begin() + 500));
  EXPECT_EQ(set(kBox, 20, {}), 1) << "size 0 frees the extra block";
  EXPECT_EQ(box()->extra, nullptr);

  EXPECT_EQ(set(kBox, 12, bmp), -1);
  EXPECT_EQ(error_word, kErrImageCombination);
}

TEST_F(ImageKinds, GraphicBoxTakesAVectorObject) {
  auto* own = static_cast<vector_element*>(mem_alloc(sizeof(vector_element)));
  *own = {QE_GPOS, 0, 0, 0, 1, 1};
  box()->elements = own;
  box()->element_count = 1;
  obj(kBox)->attr |= kAttrVectorFromPool;
  const auto vo = vector_fixture(20, 10, {vector_element{QE_GPOS, 0, 0, 0, 2, 2}, vector_element{QE_GRECT, 0, 0, 0, 4, 4}});
  ASSERT_EQ(set(kBox, 6, vo), 0);
  auto* parsed = static_cast<vector_object*>(box()->vector_object);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->box_width, 20);
  ASSERT_EQ(parsed->list_count, 1);
  EXPECT_EQ(parsed->lists[0].count, 2);
  EXPECT_EQ(box()->elements, nullptr) << "its own elements would hide the object's";
  EXPECT_EQ(obj(kBox)->attr & kAttrVectorFromPool, 0u);
  EXPECT_EQ(drawn(), 1u);

  EXPECT_EQ(set(kBox, 6, std::vector<uint8_t>(60, 0x33)), -1);
  EXPECT_EQ(box()->vector_object, parsed) << "data that are no vector object change nothing";
}

TEST_F(ImageKinds, ImageElementsTakeTheirData) {
  auto* old = static_cast<uint8_t*>(mem_alloc(8));
  auto* elements = static_cast<vector_element*>(mem_alloc(2 * sizeof(vector_element)));
  elements[0] = {QE_GPOS, 0, 0, 0, 5, 6};
  elements[1] = {QE_GBITMAP_MEM, 0, 0, 0, qe_vector_handle_add(old), 8};
  box()->elements = elements;
  box()->element_count = 2;
  const auto bmp = make_bmp(4, 4, 24, 9);
  constexpr int32_t kElement = int32_t(0x80000000u);
  ASSERT_EQ(set(kBox, kElement | 1, bmp), 0);
  EXPECT_EQ(elements[1].value2, int32_t(bmp.size()));
  const auto* data = static_cast<const uint8_t*>(qe_vector_handle_ptr(elements[1].value1));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(data, data + bmp.size()), bmp);

  struct Case {
    const char* what;
    int32_t kind;
  };
  for (const Case& c : {Case{"no image element", kElement | 0}, Case{"past the elements", kElement | 2},
                        Case{"kind -1", -1}}) {
    EXPECT_EQ(set(kBox, c.kind, bmp), -1) << c.what;
    EXPECT_EQ(error_word, kErrImageCombination) << c.what;
  }
}

TEST_F(ImageKinds, LinesTakeOnlyAnimationEntries) {
  std::vector<uint8_t> entry(48, 0);
  std::memcpy(entry.data(), "lamp", 4);
  entry[40] = 4;
  EXPECT_EQ(set(kLine, 8, entry), 0) << "a line names no elements";
  EXPECT_EQ(set(kLine, 0, make_bmp(4, 4, 24)), -1);
  EXPECT_EQ(error_word, kErrImageCombination);
}

// ---- Icon lists ----

TEST_F(ImageKinds, IconListItemImages) {
  int32_t lists = 0;
  ltext_rec& t = ltext_table(&lists)[obj(kList)->structur];
  t.lines = static_cast<char16_t**>(mem_alloc(3 * long(sizeof(char16_t*))));
  for (int k = 0; k < 3; ++k) t.lines[k] = mem_wcsdup(u"item");
  t.line_count = 3;
  const std::vector<uint8_t> image(766, 0x5c);
  error_word = -1;
  ASSERT_EQ(set_bitmap(tree_, kList | 2 << 16, 12, image.data(), 766), 0);
  ASSERT_GE(t.item_image_count, 3);
  ASSERT_NE(t.item_images[2], nullptr);
  EXPECT_EQ(std::vector<uint8_t>(t.item_images[2], t.item_images[2] + 766), image);
  EXPECT_EQ(t.item_images[0], nullptr);
  EXPECT_EQ(set_bitmap(tree_, kList | 3 << 16, 12, image.data(), 766), -1) << "past the items";
  EXPECT_EQ(error_word, kErrImageCombination);
}

}  // namespace
}  // namespace qe::test
