// The .qvo format: parsing in both byte orders and versions, writing, the size
// check, icon containers and malformed input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/files/files.h"
#include "library/core/heap.h"
#include "library/text/text.h"
#include "library/vectors/vector.h"
#include "library/vectors/vector_internal.h"
#include "tests/library/vectors/vector_fixtures.h"
#include "tests/support/fixtures.h"

namespace {

using qe::load_le32;
using qe::store_le32;
using namespace qe::test;

struct ObjectDeleter {
  void operator()(vector_object* o) const { qe_vector_object_free(o); }
};
using Object = std::unique_ptr<vector_object, ObjectDeleter>;

Object parse(const std::vector<uint8_t>& bytes) {
  return Object(qe_vector_object_structur_get(bytes.data(), static_cast<long>(bytes.size())));
}

std::u16string wide_path(const std::string& path) { return std::u16string(path.begin(), path.end()); }

TEST(VectorFile, WriteReadWriteIsByteIdentical) {
  Object original(every_kind_object());
  const auto first = write_to_memory(original.get());
  ASSERT_GT(first.size(), 52u);
  // The header announces the background and carries no reference words.
  EXPECT_EQ(load_le32(first.data()), 2);
  EXPECT_EQ(load_le32(first.data() + 24) & QE_VO_BACKGROUND, QE_VO_BACKGROUND);
  EXPECT_EQ(load_le32(first.data() + 32), static_cast<int32_t>(first.size()));
  EXPECT_EQ(load_le32(first.data() + 44), 0);
  EXPECT_EQ(load_le32(first.data() + 48), 0);

  Object parsed = parse(first);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->flags & QE_VO_PARSED, QE_VO_PARSED);
  ASSERT_EQ(parsed->list_count, 3);
  ASSERT_TRUE(parsed->background);
  EXPECT_EQ(parsed->background->size, 62);
  EXPECT_EQ(write_to_memory(parsed.get()), first);
}

TEST(VectorFile, ParsedPayloadsAreReachableThroughHandles) {
  Object parsed = parse(write_to_memory(Object(every_kind_object()).get()));
  ASSERT_TRUE(parsed);
  const element_list& list = parsed->lists[0];
  const vector_element& text = list.elements[4];
  ASSERT_EQ(text.code, QE_GTEXT);
  EXPECT_GT(text.value1, 2000);  // a handle, never taken for an id
  EXPECT_TRUE(_qe_addr_check(text.value1));
  EXPECT_STREQ(static_cast<const char*>(qe_vector_handle_ptr(text.value1)), "Hello");
  const vector_element& wide = list.elements[19];
  ASSERT_EQ(wide.code, QE_GTEXTW);
  EXPECT_EQ(std::u16string(static_cast<const qe_wchar*>(qe_vector_handle_ptr(wide.value1))), u"\u00c4 \u4e2d");
  const vector_element& image = list.elements[15];
  EXPECT_EQ(image.value2, 62);
  EXPECT_EQ(std::memcmp(qe_vector_handle_ptr(image.value1), tiny_bmp().data(), 62), 0);
  // Free forgets the handles with the blocks.
  const int32_t handle = text.value1;
  parsed.reset();
  EXPECT_EQ(qe_vector_handle_ptr(handle), nullptr);
}

TEST(VectorFile, TwinsParseAlike) {
  const auto bytes = write_to_memory(Object(every_kind_object()).get());
  struct Case {
    const char* name;
    std::vector<uint8_t> twin;
  };
  const Case cases[] = {{"little-endian", bytes}, {"swapped", byte_swapped(bytes)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object twin = parse(c.twin);
    ASSERT_TRUE(twin);
    EXPECT_EQ(write_to_memory(twin.get()), bytes);
  }
  EXPECT_EQ(load_le32(byte_swapped(bytes).data()), 0x02000000);
}

TEST(VectorFile, TextW_AIsWrittenAsUtf8) {
  Object o(make_object({{text16_element(u"\u00c4")}}));
  const auto bytes = write_to_memory(o.get());
  // header, list header, one element, then the payload.
  ASSERT_EQ(bytes.size(), 52u + 48 + 12 + 3);
  EXPECT_EQ(bytes[112], 0xC3);
  EXPECT_EQ(bytes[113], 0x84);
  EXPECT_EQ(bytes[114], 0x00);
  EXPECT_EQ(load_le32(bytes.data() + 100 + 4), 0);  // no handle in the file
}

TEST(VectorFile, SizeWithoutTargetEqualsWrittenSize) {
  Object o(every_kind_object());
  const long asked = qe_vector_object_saveW(nullptr, o.get(), 0);
  EXPECT_EQ(asked, static_cast<long>(write_to_memory(o.get()).size()));
  EXPECT_EQ(vector_object_size(o.get(), 0), asked);
  EXPECT_EQ(load_le32(write_to_memory(o.get(), QE_VO_SAVE_NO_TOTAL).data() + 32), 0);
}

TEST(VectorFile, VersionOneCompatibility) {
  Object o(make_object({{element(QE_GPOS_POLYGON, 0, 0, 0, 5, 6), element(QE_GTEXT_BOX, 1, 1),
                         element(QE_GLINEATTR, 1, 1), element(QE_GPOS_POLYGON, 0, 0, 0, 7, 8),
                         element(QE_GLINE, 1, 1), element(QE_GLINEATTR, 2, 2)}}));
  o->box_x = 0;
  o->box_y = -1999;
  o->box_width = 2000;
  o->box_height = 2000;
  const auto v2 = write_to_memory(o.get());
  Object as_v2 = parse(v2);
  Object as_v1 = parse(version1(v2));
  ASSERT_TRUE(as_v2 && as_v1);
  EXPECT_EQ(as_v2->flags & QE_VO_V1_BOX, 0);
  EXPECT_EQ(as_v1->flags & QE_VO_V1_BOX, QE_VO_V1_BOX);
  // The first polygon's attributes move to its line attributes; a line ends the search.
  EXPECT_EQ(as_v1->lists[0].elements[2].p2, 5);
  EXPECT_EQ(as_v1->lists[0].elements[2].p3, 6);
  EXPECT_EQ(as_v1->lists[0].elements[5].p2, 0);
  Object swapped_v1 = parse(byte_swapped(version1(v2)));
  ASSERT_TRUE(swapped_v1);
  EXPECT_EQ(swapped_v1->flags & QE_VO_V1_BOX, QE_VO_V1_BOX);
}

TEST(VectorFile, RunTimeMarksAreClearedWhenWriting) {
  Object o(make_object({{element(QE_GGROUP | 0xC0, 0, 0), element(QE_GRECT | 0xC0, 1, 1),
                         element(QE_GGROUP_END | 0x80, 2, 2)}}));
  const auto bytes = write_to_memory(o.get());
  EXPECT_EQ(bytes[100], QE_GGROUP);
  EXPECT_EQ(bytes[112], QE_GRECT | 0x80);
  EXPECT_EQ(bytes[124], QE_GGROUP_END);
  EXPECT_EQ(o->lists[0].elements[0].code, QE_GGROUP | 0xC0);  // memory unchanged
  // A rectangle that kept bit 7 fails the size check.
  auto copy = bytes;
  EXPECT_EQ(vector_object_size(copy.data(), static_cast<long>(copy.size())), 0);
  copy[112] = QE_GRECT;
  EXPECT_EQ(vector_object_size(copy.data(), static_cast<long>(copy.size())), static_cast<long>(copy.size()));
}

TEST(VectorFile, SizeCheckOfData) {
  Object o(every_kind_object());
  const auto bytes = write_to_memory(o.get());
  const long n = static_cast<long>(bytes.size());
  const long without_background = n - 28 - 62;
  struct Case {
    const char* name;
    long length;
    long expected;
    bool background_flag_after;
  };
  const Case cases[] = {
      {"exact", n, n, true},
      {"longer", n + 100, n, true},
      {"swapped, exact", -1, n, true},
      {"no room for the background", without_background, without_background, false},
      {"cut inside the background image", n - 1, 0, true},
      {"cut inside the lists", without_background - 1, 0, true},
      {"header only", 52, 0, true},
      {"shorter than a header", 51, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = c.length == -1 ? byte_swapped(bytes) : bytes;
    const long length = c.length == -1 ? n : c.length;
    data.resize(static_cast<size_t>(std::max(length, n)));
    EXPECT_EQ(vector_object_size(data.data(), length), c.expected);
    const int32_t flags = c.length == -1 ? qe::swap32(load_le32(data.data() + 24)) : load_le32(data.data() + 24);
    EXPECT_EQ((flags & QE_VO_BACKGROUND) != 0, c.background_flag_after);
  }
  auto data = bytes;
  EXPECT_EQ(vector_object_size(data.data(), -1), n);
}

TEST(VectorFile, ImageSizeIsComputedWhenTheElementHasNone) {
  const auto bmp = tiny_bmp();
  Object o(make_object({{element(QE_GPOS), payload_element(QE_GBITMAP_MEM, bmp.data(), bmp.size(), 0),
                         element(QE_GBITMAP_MEM, 0, 40)}}));
  const auto bytes = write_to_memory(o.get());
  ASSERT_EQ(bytes.size(), 52u + 48 + 36 + 62);
  EXPECT_EQ(load_le32(bytes.data() + 112 + 8), 62);
  // An image element without an image announces no bytes.
  EXPECT_EQ(load_le32(bytes.data() + 124 + 8), 0);
  Object back = parse(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->lists[0].elements[1].value2, 62);
}

TEST(VectorFile, ListCountZeroGivesOneEmptyList) {
  std::vector<uint8_t> header(52, 0);
  store_le32(header.data(), 2);
  store_le32(header.data() + 4, 52);
  Object o = parse(header);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->list_count, 1);
  EXPECT_EQ(o->lists[0].count, 0);
  EXPECT_EQ(o->lists[0].elements, nullptr);
}

TEST(VectorFile, MalformedDataIsRefused) {
  Object o(every_kind_object());
  const auto good = write_to_memory(o.get());
  const size_t first_list = 52, first_elements = 100;
  const size_t image_element = first_elements + 12 * 15;
  struct Case {
    const char* name;
    size_t at;
    int32_t value;
  };
  const Case cases[] = {
      {"header size", 4, 48},
      {"list count beyond the data", 40, 1000000},
      {"list count overflowing", 40, 0x7fffffff},
      {"negative element count", first_list + 40, -1},
      {"element count beyond the data", first_list + 40, 0x10000000},
      {"image size beyond the data", image_element + 8, 0x7ffffff0},
      {"negative image size", image_element + 8, -5},
      {"background image beyond the data", good.size() - 62 - 28 + 20, 1 << 30},
      {"negative background image", good.size() - 62 - 28 + 20, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bad = good;
    store_le32(bad.data() + c.at, c.value);
    EXPECT_FALSE(parse(bad));
    EXPECT_EQ(vector_object_size(bad.data(), static_cast<long>(bad.size())), 0);
  }
  // A text without its terminator at the very end of the data.
  Object t(make_object({{text8_element(QE_GTEXT, "abc")}}));
  auto cut = write_to_memory(t.get());
  cut.pop_back();
  EXPECT_FALSE(parse(cut));
  EXPECT_EQ(qe_vector_object_structur_get(good.data(), 0), nullptr);
  EXPECT_EQ(qe_vector_object_structur_get(nullptr, 10), nullptr);
}

TEST(VectorFile, EveryPrefixParsesOrFailsCleanly) {
  Object o(every_kind_object());
  const auto good = write_to_memory(o.get());
  for (size_t n = 0; n < good.size(); ++n) {
    // Exact-size copies, so that any read past the end is caught by the sanitizer.
    std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<long>(n));
    Object p(qe_vector_object_structur_get(prefix.empty() ? nullptr : prefix.data(), static_cast<long>(n)));
    const long size = prefix.empty() ? 0 : vector_object_size(prefix.data(), static_cast<long>(n));
    EXPECT_TRUE(size == 0 || size == static_cast<long>(n));
    if (size > 0 && size == static_cast<long>(n)) {
      EXPECT_TRUE(p) << n;
    }
  }
}

// An icon file with a 32 x 32 image and, last, an entry lower than wide
// that carries the vector object behind a 40-byte info header.
std::vector<uint8_t> icon_with_vector(const std::vector<uint8_t>& qvo, bool swapped_entry = false) {
  std::vector<uint8_t> icon(6 + 2 * 16, 0);
  icon[2] = 1;
  icon[4] = 2;
  const uint32_t image_at = static_cast<uint32_t>(icon.size()), image_size = 744;
  icon[6] = 32;
  icon[7] = 32;
  store_le32(icon.data() + 6 + 8, image_size);
  store_le32(icon.data() + 6 + 12, image_at);
  const uint32_t vector_at = image_at + image_size, vector_size = 40 + static_cast<uint32_t>(qvo.size());
  icon[22] = 48;
  icon[23] = 16;
  store_le32(icon.data() + 22 + 8, swapped_entry ? qe::swap32(vector_size) : vector_size);
  store_le32(icon.data() + 22 + 12, swapped_entry ? qe::swap32(vector_at) : vector_at);
  icon.resize(vector_at + 40, 0);
  icon.insert(icon.end(), qvo.begin(), qvo.end());
  return icon;
}

TEST(VectorFile, VectorObjectInsideAnIconFile) {
  Object o(every_kind_object());
  const auto qvo = write_to_memory(o.get());
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    Object inside = parse(icon_with_vector(qvo, swapped));
    ASSERT_TRUE(inside);
    EXPECT_EQ(write_to_memory(inside.get()), qvo);
  }
  // An icon whose last entry is square carries no vector object.
  auto plain = icon_with_vector(qvo);
  plain[23] = 48;
  EXPECT_FALSE(parse(plain));
  // An entry offset beyond the file.
  auto far = icon_with_vector(qvo);
  store_le32(far.data() + 22 + 12, 0x7fffff00);
  EXPECT_FALSE(parse(far));
}

TEST(VectorFile, FilesAndFileIds) {
  TempDir dir;
  Object o(every_kind_object());
  const auto expected = write_to_memory(o.get());
  const auto path = wide_path(dir.file("drawing.qvo"));
  EXPECT_EQ(qe_vector_object_saveW(path.c_str(), o.get(), 0), static_cast<long>(expected.size()));
  EXPECT_EQ(read_file(dir.file("drawing.qvo")), expected);

  const auto by_id = wide_path(dir.file("by_id.qvo"));
  const int id = qe_creatW(by_id.c_str(), QE_FILE_READ | QE_FILE_WRITE);
  ASSERT_GE(id, 16);
  EXPECT_EQ(qe_write(id, "xy", 2), 2);
  EXPECT_EQ(qe_vector_object_saveW(reinterpret_cast<void*>(static_cast<intptr_t>(id)), o.get(), QE_VO_SAVE_HANDLE),
            static_cast<long>(expected.size()));
  EXPECT_EQ(qe_close(id), id);  // still open after writing
  auto with_prefix = read_file(dir.file("by_id.qvo"));
  EXPECT_EQ(std::vector<uint8_t>(with_prefix.begin() + 2, with_prefix.end()), expected);

  Object loaded(qe_vector_object_getW(path.c_str()));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(write_to_memory(loaded.get()), expected);
  ASSERT_TRUE(write_file(dir.file("drawing.ico"), icon_with_vector(expected)));
  Object from_icon(qe_vector_object_getW(wide_path(dir.file("drawing.ico")).c_str()));
  EXPECT_TRUE(from_icon);

  EXPECT_EQ(qe_vector_object_getW(wide_path(dir.file("missing.qvo")).c_str()), nullptr);
  EXPECT_EQ(qe_vector_object_saveW(wide_path(dir.file("no/such/dir.qvo")).c_str(), o.get(), 0), -1);
}

TEST(VectorFile, BackgroundWithoutImageOrKind) {
  struct Case {
    const char* name;
    int32_t kind;
    bool flag_before;
    bool written;
  };
  const Case cases[] = {
      {"a real background", 0, false, true},
      {"kind -1", -1, false, false},
      {"kind 254", 254, false, false},
      {"kind -1 with the flag set", -1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object o(make_object({{element(QE_GPOS)}}, true));
    o->background->kind = c.kind;
    if (c.flag_before) o->flags |= QE_VO_BACKGROUND;
    const auto bytes = write_to_memory(o.get());
    EXPECT_EQ(bytes.size(), c.written ? 112u + 28 + 62 : 112u);
    EXPECT_EQ((load_le32(bytes.data() + 24) & QE_VO_BACKGROUND) != 0, c.written);
  }
}

TEST(VectorFile, PreviewTrimsLeadingElementsAndFitsTheView) {
  Object o(make_object({{element(QE_GLINEATTR), text8_element(QE_GNAME, "n"), element(QE_GPOS_POLYLINE | 0x40),
                         element(QE_GPOS | 0x40, 1, 1), element(QE_GLINE, 2, 2)}}));
  EXPECT_EQ(qe::preview_trim_leading(*o), 3);
  ASSERT_EQ(o->lists[0].count, 2);
  EXPECT_EQ(o->lists[0].elements[0].code, QE_GPOS | 0x40);

  struct Case {
    int bw, bh, ow, oh;
    qe::ViewBox expected;
  };
  const Case cases[] = {
      {100, 50, 200, 200, {0, 0, 100, 50, 0x402201}},
      {400, 100, 200, 200, {0, -150, 400, 400, 0x400001}},
      {100, 400, 200, 200, {-150, 0, 400, 400, 0x400001}},
      {400, 200, 200, 100, {0, 0, 400, 200, 0x400001}},
  };
  for (const Case& c : cases) {
    const qe::ViewBox v = qe::preview_view(0, 0, c.bw, c.bh, c.ow, c.oh);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
    EXPECT_EQ(v.flags, c.expected.flags);
  }
}

TEST(VectorFile, HandleTable) {
  int a = 0, b = 0;
  const int32_t ha = qe_vector_handle_add(&a);
  const int32_t hb = qe_vector_handle_add(&b);
  EXPECT_GT(ha, 2000);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(qe_vector_handle_add(nullptr), 0);
  EXPECT_EQ(qe_vector_handle_ptr(ha), &a);
  EXPECT_EQ(qe_vector_handle_ptr(0), nullptr);
  EXPECT_EQ(qe_vector_handle_ptr(-5), nullptr);
  EXPECT_EQ(qe_vector_handle_ptr(1500), nullptr);
  EXPECT_EQ(qe_vector_handle_remove(ha), 0);
  EXPECT_EQ(qe_vector_handle_remove(ha), -1);
  EXPECT_EQ(qe_vector_handle_ptr(ha), nullptr);
  EXPECT_EQ(qe_vector_handle_ptr(hb), &b);
  EXPECT_EQ(qe_vector_handle_remove(hb), 0);
}

}  // namespace
