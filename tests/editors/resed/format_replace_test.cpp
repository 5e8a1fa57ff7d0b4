// Format values of object descriptions: font numbers read and written,
// matching by the search record, replacing, and which objects count as hits.
#include "editors/resed/format_replace.h"

#include <gtest/gtest.h>

namespace {

using qe::Object;
using qe::resed::format_criteria;
using qe::resed::kFormatAny;

Object text_object(uint8_t font_type, uint8_t high = 0) {
  Object o{};
  o.typ = 1;
  o.color = 4;
  o.font_fcolor = 1;
  o.font_height = 12;
  o.font_type = font_type;
  o.ext_data[1] = high;
  return o;
}

qe::resed::type_switches all_types() {
  qe::resed::type_switches t{};
  t.fill(true);
  return t;
}

TEST(FormatValues, FontNumberRead) {
  struct Case {
    uint8_t font_type, high;
    int32_t font;
  };
  const Case cases[] = {{0xFF, 0, -1}, {0xFF, 3, -1}, {0xF8, 2, 0xF8}, {0x38, 0, 0x38}, {3, 2, 0x0203}, {0, 1, 0x100}};
  for (const Case& c : cases)
    EXPECT_EQ(qe::resed::object_font(text_object(c.font_type, c.high)), c.font) << int(c.font_type) << "/" << int(c.high);
}

TEST(FormatValues, FontAndStyleWritten) {
  struct Case {
    int32_t font, style;
    uint8_t font_type, high;
  };
  const Case cases[] = {
      {0x0203, kFormatAny, 3, 2},    // pool font: style bits in font_type, family in ext_data[1]
      {0x38, kFormatAny, 0x38, 0},   // a system font number as it is
      {-1, -1, 0xFF, 0},             // no font at all: font_type 0xFF, ext_data[1] untouched
      {0xF8, 2, 0xFA, 0},            // default font with a style
      {0x0200, 5, 5, 2},             // family, then the style bits
      {kFormatAny, 1, 0x29, 7},      // style alone keeps the family
      {0x10F8, kFormatAny, 0xF8, 0}, // bits in 0xF8 as well: not a pool font
  };
  for (const Case& c : cases) {
    Object o = text_object(0x2A, 7);
    format_criteria replace;
    replace.font = c.font;
    replace.style = c.style;
    qe::resed::format_replace(o, replace);
    EXPECT_EQ(o.font_type, c.font_type) << std::hex << c.font << " " << c.style;
    EXPECT_EQ(o.ext_data[1], c.font == -1 ? 7 : c.high) << std::hex << c.font << " " << c.style;
  }
}

TEST(FormatValues, SearchRecordMatching) {
  struct Case {
    const char* what;
    Object object;
    format_criteria search;
    bool matches;
  };
  auto with = [](auto set) {
    format_criteria c;
    set(c);
    return c;
  };
  const Object pool_font = text_object(3, 2);  // font 0x0203, style 3
  const Object negative_height = [] {
    Object o = text_object(0x38);
    o.font_height = 0xF6;
    return o;
  }();
  const Case cases[] = {
      {"all any", pool_font, format_criteria{}, true},
      {"colour equal", pool_font, with([](auto& c) { c.colour = 4; }), true},
      {"colour differs", pool_font, with([](auto& c) { c.colour = 5; }), false},
      {"font colour differs", pool_font, with([](auto& c) { c.font_colour = 2; }), false},
      {"font number equal", pool_font, with([](auto& c) { c.font = 0x0203; }), true},
      {"font number differs", pool_font, with([](auto& c) { c.font = 0x0200; }), false},
      {"style equal", pool_font, with([](auto& c) { c.style = 3; }), true},
      {"style differs", pool_font, with([](auto& c) { c.style = 0; }), false},
      {"default font by -1 on 0xF8+style", text_object(0xFB), with([](auto& c) { c.font = -1; }), true},
      {"default font by 0xF8 on no font", text_object(0xFF), with([](auto& c) { c.font = 0xF8; }), true},
      {"default font on a pool font", pool_font, with([](auto& c) { c.font = 0xF8; }), false},
      {"height read signed", negative_height, with([](auto& c) { c.height = -10; }), true},
  };
  for (const Case& c : cases) EXPECT_EQ(qe::resed::format_matches(c.object, c.search), c.matches) << c.what;
}

TEST(FormatValues, HitsAreMatchesThatChange) {
  format_criteria replace_colour;
  replace_colour.colour = 4;
  Object in_colour = text_object(0x38);
  Object other = in_colour;
  other.color = 9;
  Object icon = other;
  icon.typ = 20;
  Object button = other;
  button.typ = 2;
  const auto types = all_types();
  Object changed{};
  EXPECT_TRUE(qe::resed::format_change(other, types, {}, replace_colour, &changed));
  EXPECT_EQ(changed.color, 4);
  EXPECT_FALSE(qe::resed::format_change(in_colour, types, {}, replace_colour, nullptr)) << "already in colour 4";
  EXPECT_FALSE(qe::resed::format_change(icon, types, {}, replace_colour, nullptr)) << "icons never match";
  EXPECT_FALSE(qe::resed::format_change(other, types, {}, {}, nullptr)) << "nothing to replace";
  auto no_buttons = types;
  no_buttons[qe::resed::type_switch_of(2)] = false;
  EXPECT_FALSE(qe::resed::format_change(button, no_buttons, {}, replace_colour, nullptr)) << "switch off";
  EXPECT_TRUE(qe::resed::format_change(other, no_buttons, {}, replace_colour, nullptr));
}

TEST(FormatValues, TypeSwitches) {
  struct Case {
    int type, index;
  };
  const Case cases[] = {{1, 0}, {5, 3}, {22, 3}, {9, 7}, {19, 7}, {21, 10}, {36, 15}, {20, -1}, {13, -1}, {0, -1}};
  for (const Case& c : cases) EXPECT_EQ(qe::resed::type_switch_of(c.type), c.index) << c.type;
}

TEST(FormatValues, SelectorFontsAndColourTexts) {
  std::vector<qe::editors::font_family> families(2);
  families[0].id = 0xF8;
  families[1].id = 0x300;
  EXPECT_EQ(qe::resed::font_of_selector(0, families), kFormatAny);
  EXPECT_EQ(qe::resed::font_of_selector(-1, families), 0xF8);
  EXPECT_EQ(qe::resed::font_of_selector(2, families), 0x300);
  EXPECT_EQ(qe::resed::font_of_selector(3, families), kFormatAny);
  struct Case {
    int value, text;
  };
  const Case cases[] = {{-3, 22}, {-2, 20}, {-1, 21}, {254, 41}, {0, -1}, {4, -1}, {255, -1}};
  for (const Case& c : cases) EXPECT_EQ(qe::resed::colour_sample_text(c.value), c.text) << c.value;
}

}  // namespace
