// The shaped forms a converted font carries: every private-use code the
// server's shaper gives has its entry, with the text that draws it.
#include "tools/ttf2qef/indic_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tests/tools/ttf2qef/indic_texts.h"

namespace {

using qe::ttf2qef::IndicForm;
using qe::ttf2qef::Trim;
using qe::test::kBengaliText;
using qe::test::kDevanagariText;
using qe::test::shaped_codes;

std::set<char16_t> codes_of(const std::vector<IndicForm>& forms) {
  std::set<char16_t> codes;
  for (const auto& f : forms) codes.insert(f.code);
  return codes;
}

const IndicForm* find(const std::vector<IndicForm>& forms, char16_t code) {
  const auto it = std::find_if(forms.begin(), forms.end(), [&](const IndicForm& f) { return f.code == code; });
  return it == forms.end() ? nullptr : &*it;
}

TEST(ConverterIndicForms, TablesAreAscendingAndUnique) {
  for (const auto& forms : {qe::ttf2qef::bengali_forms(), qe::ttf2qef::devanagari_forms()}) {
    ASSERT_FALSE(forms.empty());
    for (size_t i = 1; i < forms.size(); ++i) EXPECT_LT(forms[i - 1].code, forms[i].code);
    for (const auto& f : forms) EXPECT_FALSE(f.text.empty()) << std::hex << int{f.code};
  }
}

TEST(ConverterIndicForms, EveryShapedCodeHasItsForm) {
  struct Case {
    const char* script;
    std::u16string text;
    std::vector<IndicForm> forms;
  };
  for (const Case& c : {Case{"Devanagari", kDevanagariText, qe::ttf2qef::devanagari_forms()},
                        Case{"Bengali", kBengaliText, qe::ttf2qef::bengali_forms()}}) {
    SCOPED_TRACE(c.script);
    const std::set<char16_t> shaped = shaped_codes(c.text);
    ASSERT_GE(shaped.size(), 8u);
    const std::set<char16_t> have = codes_of(c.forms);
    for (char16_t code : shaped) EXPECT_TRUE(have.count(code)) << std::hex << int{code};
  }
}

TEST(ConverterIndicForms, TextsOfTheForms) {
  struct Case {
    bool bengali;
    char16_t code;
    std::u16string text;
    Trim trim;
    bool reph;
  };
  const Case cases[] = {
      {false, 0xE000, u"\u0900", Trim::None, false},
      {false, 0xE003, u"\u0903", Trim::None, false},
      {false, 0xE015, u"\u0915\u094D\u0935", Trim::RightVa, false},
      {false, 0xE03C, u"\u093C", Trim::None, false},
      {false, 0xE055, u"\u0955", Trim::None, false},
      {false, 0xE056, u"\u0930\u094D\u0930", Trim::None, false},
      {false, 0xE502, u"\u0915\u094D\u0937", Trim::None, false},
      {false, 0xE615, u"\u0930\u094D\u0915", Trim::None, false},
      {false, 0xE695, u"\u0915\u094D\u0930", Trim::None, false},
      {true, 0xE095, u"\u0995\u09CD\u09CE", Trim::RightKhandaTa, false},
      {true, 0xE0AF, u"\u0995\u09CD\u09AF", Trim::LeftKa, false},
      {true, 0xE0BF, u"\u09BF", Trim::None, false},
      {true, 0xE100, u"\u0985\u09CD\u09AC", Trim::None, false},
      {true, 0xE300, u"\u09B0\u09CD\u0985\u09CD\u09AC", Trim::None, true},
  };
  const auto bengali = qe::ttf2qef::bengali_forms();
  const auto devanagari = qe::ttf2qef::devanagari_forms();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.code});
    const IndicForm* f = find(c.bengali ? bengali : devanagari, c.code);
    ASSERT_NE(f, nullptr);
    // Reph forms are drawn with RA and virama put in front.
    const std::u16string drawn = f->reph_pass ? u"\u09B0\u09CD" + f->text : f->text;
    EXPECT_EQ(drawn, c.text);
    EXPECT_EQ(f->trim, c.trim);
    EXPECT_EQ(f->reph_pass, c.reph);
  }
}

}  // namespace
