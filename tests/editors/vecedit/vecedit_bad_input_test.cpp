// Lists as damaged files give them: every walk stays inside the list and
// payload words that name nothing are carried as they are.
#include <gtest/gtest.h>

#include <memory>

#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/editors/vecedit/vecedit_walks.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::run_walks;
using qe::vecedit::test::same;

namespace {

// A copy in a block of exactly its size.
std::unique_ptr<vector_element[]> exact(const std::vector<vector_element>& list) {
  std::unique_ptr<vector_element[]> block(new vector_element[list.size() ? list.size() : 1]);
  std::copy(list.begin(), list.end(), block.get());
  return block;
}

TEST(VecEditBadInput, WalksStayInTheList) {
  struct Case {
    const char* what;
    std::vector<vector_element> list;
  };
  const Case cases[] = {
      {"group end without start", {el(kPos), el(kLine, 1, 1), el(kGroupEnd, 9, 9), el(kGroupEnd)}},
      {"group start without end", {el(kGroupStart, 1, 1), el(kName), el(kPos), el(kRect, 5, 5), el(kGroupStart)}},
      {"surrounding box outside groups", {el(kSurroundingBox, 5, 5), el(kPos), el(kSurroundingBox, -1, -1)}},
      {"name and text without payload", {el(kPos), el(kName, 0, 3), el(kTextW, 0, 2), el(kText, 1999), el(kName, -7)}},
      {"image indexes out of the table", {el(kPos), el(kBitmapMem, -1, 10), el(kBitmapMem, 99, 10)}},
      {"definitions at the end", {el(kAnimationReference, 0, 0, 0, 1, 3), el(kAnimationReference)}},
      {"path without definition", {el(kPosPolyline, 0, 0, 0, kAnimationPath, 9), el(kLine)}},
      {"rotation at both ends", {el(kRotate, 9000), el(kPos), el(kRect, 4, 4), el(kRotate, 45000)}},
      {"extreme values",
       {el(kPos, INT32_MIN, INT32_MAX), el(kLineAttr, 0, 0xffff), el(kShadow, -1, 45000, 0, 1),
        el(kEllipse, INT32_MAX, INT32_MIN), el(kGroupStart, INT32_MAX, INT32_MIN), el(kSurroundingBox, 1, INT32_MIN),
        el(kPos, 5, 5, 0, kRelative), el(kFont, INT32_MAX), el(kGroupEnd, INT32_MIN, INT32_MAX, 0, kRelative)}},
      {"one element", {el(kGroupStart)}},
      {"no elements", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto block = exact(c.list);
    run_walks(block.get(), static_cast<int>(c.list.size()));
  }
  image_table_clear();
}

TEST(VecEditBadInput, PayloadWordsThatNameNothingAreKept) {
  const std::vector<vector_element> list = {el(kName, 0, 3), el(kTextW, 0, 2), el(kText, 1999), el(kBitmapMem, -1, 4),
                                            el(kBitmapMem, 99, 4), el(kBitmap, 1234)};
  auto block = exact(list);
  vector_element* copy = copy_elements(block.get(), static_cast<int>(list.size()));
  ASSERT_NE(copy, nullptr);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(same(copy[i], list[i])) << i;
  free_elements(copy, static_cast<int>(list.size()));
  vector_element* resolved = vecedit_resolve_images(block.get(), static_cast<int>(list.size()));
  ASSERT_NE(resolved, nullptr);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(same(resolved[i], list[i])) << i;
  qe_free(resolved);
}

// A list as the library's reader gives it: texts and images by handle.
TEST(VecEditBadInput, ReaderOutputWalks) {
  const char16_t text[] = u"Valve";
  const unsigned char image[6] = {1, 2, 3, 4, 5, 6};
  vector_element elements[] = {el(kAnimationReference, 0, 0, 0, 1, 1), el(kName, qe_vector_handle_add("a")),
                               el(kGroupStart), el(kPos), el(kTextW, qe_vector_handle_add(text), 2),
                               el(kBitmapMem, qe_vector_handle_add(image), 6), el(kRect, 3, 3)};
  element_list layer{};
  layer.count = 7;
  layer.elements = elements;
  vector_object object{};
  object.version = 2, object.header_size = QE_VO_HEADER_SIZE, object.box_width = 100, object.box_height = 100;
  object.list_count = 1;
  object.lists = &layer;
  const long size = qe_vector_object_saveW(nullptr, &object, 0);
  ASSERT_GT(size, 0);
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  ASSERT_EQ(qe_vector_object_saveW(bytes.data(), &object, QE_VO_SAVE_MEMORY), size);
  vector_object* read = qe_vector_object_structur_get(bytes.data(), size);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->lists[0].count, 7);
  auto block = exact({read->lists[0].elements, read->lists[0].elements + 7});
  run_walks(block.get(), 7);
  vecedit_register_images(block.get(), 7);
  EXPECT_EQ(block[5].value1, 0);
  EXPECT_EQ(image_entry(0)->size, 6);
  Box box{};
  EXPECT_EQ(bounding_box(read, -1, box, 0), 7);
  EXPECT_EQ(box.x2, 3);
  qe_vector_object_free(read);
  image_table_clear();
}

}  // namespace
