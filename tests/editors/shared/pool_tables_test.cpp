// The pool editor's tables: their order, free numbers, loading from a
// resource, usage and deleting, and pictures stored into the bitmap pool.
// The server parts run in a child process on the display in memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"
#include "library/images/icon.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::pools;
using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

PoolEntry entry(int32_t number, const char* name, const char16_t* text) {
  PoolEntry e;
  e.number = number;
  std::strcpy(e.name, name);
  e.text = text;
  return e;
}

std::vector<int32_t> numbers(const std::vector<PoolEntry>& t) {
  std::vector<int32_t> out;
  for (const PoolEntry& e : t) out.push_back(e.number);
  return out;
}

TEST(PoolOrder, SortsTextsAndFontsByTheSharedMode) {
  const std::vector<PoolEntry> base = {entry(5, "b", u"apple"), entry(2, "C", u"Banana"), entry(9, "a", u"APPLE pie"),
                                       entry(1, "B", u"cherry")};
  struct Case {
    int pool, mode;
    std::vector<int32_t> order;
  } const cases[] = {
      {kTextPool, 1, {5, 9, 2, 1}},   // letters without case
      {kTextPool, -1, {1, 2, 9, 5}},
      {kTextPool, 2, {1, 2, 9, 5}},   // byte order: capitals first
      {kTextPool, 3, {1, 2, 5, 9}},
      {kFontPool, -3, {9, 5, 2, 1}},
      {kIconPool, 3, {1, 2, 9, 5}},   // the other pools always by name
      {kVectorPool, -1, {1, 2, 9, 5}},
  };
  for (const Case& c : cases) {
    pool_sort_mode() = c.mode;
    std::vector<PoolEntry> t = base;
    sort_pool(c.pool, t);
    EXPECT_EQ(numbers(t), c.order) << c.pool << " mode " << c.mode;
  }
  pool_sort_mode() = 1;
}

TEST(PoolOrder, ComparesTheFirst99CharactersOnly) {
  const std::u16string a = std::u16string(99, u'x') + u"a", b = std::u16string(99, u'X') + u"b";
  EXPECT_EQ(compare_pool_texts(a, b), 0);
  EXPECT_LT(compare_pool_texts(u"ab", u"AC"), 0);
  EXPECT_LT(compare_pool_texts(u"a", u"ab"), 0);
  EXPECT_GT(compare_pool_texts(u"\u00e9", u"z"), 0);
}

TEST(PoolNumbers, NextFreeNumberPerPool) {
  struct Case {
    int pool;
    std::vector<int32_t> used;
    int32_t next;
  } const cases[] = {
      {kFontPool, {256, 768}, 512}, {kFontPool, {}, 256},   {kFontPool, {0, 1}, 256},
      {kTextPool, {0, 1, 3}, 2},    {kBitmapPool, {}, 0},   {kVectorPool, {1, 2}, 0},
  };
  for (const Case& c : cases) {
    std::vector<PoolEntry> t;
    for (int32_t n : c.used) t.push_back(entry(n, "x", u""));
    EXPECT_EQ(next_free_pool_number(t, c.pool), c.next) << c.pool;
  }
}

TEST(Symbols, NumbersFollowTheirIndex) {
  EXPECT_EQ(QE_SYMBOL_ATTENTION, 0x8000);
  EXPECT_EQ(QE_SYMBOL_MINIMIZE, 0x8005);
  EXPECT_EQ(QE_SYMBOL_CHECK_MARK_SET, 0x8000 + QE_SYMBOL_COUNT - 1);
  EXPECT_STREQ(kSymbolNames[5], "QE_SYMBOL_MINIMIZE");
  EXPECT_STREQ(kSymbolNames[36], "QE_SYMBOL_CHECK_MARK_SET");
}

// ---- On a server ----

#define CHECK_OR(cond, code) \
  do {                       \
    if (!(cond)) return code; \
  } while (0)

int add_text(int32_t number, const char* name, const char16_t* text) {
  if (qe_obj_insert(kTextPool, 1, 0, number, reinterpret_cast<intptr_t>(name), -1, -1) < 0) return -1;
  qe_set_name(kTextPool, number, name);
  return qe_set_text_unformatedW(kTextPool, number, text, -1);
}

// Makes object `number` of `tree` take its text from text-pool entry `entry`.
void use_text(int tree, int number, int entry) {
  qe_obj_insert(tree, 2, 0, number, 0, -1, -1);
  qe_set_text_from(tree, number, qe_rs_name(), kTextPool, entry);
}

QE_CHILD(pool_table_driver) {
  static char name[] = "pool_table_driver";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 100;
  const int work = qe_rs_creatA("pools");
  CHECK_OR(work >= 0, 101);
  pool_context().resource = work;
  static int changes = 0;
  pool_context().changed = [] { ++changes; };
  qe__rs_change(work);
  CHECK_OR(add_text(0, "TXT_HELLO", u"hello") >= 0, 1);
  CHECK_OR(add_text(1, "TXT_ABOUT", u"About") >= 0, 2);
  CHECK_OR(add_text(4, "TXT_ZERO", u"zero") >= 0, 3);
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  CHECK_OR(tree >= 0, 4);
  use_text(tree, 12, 0);
  use_text(tree, 13, 0);

  pool_sort_mode() = 1;
  CHECK_OR(load_text_pool(true) == 3, 10);
  const std::vector<PoolEntry>& t = pool_table(kTextPool);
  CHECK_OR(t[0].number == 1 && t[1].number == 0 && t[2].number == 4, 11);
  CHECK_OR(t[0].text == u"About" && std::strcmp(t[0].name, "TXT_ABOUT") == 0, 12);

  // In use twice: two lines, nothing deleted.
  const std::vector<std::string> lines = pool_usage_lines(kTextPool, 0);
  CHECK_OR(lines.size() == 2, 20);
  CHECK_OR(lines[0].substr(lines[0].rfind('\t') + 1) == "12" || lines[1].substr(lines[1].rfind('\t') + 1) == "12", 21);
  CHECK_OR(delete_pool_entry(kTextPool, 1) == -1 && t.size() == 3 && changes == 0, 22);
  CHECK_OR(pool_usage_lines(kTextPool, 4).empty(), 23);

  // Unused: gone from the table and the resource.
  CHECK_OR(delete_pool_entry(kTextPool, 2) == 2 && changes == 1, 30);
  CHECK_OR(load_text_pool(true) == 2 && find_pool_number(pool_table(kTextPool), 4) < 0, 31);
  CHECK_OR(delete_pool_entry(kTextPool, 7) == 2, 32);

  // Pictures into the bitmap pool: a smooth one compressed, noise plain; both read back whole.
  std::vector<uint8_t> smooth = qe::test::bmp24(64, 32, 0x40);
  std::vector<uint8_t> noise = qe::test::bmp24(64, 32, 0);
  uint32_t seed = 12345;
  for (size_t i = 54; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  int step = 40;
  for (std::vector<uint8_t>* bmp : {&smooth, &noise}) {
    CHECK_OR(qe_obj_insert(kBitmapPool, 33, 0, step, reinterpret_cast<intptr_t>("PIC"), -1, -1) >= 0, step);
    long size = static_cast<long>(bmp->size());
    CHECK_OR(store_pool_bitmap(step, bmp->data(), &size, nullptr) == bmp->data(), step + 1);
    long back_size = 0;
    void* back = qe_get_bitmap(kBitmapPool, step, nullptr, &back_size);
    CHECK_OR(back && back_size == static_cast<long>(bmp->size()), step + 2);
    CHECK_OR(std::memcmp(back, bmp->data(), bmp->size()) == 0, step + 3);
    qe_free(back);
    step += 10;
  }
  char bitmap_name[64] = {};
  pool_table(kBitmapPool).clear();
  CHECK_OR(bitmap_pool_name(40, bitmap_name, sizeof bitmap_name) == 1, 60);
  CHECK_OR(bitmap_pool_name(41, bitmap_name, sizeof bitmap_name) == 0, 61);
  qe_deinit_appl();
  return 0;
}

class PoolTables : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = "pooltables" + std::to_string(getpid());
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", "", 1);
  }
  void TearDown() override {
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
  }
  std::string display_;
  qe::test::TempDir dir_;
};

TEST_F(PoolTables, LoadUseDeleteAndStoreOnAServer) {
  const pid_t child = spawn_child("pool_table_driver", {dir_.path()});
  ASSERT_GT(child, 0);
  // The exit code names the step that failed.
  EXPECT_EQ(exit_code(wait_child(child, 120000)), 0);
}

}  // namespace
