// Private copies of the images of pool entries and objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/pools.h"
#include "server/objects/resources.h"
#include "server/render/pictures/vector_images.h"
#include "tests/server/objects/object_fixture.h"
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

}  // namespace
}  // namespace qe::test
