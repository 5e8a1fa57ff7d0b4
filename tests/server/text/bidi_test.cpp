// Display order: bidirectional classes and levels, reordering, Arabic joining on
// request, the Indic path and the allocation and bad-input behaviour.
#include "server/text/bidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/text/unit_text.h"

#include "library/core/heap.h"

namespace {

using qe::BidiClass;
using U = std::u16string;

using qe::test::hex;

struct Converted {
  int result;
  U text;            // converted text, empty when none was made
  bool made;         // a converted text was handed out
  std::vector<int> map;
};

// The text in a block of exactly its units and terminator, so that a read past
// the terminator is caught under AddressSanitizer.
std::vector<qe_wchar> exact(const U& text) { return std::vector<qe_wchar>(text.c_str(), text.c_str() + text.size() + 1); }

Converted convert(const U& input, int flags, bool want_map = false) {
  std::vector<qe_wchar> text = exact(input);
  qe_wchar* converted = nullptr;
  int* map = nullptr;
  Converted c{};
  c.result = qe::to_display_order(text.data(), &converted, want_map ? &map : nullptr, flags);
  EXPECT_EQ(U(text.data()), input) << "a text with a converted copy stays as it is";
  if (converted) {
    c.made = true;
    c.text = U(converted);
    qe_free(converted);
  }
  if (map) {
    c.map.assign(map, map + c.result);
    qe_free(map);
  }
  return c;
}

TEST(BidiClass, SpotTable) {
  const std::pair<char16_t, BidiClass> cases[] = {
      {u'a', BidiClass::L},       {u'(', BidiClass::ON},     {u'1', BidiClass::EN},
      {0x0661, BidiClass::AN},    {0x066A, BidiClass::ET},   {0x066D, BidiClass::AL},
      {0x0628, BidiClass::AL},    {0x05D0, BidiClass::R},    {0xFB1D, BidiClass::R},
      {0xFB1E, BidiClass::NSM},   {0xFB50, BidiClass::AL},   {0xFEFF, BidiClass::BN},
      {0x200E, BidiClass::L},     {0x200F, BidiClass::L},    {0x2029, BidiClass::B},
      {u'\t', BidiClass::S},      {u' ', BidiClass::WS},     {0x202B, BidiClass::RLE},
      {0x202C, BidiClass::PDF},   {0x06FF, BidiClass::NSM},  {0x0700, BidiClass::AL},
      {0x07C0, BidiClass::L},     {0x0E3F, BidiClass::ET},   {0xFFFF, BidiClass::L},
      {0x0000, BidiClass::L},     {0xD800, BidiClass::L},
  };
  for (const auto& [code, cls] : cases)
    EXPECT_EQ(static_cast<int>(qe::bidi_class(code)), static_cast<int>(cls)) << std::hex << int{code};
}

struct OrderCase {
  const char* name;
  U text;
  int flags;
  U display;  // empty: no conversion
  int result;
};

const OrderCase kOrderCases[] = {
    {"Latin only", u"Hello, world (1)", 0, u"", 0},
    {"Hebrew word, space, digits", u"\u05E9\u05DC\u05D5\u05DD 123", 0, u"123 \u05DD\u05D5\u05DC\u05E9", 8},
    {"Hebrew inside a Latin line", u"abc \u05D0\u05D1\u05D2 def", 0, u"abc \u05D2\u05D1\u05D0 def", 11},
    {"Arabic with parentheses", u"\u0628 (\u062C) \u062F", 0, u"\u062F (\u062C) \u0628", 7},
    {"closing bracket takes the level of its opening one", u"\u05D0 a(b)", 0, u"a(b) \u05D0", 6},
    {"Arabic digits stay in order", u"\u0628 \u0661\u0662", 0, u"\u0661\u0662 \u0628", 4},
    {"European digits after Arabic", u"\u0628 12", 0, u"12 \u0628", 4},
    {"reordered up to and including U+2029", u"a \u05D0\u05D1\u2029\u05D2\u05D3", 0,
     u"a \u05D1\u05D0\u2029\u05D2\u05D3", 5},
    {"tab goes to the base level", u"x\u05D0\u05D1\t\u05D2", 0, u"x\u05D1\u05D0\t\u05D2", 5},
    {"trailing space of an embedding goes to the base level", u"a\u202B\u05D0 \u05D1 ", 0,
     u"a\u202B\u05D1 \u05D0 ", 6},
    {"right-to-left override", u"\u05D0\u202Eabc\u202C", 0, u"\u202Ccba\u202E\u05D0", 6},
    {"lines end at U+0015", u"\u05D0\u05D1\u0015\u05D2\u05D3", 0, u"\u05D1\u05D0\u0015\u05D3\u05D2", 5},
    {"lam alef shaped on request", u"\u0644\u0627", qe::kShapeArabic, u"\uFEFB\u06FF", 2},
    {"a text that reverses into itself is still joined", u"\u0628\u0628", qe::kShapeArabic,
     u"\uFE90\uFE91", 2},
    {"...and without shaping needs no conversion", u"\u0628\u0628", 0, u"", 0},
    {"shaping drops RLM", u"\u0628\u200F\u0628", qe::kShapeArabic, u"\u0628\u0628", 2},
    {"one Arabic letter needs nothing", u"\u0628", qe::kShapeArabic, u"", 0},
    {"an escape's words are not letters", u"ab\uFFFF\u0630\u0630\u0630cd", 0, u"", 0},
    {"an icon's words are not letters", u"ab\u0004\u0630\u0630\u0630\u0630\u0630\u0630\u0630", 0, u"", 0},
    {"an escape cut short by the terminator", u"a\uFFFF\u0630", 0, u"", 0},
    {"unpaired surrogates", u"\xD800\u05D0\u05D1\xDC00", 0, u"\xD800\u05D1\u05D0\xDC00", 4},
};

TEST(ToDisplayOrder, Table) {
  for (const OrderCase& c : kOrderCases) {
    const Converted got = convert(c.text, c.flags);
    EXPECT_EQ(got.result, c.result) << c.name;
    EXPECT_EQ(got.made, !c.display.empty()) << c.name;
    EXPECT_EQ(hex(got.text), hex(c.display)) << c.name;
  }
}

TEST(ToDisplayOrder, InPlaceGivesTheSameText) {
  for (const OrderCase& c : kOrderCases) {
    std::vector<qe_wchar> text = exact(c.text);
    EXPECT_EQ(qe::to_display_order(text.data(), nullptr, nullptr, c.flags), c.result) << c.name;
    U expected = c.display.empty() ? c.text : c.display;
    EXPECT_EQ(hex(U(text.data())), hex(expected)) << c.name;
  }
}

TEST(ToDisplayOrder, PositionMapIsTheIdentity) {
  const Converted got = convert(u"\u05D0\u05D1 ab", 0, true);
  ASSERT_EQ(got.result, 5);
  EXPECT_EQ(got.map, (std::vector<int>{0, 1, 2, 3, 4}));
  int* map = reinterpret_cast<int*>(1);
  U latin = u"abc";
  EXPECT_EQ(qe::to_display_order(latin.data(), nullptr, &map, 0), 0);
  EXPECT_EQ(map, nullptr);
}

TEST(ToDisplayOrder, NullText) {
  qe_wchar* converted = reinterpret_cast<qe_wchar*>(1);
  EXPECT_EQ(qe::to_display_order(nullptr, &converted, nullptr, 3), 0);
  EXPECT_EQ(converted, nullptr);
}

TEST(ToDisplayOrder, IndicTextIsShapedClusterByCluster) {
  const U text = u"\u0915\u094D\u0937\u093F\u0902 x \u0930\u094D\u0915";
  Converted got = convert(text, 0, true);
  EXPECT_EQ(hex(got.text), hex(u"\uE03F\uE502\uE002 x \uE615"));
  EXPECT_EQ(got.result, 7);
  EXPECT_TRUE(got.map.empty());

  // Indic takes precedence over right-to-left.
  got = convert(u"\u05D0\u05D1 \u0915\u094D", 0);
  EXPECT_EQ(hex(got.text), hex(u"\u05D0\u05D1 \u0915\uE04D"));

  // Refused with flag 2, unchanged without a pointer for the result.
  for (int flags : {qe::kRefuseIndic, qe::kRefuseIndic | qe::kShapeArabic}) {
    got = convert(u"\u05D0 \u0915\u094D\u0937", flags);
    EXPECT_EQ(got.result, 0);
    EXPECT_FALSE(got.made);
  }
  U in_place = text;
  EXPECT_EQ(qe::to_display_order(in_place.data(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(in_place, text);
}

TEST(ToDisplayOrder, BadIndicInputStaysDefined) {
  const U cases[] = {
      u"\u0915" + U(20, u'\u093C'),
      u"\u0915" + U(300, u'\u094D'),
      u"\u094D\u094D\u200D\u200C\u09CD",
      u"\u0915\u094D",
      u"\u0930\u094D",
      u"\u0915\u094D\u0937\u094D",
      u"\u09B0\u09CD\u09B0\u09CD",
      u"\u0930\u094D\u200D",
  };
  for (const U& text : cases) {
    const Converted got = convert(text, 0);
    EXPECT_LE(got.result, static_cast<int>(4 * text.size()));
    EXPECT_EQ(static_cast<int>(got.text.size()), got.result);
  }
  U joined = u"\u0917";
  for (int i = 1; i < 12; ++i) joined += u"\u094D\u0917";
  EXPECT_EQ(convert(joined, 0).result, 0) << "too many base units: drawn as it is";
}

// Levels as resolved before the line rules.
std::vector<int> levels_of(const U& text) {
  const int n = static_cast<int>(text.size());
  std::vector<uint8_t> levels(text.size()), classes(text.size());
  std::vector<int> positions(text.size());
  int base = -1;
  const int p = qe::bidi_resolve_levels(text.data(), n, levels.data(), classes.data(), positions.data(), &base);
  EXPECT_GE(p, 0);
  return std::vector<int>(levels.begin(), levels.begin() + std::max(p, 0));
}

TEST(BidiLevels, EmbeddingsStopAtLevel61) {
  // Latin first: the base level is 0.
  const U rle = u"a" + U(31, u'\u202B');
  std::vector<int> levels = levels_of(rle + u"\u05D0" + u"\u202B" + u"\u05D1b");
  ASSERT_EQ(levels.size(), 36u);
  EXPECT_EQ(levels[32], 61) << "the 31st RLE reaches 61";
  EXPECT_EQ(levels[34], 61) << "a further RLE is ignored";
  EXPECT_EQ(levels[35], 62) << "Latin on level 61 goes one up";

  levels = levels_of(u"a" + U(30, u'\u202B') + u"\u05D0");
  EXPECT_EQ(levels[31], 59);
  levels = levels_of(U(30, u'\u202B') + u"\u05D0");
  EXPECT_EQ(levels[30], 61) << "from a right-to-left base 30 reach 61";

  // The PDF of an ignored RLE closes nothing: the text after it stays at 61.
  levels = levels_of(rle + u"\u202B\u05D0\u202C\u05D1\u202C\u05D2");
  EXPECT_EQ(levels[33], 61);
  EXPECT_EQ(levels[35], 61);
  EXPECT_EQ(levels[37], 59);
}

TEST(BidiLevels, BaseLevelAndWeakTypes) {
  struct Case {
    const char* name;
    U text;
    std::vector<int> levels;
  };
  const Case cases[] = {
      {"left-to-right base", u"a\u05D0", {0, 1}},
      {"right-to-left base", u"\u05D0a", {1, 2}},
      {"digits in Hebrew", u"\u05D01.5", {1, 2, 2, 2}},
      {"percent after digits", u"\u05D0 5%", {1, 1, 2, 2}},
      {"Arabic digits in Latin", u"a\u0661", {0, 2}},
      {"mark takes the letter's class", u"a\u05D0\u05B0", {0, 1, 1}},
      {"first paragraph only", u"\u05D0\u2029a", {1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(levels_of(c.text), c.levels) << c.name;
}

TEST(ToDisplayOrder, TenThousandNestedEmbeddings) {
  for (char16_t code : {u'\u202B', u'\u202A', u'\u202E', u'\u202D', u'\u202C'}) {
    const U text = u"\u05D0" + U(10000, code) + u"abc" + U(10000, u'\u202C') + u"\u05D1";
    for (int flags = 0; flags < 4; ++flags) {
      const Converted got = convert(text, flags);
      EXPECT_TRUE(got.result == 0 || got.result == static_cast<int>(text.size()));
      if (got.made) {
        EXPECT_EQ(got.text.size(), text.size());
        EXPECT_EQ(got.text.back(), u'\u05D0');
      }
    }
  }
}

TEST(LogicalToVisualPos, EndOfAConvertedPartIsAtTheLeft) {
  const U arabic = u"\u0628\u062C\u062F";
  EXPECT_EQ(qe::logical_to_visual_pos(arabic.c_str(), 3), 0);
  EXPECT_EQ(qe::logical_to_visual_pos(arabic.c_str(), 1), 1);
  EXPECT_EQ(qe::logical_to_visual_pos(arabic.c_str(), -1), -1);
  EXPECT_EQ(qe::logical_to_visual_pos(u"abc", 3), 3);
  EXPECT_EQ(qe::logical_to_visual_pos(nullptr, 7), 7);
  const U paragraphs = u"\u05D0\u05D1\u2029\u05D2";
  EXPECT_EQ(qe::logical_to_visual_pos(paragraphs.c_str(), 3), 0);
  EXPECT_EQ(qe::logical_to_visual_pos(paragraphs.c_str(), 4), 4);
  EXPECT_EQ(qe::logical_to_visual_pos(u"\u0915\u094D", 2), 2) << "shaped Indic text keeps its caret";
}

// Fails the n-th allocation from now on.
int g_fail_at = -1;
void* failing_alloc(long bytes) {
  if (g_fail_at-- == 0) return nullptr;
  return qe_alloc(bytes);
}

long used_blocks() {
  long used = 0;
  EXPECT_EQ(qe_alloc_check(nullptr, &used, nullptr, nullptr, nullptr, nullptr), 0);
  return used;
}

TEST(ToDisplayOrder, AllocationFailureGivesZeroAndLeavesTheText) {
  const U texts[] = {u"\u05D0\u05D1 123", u"\u0628\u0628", u"\u0915\u094D\u0937"};
  for (const U& input : texts) {
    for (int fail = 0; fail < 8; ++fail) {
      const long before = used_blocks();
      U text = input;
      qe_wchar* converted = nullptr;
      int* map = nullptr;
      g_fail_at = fail;
      qe::set_display_order_heap(failing_alloc, nullptr);
      const int result = qe::to_display_order(text.data(), fail % 2 ? nullptr : &converted, &map, 1);
      const bool hit = g_fail_at < 0;
      qe::set_display_order_heap(nullptr, nullptr);
      if (hit) {
        EXPECT_EQ(result, 0) << hex(input) << " failing allocation " << fail;
        EXPECT_EQ(converted, nullptr);
        EXPECT_EQ(map, nullptr);
        EXPECT_EQ(text, input);
      }
      if (converted) qe_free(converted);
      if (map) qe_free(map);
      EXPECT_EQ(used_blocks(), before) << "nothing leaks";
    }
  }
}

}  // namespace
