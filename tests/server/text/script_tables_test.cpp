// The character tables against the lists they were generated from, and the
// range search over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "server/text/bidi.h"
#include "server/text/script_tables.h"
#include "server/text/scripts.h"

namespace {

using qe::BidiClass;

using Ranges = std::vector<std::pair<int, int>>;  // {first, count}

// "U+0300..U+034E, U+0360" -> {{0x300, 79}, {0x360, 1}}
Ranges parse_ranges(const std::string& text) {
  Ranges out;
  static const std::regex range(R"(U\+([0-9A-F]{4})(?:\.\.U\+([0-9A-F]{4}))?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), range); it != std::sregex_iterator(); ++it) {
    const int first = std::stoi((*it)[1], nullptr, 16);
    const int last = (*it)[2].matched ? std::stoi((*it)[2], nullptr, 16) : first;
    out.emplace_back(first, last - first + 1);
  }
  return out;
}

// Bare four-digit codes: "0995 099F" -> {0x995, 0x99F}
std::vector<int> parse_codes(const std::string& text) {
  std::vector<int> out;
  static const std::regex code(R"(\b([0-9A-F]{4})\b)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1], nullptr, 16));
  return out;
}

template <typename Range>
Ranges as_ranges(const Range* table, int count) {
  Ranges out;
  for (int i = 0; i < count; ++i) out.emplace_back(table[i].first, table[i].count);
  return out;
}

const char kCombiningList[] =
    "U+0300..U+034E, U+0360..U+0362, U+0483..U+0486, U+0488, U+0591..U+05A1, U+05A3..U+05B9, "
    "U+05BB..U+05BD, U+05BF, U+05C1..U+05C2, U+05C4, U+064B..U+0655, U+0670, U+06D6..U+06ED, U+06FF, "
    "U+0711, U+0730..U+074A, U+07A6..U+07B0, U+0E31, U+0E34..U+0E3A, U+0E47..U+0E4E, U+E001..U+E002, "
    "U+E03C, U+E041..U+E048, U+E04D, U+E051..U+E056, U+E081, U+E0BC.";

const char kPunctuationList[] =
    "U+0021..U+0023, U+0025..U+002A, U+002C..U+002F, U+003A..U+003B, U+003F..U+0040, U+005B..U+005D, "
    "U+005F, U+007B, U+007D, U+00A1, U+00AB, U+00AD, U+00B7, U+00BB, U+00BF, U+037E, U+0387, "
    "U+055A..U+055F, U+0589..U+058A, U+05BE, U+05C0, U+05C3, U+05F3..U+05F4, U+060C, U+061B, U+061F, "
    "U+066A..U+066D, U+06D4, U+0700..U+070D, U+0964..U+0965, U+0970, U+0DF4, U+0E4F, U+0E5A..U+0E5B, "
    "U+0F04..U+0F12, U+0F3A..U+0F3D, U+0F85, U+104A..U+104F, U+10FB, U+1361..U+1368, U+166D..U+166E, "
    "U+169B..U+169C, U+16EB..U+16ED, U+17D4..U+17DA, U+17DC, U+1800..U+180A, U+2010..U+2027, "
    "U+2030..U+2043, U+2045..U+2046, U+2048..U+204D, U+207D..U+207E, U+208D..U+208E, U+2329..U+232A, "
    "U+3001..U+3003, U+3008..U+3011, U+3014..U+301F, U+3030, U+30FB, U+FD3E..U+FD3F, U+FE30..U+FE44, "
    "U+FE49..U+FE52, U+FE54..U+FE61, U+FE63, U+FE68, U+FE6A..U+FE6B, U+FF01..U+FF03, U+FF05..U+FF0A, "
    "U+FF0C..U+FF0F, U+FF1A..U+FF1B, U+FF1F..U+FF20, U+FF3B..U+FF3D, U+FF3F, U+FF5B, U+FF5D, "
    "U+FF61..U+FF65.";

TEST(ScriptTables, RangeTablesMatchTheirLists) {
  EXPECT_EQ(as_ranges(qe::kCombiningRanges, qe::kCombiningRangeCount), parse_ranges(kCombiningList));
  EXPECT_EQ(as_ranges(qe::kPunctuationRanges, qe::kPunctuationRangeCount), parse_ranges(kPunctuationList));
}

const char kDevanagariList[] =
    "0915+0915, 0915+0924, 0915+0937, 091C+091E, 091E+091C, 091F+091F, 091F+0920, 0920+0920, "
    "0921+0915, 0921+0916, 0921+0917, 0921+0918, 0921+0921, 0921+0922, 0921+0928, 0924+0924, "
    "0926+0918, 0926+0926, 0926+0927, 0926+092C, 0926+092D, 0926+092E, 0926+092F, 0926+0935, "
    "0928+0928, 0939+092E, 0939+092F, 0939+0932, 0939+0935";

// For each group of first letters, their second letters.
const char* const kBengaliList[] = {
    "U+0985, U+0986, U+0987, U+0988, U+0989, U+098A, U+098B, U+098C, U+098F, U+0990, U+0993, U+0994: "
    "09AC, 09B0",
    "U+0995: 0995 099F 09A4 09A8 09AC 09AE 09B0 09B2 09B7 09B8",
    "U+0996: 09AC 09B0", "U+0997: 0997 09A6 09A7 09A8 09AC 09AE 09B0 09B2", "U+0998: 09A8 09AC 09B0",
    "U+0999: 0995 0996 0997 0998 09AC 09AE 09B0", "U+099A: 099E 09A8 09AC 09B0", "U+099B: 09AC 09B0",
    "U+099C: 099C 099D 099E 09AC 09B0", "U+099D: 09AC 09B0", "U+099E: 099A 099B 099C 099D 09AC 09B0",
    "U+099F: 099F 09AC 09AE 09B0", "U+09A0: 09AC 09B0", "U+09A1: 09A1 09AC 09AE 09B0", "U+09A2: 09AC 09B0",
    "U+09A3: 09A0 09A1 09A3 09A8 09AC 09AE 09B0", "U+09A4: 09A4 09A5 09A8 09AC 09AE 09B0 09B2",
    "U+09A5: 09AC 09B0", "U+09A6: 0997 09A6 09A7 09A8 09AC 09AD 09AE 09B0", "U+09A7: 09A8 09AC 09AE 09B0",
    "U+09A8: 099F 09A0 09A1 09A2 09A4 09A5 09A6 09A7 09A8 09AC 09AE 09B0 09B8",
    "U+09AA: 09A4 09A8 09AA 09AC 09AE 09B0 09B2 09B8", "U+09AB: 099F 09AC 09B0 09B2",
    "U+09AC: 099C 09A6 09A7 09AC 09B0 09B2", "U+09AD: 09AC 09B0 09B2",
    "U+09AE: 09A4 09A6 09A8 09AC 09AD 09AE 09B0 09B2", "U+09AF: 09AC 09B0",
    "U+09B0: 0985 0986 0987 0988 0989 098A 098B 098C 0995 0996 0997 0998 0999 099A 099B 099C 099D 099E "
    "099F 09A0 09A1 09A2 09A3 09A4 09A5 09A6 09A7 09A8 09AA 09AB 09AC 09AD 09AE 09AF 09B0 09B2 09B6 09B7 "
    "09B8 09B9 09CE 09DC 09DD 09DF 09F0 09F1",
    "U+09B2: 0995 0997 09A1 09A4 09A7 09AA 09AC 09AE 09B0 09B2", "U+09B6: 09A4 09A8 09AC 09AE 09B0 09B2",
    "U+09B7: 0995 099F 09A0 09A3 09AB 09AC 09AE 09B0 09DF", "U+09B8: 0995 0996 09A4 09A5 09A8 09AC 09AE 09B0 09B2",
    "U+09B9: 09A3 09A8 09AC 09AE 09B0 09B2", "U+09CE, U+09DC, U+09DD, U+09DF: 09AC 09B0", "U+09F0: 09B0 09F0",
    "U+09F1: 09AC 09B0"};

const char kBengaliHalfList[] =
    "0995, 0996, 0997, 0999, 099A, 099B, 099C, 099D, 099F, 09A0, 09A1, 09A2, 09A3, 09A5, 09A6, 09A7, "
    "09A8, 09AA, 09AB, 09AC, 09AD, 09AE, 09B2, 09B6, 09B7, 09B8, 09B9, 09DC, 09DD";

using Pairs = std::vector<std::pair<int, int>>;

template <int N>
Pairs as_pairs(const qe::ConjunctPair (&table)[N]) {
  Pairs out;
  for (const auto& p : table) out.emplace_back(p.first, p.second);
  return out;
}

TEST(ScriptTables, ConjunctTablesMatchTheirLists) {
  Pairs devanagari;
  const std::vector<int> codes = parse_codes(kDevanagariList);
  for (size_t i = 0; i + 1 < codes.size(); i += 2) devanagari.emplace_back(codes[i], codes[i + 1]);
  EXPECT_EQ(as_pairs(qe::kDevanagariConjuncts), devanagari);

  Pairs bengali;
  for (const char* group : kBengaliList) {
    const std::string text(group);
    const size_t colon = text.find(':');
    for (const auto& [first, count] : parse_ranges(text.substr(0, colon)))
      for (int second : parse_codes(text.substr(colon + 1))) bengali.emplace_back(first, second);
  }
  EXPECT_EQ(as_pairs(qe::kBengaliConjuncts), bengali);
  EXPECT_EQ(std::vector<int>(qe::kBengaliHalfForms, qe::kBengaliHalfForms + qe::kBengaliHalfFormCount),
            parse_codes(kBengaliHalfList));
}

const char kArabicLetters[] =
    "U+0622..U+062F, U+0630..U+063A, U+0641..U+064A, U+0671, U+0679, U+067A, U+067B, U+067E, U+067F, "
    "U+0680, U+0683, U+0684, U+0686, U+0687, U+0688, U+068C, U+068D, U+068E, U+0691, U+0698, U+06A4, "
    "U+06A6, U+06A9, U+06AD, U+06AF, U+06B1, U+06B3, U+06BA, U+06BB, U+06BE, U+06C0, U+06C1, U+06C5, "
    "U+06C6, U+06C7, U+06C8, U+06C9, U+06CB, U+06CC, U+06D0, U+06D2, U+06D3";
const char kArabicFinalOnly[] =
    "0622, 0623, 0624, 0625, 0627, 0629, 062F, 0630, 0631, 0632, 0648, 0671, 0688, 068C, 068D, 068E, "
    "0691, 0698, 06BA, 06C0, 06C5, 06C6, 06C7, 06C8, 06C9, 06CB, 06D2, 06D3";

TEST(ScriptTables, ArabicFormsHoldEveryLetterInOrder) {
  std::vector<int> letters, final_only;
  for (const auto& [first, count] : parse_ranges(kArabicLetters))
    for (int c = first; c < first + count; ++c) letters.push_back(c);
  std::vector<int> table_letters;
  for (const auto& f : qe::kArabicForms) {
    table_letters.push_back(f.letter);
    if (!f.initial_form && !f.medial_form) final_only.push_back(f.letter);
    EXPECT_NE(f.final_form, 0) << std::hex << int{f.letter};
    EXPECT_EQ(f.initial_form == 0, f.medial_form == 0) << std::hex << int{f.letter};
  }
  EXPECT_EQ(table_letters, letters);
  EXPECT_EQ(final_only, parse_codes(kArabicFinalOnly));
}

TEST(ScriptTables, ArabicFormsFollowTheBasicPresentationBlock) {
  // Letters of the basic block are followed there by isolated, final, initial and
  // medial forms in a row (U+0649 is the documented exception).
  for (const auto& f : qe::kArabicForms) {
    if (f.letter > 0x064A || f.letter == 0x0649) continue;
    EXPECT_GE(f.final_form, 0xFE82) << std::hex << int{f.letter};
    if (f.initial_form) {
      EXPECT_EQ(f.initial_form, f.final_form + 1) << std::hex << int{f.letter};
      EXPECT_EQ(f.medial_form, f.final_form + 2) << std::hex << int{f.letter};
    }
  }
  struct Row {
    char16_t letter, final_form, initial_form, medial_form;
  };
  const Row spot[] = {
      {0x0622, 0xFE82, 0, 0},           {0x0627, 0xFE8E, 0, 0},           {0x0628, 0xFE90, 0xFE91, 0xFE92},
      {0x0644, 0xFEDE, 0xFEDF, 0xFEE0}, {0x0649, 0xFEF0, 0xFBE8, 0xFBE9}, {0x064A, 0xFEF2, 0xFEF3, 0xFEF4},
      {0x0671, 0xFB51, 0, 0},           {0x067E, 0xFB57, 0xFB58, 0xFB59}, {0x06A9, 0xFB8F, 0xFB90, 0xFB91},
      {0x06BE, 0xFBAB, 0xFBAC, 0xFBAD}, {0x06CC, 0xFBFD, 0xFBFE, 0xFBFF}, {0x06D3, 0xFBB1, 0, 0},
  };
  for (const Row& r : spot) {
    const qe::ArabicForms* f = nullptr;
    for (const auto& row : qe::kArabicForms)
      if (row.letter == r.letter) f = &row;
    ASSERT_NE(f, nullptr) << std::hex << int{r.letter};
    EXPECT_EQ(f->final_form, r.final_form) << std::hex << int{r.letter};
    EXPECT_EQ(f->initial_form, r.initial_form) << std::hex << int{r.letter};
    EXPECT_EQ(f->medial_form, r.medial_form) << std::hex << int{r.letter};
  }
}

// Class lists as documented; the table is their union sorted by first code.
const std::pair<BidiClass, const char*> kBidiLists[] = {
    {BidiClass::ON, "U+0028..U+0029, U+003C, U+003E, U+005B, U+005D, U+007B, U+007D"},
    {BidiClass::EN,
     "U+0030..U+0039, U+00B2..U+00B3, U+00B9, U+06F0..U+06F9, U+2070, U+2074..U+2079, U+2080..U+2089, "
     "U+2460..U+249B, U+24EA, U+FF10..U+FF19"},
    {BidiClass::NSM,
     "U+0300..U+034E, U+0360..U+0362, U+0483..U+0486, U+0488, U+0591..U+05A1, U+05A3..U+05B9, "
     "U+05BB..U+05BD, U+05BF, U+05C1..U+05C2, U+05C4, U+064B..U+0655, U+0670, U+06D6..U+06ED, U+06FF, "
     "U+0711, U+0730..U+074A, U+07A6..U+07B0, U+FB1E, U+FE20..U+FE23"},
    {BidiClass::CS,
     "U+002C, U+002E, U+003A, U+00A0, U+060C, U+FE50, U+FE52, U+FE55, U+FF0C, U+FF0E, U+FF1A"},
    {BidiClass::ES, "U+002F, U+FF0F"},
    {BidiClass::ET,
     "U+0023..U+0025, U+002B, U+002D, U+00A2..U+00A5, U+00B0..U+00B1, U+066A, U+0E3F, U+17DB, "
     "U+2030..U+2034, U+207A..U+207B, U+208A..U+208B, U+20A0..U+20AF, U+212E, U+2212..U+2213, U+FB29, "
     "U+FE5F, U+FE62..U+FE63, U+FE69..U+FE6A, U+FF03..U+FF05, U+FF0B, U+FF0D, U+FFE0..U+FFE1, "
     "U+FFE5..U+FFE6"},
    {BidiClass::BN, "U+007F..U+009F, U+070F, U+200B..U+200D, U+206A..U+206F, U+FEFF, U+FFF9..U+FFFB"},
    {BidiClass::S, "U+0009"},
    {BidiClass::WS, "U+0020, U+2000..U+200A, U+2028, U+202F, U+3000"},
    {BidiClass::B, "U+2029"},
    {BidiClass::RLO, "U+202E"},
    {BidiClass::RLE, "U+202B"},
    {BidiClass::LRO, "U+202D"},
    {BidiClass::LRE, "U+202A"},
    {BidiClass::PDF, "U+202C"},
};

TEST(ScriptTables, BidiTableMatchesTheClassLists) {
  std::vector<std::tuple<int, int, BidiClass>> expected, table;
  for (const auto& [cls, list] : kBidiLists)
    for (const auto& [first, count] : parse_ranges(list)) expected.emplace_back(first, count, cls);
  std::sort(expected.begin(), expected.end());
  for (const auto& r : qe::kBidiRanges) table.emplace_back(r.first, r.count, r.bidi_class);
  EXPECT_EQ(table, expected);
}

TEST(ScriptTables, SearchSizeIsThePowerOfTwoAboveTheCount) {
  const std::pair<int, int> cases[] = {{1, 2}, {2, 4}, {3, 4}, {4, 8}, {27, 32}, {32, 64}, {75, 128}, {90, 128}};
  for (const auto& [count, size] : cases) EXPECT_EQ(qe_calculate_binary_search_size(count), size) << count;
}

TEST(ScriptTables, FindCharRangeAgreesWithALinearSearch) {
  for (const auto& [table, count] : {std::pair{qe::kCombiningRanges, qe::kCombiningRangeCount},
                                     std::pair{qe::kPunctuationRanges, qe::kPunctuationRangeCount}}) {
    const int size = qe_calculate_binary_search_size(count);
    for (int code = 0; code <= 0xFFFF; ++code) {
      int expected = -1;
      for (int i = 0; i < count; ++i)
        if (code >= table[i].first && code < table[i].first + table[i].count) expected = i;
      ASSERT_EQ(qe::find_char_range(table, count, size, static_cast<char16_t>(code)), expected) << code;
    }
  }
  // A single entry, codes below it and an empty table.
  const qe::CharRange one[] = {{0x100, 2}};
  EXPECT_EQ(qe::find_char_range(one, 1, 2, 0xFF), -1);
  EXPECT_EQ(qe::find_char_range(one, 1, 2, 0x101), 0);
  EXPECT_EQ(qe::find_char_range(one, 1, 2, 0x102), -1);
  EXPECT_EQ(qe::find_char_range(one, 0, 2, 0x100), -1);
  EXPECT_EQ(qe::find_char_range(nullptr, 1, 2, 0x100), -1);
}

TEST(ScriptTables, CharacterPredicates) {
  EXPECT_TRUE(qe::is_combining_char(0x0301));
  EXPECT_TRUE(qe::is_combining_char(0xE04D));
  EXPECT_FALSE(qe::is_combining_char(u'a'));
  EXPECT_TRUE(qe::is_punctuation_char(u'!'));
  EXPECT_TRUE(qe::is_punctuation_char(0x0964));
  EXPECT_FALSE(qe::is_punctuation_char(u'$'));
  EXPECT_FALSE(qe::is_punctuation_char(u'a'));
}

}  // namespace
