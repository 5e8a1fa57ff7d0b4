// Clusters, the Indic syllable shaper and Arabic joining.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/text/unit_text.h"

#include "server/text/scripts.h"

namespace {

using U = std::u16string;

using qe::test::hex;

U shape(const U& cluster) {
  qe_wchar out[qe::kShapeBufferUnits];
  const int n = qe::indic_shape(cluster.c_str(), out);
  EXPECT_EQ(out[n], 0);
  return U(out, static_cast<size_t>(n));
}

struct ShapeCase {
  const char* name;
  U input;
  U glyphs;
};

const ShapeCase kShapeCases[] = {
    {"KA virama SSA, sign I, anusvara", u"\u0915\u094D\u0937\u093F\u0902", u"\uE03F\uE502\uE002"},
    {"RA virama KA: reph", u"\u0930\u094D\u0915", u"\uE615"},
    {"KA virama RA: rakar", u"\u0915\u094D\u0930", u"\uE695"},
    {"KA virama ZWJ: half form", u"\u0915\u094D\u200D", u"\uE015"},
    {"Bengali RA virama KA virama SSA", u"\u09B0\u09CD\u0995\u09CD\u09B7", u"\uE320"},
    {"KA virama at the end", u"\u0915\u094D", u"\u0915\uE04D"},
    {"Bengali KA virama at the end", u"\u0995\u09CD", u"\u0995\uE0CD"},
    {"Devanagari pair TA TA", u"\u0924\u094D\u0924", u"\uE50F"},
    {"Bengali pair KA KA", u"\u0995\u09CD\u0995", u"\uE118"},
    {"Bengali RA virama KA: reph form of the table", u"\u09B0\u09CD\u0995", u"\uE1A5"},
    {"Bengali KA virama YA: ya-phala", u"\u0995\u09CD\u09AF", u"\u0995\uE0AF"},
    {"KA virama ZWNJ: visible virama", u"\u0915\u094D\u200C", u"\u0915\uE04D"},
    {"KA virama KHA: half form", u"\u0915\u094D\u0916", u"\uE015\u0916"},
    {"RA virama vowel sign: reph after the syllable", u"\u0930\u094D\u093E", u"\u093E\uE056"},
    {"KA virama SSA virama MA: conjunct, then MA", u"\u0915\u094D\u0937\u094D\u092E", u"\uE502\u092E"},
    {"GA virama SA virama MA: two half forms", u"\u0917\u094D\u0938\u094D\u092E", u"\uE017\uE038\u092E"},
    {"SA virama TA virama RA: half form before rakar", u"\u0938\u094D\u0924\u094D\u0930", u"\uE038\uE6A4"},
    {"RA virama TA virama TA: reph first", u"\u0930\u094D\u0924\u094D\u0924", u"\uE624\u0924"},
    {"Bengali KA sign O splits around the base", u"\u0995\u09CB", u"\uE0C7\u0995\uE0BE"},
    {"Bengali KA sign AU splits around the base", u"\u0995\u09CC", u"\uE0C7\u0995\uE0D7"},
    {"sign O alone stays a base unit", u"\u09CB", u"\u09CB"},
    {"KA visarga: post sign", u"\u0915\u0903", u"\u0915\uE003"},
    {"visarga without a base still gets its glyph", u"\u0903", u"\uE003"},
    {"KA nukta: below mark", u"\u0915\u093C", u"\u0915\uE03C"},
    {"ya-phala before a below mark swaps with it", u"\u0995\u09CD\u09AF\u09C1", u"\u0995\uE0C1\uE0AF"},
    {"ya-phala before a nukta turns back into YA", u"\u0995\u09CD\u09AF\u09BC", u"\u0995\u09AF\uE0BC"},
    {"Latin passes unchanged", u"a", u"a"},
};

TEST(IndicShape, Table) {
  for (const ShapeCase& c : kShapeCases) EXPECT_EQ(hex(shape(c.input)), hex(c.glyphs)) << c.name;
}

TEST(IndicShape, ClusterLengthTakesEachCaseWhole) {
  for (const ShapeCase& c : kShapeCases) {
    if (c.input == u"\u09CB" || c.input == u"a") continue;
    qe_wchar copy[qe::kClusterBufferUnits];
    std::fill(std::begin(copy), std::end(copy), u'#');
    const U text = c.input + u"x";
    ASSERT_EQ(qe::cluster_length(text.c_str(), copy), static_cast<int>(c.input.size())) << c.name;
    EXPECT_EQ(U(copy), c.input) << c.name;
  }
}

struct ClusterCase {
  const char* name;
  U text;
  int length;
};

TEST(ClusterLength, Rules) {
  const ClusterCase cases[] = {
      {"null-free empty text", u"", 0},
      {"Latin letter and a combining accent", u"e\u0301\u0301x", 3},
      {"dependent sign ends the cluster", u"\u0915\u093F\u0915", 2},
      {"sign with anusvara", u"\u0915\u093F\u0902\u0902", 3},
      {"consonant without virama ends", u"\u0915\u0915", 1},
      {"virama then consonant continues", u"\u0915\u094D\u0915\u094D\u0915", 5},
      {"ZWNJ after the cluster is taken", u"\u0915\u200C\u0915", 2},
      {"ends at the terminator inside a cluster", u"\u0915\u094D", 2},
      {"Bengali RA-middle after virama", u"\u0995\u09CD\u09F0", 3},
  };
  for (const ClusterCase& c : cases) EXPECT_EQ(qe::cluster_length(c.text.c_str(), nullptr), c.length) << c.name;
  EXPECT_EQ(qe::cluster_length(nullptr, nullptr), 0);
}

TEST(ClusterLength, LongClustersStopAtTheLimitAndFitTheBuffer) {
  qe_wchar copy[qe::kClusterBufferUnits];
  const U nuktas = u"\u0915" + U(20, u'\u093C');
  EXPECT_EQ(qe::cluster_length(nuktas.c_str(), copy), 21);
  U joined;
  for (int i = 0; i < 12; ++i) joined += i ? u"\u094D\u0915" : u"\u0915";
  EXPECT_EQ(qe::cluster_length(joined.c_str(), copy), 23);

  // 200 viramas: the cluster is cut at the limit, then a sign, a modifier and a
  // ZWJ would still fit the buffer.
  const U endless = u"\u0915" + U(200, u'\u094D');
  EXPECT_EQ(qe::cluster_length(endless.c_str(), copy), qe::kClusterUnitLimit);
  const U longest = u"\u0915" + U(qe::kClusterUnitLimit - 2, u'\u094D') + u"\u093F\u0902\u200D";
  EXPECT_EQ(qe::cluster_length(longest.c_str(), copy), qe::kClusterUnitLimit + 2);
  EXPECT_EQ(U(copy), longest);
  const U marks = u"a" + U(300, u'\u0301');
  EXPECT_EQ(qe::cluster_length(marks.c_str(), copy), qe::kClusterUnitLimit);
}

TEST(IndicShape, OversizedClustersAreCopiedUnshaped) {
  struct Case {
    const char* name;
    U cluster;
  };
  auto joined = [](int n) {  // GA has no conjuncts
    U text = u"\u0917";
    for (int i = 1; i < n; ++i) text += u"\u094D\u0917";
    return text;
  };
  const Case cases[] = {
      {"20 nuktas: more than 6 below signs", u"\u0915" + U(20, u'\u093C')},
      {"12 consonants joined: more than 10 base units", joined(12)},
      {"7 pre-base signs", u"\u0995" + U(7, u'\u09C7')},
      {"longest cluster", u"\u0915" + U(qe::kClusterUnitLimit - 2, u'\u094D') + u"\u093F\u0902\u200D"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(shape(c.cluster)), hex(c.cluster)) << c.name;
  // Ten consonants joined by viramas fit: nine half forms and the last one.
  const U shaped = shape(joined(10));
  EXPECT_EQ(shaped.size(), 10u);
  EXPECT_EQ(shaped.back(), u'\u0917');
  EXPECT_EQ(shaped.front(), u'\uE017');
}

TEST(IndicShape, NullAndInPlace) {
  qe_wchar out[qe::kShapeBufferUnits] = {u'x'};
  EXPECT_EQ(qe::indic_shape(nullptr, out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(qe::indic_shape(u"\u0915", nullptr), 0);
  qe_wchar text[qe::kShapeBufferUnits] = u"\u0915\u094D\u0937\u093F\u0902";
  EXPECT_EQ(qe::indic_shape(text, text), 3);
  EXPECT_EQ(U(text), U(u"\uE03F\uE502\uE002"));
}

TEST(IndicConjunct, Windows) {
  EXPECT_EQ(qe::indic_conjunct(u"\u0915\u094D\u0915"), 0xE500);
  EXPECT_EQ(qe::indic_conjunct(u"\u0939\u094D\u0935"), 0xE51C);
  EXPECT_EQ(qe::indic_conjunct(u"\u09F1\u09CD\u09B0"), 0xE1FE);  // the last Bengali pair
  EXPECT_EQ(qe::indic_conjunct(u"\u09F0\u09CD\u0995\u09CD\u09B7"), 0xE320);  // RA-middle counts as RA
  EXPECT_EQ(qe::indic_conjunct(u"\u0915\u094D"), 0);  // stops at the terminator
  EXPECT_EQ(qe::indic_conjunct(u"\u0915\u0915\u0915"), 0);
  EXPECT_EQ(qe::indic_conjunct(nullptr), 0);
}

U arabic(const U& visual) {
  std::vector<qe_wchar> out(visual.size() + 1, u'#');
  const int n = qe::arabic_shape(visual.c_str(), out.data());
  EXPECT_EQ(out[static_cast<size_t>(n)], 0);
  return U(out.data(), static_cast<size_t>(n));
}

TEST(ArabicShape, Table) {
  const ShapeCase cases[] = {
      {"alef, lam in visual order: ligature", u"\u0627\u0644", u"\uFEFB\u06FF"},
      {"alef, lam, beh: final ligature", u"\u0627\u0644\u0628", u"\uFEFC\u06FF\uFE91"},
      {"madda alef with lam", u"\u0622\u0644", u"\uFEF5\u06FF"},
      {"two behs: final on the left, initial on the right", u"\u0628\u0628", u"\uFE90\uFE91"},
      {"three behs", u"\u0628\u0628\u0628", u"\uFE90\uFE92\uFE91"},
      {"beh before alef logically", u"\u0627\u0628", u"\uFE8E\uFE91"},
      {"alef before beh logically: alef does not join forward", u"\u0628\u0627", u"\u0628\u0627"},
      {"ZWNJ logically after a letter leaves it isolated", u"\u0628\u0628\u200C\u0628",
       u"\uFE90\uFE91\u0628\u200C"},
      {"ZWNJ cancelled by a later ZWJ", u"\u0628\u200C\u200D\u0628\u0628",
       u"\u0628\uFE90\u200D\u200C\uFE91"},
      {"ZWNJ without a ZWJ", u"\u0628\u200C\u0628\u0628", u"\u0628\u0628\u200C\u0628"},
      {"marks follow their letter", u"\u064E\u0628\u0628", u"\uFE90\u064E\uFE91"},
      {"marks do not break joining", u"\u0628\u064E\u0628", u"\uFE90\uFE91\u064E"},
      {"marks with no letter stay", u"\u064E", u"\u064E"},
      {"LRM and RLM are dropped", u"\u200E\u0628\u200F", u"\u0628"},
      {"a space breaks joining", u"\u0628 \u0628", u"\u0628 \u0628"},
      {"Latin passes", u"ab", u"ab"},
      {"Hebrew passes", u"\u05D0\u05D1", u"\u05D0\u05D1"},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(hex(arabic(c.input)), hex(c.glyphs)) << c.name;
}

TEST(ArabicShape, NullText) {
  qe_wchar out[2] = {u'x', u'x'};
  EXPECT_EQ(qe::arabic_shape(nullptr, out), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(qe::arabic_shape(u"\u0628", nullptr), 0);
}

TEST(ArabicBaseOfForm, FormsLeadBackToTheirLetter) {
  EXPECT_EQ(qe::arabic_base_of_form(0xFE90), 0x0628);  // final
  EXPECT_EQ(qe::arabic_base_of_form(0xFE91), 0x0628);  // initial
  EXPECT_EQ(qe::arabic_base_of_form(0xFE92), 0x0628);  // medial
  EXPECT_EQ(qe::arabic_base_of_form(0xFE8F), 0);       // isolated forms are not searched
  EXPECT_EQ(qe::arabic_base_of_form(u'a'), 0);
  EXPECT_EQ(qe::arabic_base_of_form(0), 0);
  EXPECT_EQ(qe::arabic_base_of_form(0xFBE9), 0x0649);
}

}  // namespace
