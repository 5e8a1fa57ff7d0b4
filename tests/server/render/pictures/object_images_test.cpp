// Private copies of the images of pool entries and objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "library/core/modules.h"
#include "server/objects/trees.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/object_images.h"
#include "server/render/pictures/vector_images.h"
#include "server/core/design_load.h"
#include "server/render/icon_records.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/render/pictures/bmp_fixture.h"
#include "tests/server/render/pictures/picture_fixtures.h"

namespace qe::test {
namespace {

class ObjectImages : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("pictures"), 0);
  }
  // A pool entry holding a heap copy of `bytes`, stored with `size`; its id.
  static int32_t pool_entry_of(int32_t kind, const std::vector<uint8_t>& bytes, int32_t size) {
    const int32_t id = add_pool_entry(kind, -1, nullptr);
    pool_entry* e = find_pool_item(kind, id);
    auto* data = static_cast<uint8_t*>(qe_alloc(long(bytes.size())));
    std::memcpy(data, bytes.data(), bytes.size());
    e->data = data;
    e->size = size;
    save_rsc_globals();
    return id;
  }
  PictureWindow window;  // a screen for the vector pool's rendering
};

TEST_F(ObjectImages, PoolEntriesAndObjectsThatReferToThem) {
  std::vector<uint8_t> icon(768);
  for (size_t i = 0; i < icon.size(); ++i) icon[i] = uint8_t(i * 13);
  const int32_t icon_id = pool_entry_of(QE_ICON_POOL, icon, 0);  // size 0: 768 bytes
  const std::vector<uint8_t> vo = vector_fixture(32, 32, {vector_element{QE_GRECT, 0, 0, 0, 4, 4}});
  const int32_t vector_id = pool_entry_of(QE_VECTOR_OBJECT_POOL, vo, int32_t(vo.size()));
  const int32_t tree = make_tree({QE_ICON, QE_ICON});
  obj_rec* from_icons = find_obj(tree, 0);
  from_icons->attr |= kAttrImageFromPool, from_icons->structur = int16_t(icon_id);
  obj_rec* from_vectors = find_obj(tree, 1);
  from_vectors->attr |= kAttrVectorFromPool, from_vectors->structur = int16_t(vector_id);

  struct Case {
    const char* name;
    int32_t kind, index;
    std::vector<uint8_t> want;
  } cases[] = {
      {"icon pool entry", QE_ICON_POOL, icon_id, icon},
      {"object with a pool icon", tree, 0, icon},
      {"object with a pool vector object", tree, 1, vo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long size = 0;
    uint8_t* copy = copy_object_image(c.kind, c.index, &size);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(size, long(c.want.size()));
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + size), c.want);
    mem_free(copy);
  }
  // The vector pool's entry comes as a 32 x 32 icon file.
  long size = 0;
  uint8_t* ico = copy_object_image(QE_VECTOR_OBJECT_POOL, vector_id, &size);
  ASSERT_NE(ico, nullptr);
  EXPECT_EQ(size, 62 + 32 * 32 * 4);
  EXPECT_EQ((std::vector<uint8_t>(ico, ico + 8)), (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 32, 32}));
  mem_free(ico);
}

TEST_F(ObjectImages, UnknownObjectsAndEntries) {
  long size = 3;
  EXPECT_EQ(copy_object_image(5, 12345, &size), nullptr);
  EXPECT_EQ(error_word, kErrNoImageObject);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(copy_object_image(QE_ICON_POOL, 999, &size), nullptr);
  EXPECT_EQ(copy_object_image(QE_VECTOR_OBJECT_POOL, 999, &size), nullptr);
}

// A BMP image whose headers claim more rows than its bytes hold.
std::vector<uint8_t> short_picture() {
  std::vector<uint8_t> bytes = bmp24(4, 4, std::vector<Rgb3>(16, Rgb3{1, 2, 3}));
  put32(bytes, 22, 400);
  return bytes;
}

TEST_F(ObjectImages, ReferencesFindTheirImageOrTheQuestionSymbol) {
  std::vector<uint8_t> icon(768, 0x5a);
  const int32_t icon_id = pool_entry_of(QE_ICON_POOL, icon, 0);
  const int32_t tree = make_tree({QE_ICON, QE_TEXT});
  obj_rec* with_pool_icon = find_obj(tree, 0);
  with_pool_icon->attr |= kAttrImageFromPool, with_pool_icon->structur = int16_t(icon_id);
  const uint8_t* pool_icon = static_cast<const uint8_t*>(find_pool_item(QE_ICON_POOL, icon_id)->data);
  const uint8_t* question = icon_slot_image(QE_SYMBOL_QUESTION);
  struct Case {
    const char* name;
    int32_t ref;
    const uint8_t* want;
    int32_t error;  // -1: left as it was
  } cases[] = {
      {"icon pool entry", pack_image_ref(icon_id, QE_ICON_POOL, kCurrentResource), pool_icon, -1},
      {"icon object", pack_image_ref(0, int8_t(tree), kCurrentResource), pool_icon, -1},
      {"system symbol", pack_image_ref(5, -1, kCurrentResource), icon_slot_image(5), -1},
      {"system symbol beyond the table", pack_image_ref(40, -1, kCurrentResource), question, -1},
      {"missing object", pack_image_ref(77, int8_t(tree), kCurrentResource), question, kErrImageNoObject},
      {"object without an image", pack_image_ref(1, int8_t(tree), kCurrentResource), question, kErrImageWrongType},
      {"missing pool entry", pack_image_ref(999, QE_ICON_POOL, kCurrentResource), question, -1},
      {"missing icon-table entry", 3, question, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error_word = -1;
    long size = 0;
    EXPECT_EQ(object_image(-1, c.ref, &size), c.want);
    EXPECT_GT(size, 0);
    if (c.error != -1) {
      EXPECT_EQ(error_word, c.error);
    }
  }
  const ImageRef r = unpack_image_ref(pack_image_ref(0x7fff, -128, 5));
  EXPECT_EQ(r.number, 0x7fff);
  EXPECT_EQ(r.kind, -128);
  EXPECT_EQ(r.resource, 5);
}

TEST_F(ObjectImages, PoolPicturesInMemoryAreUsedAsTheyStand) {
  const std::vector<uint8_t> bmp = bmp24(3, 2, std::vector<Rgb3>(6, Rgb3{9, 8, 7}));
  const int32_t in_memory = pool_entry_of(QE_BITMAP_POOL, bmp, int32_t(bmp.size()));
  const int32_t stored = pool_entry_of(QE_BITMAP_POOL, std::vector<uint8_t>(64, 0x42), 64);
  const std::vector<uint8_t> claims_more = short_picture();
  const int32_t too_short = pool_entry_of(QE_BITMAP_POOL, claims_more, int32_t(claims_more.size()));
  pool_entry* e = find_pool_item(QE_BITMAP_POOL, in_memory);
  const int32_t refs = pool_bitmap_refs;
  uint8_t* picture = get_object_bitmap(QE_BITMAP_POOL, in_memory, 0, nullptr);
  EXPECT_EQ(picture, e->data);
  EXPECT_EQ(e->bmp, e->data);
  EXPECT_EQ(e->ref_count, 1);
  EXPECT_EQ(pool_bitmap_refs, refs + 1);
  // Other stored data is read by the graphic-box loader, not there yet; a
  // picture claiming rows it does not hold is never used.
  EXPECT_EQ(get_object_bitmap(QE_BITMAP_POOL, stored, 0, nullptr), nullptr);
  EXPECT_EQ(get_object_bitmap(QE_BITMAP_POOL, too_short, 0, nullptr), nullptr);
  EXPECT_EQ(get_object_bitmap(QE_BITMAP_POOL, 999, 0, nullptr), nullptr);
  EXPECT_EQ(pool_bitmap_refs, refs + 1);
  release_bitmap_ref(picture);

  // A bitmap object of the pool takes the entry its text names.
  const int32_t tree = make_tree({QE_BITMAP});
  obj_rec* o = find_obj(tree, 0);
  o->structur = int16_t(add_image_rec());
  o->attr |= QE_USE_BITMAPPOOL, o->text = int16_t(in_memory);
  o->active_color = 200;  // no such resource: the current one
  EXPECT_EQ(get_object_bitmap(tree, 0, 0, nullptr), e->data);
  const image_rec& rec = rsc().images[o->structur];
  EXPECT_EQ(rec.pixels, e->data);
  EXPECT_EQ(rec.width, 3);
  EXPECT_EQ(rec.height, 2);
  EXPECT_TRUE(rec.flags & kImageLookedUp);
}

TEST_F(ObjectImages, CentredPicturesLargerThanTheAreaGetNegativeOffsets) {
  const int32_t tree = make_tree({QE_BITMAP, QE_TEXT});
  obj_rec* o = find_obj(tree, 0);
  o->structur = int16_t(add_image_rec());
  o->width = 100, o->height = 50;
  o->attr |= QE_NO_FRAME;
  image_rec& rec = rsc().images[o->structur];
  rec.width = 300, rec.height = 200;
  struct Case {
    uint32_t attr;
    int32_t x, y;
  } cases[] = {{QE_BITMAP_CENTRED, -100, -75},
               {QE_BITMAP_RT_ALIGNED, -200, -150},
               {QE_BITMAP_RB_ALIGNED, -200, 0},
               {QE_BITMAP_LT_ALIGNED, 0, -150},
               {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    o->attr = QE_NO_FRAME | c.attr;
    int32_t x = 1, y = 1, w = 0, h = 0;
    EXPECT_EQ(image_object_size(o, &x, &y, &w, &h), 0);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
  }
  int32_t x = 1, y = 1;
  EXPECT_EQ(image_object_size(find_obj(tree, 1), &x, &y, nullptr, nullptr), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(ObjectImages, LookupsThatFindNoPicture) {
  const int32_t tree = make_tree({QE_ICON, QE_TEXT, QE_BITMAP, QE_BITMAP});
  find_obj(tree, 0)->structur = 30;  // no such icon-table entry
  find_obj(tree, 2)->structur = 500;  // no such image record
  obj_rec* shared = find_obj(tree, 3);
  shared->structur = int16_t(add_image_rec());
  shared->attr |= QE_USE_SHAREDMEMORY;
  rsc().images[shared->structur].file_name = mem_strdup("NoSuchPicture");
  struct Case {
    const char* name;
    int32_t number, error;
  } cases[] = {
      {"missing object", 44, kErrBitmapNoRecord},
      {"icon without an image", 0, kErrBitmapNoSlot},
      {"object of another type", 1, kErrBitmapNoRecord},
      {"bitmap without a record", 2, kErrBitmapNoRecord},
      {"shared memory nobody made", 3, kErrBitmapNoShm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error_word = -1;
    image_rec* out = nullptr;
    EXPECT_EQ(get_object_bitmap(tree, c.number, 0, &out), nullptr);
    EXPECT_EQ(error_word, c.error);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(ObjectImages, SharedMemoryPicturesMustHoldTheRowsTheyClaim) {
  ASSERT_EQ(InitAppl(), 1);
  const std::vector<uint8_t> good = bmp24(3, 2, std::vector<Rgb3>(6, Rgb3{9, 8, 7}));
  const std::vector<uint8_t> bad = short_picture();
  for (auto [name, bytes] : {std::pair{"PictureGood", &good}, std::pair{"PictureShort", &bad}}) {
    auto* block = static_cast<uint8_t*>(qe_create_shared_memory(name, long(bytes->size()), 0));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, bytes->data(), bytes->size());
  }
  const int32_t tree = make_tree({QE_BITMAP, QE_BITMAP});
  for (int32_t n : {0, 1}) {
    obj_rec* o = find_obj(tree, n);
    o->structur = int16_t(add_image_rec());
    o->attr |= QE_USE_SHAREDMEMORY;
    rsc().images[o->structur].file_name = mem_strdup(n ? "PictureShort" : "PictureGood");
  }
  image_rec* out = nullptr;
  uint8_t* picture = get_object_bitmap(tree, 0, 0, &out);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(out, &rsc().images[find_obj(tree, 0)->structur]);
  EXPECT_TRUE(out->flags & kImageSharedModule);
  EXPECT_EQ(out->width, 3);
  close_bitmap_shm(out);
  EXPECT_EQ(out->pixels, nullptr);
  EXPECT_FALSE(out->flags & kImageSharedModule);

  error_word = -1;
  out = nullptr;
  EXPECT_EQ(get_object_bitmap(tree, 1, 0, &out), nullptr);
  EXPECT_EQ(error_word, kErrBitmapNoShm);
  // Drawn by name, the short one is refused as well.
  image_rec named{};
  named.file_name = const_cast<char*>("PictureShort");
  EXPECT_EQ(DrawBitmap(nullptr, 0, 0, nullptr, 1, 1, 1, &named, 15), -1);
  for (const char* name : {"PictureGood", "PictureShort"}) qe_free_shared_memory(name);
}

TEST_F(ObjectImages, ReleasingAResourceFreesItsConvertedIcons) {
  const std::vector<uint8_t> bmp = bmp24(4, 4, std::vector<Rgb3>(16, Rgb3{1, 2, 3}));
  long png_size = 0;
  void* png = qe_convert_bmp_to_png(bmp.data(), long(bmp.size()), &png_size, 0);
  ASSERT_NE(png, nullptr);
  auto blocks = [] {
    long n = -1;
    EXPECT_EQ(qe_alloc_check(nullptr, &n, nullptr, nullptr, nullptr, nullptr), 0);
    return n;
  };
  // A resource whose only icon is a PNG, shown once (a converted copy made)
  // and released; a second round must end where the first did.
  auto round = [&] {
    const int32_t n = make_rsc("converted");
    ASSERT_GE(n, 0);
    RscGlobals& g = rsc();
    ASSERT_NE(g.icons, nullptr);  // a new resource's empty icon table
    auto* data = static_cast<uint8_t*>(qe_alloc(png_size));
    std::memcpy(data, png, size_t(png_size));
    g.icons[0] = {32, 32, int32_t(png_size), data};
    g.icon_count = 1;
    save_rsc_globals();
    long size = 0;
    const uint8_t* shown = object_image(n, 0, &size);
    EXPECT_NE(shown, data);
    EXPECT_EQ(size, 54 + 32 * 32 * 4);
    EXPECT_EQ(window.window().image_cache_count, 1);
    ASSERT_EQ(rs_free(n, 1), 1);  // freed
    EXPECT_EQ(window.window().image_cache_count, 0);
  };
  round();
  const long after_first = blocks();
  round();
  EXPECT_EQ(blocks(), after_first);
  qe_free(png);
}

}  // namespace
}  // namespace qe::test
