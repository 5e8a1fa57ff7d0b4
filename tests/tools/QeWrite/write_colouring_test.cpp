// Colouring lines into the text object's control sequences, in-process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/line_table.h"

namespace qe::write {
namespace {

// A control sequence as the text object reads it: 0xFFFF, attribute + '0',
// colour + '0', '0' - 1 (no background).
std::u16string sequence(int attribute, int colour) {
  return {u'\xFFFF', char16_t(attribute + '0'), char16_t(colour + '0'), char16_t('0' - 1)};
}

// Writes the expected line from marks: <c> comment, <k> constant, <r>
// reserved word, <p> preprocessor, <s> string, </> back to the text colour.
std::u16string expand(std::u16string_view marked, const ColourScheme& s) {
  std::u16string out;
  for (size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] == u'<' && i + 2 < marked.size() && marked[i + 2] == u'>') {
      const std::u16string_view letters = u"ckrps";
      const size_t cls = letters.find(marked[i + 1]);
      if (marked[i + 1] == u'/') {
        out += sequence(s.font_type, s.text_colour);
      } else {
        const ClassLook look = s.classes[cls];
        out += sequence(look.type | s.font_type, look.colour);
      }
      i += 2;
    } else {
      out += marked[i];
    }
  }
  return out;
}

struct ColourCase {
  std::u16string_view line;
  uint16_t state_in;
  std::u16string_view expected;
  uint16_t state_out;
};

TEST(Colouring, Lines) {
  const ColourScheme s;
  const std::vector<ColourCase> cases = {
      {u"x = 0x1F + 1.5 + 10L;", 0, u"x = <k>0x1F</> + <k>1.5</> + <k>10L</>;", 0},
      {u"x = 0X1F + 1.5f + 10u;", 0, u"x = 0X1F + 1.5f + 10u;", 0},
      {u"c = 'x'; d = '\\n';", 0, u"c = <k>'x'</>; d = <k>'\\n'</>;", 0},
      {u"s = \"a\\\"b\" + \"c\";", 0, u"s = <s>\"a\\\"b\"</> + <s>\"c\"</>;", 0},
      {u"s = \"open", 0, u"s = <s>\"open</>", 0},
      {u"a // b", 0, u"a // b", 0},
      {u"#include <x.h>", 0, u"<p>#include</> <x.h>", 0},
      {u"int Int;", 0, u"<r>int</> Int;", 0},
      {u"a /* b */ c", 0, u"a <c>/* b */</> c", 0},
      {u"a /* b */", 0, u"a <c>/* b */", 0},
      {u"a /*/ b", 0, u"a <c>/*/ b", kOpenComment},
      {u"still */ int", kOpenComment, u"<c>still */</> <r>int</>", 0},
      {u"inside", kOpenComment, u"<c>inside", kOpenComment},
      {u"x'y", 0, u"x'y", 0},
      {u"Qe_event e; _export", 0, u"<r>Qe_event</> e; <r>_export</>", 0},
  };
  for (const ColourCase& c : cases) {
    std::u16string out;
    EXPECT_EQ(colour_text(c.line, c.state_in, s, out), c.state_out) << std::string(c.line.begin(), c.line.end());
    EXPECT_EQ(out, expand(c.expected, s)) << std::string(c.line.begin(), c.line.end());
  }
}

TEST(Colouring, UncolouredClassAndFontType) {
  ColourScheme s;
  s.classes[kReservedClass].colour = -1;
  s.classes[kConstantClass].type = 0x04;
  s.font_type = 32;
  s.text_colour = 5;
  std::u16string out;
  colour_text(u"int 7 \"s\"", 0, s, out);
  EXPECT_EQ(out, u"int " + sequence(0x04 | 32, 13) + u"7" + sequence(32, 5) + u" " + sequence(32, 1) + u"\"s\"" +
                     sequence(32, 5));
}

TEST(Colouring, ReservedWords) {
  for (auto w : {u"and", u"xor_eq", u"wchar_t", u"TCHAR", u"Qe_button_design", u"BITMAPINFO"})
    EXPECT_TRUE(is_reserved_word(w)) << std::string(w, w + std::char_traits<char16_t>::length(w));
  for (auto w : {u"Int", u"an", u"", u"Object_", u"QE_export"})
    EXPECT_FALSE(is_reserved_word(w));
}

TEST(Colouring, ByName) {
  struct Case {
    const char16_t* name;
    bool on;
  };
  for (const Case& c : std::vector<Case>{{u"prog.cpp", true}, {u"a.H", true}, {u"a.c", true}, {u"x.hpp", true},
                                         {u"X.CPP", true}, {u"prog.Cpp", false}, {u".c", false}, {u".cpp", false},
                                         {u"a.cc", false}, {u"text.txt", false}, {u"c", false}})
    EXPECT_EQ(colouring_for_name(c.name), c.on) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  EXPECT_FALSE(colouring_for_name(nullptr));
}

}  // namespace
}  // namespace qe::write
