// The image, icon and graphic-box queries on a resource built in this process;
// each call runs as task 1's request with its buffers in task 1's module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/vectors/element_list_block.h"
#include "library/vectors/graphic.h"
#include "library/vectors/vector.h"
#include "server/core/design_load.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/objects/area_rec.h"
#include "server/objects/gbox_images.h"
#include "server/objects/object_fonts.h"
#include "server/objects/window_areas.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kBitmap = 0, kText, kIcon, kButton, kBox, kPlainBitmap };
constexpr int32_t kPoolIcon = 5, kVectorEntry = 6;
constexpr int32_t kFormat6 = 6 << 24, kFormat9 = 9 << 24;

std::vector<uint8_t> pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + seed);
  return v;
}

uint8_t* heap_copy(const std::vector<uint8_t>& v) {
  auto* p = static_cast<uint8_t*>(mem_alloc(long(v.size())));
  std::memcpy(p, v.data(), v.size());
  return p;
}

class ImageQueries : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("images"), 0);
    tree_ = make_tree({QE_BITMAP, QE_TEXT, QE_ICON, QE_BICON, QE_G_BOX, QE_BITMAP});
    ASSERT_GE(tree_, 0);
    image_rec* r = bitmap_object_record(obj(kBitmap));
    ASSERT_NE(r, nullptr);
    r->file_name = mem_strdup("/pictures/lamp.bmp");
    icon(kIcon, 900);
    icon(kButton, 766);
    pool(QE_ICON_POOL, kPoolIcon, pattern(100, 1));
  }

  obj_rec* obj(int32_t n) { return find_obj(tree_, n); }

  void icon(int32_t n, size_t size) {
    RscGlobals& g = rsc();
    ASSERT_TRUE(obj(n)->structur >= 0 && obj(n)->structur < g.icon_count) << n;
    icon_entry& e = g.icons[obj(n)->structur];
    e.data = heap_copy(pattern(size, int(n)));
    e.size = int32_t(size);
  }

  void pool(int32_t kind, int32_t id, const std::vector<uint8_t>& data) {
    ASSERT_EQ(add_pool_entry(kind, id, ("entry" + std::to_string(id)).c_str()), id);
    pool_entry* e = find_pool_item(kind, id);
    ASSERT_NE(e, nullptr);
    e->data = heap_copy(data);
    e->size = int32_t(data.size());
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
    error_word = -1;
    return handler(c);
  }

  // What get_bitmap put into the buffer at slot 8, or into "BMP<pid>" of task 1.
  std::vector<uint8_t> fetched(int32_t result, bool shared) {
    if (result <= 0) return {};
    if (!shared) return std::vector<uint8_t>(bytes(8), bytes(8) + result);
    const std::string name = "BMP" + std::to_string(server_area().entry(1)->pid);
    auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(name.c_str()));
    if (!view) return {};
    std::vector<uint8_t> out(view, view + result);
    qe_shared_memory_close(name.c_str());
    qe_free_shared_memory(name.c_str());
    return out;
  }

  int32_t tree_ = -1;
};

TEST_F(ImageQueries, IconsAndTheirErrorWords) {
  struct Case {
    const char* what;
    int32_t first, second;
    bool out;
    int32_t result, error;
    std::vector<uint8_t> image;  // the first bytes the out area holds
  };
  const int32_t t = tree_;
  const ImageSlot& slot3 = image_slots()[3];
  std::memset(slot3.buffer, 0x5a, 16);
  const std::vector<uint8_t> slot_bytes(slot3.buffer, slot3.buffer + 16);
  const Case cases[] = {
      {"icon of 900 bytes", t, kIcon, true, -1, 0x0705FE23, {}},
      {"icon button", t, kButton, true, 0, -1, pattern(16, kButton)},
      {"text", t, kText, true, -1, 0x07061202, {}},
      {"kind -4", -4, 1, true, -1, 0x0705C102, {}},
      {"kind -2", -2, 1, true, -1, 0x0705C102, {}},
      {"no out", t, kButton, false, -1, 0x0705BB01, {}},
      {"slot 45", -1, 45, true, -1, 0x0705EB06, {}},
      {"slot 3", -1, 3, true, 0, -1, slot_bytes},
      {"slot 0x8003", -1, 0x8003, true, 0, -1, slot_bytes},
      {"pool entry", QE_ICON_POOL, kPoolIcon, true, 0, -1, pattern(16, 1)},
      {"missing pool entry", QE_ICON_POOL, 77, true, -1, -1, {}},
  };
  for (const Case& c : cases) {
    std::memset(bytes(4), 0, kIconImageSize);
    EXPECT_EQ(run(handlers::get_icon, {c.first, c.second, c.out ? slot(4) : 0}), c.result) << c.what;
    EXPECT_EQ(error_word, c.error) << c.what;
    if (!c.image.empty()) {
      EXPECT_EQ(std::vector<uint8_t>(bytes(4), bytes(4) + 16), c.image) << c.what;
    }
  }
  EXPECT_EQ(run(handlers::get_icon, {t, kButton, -1}), -1);
  EXPECT_EQ(error_word, 0x0705BB01);
}

TEST_F(ImageQueries, TaskIcons) {
  const auto image = pattern(kIconImageSize, 9);
  ASSERT_TRUE(store_task_icon(2, image.data(), image.size()));
  EXPECT_EQ(run(handlers::get_icon, {-5, 2, slot(4)}), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes(4), bytes(4) + kIconImageSize), image);
  std::memset(bytes(4), 0, kIconImageSize);
  EXPECT_EQ(run(handlers::get_icon, {-1, -2, slot(4)}), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes(4), bytes(4) + kIconImageSize), image);
  free_task_icon(2);
}

TEST_F(ImageQueries, BitmapNames) {
  EXPECT_EQ(run(handlers::get_bitmap_name, {tree_, kBitmap, slot(4)}), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes(4)), "/pictures/lamp.bmp");
  std::memset(bytes(4), 'x', 8);
  EXPECT_EQ(run(handlers::get_bitmap_name, {tree_, kPlainBitmap, slot(4)}), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes(4)), "");
  EXPECT_EQ(run(handlers::get_bitmap_name, {tree_, kText, slot(4)}), -1);
  EXPECT_EQ(error_word, 0x0F0AD602);
}

TEST_F(ImageQueries, SmallDataGoIntoTheBufferLargeDataIntoSharedMemory) {
  struct Case {
    const char* what;
    size_t size;
    int32_t format;
    bool buffer;
    int32_t result;
    bool shared;
  };
  const Case cases[] = {
      {"header only", 300, 1, true, 54, false},
      {"100 bytes", 100, 0, true, 100, false},
      {"1,800 bytes", 1800, 0, true, 1800, false},
      {"1,801 bytes", 1801, 0, true, 1801, true},
      {"no buffer", 100, 0, false, 100, true},
  };
  int32_t id = 20;
  for (const Case& c : cases) {
    const auto data = pattern(c.size, id);
    pool(QE_ICON_POOL, id, data);
    // A module left from before must not be what the client reads.
    const std::string name = "BMP" + std::to_string(server_area().entry(1)->pid);
    if (c.shared) std::memset(qe_create_shared_memory(name.c_str(), 4000, 0), 0xee, 4000);
    const int32_t r = run(handlers::get_bitmap, {QE_ICON_POOL, id, c.format, c.buffer ? slot(8) : 0});
    EXPECT_EQ(r, c.result) << c.what;
    const auto got = fetched(r, c.shared);
    EXPECT_EQ(got, std::vector<uint8_t>(data.begin(), data.begin() + std::min<long>(r, long(data.size())))) << c.what;
    ++id;
  }
  EXPECT_EQ(run(handlers::get_bitmap, {QE_ICON_POOL, 99, 0, slot(8)}), 0);
  // Built-in image slots.
  std::memset(image_slots()[2].buffer, 0x21, 768);
  EXPECT_EQ(run(handlers::get_bitmap, {-1, 2, 0, slot(8)}), 768);
  EXPECT_EQ(bytes(8)[767], 0x21);
  EXPECT_EQ(run(handlers::get_bitmap, {QE_ICON_POOL, 0x8002, 0, slot(8)}), 768);
}

// A vector object of one list whose elements are given.
std::vector<uint8_t> vector_file(std::vector<vector_element> elements) {
  element_list list{};
  list.count = int32_t(elements.size());
  list.elements = elements.data();
  vector_object o{};
  o.version = 2, o.header_size = QE_VO_HEADER_SIZE, o.box_width = 100, o.box_height = 50;
  o.list_count = 1, o.lists = &list;
  std::vector<uint8_t> out(size_t(qe_vector_object_saveW(nullptr, &o, QE_VO_SAVE_MEMORY)));
  qe_vector_object_saveW(out.data(), &o, QE_VO_SAVE_MEMORY);
  return out;
}

TEST_F(ImageQueries, VectorDataGoAsVectorObjectFiles) {
  const std::vector<vector_element> lines = {{QE_GPOS, 0, 0, 0, 1, 2}, {QE_GLINE, 0, 0, 0, 30, 40}};
  pool(QE_VECTOR_OBJECT_POOL, kVectorEntry, vector_file(lines));
  const int32_t n = run(handlers::get_bitmap, {QE_VECTOR_OBJECT_POOL, kVectorEntry, kFormat6, 0});
  const auto file = fetched(n, true);
  ASSERT_GT(n, 0);
  vector_object* o = qe_vector_object_structur_get(file.data(), long(file.size()));
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->list_count, 1);
  ASSERT_EQ(o->lists[0].count, 2);
  EXPECT_EQ(o->lists[0].elements[1].value1, 30);
  qe_vector_object_free(o);
}

TEST_F(ImageQueries, APictureElementGetsItsDataBackBeforeItIsHandedOut) {
  gbox_rec* box = gbox_of_object(obj(kBox));
  ASSERT_NE(box, nullptr);
  const auto stored = pattern(24, 3);
  auto* decoded = static_cast<decoded_element_image*>(mem_alloc(sizeof(decoded_element_image)));
  decoded->stored = heap_copy(stored);
  decoded->stored_size = int32_t(stored.size());
  decoded->bitmap = heap_copy(pattern(64, 4));
  auto* elements = static_cast<vector_element*>(mem_alloc(2 * sizeof(vector_element)));
  elements[0] = {QE_GPOS, 0, 0, 0, 5, 5};
  elements[1] = {QE_GBITMAP_MEM, 0, 0, 0, decoded_image_handle(decoded), 0};
  box->elements = elements;
  box->element_count = 2;
  const int32_t n = run(handlers::get_bitmap, {tree_, kBox, kFormat6, 0});
  const auto file = fetched(n, true);
  ASSERT_GT(n, 0);
  EXPECT_EQ(elements[1].value2, 24);
  vector_object* o = qe_vector_object_structur_get(file.data(), long(file.size()));
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->lists[0].count, 2);
  const vector_element& e = o->lists[0].elements[1];
  EXPECT_EQ(e.value2, 24);
  const auto* data = static_cast<const uint8_t*>(qe_vector_handle_ptr(e.value1));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 24), stored);
  qe_vector_object_free(o);
}

TEST_F(ImageQueries, ElementListsNameEveryElement) {
  gbox_rec* box = gbox_of_object(obj(kBox));
  ASSERT_NE(box, nullptr);
  auto* entries = static_cast<gbox_name_entry*>(mem_alloc(2 * sizeof(gbox_name_entry)));
  entries[0].name = mem_strdup("lamp");
  entries[0].element_index = 3;
  entries[0].bounds[0] = 10, entries[0].bounds[1] = 20, entries[0].bounds[2] = 30, entries[0].bounds[3] = 40;
  entries[1].element_index = 7;
  entries[1].flags = 0x1000;
  entries[1].text = mem_wcsdup(u"W\u00e4rme");
  box->entries = entries;
  box->entry_count = 2;
  const int32_t n = run(handlers::get_bitmap, {tree_, kBox, kFormat9, 0});
  const auto block = fetched(n, true);
  ASSERT_EQ(block.size() % 8, 4u);  // the count word, then records of multiples of 8
  int count = 0;
  qe_animate_entry* got = read_animate_entries(block.data(), long(block.size()), &count);
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(got[0].name, "lamp");
  EXPECT_EQ((std::vector<int32_t>(got[0].words, got[0].words + 10)),
            (std::vector<int32_t>{tree_, kBox, 3, 0, 10, 30, 10, 30, 20, 40}));
  EXPECT_EQ(got[0].text, nullptr);
  EXPECT_STREQ(got[1].name, "Index1");
  ASSERT_NE(got[1].text, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(got[1].text)), u"W\u00e4rme");
  // The text reference stays in the server.
  EXPECT_EQ(got[1].words[4], 0);
  qe_animate_entries_free(got, count);

  // A window lists the elements of all its boxes behind one count.
  const int32_t m = run(handlers::get_bitmap, {tree_, -1, kFormat9, 0});
  const auto all = fetched(m, true);
  ASSERT_EQ(all.size(), block.size());
  EXPECT_EQ(all, block);
}

TEST_F(ImageQueries, ViewRecords) {
  gbox_rec* box = gbox_of_object(obj(kBox));
  ASSERT_NE(box, nullptr);
  for (int k = 0; k <= 8; ++k) box->stored[k] = 100 + k;
  box->stored[kGboxFlagsWord] = 0;
  box->texts[0] = mem_wcsdup(u"x axis");
  box->texts[1] = mem_wcsdup(u"y");
  EXPECT_EQ(run(handlers::get_memlist, {3, tree_, kBox, slot(8), 1}), 1);
  const auto* w = reinterpret_cast<const int32_t*>(bytes(8));
  EXPECT_EQ((std::vector<int32_t>(w, w + 10)), (std::vector<int32_t>{0, 101, 102, 103, 104, 105, 106, 107, 108, 100}));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w + 10)), u"x axis");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w + 10) + 7), u"y");
  obj(kBox)->zoom = 15000;
  EXPECT_EQ(run(handlers::get_memlist, {3, tree_, kBox, slot(8), 1}), 15000);

  EXPECT_EQ(run(handlers::get_memlist, {3, tree_, kText, slot(8), 1}), -1);
  EXPECT_EQ(error_word, 0x07049902);

  // A 200 x 100 picture shown at zoom 2, scrolled by 3 steps of 4 right and 5 steps of 2 up.
  obj_rec* b = obj(kPlainBitmap);
  b->width = 150, b->height = 90;
  image_rec* r = bitmap_object_record(b);
  r->width = 200, r->height = 100;
  b->v_pos = 2 << 16 | 2 << 24;  // the zoom bytes
  r->scroll_x = 3, r->scroll_x_step = 4, r->scroll_y = 5, r->scroll_y_step = 2;
  ASSERT_EQ(int(get_obj_zoom_x(b)), 2);
  area_rec areas{};
  ASSERT_GE(calc_obj_work_area(b, &areas, -1, -1), 0);
  const QeRect client = areas.rect[kAreaClient];
  ASSERT_GT(client.w, 0);
  EXPECT_EQ(run(handlers::get_memlist, {3, tree_, kPlainBitmap, slot(8), 1}), 1);
  EXPECT_EQ((std::vector<int32_t>(w, w + 12)),
            (std::vector<int32_t>{0, 0, 0, 200, 100, 3 * 4 / 2, (100 * 2 - 5 * 2 - client.h) / 2, (client.w + 1) / 2,
                                  (client.h + 1) / 2, 0, 0, 0}));
}

}  // namespace
}  // namespace qe::test
