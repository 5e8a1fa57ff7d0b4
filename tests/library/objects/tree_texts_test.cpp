// Indented lines turned into tree codes, checked against hand-worked tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/objects/popups.h"

namespace {

// Lines as the calls take them: owned buffers and a pointer array.
template <typename Char>
struct Lines {
  std::vector<std::basic_string<Char>> texts;
  std::vector<Char*> pointers;
  explicit Lines(const std::vector<std::basic_string<Char>>& in) : texts(in) {
    for (auto& t : texts) pointers.push_back(t.data());
  }
  std::vector<std::basic_string<Char>> now() const {
    std::vector<std::basic_string<Char>> out;
    for (Char* p : pointers) out.emplace_back(p);
    return out;
  }
};

std::u16string w(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<std::u16string> wide(const std::vector<std::string>& in) {
  std::vector<std::u16string> out;
  for (const auto& s : in) out.push_back(w(s));
  return out;
}

// Three levels, with the variant codes 19 and 20 given in some lines' own column.
const std::vector<std::string> kThreeLevels = {
    "a", " b", " \x13" "c", "  \x14" "d", " \x14" "e", " \x13" "f", " g", " \x14" "h", "i",
};
const std::vector<std::string> kThreeLevelCodes = {
    "a",
    "\x12" "b",
    "\x11\x13" "c",
    "\x11\x11\x17" "d",
    "\x11\x14" "e",
    "\x11\x16" "f",
    "\x15" "g",
    "\x10\x17" "h",
    "i",
};

TEST(TreeTexts, LinesBecomeTreeCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      {"two children of a", {"a", " b", " c", "d"}, {"a", "\x12" "b", "\x15" "c", "d"}},
      {"three levels, every code", kThreeLevels, kThreeLevelCodes},
      {"a last child of a last child", {"a", " b", "  c"}, {"a", "\x15" "b", "\x10\x15" "c"}},
      {"no indentation", {"a", "b"}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines<char16_t> lines(wide(c.in));
    EXPECT_EQ(qe_make_tree_structW(lines.pointers.data(), int(lines.pointers.size())), int(c.in.size()));
    EXPECT_EQ(lines.now(), wide(c.out));
  }
}

TEST(TreeTexts, SubEntryMarksAndThe8BitFormsExtraPass) {
  // 18 -> 19 and 21 -> 22 where the next line is deeper.
  std::vector<std::string> marked = kThreeLevelCodes;
  marked[1][0] = 0x13;
  marked[6][0] = 0x16;
  Lines<char16_t> lines(wide(kThreeLevelCodes));
  qe_make_tree_struct_plusW(lines.pointers.data(), int(lines.pointers.size()));
  EXPECT_EQ(lines.now(), wide(marked));

  Lines<char> narrow(kThreeLevels);
  EXPECT_EQ(qe_make_tree_structA(narrow.pointers.data(), int(narrow.pointers.size())), 9);
  EXPECT_EQ(narrow.now(), marked) << "blanks were converted: the marks follow";

  Lines<char> flat({"a", " b", " c", "d"});
  qe_make_tree_structA(flat.pointers.data(), 4);
  EXPECT_EQ(flat.now(), (std::vector<std::string>{"a", "\x12" "b", "\x15" "c", "d"})) << "nothing to mark";

  // Codes given without blanks: no extra pass.
  Lines<char> coded({"a", "\x10" "b", "\x10\x10" "c"});
  qe_make_tree_structA(coded.pointers.data(), 3);
  EXPECT_EQ(coded.now(), (std::vector<std::string>{"a", "\x15" "b", "\x10\x15" "c"}));
}

TEST(TreeTexts, NoLinesOrNoneToDo) {
  EXPECT_EQ(qe_make_tree_structW(nullptr, 3), -1);
  EXPECT_EQ(qe_make_tree_structA(nullptr, 3), -1);
  Lines<char16_t> lines(wide({" a"}));
  EXPECT_EQ(qe_make_tree_structW(lines.pointers.data(), 0), 0);
  EXPECT_EQ(qe_make_tree_structW(lines.pointers.data(), -2), 0);
  EXPECT_EQ(lines.now(), wide({" a"})) << "untouched";
  qe_make_tree_struct_plusW(nullptr, 4);
}

}  // namespace
