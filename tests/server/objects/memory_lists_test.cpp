// Memory lists on resources built in this process, run as task 1's requests
// into task 1's own argument area (4,000 bytes: 3,976 usable).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/dialog_box.h"
#include "server/core/handlers.h"
#include "server/objects/memory_lists.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

constexpr int32_t kPerPage = (4000 - 24) / 80;

class MemoryLists : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("lists"), 0);
  }

  int32_t out() { return QE_PSEUDO_BASE + static_cast<int32_t>(server_area().arguments(1) - server_area().base()); }
  const uint8_t* data() { return reinterpret_cast<const uint8_t*>(server_area().arguments(1)); }
  Object record(int i) {
    Object o;
    std::memcpy(&o, data() + 80 * i, sizeof o);
    return o;
  }
  int32_t word_at(size_t byte) {
    int32_t v;
    std::memcpy(&v, data() + byte, 4);
    return v;
  }

  int32_t memlist(int32_t mode, int32_t source, int32_t sub, int32_t start) {
    Call c;
    c.task = 1;
    c.count = 5;
    int32_t args[5] = {mode, source, sub, out(), start};
    std::memcpy(c.arg, args, sizeof args);
    error_word = -1;
    return handlers::get_memlist(c);
  }
};

TEST_F(MemoryLists, DescriptionsPageByPageWithTheNextIndex) {
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int i = 0; i < 299; ++i) ASSERT_EQ(obj_insert(t, QE_TEXT, 0, i, nullptr, -1, -1), i);
  std::vector<int16_t> names;
  int32_t start = 0, calls = 0;
  for (;;) {
    const int32_t r = memlist(5, t, -1, start);
    const int32_t n = r & 0xffff;
    ++calls;
    EXPECT_LE(n, kPerPage);
    for (int i = 0; i < n; ++i) names.push_back(record(i).name);
    if (n < kPerPage) break;
    EXPECT_EQ(r >> 16, start + n);
    start = r >> 16;
  }
  EXPECT_EQ(calls, (300 + kPerPage - 1) / kPerPage);
  ASSERT_EQ(names.size(), 300u);  // the window record and its 299 objects
  EXPECT_EQ(names[0], t);
  EXPECT_EQ(names[299], 298);
}

TEST_F(MemoryLists, LongDialogueTextsArriveWholeInPages) {
  std::u16string text;
  for (int i = 0; i < 5000; ++i) text += char16_t(u'a' + i % 26);
  ASSERT_EQ(set_dialog_text(-1, 4, text.c_str()), 0);
  // Each page keeps its terminator inside the 3,972 usable bytes.
  constexpr int32_t kUnits = (4000 - 28) / 2 - 1;
  EXPECT_EQ(memlist(8, 4, -1, 0), 5000);
  std::u16string got(reinterpret_cast<const char16_t*>(data()), size_t(kUnits));
  EXPECT_EQ(word_at(size_t(kUnits) * 2) & 0xffff, 0);
  int32_t start = kUnits, pages = 1;
  while (start < 5000) {
    const int32_t h = memlist(8, 4, -1, start);
    ASSERT_GT(h, 0);
    got.append(reinterpret_cast<const char16_t*>(data()), size_t(h));
    start += h, ++pages;
  }
  EXPECT_EQ(got, text);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(memlist(8, 4, -1, 6000), 0);
  EXPECT_EQ(memlist(8, 5, -1, 0), -1);
}

TEST_F(MemoryLists, ChangedAndMarkedObjectsEndWithAMinusOneWord) {
  const int32_t t = make_tree({QE_TEXT, QE_TEXT, QE_TEXT, QE_TEXT, QE_TEXT});
  find_obj(t, 1)->flag_d = 0x01;
  find_obj(t, 3)->flag_d = 0x02;
  find_obj(t, 4)->flag_d = 0x04;
  find_obj(t, 2)->stat = 0x10;
  find_obj(t, 0)->stat = 0x0F;
  int32_t r = memlist(6, t, -1, 0);
  EXPECT_EQ(r & 0xffff, 3);
  EXPECT_EQ(record(0).typ, QE_FIRSTOBJECT);
  EXPECT_EQ(record(1).name, 1);
  EXPECT_EQ(record(2).name, 3);
  EXPECT_EQ(word_at(3 * 80), -1);
  r = memlist(7, t, -1, 0);
  EXPECT_EQ(r & 0xffff, 2);
  EXPECT_EQ(record(1).name, 2);
  EXPECT_EQ(word_at(2 * 80), -1);
  // From a later start the window record is no longer there.
  r = memlist(7, t, -1, 2);
  EXPECT_EQ(r & 0xffff, 1);
  EXPECT_EQ(record(0).name, 2);
  // A start at the end of the walk: the next index for clients that read it,
  // a plain 0 for those before protocol version 7000.
  server_area().entry(1)->version = 7406;
  EXPECT_EQ(memlist(7, t, -1, 6), 6 << 16);
  server_area().entry(1)->version = 6999;
  EXPECT_EQ(memlist(7, t, -1, 6), 0);
  EXPECT_EQ(memlist(7, t, -1, 5) & 0xffff, 0);
}

TEST_F(MemoryLists, AllTreesAndTheRegisterPageCorrection) {
  const int32_t a = make_tree({QE_REGISTER, QE_TEXT});
  const int32_t b = make_tree({QE_TEXT}, 10);
  obj_rec* reg = find_obj(a, 0);
  reg->h_length = 30;
  reg->h_pos = 4;
  reg->v_length = 30;
  reg->v_pos = 6;
  obj_rec* on_page = find_obj(a, 1);
  on_page->refer_to_obj = 0;
  on_page->x = 50;
  on_page->y = 50;
  const int32_t r = memlist(5, -1, -1, 0);
  ASSERT_EQ(r & 0xffff, 5);
  EXPECT_EQ(record(2).x, 54);
  EXPECT_EQ(record(2).y, 44);
  EXPECT_EQ(record(3).name, b);
  EXPECT_EQ(record(4).name, 10);
  EXPECT_EQ(on_page->x, 50);
}

TEST_F(MemoryLists, TextListsSeparatedByLineFeeds) {
  ASSERT_EQ(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 4, "FIRST", -1, -1), 4);
  ASSERT_EQ(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 5, "SECOND", -1, -1), 5);
  EXPECT_EQ(memlist(0, -1024, 0, 0), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data())), "FIRST\nSECOND\n");
  EXPECT_EQ(memlist(0, -1024, 0, 1), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data())), "SECOND\n");

  // List lines as 16-bit text, state entries as values.
  const int32_t t = make_tree({QE_L_BOX, QE_SELECTION_BOX});
  list_rec& l = rsc().lists[find_obj(t, 0)->structur];
  l.lines = static_cast<char16_t**>(qe_alloc(2 * long(sizeof(char16_t*))));
  l.lines[0] = mem_wcsdup(u"one");
  l.lines[1] = mem_wcsdup(u"two");
  l.line_count = 2;
  EXPECT_EQ(memlist(0, t, 0, 0), 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data())), u"one\ntwo\n");
  RscGlobals& g = rsc();
  ASSERT_TRUE(grow_table(g.state_entries, g.state_entry_count, g.state_entry_count + 2));
  state_desc& d = g.state_descs[find_obj(t, 1)->structur];
  d.first = static_cast<int16_t>(g.state_entry_count);
  d.count = 2;
  g.state_entries[g.state_entry_count++] = 0x111;
  g.state_entries[g.state_entry_count++] = 0x222;
  EXPECT_EQ(memlist(1, t, 1, 1), 1);
  EXPECT_EQ(word_at(0), 0x222);

  // Lines counted but missing.
  checked_free(l.lines[0]);
  checked_free(l.lines[1]);
  checked_free(l.lines);
  l.lines = nullptr;
  EXPECT_EQ(memlist(0, t, 0, 0), -1);
  EXPECT_EQ(error_word, 0x07040902);
  l.line_count = 0;
}

TEST_F(MemoryLists, TextsOfATreeAndOfEveryWindow) {
  const int32_t a = make_tree({QE_TEXT, QE_SLIDER_BOX, QE_TEXT});
  set_obj_text(find_obj(a, -1), u"Main");
  set_obj_text(find_obj(a, 0), u"first");
  set_obj_text(find_obj(a, 2), u"third");
  const int32_t b = make_tree({}, 10);
  set_obj_text(find_obj(b, -1), u"Other");
  // One text per record up to the end record, in drawing order (the slider
  // last); an object without text gives an empty one.
  EXPECT_EQ(memlist(0, -4096, a, 0), 4);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data())), u"Main\nfirst\nthird\n\n");
  EXPECT_EQ(memlist(0, -3840, 0, 0), 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data())), u"Main\nOther\n");
  obj_delete(a, -1, 0);
  EXPECT_EQ(memlist(0, -3840, 0, 0), 2);  // the empty slot keeps its place
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data())), u"\nOther\n");
}

TEST_F(MemoryLists, NameTablesKindsAndAddresses) {
  make_tree({QE_TEXT});
  RscGlobals& g = rsc();
  char** names = g.object_names;
  g.object_names = nullptr;
  EXPECT_EQ(memlist(0, -1001, 0, 0), -1);
  EXPECT_EQ(error_word, 0x0703671C);
  g.object_names = names;
  char** trees = g.tree_names;
  g.tree_names = nullptr;
  EXPECT_EQ(memlist(0, -1000, 0, 0), -1);
  EXPECT_EQ(error_word, 0x0703611C);
  g.tree_names = trees;
  for (int32_t mode : {12, 11, 15, 99}) EXPECT_EQ(memlist(mode, 0, 0, 0), 0) << mode;
  // Mode 3 knows graphic boxes and bitmaps only.
  EXPECT_EQ(memlist(3, 0, 0, 0), -1);
  EXPECT_EQ(error_word, 0x07049902);

  // A list address in another task's area is refused.
  Call c;
  c.task = 1;
  int32_t args[5] = {5, 0, -1, QE_PSEUDO_BASE + int32_t(server_area().arguments(2) - server_area().base()), 0};
  std::memcpy(c.arg, args, sizeof args);
  EXPECT_EQ(handlers::get_memlist(c), -1);
  EXPECT_EQ(error_word & 0xFF0000FF, 0x07000001);
}

TEST_F(MemoryLists, GroupObjectsOfARegisterPage) {
  const int32_t t = make_tree({QE_REGISTER, QE_TEXT, QE_TEXT, QE_REGISTER, QE_TEXT});
  for (int32_t n : {1, 2, 3}) find_obj(t, n)->refer_to_obj = 0;
  for (int32_t n : {1, 3, 4}) find_obj(t, n)->refer_to_nr = 0;
  find_obj(t, 2)->refer_to_nr = 1;  // another page
  find_obj(t, 4)->refer_to_obj = 3;
  int32_t count = 0;
  obj_rec* list = collect_group_objs(find_obj(t, 0), 0, nullptr, &count);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(list[0].typ, QE_FIRSTOBJECT);
  EXPECT_EQ(list[1].name, 1);
  EXPECT_EQ(list[2].name, 3);
  EXPECT_EQ(list[3].name, 4);  // the inner register's current page behind it
  // A full buffer takes nothing more.
  count = kGroupRecords;
  collect_group_objs(find_obj(t, 0), 0, list, &count);
  EXPECT_EQ(count, kGroupRecords);
  qe_free(list);
}

}  // namespace
}  // namespace qe::test
