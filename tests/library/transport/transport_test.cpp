// The request transport's rules that need no server: request sizes, list
// sizes, text measures, chunk filling, the remote start request, crash texts.
#include "library/transport/transport.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/transport/bulk.h"
#include "library/connection/connect.h"
#include "library/connection/crash_handler.h"
#include "library/text/text_internal.h"
#include "library/images/bitmap.h"
#include "library/vectors/vector.h"

namespace {

struct SizeCase {
  uint32_t command;
  uint32_t count;
  std::map<int, int32_t> slots;
  std::map<int32_t, int64_t> texts_at;  // server address -> characters
  std::map<uint32_t, int64_t> inline_texts;  // slot -> characters
  int32_t expected;
};

TEST(RequestSize, FollowsTheCommandTable) {
  const int32_t D = 1000;
  const SizeCase cases[] = {
      {23, 3, {}, {}, {}, 16},         // default 4n rounded: 12 -> 16
      {23, 0, {}, {}, {}, 4},
      {10, 5, {}, {}, {}, 24},         // 20 -> 24
      {36, 2, {}, {}, {}, 204},        // 200
      {17, 1, {}, {}, {}, 304},        // 300
      {186, 1, {}, {}, {}, 1004},      // 1000
      {76, 1, {}, {}, {}, 104},        // 100
      {42, 4, {{3, 5}}, {}, {}, 64},   // 4 * 5 + 40 = 60 -> 64
      {116, 4, {{3, 2}}, {}, {}, 44},  // 12 * 2 + 16 = 40 -> 44
      {139, 4, {{3, 3}}, {}, {}, 24},  // 2 * 3 + 16 = 22 -> 24
      {98, 2, {}, {}, {}, 1004},       // D
      {52, 5, {{2, 0x10000100}}, {{0x10000100, 5}}, {}, 36},  // 20 + 12 = 32 -> 36
      {52, 5, {{2, 0}}, {}, {}, 24},                          // null text
      // The texts' own sizes, or where they are placed when that reaches further:
      // 20 + 8 + 8 + 6 = 42 -> 44; value, template and class string of 4, 16 and
      // 16 units reach byte 20 + 16 + 40 + 34 = 110 -> 112.
      {61, 5, {{2, 0x10000100}, {3, 0}, {4, 0x10000200}}, {{0x10000100, 1}, {0x10000200, 2}}, {}, 44},
      {61, 5, {{2, 0x10000100}, {3, 0x10000200}, {4, 0x10000300}},
       {{0x10000100, 4}, {0x10000200, 16}, {0x10000300, 16}}, {}, 112},
      {61, 5, {{2, 0x10000100}, {3, 0x10000200}, {4, 0x10000300}},
       {{0x10000100, 3}, {0x10000200, 3}, {0x10000300, 40}}, {}, 124},  // sizes 24 + 8 + 8 + 82 = 122 beyond 118
      {102, 12, {}, {}, {{11, 7}}, 68},                      // 50 + 14 = 64 -> 68
      {123, 9, {{7, 0x10000100}, {8, 0}}, {{0x10000100, 5}}, {}, 56},  // 36 + 8 * 2 = 52 -> 56
      {141, 4, {{2, 0}}, {}, {}, 16},                        // 12 -> 16
      {141, 4, {{2, 1}}, {}, {{3, 3}}, 24},                  // 14 + 6 = 20 -> 24
      {191, 4, {{2, 1}}, {}, {{3, 4}}, 24},                  // 22 -> 24
      {144, 6, {{4, 0}}, {}, {}, 24},                        // 20 -> 24
      {144, 6, {{4, 9}}, {}, {{5, 2}}, 28},                  // 22 + 4 = 26 -> 28
      {42, 4, {{3, -100}}, {}, {}, 4},                       // never below zero
      {0x134, 3, {}, {}, {}, 24},                            // the low byte names the command: 52
  };
  for (const auto& c : cases) {
    std::vector<int32_t> slots(40, 0);
    for (auto [k, v] : c.slots) slots[static_cast<size_t>(k)] = v;
    qe::RequestTexts texts;
    texts.at_address = [&c](int32_t a) -> int64_t {
      auto it = c.texts_at.find(a);
      return it == c.texts_at.end() ? -1 : it->second;
    };
    texts.inline_units = [&c](uint32_t k) -> int64_t {
      auto it = c.inline_texts.find(k);
      return it == c.inline_texts.end() ? -1 : it->second;
    };
    EXPECT_EQ(qe::request_size(c.command, c.count, slots, D, texts), c.expected) << "command " << c.command;
  }
}

TEST(SizeofList, CountsSeparatorsAndEmptyTexts) {
  const qe_wchar* list[] = {u"a", u"", u"bc"};
  EXPECT_EQ(qe_sizeof_list(list, 3), 5);
  EXPECT_EQ(qe_sizeof_list(nullptr, 3), 0);
  EXPECT_EQ(qe_sizeof_list(list, -1), 0);
  const qe_wchar* ends_empty[] = {u"ab", u""};
  EXPECT_EQ(qe_sizeof_list(ends_empty, 2), 4);
}

TEST(MeasureText, CountsCrLfOnceAndTheLastLine) {
  const std::pair<const qe_wchar*, std::pair<int, int>> cases[] = {
      {u"a\r\nb", {3, 2}}, {u"a\n", {2, 1}}, {u"", {0, 0}}, {nullptr, {0, 0}}, {u"x\ry\nz", {5, 3}},
  };
  for (const auto& [text, want] : cases) {
    qe::TextMeasure m = qe::measure_text(text);
    EXPECT_EQ(m.size, want.first);
    EXPECT_EQ(m.lines, want.second);
  }
}

TEST(ChunkFiller, TextOf3000UnitsWithD2000) {
  std::u16string text(3000, u'x');
  qe::BulkPhase phase{qe::ChunkKind::Text, text.c_str(), 0};
  qe::ChunkFiller filler(phase);
  size_t cap = qe::chunk_capacity(2000, false);
  ASSERT_EQ(cap, 1823u);
  std::vector<uint8_t> buf(cap);
  std::vector<std::pair<int32_t, bool>> chunks;
  bool more = true;
  while (more) {
    int32_t items = 0;
    more = filler.fill(buf.data(), cap, &items);
    chunks.emplace_back(items, more);
    EXPECT_EQ(buf[2 * items], 0);
    EXPECT_EQ(buf[2 * items + 1], 0);
  }
  std::vector<std::pair<int32_t, bool>> want = {{910, true}, {910, true}, {910, true}, {270, false}};
  EXPECT_EQ(chunks, want);
  EXPECT_EQ(qe::chunk_capacity(2000, true), 1500u);
}

TEST(ChunkFiller, ListLinesDropCrLfAndALongFirstLineIsCut) {
  std::u16string long_line(50, u'y');
  const qe_wchar* list[] = {u"ab\r\n", u"cd", long_line.c_str(), u"e"};
  qe::BulkPhase phase{qe::ChunkKind::TextList, list, 4};
  qe::ChunkFiller filler(phase);
  std::vector<uint8_t> buf(40);  // 19 characters and the zero
  int32_t items = 0;
  EXPECT_TRUE(filler.fill(buf.data(), buf.size(), &items));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.data())), u"ab\ncd\n");
  EXPECT_EQ(items, 6);
  EXPECT_TRUE(filler.fill(buf.data(), buf.size(), &items));  // cut to the room
  EXPECT_EQ(items, 19);
  EXPECT_FALSE(filler.fill(buf.data(), buf.size(), &items));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf.data())), u"e\n");
}

TEST(ChunkFiller, ItemsAndRecordsTravelWhole) {
  std::vector<int32_t> items(10);
  for (int i = 0; i < 10; ++i) items[static_cast<size_t>(i)] = i;
  qe::ChunkFiller filler(qe::BulkPhase{qe::ChunkKind::Items4, items.data(), 10});
  std::vector<uint8_t> buf(17);  // 4 items fit
  int32_t n = 0;
  EXPECT_TRUE(filler.fill(buf.data(), buf.size(), &n));
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(filler.fill(buf.data(), buf.size(), &n));
  EXPECT_FALSE(filler.fill(buf.data(), buf.size(), &n));
  EXPECT_EQ(n, 2);
  int32_t last;
  std::memcpy(&last, buf.data() + 4, 4);
  EXPECT_EQ(last, 9);
}

TEST(BulkPlan, SetDialogTextPointsItsSlotAtTheChunk) {
  int32_t slots[48] = {};
  intptr_t caller[48] = {};
  const qe_wchar* text = u"one\r\ntwo";
  caller[2] = reinterpret_cast<intptr_t>(text);
  auto phases = qe::plan_bulk(99, slots, caller, 0x10000abc);
  ASSERT_EQ(phases.size(), 1u);
  EXPECT_EQ(slots[2], 0x10000abc);
  EXPECT_EQ(slots[3], 7);
  // qe_set_list without a list moves nothing.
  int32_t list_slots[48] = {};
  EXPECT_TRUE(qe::plan_bulk(47, list_slots, caller, 1).empty());
}

// Each bulk command: when it moves data, which slots it rewrites before the
// send, and the phases that follow.
TEST(BulkPlan, SlotRewritesOfEveryBulkCommand) {
  constexpr int32_t C = 0x10000abc;  // the chunk buffer's server address
  const qe_wchar* text = u"one\r\ntwo";  // 7 characters, 2 lines
  const qe_wchar* list[] = {u"ab", u"cd", u"e"};  // qe_sizeof_list 7
  int32_t items[3] = {1, 2, 3};
  std::vector<uint8_t> records(2 * qe::kIconRecordSize, 7), bytes(100, 9);
  // A 1 x 1 BMP of 24 bits: 54 header bytes and one 4-byte line.
  std::vector<uint8_t> bmp(58, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[2] = 58, bmp[10] = 54, bmp[14] = 40, bmp[18] = 1, bmp[22] = 1, bmp[26] = 1;
  bmp[28] = 24, bmp[34] = 4;
  const void* images[1] = {bmp.data()};
  const int64_t block = 4 + 4 + qe_get_image_size(bmp.data());
  ASSERT_EQ(block, 66);
  std::vector<uint8_t> elements(24, 0);  // two elements without texts
  auto p = [](const void* v) { return reinterpret_cast<intptr_t>(v); };
  using K = qe::ChunkKind;
  struct Case {
    const char* what;
    uint32_t command;
    std::map<int, int32_t> in;
    std::map<int, intptr_t> caller;
    std::map<int, int32_t> changed;
    std::vector<std::pair<K, int64_t>> phases;
  } cases[] = {
      {"3 icons, records, names", 3, {{4, 3}, {6, 2}}, {{2, p(items)}, {3, p(list)}, {5, p(records.data())}},
       {{2, C}, {3, C}, {5, C}}, {{K::Items4, 3}, {K::Records, 2}, {K::TextList, 3}}},
      {"108 items, image block, names", 108, {{4, 3}, {6, 1}}, {{2, p(items)}, {3, p(list)}, {5, p(images)}},
       {{2, C}, {3, C}, {5, C}}, {{K::Items4, 3}, {K::Bytes, block}, {K::TextList, 3}}},
      {"108 without images", 108, {{4, 3}}, {{2, p(items)}, {3, p(list)}},
       {{2, C}, {3, C}, {5, C}}, {{K::Items4, 3}, {K::TextList, 3}}},
      {"9 elements", 9, {{2, 1}, {3, 2}}, {{2, p(elements.data())}}, {}, {{K::Elements, 2}}},
      {"73 elements", 73, {{2, 1}, {3, 2}}, {{2, p(elements.data())}}, {}, {{K::Elements, 2}}},
      {"73 with a negative count", 73, {{2, 1}, {3, -1}}, {{2, p(elements.data())}}, {}, {}},
      {"9 without elements", 9, {{3, 2}}, {}, {}, {}},
      {"43 from memory", 43, {{2, 16}, {5, 10}, {6, 20}, {7, 30}, {8, 5}, {9, 25}},
       {{11, p(bytes.data())}, {12, p(bytes.data())}, {13, p(bytes.data())}}, {},
       {{K::Bytes, 5}, {K::Bytes, 20}, {K::Bytes, 30}}},
      {"43 from a file", 43, {{2, 0}, {5, 10}}, {}, {}, {}},
      {"47 text", 47, {{3, -1}}, {{2, p(text)}}, {{2, C}, {3, -1}, {7, 7}, {8, 2}}, {{K::Text, 0}}},
      {"47 list", 47, {{3, 3}}, {{2, p(list)}}, {{2, C}, {3, -1}, {7, 7}, {8, 3}}, {{K::TextList, 3}}},
      {"47 of kind 22", 47, {{3, 3}, {6, 22}}, {{2, p(list)}}, {}, {}},
      {"99", 99, {}, {{2, p(text)}}, {{2, C}, {3, 7}}, {{K::Text, 0}}},
      {"102 kind 5", 102, {{2, 5}}, {{11, p(text)}}, {{5, C}, {6, 7}, {7, 2}}, {{K::Text, 0}}},
      {"102 kind 1", 102, {{2, 1}}, {{11, p(text)}}, {}, {}},
      {"128 bytes", 128, {{4, -100}}, {{3, p(bytes.data())}}, {{3, C}}, {{K::Bytes, 100}}},
      {"128 kind 4", 128, {{2, 4}, {4, 100}}, {{3, p(bytes.data())}}, {}, {}},
      {"128 with bit 28", 128, {{2, 1 << 28}, {4, 100}}, {{3, p(bytes.data())}}, {}, {}},
      {"129", 129, {{3, 2}}, {{2, p(records.data())}}, {{2, C}}, {{K::Records, 2}}},
      {"160", 160, {}, {{0, p(text)}}, {{0, C}, {7, 7}, {8, 3}}, {{K::Text, 0}}},
      {"184", 184, {}, {{0, p(text)}}, {{0, C}, {4, 3}}, {{K::Text, 0}}},
      {"181", 181, {{4, 3}}, {{2, p(list)}, {3, p(items)}}, {{7, 7}}, {{K::Items4, 3}, {K::TextList, 3}}},
      {"181 without entries", 181, {}, {{2, p(list)}}, {}, {}},
      {"232", 232, {{3, 100}}, {{2, p(bytes.data())}}, {{2, C}}, {{K::Bytes, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t slots[48] = {};
    intptr_t caller[48] = {};
    for (auto [k, v] : c.caller) {
      caller[k] = v;
      slots[k] = static_cast<int32_t>(v);  // what the slot holds of a pointer does not matter
    }
    for (auto [k, v] : c.in) slots[k] = caller[k] = v;
    int32_t before[48];
    std::memcpy(before, slots, sizeof slots);
    auto phases = qe::plan_bulk(c.command, slots, caller, C);
    for (int k = 0; k < 48; ++k) {
      auto it = c.changed.find(k);
      EXPECT_EQ(slots[k], it == c.changed.end() ? before[k] : it->second) << "slot " << k;
    }
    std::vector<std::pair<K, int64_t>> got;
    for (auto& ph : phases) got.emplace_back(ph.kind, ph.count);
    EXPECT_EQ(got, c.phases);
  }
}

// Elements travel with their texts: 8-bit text of kind 6 widened, kinds 10 and
// 37 as they are, kind 29 as 16-bit text, each padded to 4 bytes.
TEST(ChunkFiller, GraphicElementsCarryTheirTexts) {
  const char narrow[] = "abc";
  const char16_t wide[] = u"xy";
  const char name[] = "name";
  auto element = [](uint8_t kind, int32_t handle, int32_t value) {
    std::vector<uint8_t> e(12, 0);
    e[0] = kind;
    std::memcpy(&e[4], &handle, 4);
    std::memcpy(&e[8], &value, 4);
    return e;
  };
  const int32_t handles[3] = {qe_vector_handle_add(narrow), qe_vector_handle_add(wide), qe_vector_handle_add(name)};
  std::vector<std::vector<uint8_t>> parts = {
      element(QE_GLINE, 5, 6),
      element(QE_GTEXT | QE_GSELECTED, handles[0], 1),
      element(QE_GTEXTW, handles[1], 2),
      element(QE_GNAME, handles[2], 3),
  };
  std::vector<uint8_t> elements;
  for (auto& e : parts) elements.insert(elements.end(), e.begin(), e.end());
  auto with_text = [](std::vector<uint8_t> e, const void* text, size_t bytes) {
    e.insert(e.end(), static_cast<const uint8_t*>(text), static_cast<const uint8_t*>(text) + bytes);
    e.resize((e.size() + 3) / 4 * 4, 0);
    return e;
  };
  const char16_t widened[] = u"abc";
  const std::vector<uint8_t> want[] = {
      parts[0],
      with_text(parts[1], widened, sizeof widened),
      with_text(parts[2], wide, sizeof wide),
      with_text(parts[3], name, sizeof name),
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(qe::element_bytes(&elements[12 * static_cast<size_t>(i)]), want[i]) << i;

  // A chunk of 40 bytes takes the line and the 8-bit text (12 + 20); the next
  // element would not fit whole and opens the next chunk.
  qe::ChunkFiller filler(qe::BulkPhase{qe::ChunkKind::Elements, elements.data(), 4});
  std::vector<uint8_t> buf(40);
  int32_t n = 0;
  EXPECT_TRUE(filler.fill(buf.data(), 40, &n));
  EXPECT_EQ(n, 2);
  std::vector<uint8_t> first(want[0]);
  first.insert(first.end(), want[1].begin(), want[1].end());
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + static_cast<long>(first.size())), first);
  EXPECT_FALSE(filler.fill(buf.data(), 40, &n));
  EXPECT_EQ(n, 2);
  for (int32_t h : handles) qe_vector_handle_remove(h);
}

TEST(RemoteStart, RequestIsTheHeaderAndTheHostName) {
  std::string r = qe::remote_start_request("panel7");
  ASSERT_EQ(r.size(), 40u + 7u);
  const int32_t want[10] = {0, 5000, 0, 32, 0, 6, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) {
    int32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<int32_t>(static_cast<uint8_t>(r[4 * i + b])) << (8 * b);
    EXPECT_EQ(v, want[i]) << i;
  }
  EXPECT_EQ(r.substr(40), std::string("panel7\0", 7));
}

TEST(MakeVaText, FormattingStopsAtTheBufferOf20000Units) {
  int formatting = qe_set_text_formating(-1);
  qe_set_text_formating(1);
  std::u16string arg(30000, u'x');
  std::vector<qe_wchar> dst(30010, u'#');
  EXPECT_EQ(qe_make_va_textW(reinterpret_cast<intptr_t>(dst.data()), u"%s", arg.c_str()), 0);
  std::u16string got(reinterpret_cast<const char16_t*>(dst.data()));
  EXPECT_EQ(got.size(), 20000u);
  EXPECT_EQ(got, std::u16string(20000, u'x'));
  EXPECT_EQ(dst[20001], u'#');
  if (!(formatting & 1)) qe_set_text_formating(0);
}

TEST(CrashTexts, NameTheFault) {
  qe::CrashTexts t;
  qe::describe_crash(SIGSEGV, SEGV_MAPERR, reinterpret_cast<void*>(0x1234), true, &t);
  EXPECT_STREQ(t.signal_text, "Segmentation violation");
  EXPECT_STREQ(t.exception, "Exception: ACCESS_VIOLATION\nError while writing to Address 0x1234");
  qe::describe_crash(SIGFPE, FPE_INTDIV, nullptr, false, &t);
  EXPECT_STREQ(t.signal_text, "Floating point error");
  EXPECT_STREQ(t.exception, "Exception: INT_DIVIDE_BY_ZERO");
  qe::describe_crash(SIGILL, ILL_ILLOPC, nullptr, false, &t);
  EXPECT_STREQ(t.signal_text, "Illegal instruction error");
  qe::describe_crash(SIGBUS, BUS_ADRALN, nullptr, false, &t);
  EXPECT_EQ(t.signal_text, nullptr);
  EXPECT_STREQ(t.exception, "Exception: DATATYPE_MISALIGNMENT");
}

}  // namespace
