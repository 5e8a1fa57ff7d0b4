// The property dialogs' tables that need no server: packed design and font
// codes, colour names, the API names per object type, manual sections and
// default names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editors/shared/font_families.h"
#include "editors/treeed/dialogs/api_names.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/dialogs/help_lines.h"

using namespace qe::treeed;
using qe::Object;

namespace {

TEST(DialogCodes, ComposedDesignsAndTheirBytes) {
  struct Case {
    int kind, variant, fallback, code, design, ext7;
  } cases[] = {
      {-1, -1, 4, 4, 4, 0},
      {2, 3, 0, 0xA3, 0xA3, 0},
      {9, 1, 0, 0x191, 0x91, 1},
      {7, 0, 0, 0xF0, 0xF0, 0},  // 0x70 set: ext_data[7] cleared
  };
  for (const Case& c : cases) {
    const int code = compose_design(c.kind, c.variant, c.fallback);
    EXPECT_EQ(code, c.code) << c.kind << "," << c.variant;
    Object o{};
    o.ext_data[7] = 0xFF;
    set_design_code(o, code);
    EXPECT_EQ(o.design, c.design);
    EXPECT_EQ(o.ext_data[7], c.ext7);
    EXPECT_EQ(design_code(o), code & 0x1FF) << "reads back";
  }
}

TEST(DialogCodes, FontCodesSplitPoolFontsOnly) {
  struct Case {
    int code, font_type, ext1, back;
  } cases[] = {
      {0x203, 3, 2, 0x203},  // a pool font with style 3
      {0x208, 8, 0, 8},      // bits in 0xF8: no pool font
      {16, 16, 0, 16},
      {-1, 0xFF, 0, -1},
  };
  for (const Case& c : cases) {
    Object o{};
    o.ext_data[1] = 0x55;
    set_font_code(o, c.code);
    EXPECT_EQ(o.font_type, c.font_type) << c.code;
    EXPECT_EQ(o.ext_data[1], c.ext1) << c.code;
    EXPECT_EQ(font_code(o), c.back) << c.code;
  }
  Object d{};
  d.font_type = 248;
  for (int high : {0, 1, 0x7F}) {
    d.ext_data[1] = static_cast<uint8_t>(high);
    EXPECT_EQ(font_code(d), 248) << "the default font whatever the high byte";
  }
}

TEST(ColourNames, NamesByLowByteAndGaps) {
  struct Case {
    int colour;
    const char* name;
  } cases[] = {{0, "QE_BLACK"},          {254, "QE_TRANSPARENT_COLOR"}, {0x1FF, "QE_DEFAULT_COLOR"},
               {-1, "QE_DEFAULT_COLOR"}, {8, ""},                       {35, ""},
               {77, ""},                 {80, ""},                      {136, "QE_VISLETBLUE_10"},
               {137, "QE_GREY_10"},      {138, ""},                     {253, ""},
               {0x10F, "QE_WHITE"}};
  for (const Case& c : cases) EXPECT_STREQ(colour_name(c.colour), c.name) << c.colour;
  const char* first = colour_name(1);
  colour_name(2);
  EXPECT_STREQ(first, "QE_GREEN_40") << "one buffer: the second call's name";
}

std::vector<std::string> lower_sorted(std::vector<std::string> v) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return v;
}

bool has(const std::vector<std::string>& v, const char* name) { return std::find(v.begin(), v.end(), name) != v.end(); }

TEST(ApiNames, SwitchListsItsGroupSortedWithoutCase) {
  const auto names = api_names(5);
  ASSERT_EQ(names.size(), 15u);
  EXPECT_EQ(names.front(), "qe_get_active_switch()");
  EXPECT_EQ(names.back(), "qe_set_text_from()");
  EXPECT_EQ(names, lower_sorted(names));
  for (const char* n : {"qe_get_obj_desc()", "qe_set_color()", "qe_set_keyboard_focus()"}) EXPECT_TRUE(has(names, n)) << n;
}

TEST(ApiNames, TypeRules) {
  struct Case {
    int32_t code;
    std::vector<const char*> in, out;
  } cases[] = {
      {15, {"qe_get_state()", "qe_set_attr()"}, {"qe_set_color()", "qe_get_color()"}},
      {16, {"qe_set_state()"}, {"qe_get_color()"}},
      {6 | 3 << 16, {"qe_get_ltext()", "qe_change_ltext()", "qe_set_line_distance()"},
       {"qe_make_text_ctrl()", "qe_obj_scroll()", "qe_make_tree_struct()", "qe_change_list()", "qe_get_tabs()"}},
      {6 | 3 << 16 | 2 << 24, {"qe_change_list()", "qe_obj_scroll()", "qe_set_tab_element()", "qe_get_tabs()"},
       {"qe_get_ltext()"}},
      {6 | 1 << 16 | 2 << 24, {"qe_get_pos()", "qe_set_tab_ext()"}, {"qe_set_tab_element()", "qe_set_lmark()"}},
      {6 | 2 << 16, {"qe_set_lmark()", "qe_get_lmarks()"}, {"qe_get_pos()"}},
      {13, {"qe_form_redraw()", "qe_get_obj_desc_in()"}, {"qe_get_text()"}},
      {23, {"qe_set_color()"}, {"qe_get_text()"}},
      {40, {"qe_get_attr()"}, {"qe_get_text()"}},
  };
  for (const Case& c : cases) {
    const auto names = api_names(c.code);
    for (const char* n : c.in) EXPECT_TRUE(has(names, n)) << std::hex << c.code << " " << n;
    for (const char* n : c.out) EXPECT_FALSE(has(names, n)) << std::hex << c.code << " " << n;
    std::vector<std::string> unique = names;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "each call once";
    EXPECT_EQ(names, lower_sorted(names));
  }
  EXPECT_EQ(api_names(23).size(), 6u) << "lines show the common calls only";
}

TEST(ManualSections, ButtonsAndTypes) {
  struct Case {
    int button, type;
    const char* section;
  } cases[] = {{565, 14, "4.2.5"},  {565, 27, "4.2.5"},   {565, 2, "4.2.4."},  {565, 5, "4.2.4."},
               {569, 0, "4.2.10."}, {569, 3, "4.2.13."},  {569, 7, "6."},      {569, -1, "6."},
               {571, 35, "4.2.2."}, {571, 34, "4.2.7."},  {571, 8, "4.2.8."},  {571, 1, "6."},
               {577, 13, "3.2."},   {562, 0, "4.2.15."},  {573, 0, "4.2.5."},  {563, 0, "6."},
               {572, 0, "6."},      {1, 0, "6."}};
  for (const Case& c : cases) EXPECT_EQ(manual_section(c.button, c.type), c.section) << c.button << "/" << c.type;
}

TEST(DialogNames, DefaultNamesAreNameAndDigits) {
  struct Case {
    const char* text;
    bool is_default;
  } cases[] = {{"NAME_7", true}, {"NAME_12345", true}, {"NAME_", false}, {"NAME_1a", false},
               {"name_7", false}, {"XNAME_7", false},  {"", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_default_name(c.text), c.is_default) << c.text;
    const std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    EXPECT_EQ(is_default_name(wide.c_str()), c.is_default) << c.text;
  }
  EXPECT_FALSE(is_default_name(static_cast<const char*>(nullptr)));
}

TEST(FontFamilies, SizeFlags) {
  qe::editors::font_family fixed{}, full{}, none{};
  qe::editors::set_family_entry(fixed, u"Fixed", 0, 0x57);
  qe::editors::set_family_entry(full, u"Courier", 32, 0x1FF);
  qe::editors::set_family_entry(none, u"Pool", 256, 0);
  std::vector<int> f, all;
  for (int s = 0; s < 256; ++s) {
    if (qe::editors::has_size(fixed, s)) f.push_back(s);
    if (qe::editors::has_size(full, s)) all.push_back(s);
    EXPECT_FALSE(qe::editors::has_size(none, s));
  }
  EXPECT_EQ(f, (std::vector<int>{8, 10, 12, 16, 20}));
  EXPECT_EQ(all, (std::vector<int>{8, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 48, 56, 64, 72, 80}));
  EXPECT_EQ(std::u16string(full.name), u"Courier");
  EXPECT_EQ(full.id, 32);
}

}  // namespace

namespace {

TEST(FontFamilies, StyleWordsAreCutAndEqualNeighboursMerged) {
  struct Case {
    std::vector<std::string> installed, families;
  } cases[] = {
      {{"Arial", "Arial Black", "Arial Bold", "Arial Bold Italic"}, {"Arial", "Arial Black", "Arial"}},
      {{"DejaVu Sans", "DejaVu Sans Regular", "DejaVu Sans Italic"}, {"DejaVu Sans"}},
      {{"Bold"}, {"Bold"}},                // a word only counts after a blank
      {{"A Italic Bold Regular X"}, {"A"}},  // the name ends where a word begins
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const auto& f : qe::editors::families_from_names(c.installed)) got.push_back(f.name);
    EXPECT_EQ(got, c.families) << (c.installed.empty() ? "" : c.installed.back());
  }
  const std::string long_name(100, 'n');
  EXPECT_EQ(std::string(qe::editors::families_from_names({long_name})[0].name).size(), 63u);
}

}  // namespace
