// Pictures of picture elements: every kind of data decoded or refused, the
// decoded picture kept in its element within the bound and given back, and
// names and resources that must not reach a picture.
#include "server/vector/gbox/element_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/gbox_images.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_stream.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/vector/gbox/gbox_picture_data.h"

namespace qe {
namespace {

using test::Bytes;

TEST(ElementImages, EveryKindOfDataDecodesAndDamagedDataIsRefused) {
  const Bytes bmp24 = test::bmp_file(5, 3, 24);
  Bytes png = test::converted(bmp24, false);
  ASSERT_FALSE(png.empty());
  Bytes png_cut(png.begin(), png.begin() + long(png.size() / 2));
  Bytes rows_missing = bmp24;
  rows_missing.resize(rows_missing.size() - 10);
  Bytes garbage(300);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  struct Case {
    const char* name;
    Bytes data;
    bool compressed;
    int32_t width, height;  // 0: refused
  };
  const Case cases[] = {
      {"BMP", bmp24, false, 5, 3},
      {"8-bit BMP", test::bmp_file(4, 2, 8), false, 4, 2},
      {"PNG", png, false, 5, 3},
      {"JPEG", test::converted(bmp24, true), false, 5, 3},
      {"gzip BMP, whatever its size word says", test::gzip_of(bmp24), false, 5, 3},
      {"LZW BMP", test::lzw_of(bmp24), true, 5, 3},
      {"icon file", test::icon_file(4, 4), false, 4, 4},
      {"PNG cut short", png_cut, false, 0, 0},
      {"BMP with rows missing", rows_missing, false, 0, 0},
      {"garbage", garbage, false, 0, 0},
      {"too short to tell its type", Bytes(10, 'B'), false, 0, 0},
      {"LZW garbage", Bytes(200, 0x5a), true, 0, 0},
      {"gzip garbage", Bytes{0x1f, 0x8b, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* out = decode_element_picture(c.data.data(), int64_t(c.data.size()), c.compressed, 64, 64);
    EXPECT_EQ(test::bmp_size_of(out), std::make_pair(c.width, c.height));
    mem_free(out);
  }
  // No data, or no size to make it for, decode nothing.
  EXPECT_EQ(decode_element_picture(png.data(), 0, false, 64, 64), nullptr);
  EXPECT_EQ(decode_element_picture(png.data(), int64_t(png.size()), false, 0, 64), nullptr);
}

// A BITMAP_MEM element with PNG data of its own, as set_bitmap leaves it.
class PictureElement : public ::testing::Test {
 protected:
  void SetUp() override {
    png_ = test::converted(test::bmp_file(6, 4, 24), false);
    ASSERT_FALSE(png_.empty());
    e_ = make();
    data_ = static_cast<uint8_t*>(qe_vector_handle_ptr(e_.value1));
    baseline_ = decoded_image_bytes();
  }
  void TearDown() override {
    free_gbox_image(&e_);
    set_gbox_image_cache_limit(kImageCacheLimit);
  }
  vector_element make() const {
    void* block = qe_alloc(long(png_.size()));
    std::memcpy(block, png_.data(), png_.size());
    return vector_element{uint8_t(kVBitmapMem), 0, 0, 0, qe_vector_handle_add(block), int32_t(png_.size())};
  }
  Bytes png_;
  vector_element e_{};
  uint8_t* data_ = nullptr;
  int64_t baseline_ = 0;
};

TEST_F(PictureElement, DecodedOnceKeptInTheElementAndDecodedAgainWhenFresh) {
  const int64_t before = gbox_image_decodes();
  element_image a, b, c;
  ASSERT_TRUE(bitmap_mem_image(&e_, 64, 64, true, false, &a));
  EXPECT_EQ(test::bmp_size_of(a.bmp), std::make_pair(6, 4));
  EXPECT_EQ(a.owned, nullptr);  // the element keeps it
  EXPECT_EQ(e_.value2, 0);
  EXPECT_GT(decoded_image_bytes(), baseline_);
  ASSERT_TRUE(bitmap_mem_image(&e_, 64, 64, true, false, &b));
  EXPECT_EQ(b.bmp, a.bmp);
  EXPECT_EQ(gbox_image_decodes(), before + 1);
  ASSERT_TRUE(bitmap_mem_image(&e_, 64, 64, true, true, &c));
  EXPECT_EQ(gbox_image_decodes(), before + 2);
  release_element_image(&a), release_element_image(&b), release_element_image(&c);
  // Given back, the element holds the data it was sent.
  restore_element_image(&e_);
  EXPECT_EQ(qe_vector_handle_ptr(e_.value1), data_);
  EXPECT_EQ(e_.value2, int32_t(png_.size()));
  EXPECT_EQ(decoded_image_bytes(), baseline_);
}

TEST_F(PictureElement, BeyondTheBoundOrFromAForeignArrayAPictureLastsOneDrawing) {
  for (const bool bounded : {true, false}) {
    SCOPED_TRACE(bounded ? "bound reached" : "not to be kept");
    set_gbox_image_cache_limit(bounded ? 0 : kImageCacheLimit);
    const int64_t before = gbox_image_decodes();
    for (int round = 0; round < 2; ++round) {
      element_image a;
      ASSERT_TRUE(bitmap_mem_image(&e_, 64, 64, bounded, false, &a));
      EXPECT_NE(a.owned, nullptr);
      EXPECT_EQ(e_.value2, int32_t(png_.size()));
      release_element_image(&a);
    }
    EXPECT_EQ(gbox_image_decodes(), before + 2);
  }
}

TEST_F(PictureElement, DataWithoutASizeTakesItsWholeBlock) {
  e_.value2 = 0;
  element_image a;
  ASSERT_TRUE(bitmap_mem_image(&e_, 64, 64, true, false, &a));
  EXPECT_EQ(test::bmp_size_of(a.bmp), std::make_pair(6, 4));
  restore_element_image(&e_);
  EXPECT_EQ(qe_vector_handle_ptr(e_.value1), data_);
  EXPECT_EQ(e_.value2, 0);
}

TEST_F(PictureElement, FreeingTheElementsFreesTheirDecodedPictures) {
  auto* array = static_cast<vector_element*>(qe_alloc(2 * long(sizeof(vector_element))));
  array[0] = make(), array[1] = make();
  for (int i = 0; i < 2; ++i) {
    element_image a;
    ASSERT_TRUE(bitmap_mem_image(&array[i], 64, 64, true, false, &a));
  }
  EXPECT_GT(decoded_image_bytes(), baseline_);
  free_gbox_elements(array, 2);
  EXPECT_EQ(decoded_image_bytes(), baseline_);
}

TEST(ElementImages, FileNamesOutsideThePictureFoldersAreNotLoaded) {
  for (const char* name : {"/etc/passwd", "../secret.bmp", "pictures/../../secret.bmp", ""}) {
    SCOPED_TRACE(name);
    vector_element e{uint8_t(kVBitmap), 0, 0, 0, payload_copy(name, std::strlen(name) + 1), 0};
    const int64_t before = gbox_image_decodes();
    element_image out;
    EXPECT_FALSE(bitmap_file_image(&e, true, false, &out));
    EXPECT_EQ(gbox_image_decodes(), before);
    EXPECT_EQ(e.value2, 0);
    free_gbox_image(&e);
  }
}

TEST(ElementImages, BitmapFromAResourceNotLoadedIsSkippedLeavingTheErrorWord) {
  const int32_t current = current_rsc();
  error_word = 0x1234;
  // Resource 7, the bitmap pool, picture 3.
  const vector_element e{uint8_t(kVBitmapFrom), 0, 0, 0, int32_t(7u << 24 | 0xfcu << 16 | 3u), 0};
  element_image out;
  EXPECT_FALSE(bitmap_from_image(e, &out));
  EXPECT_EQ(error_word, 0x1234);
  EXPECT_EQ(current_rsc(), current);
  error_word = 0;
}

// A picture of another resource's bitmap pool, while the box's resource is current.
class BitmapFrom : public test::ObjectModel {};

TEST_F(BitmapFrom, AnotherResourcesPoolPictureLeavesResourceAndErrorWordAsTheyWere) {
  const int32_t other = make_rsc("other");
  ASSERT_GE(other, 0);
  const int32_t id = add_pool_entry(QE_BITMAP_POOL, -1, nullptr);
  pool_entry* entry = find_pool_item(QE_BITMAP_POOL, id);
  ASSERT_NE(entry, nullptr);
  const Bytes stored = test::bmp_file(3, 2, 24);
  entry->data = qe_alloc(long(stored.size()));
  std::memcpy(entry->data, stored.data(), stored.size());
  entry->size = int32_t(stored.size());
  save_rsc_globals();
  const int32_t own = make_rsc("own");
  ASSERT_GE(own, 0);
  ASSERT_EQ(current_rsc(), own);
  const vector_element e{uint8_t(kVBitmapFrom), 0, 0, 0,
                         int32_t(uint32_t(other) << 24 | (uint32_t(QE_BITMAP_POOL) & 0xff) << 16 | uint32_t(id)), 0};
  struct Case {
    const char* name;
    int32_t error;
  };
  for (const Case& c : {Case{"no error before", 0}, Case{"an error before", 0x0d194a02}}) {
    SCOPED_TRACE(c.name);
    error_word = c.error;
    element_image picture;
    ASSERT_TRUE(bitmap_from_image(e, &picture));
    EXPECT_EQ(test::bmp_size_of(picture.bmp), std::make_pair(3, 2));
    EXPECT_EQ(current_rsc(), own);
    EXPECT_EQ(error_word, c.error);
    release_element_image(&picture);
  }
  EXPECT_EQ(entry->ref_count, 0);  // each drawing gave its reference back
  // An id the pool lacks: nothing, and still nothing changed.
  error_word = 0;
  const vector_element missing{e.code, 0, 0, 0, int32_t(uint32_t(e.value1) ^ 0x7fffu), 0};
  element_image none;
  EXPECT_FALSE(bitmap_from_image(missing, &none));
  EXPECT_EQ(current_rsc(), own);
  EXPECT_EQ(error_word, 0);
}

}  // namespace
}  // namespace qe
