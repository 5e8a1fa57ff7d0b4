// The format text of TEXT links: placeholders, the unit text and the unit
// variable, and the unit variables a project offers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editors/treeed/dialogs/text_format.h"

using namespace qe::treeed;

namespace {

TEST(PlaceholderTable, EntriesInOrder) {
  EXPECT_STREQ(kPlaceholders[0].placeholder, "$(s)");
  EXPECT_STREQ(kPlaceholders[9].old_form, "%f");
  EXPECT_STREQ(kPlaceholders[11].placeholder, "$(f.xx)");
  EXPECT_STREQ(kPlaceholders[28].old_form, "0x%02x");
  EXPECT_STREQ(kPlaceholders[39].placeholder, "$(yyyy Month dd, Day)");
  EXPECT_EQ(sizeof kPlaceholders, 40u * 48u);
}

TEST(FormatText, StringFunctions) {
  struct Case {
    const char* what;
    std::u16string got, want;
  } cases[] = {
      {"old form replaced", replace_placeholder(u"Temp %d °C", u"$(f.x)"), u"Temp $(f.x) °C"},
      {"placeholder replaced", replace_placeholder(u"$(x)", u"$(#xx)"), u"$(#xx)"},
      {"none: put in front", replace_placeholder(u"abc", u"$(x)"), u"$(x)abc"},
      {"removed by an empty text", replace_placeholder(u"v $(f.xx) bar", u""), u"v  bar"},
      {"old forms before placeholders", replace_placeholder(u"$(x) %s", u"$(f)"), u"$(x) $(f)"},
      {"only the first", replace_placeholder(u"$(x) $(x)", u"$(s)"), u"$(s) $(x)"},
      {"unit on", set_unit_placeholder(u"$(f.xx) bar", true), u"$(f.xx) $(UNIT) bar"},
      {"unit off", set_unit_placeholder(u"$(f.xx) $(UNIT) bar", false), u"$(f.xx)  bar"},
      {"unit on once", set_unit_placeholder(u"$(f.xx) $(UNIT) bar", true), u"$(f.xx) $(UNIT)  bar"},
      {"unit without placeholder", set_unit_placeholder(u"bar", true), u"$(UNIT)bar"},
      {"unit variable replaced", [] {
         const std::u16string name = u"System.T2";
         return set_unit_variable(u"$(x) $(System.T1)  x", &name);
       }(), u"$(x) x$(System.T2)"},
      {"unit variable removed", set_unit_variable(u"$(x) $(System.T1) x", nullptr), u"$(x) x"},
      {"unit variable unclosed", set_unit_variable(u"$(x) $(System.T1", nullptr), u"$(x) "},
      {"unit variable added", [] {
         const std::u16string name = u"System.P";
         return set_unit_variable(u"$(x)", &name);
       }(), u"$(x)$(System.P)"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.got), utf8_from_utf16(c.want)) << c.what;
}

TEST(FormatText, PositionOfTheFirstEntryFound) {
  struct Case {
    std::u16string format;
    int position;
  } cases[] = {
      {u"$(f)", 9}, {u"$(f.xx) $(UNIT)", 11}, {u"%.02G", 20}, {u"0x%02x", 28}, {u"$(yyyy Month dd, Day)", 39},
      {u"plain", 0}, {u"", 0}, {u"$(f.x E)", 19},
  };
  for (const Case& c : cases) EXPECT_EQ(placeholder_position(c.format), c.position) << utf8_from_utf16(c.format);
}

TEST(FormatText, Utf8RoundTrip) {
  const char* texts[] = {"Temp $(f.x) \xC2\xB0" "C", "\xE2\x82\xAC \xF0\x9F\x98\x80", ""};
  for (const char* t : texts) EXPECT_EQ(utf8_from_utf16(utf16_from_utf8(t)), t);
  EXPECT_EQ(utf16_from_utf8("a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD");
}

// A project with one model of three Unit nodes, one of them without a
// conversion, and an ordinary node.
struct UnitProject {
  data_node nodes[4]{};
  hmi_model model{};
  hmi_project project{};
  UnitProject() {
    const char* names[] = {"System.Units.Temp", "System.Press", "System.Plain", "Line.Speed"};
    const char* attrs[] = {"unit1=C;unit2=F", "unit1=bar", "factor=2", "unit1=x"};
    const uint32_t classes[] = {HMI_CLASS_UNIT, HMI_CLASS_UNIT | HMI_NODE_ENABLED, HMI_CLASS_UNIT, HMI_CLASS_LOCAL};
    for (int i = 0; i < 4; ++i) {
      nodes[i].name = const_cast<char*>(names[i]);
      nodes[i].attributes = const_cast<char*>(attrs[i]);
      nodes[i].flags = classes[i];
    }
    model.nodes = nodes, model.node_count = 4;
    project.models = &model, project.model_count = 1;
  }
};

TEST(UnitVariables, UnitNodesWithAConversionByShortName) {
  UnitProject p;
  const auto units = unit_variables(&p.project);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].short_name, "Temp");
  EXPECT_EQ(units[0].full, "System.Units.Temp");
  EXPECT_EQ(units[1].short_name, "Press");
  EXPECT_EQ(unit_list_position(units, u"$(x) $(System.Press)"), 2);
  EXPECT_EQ(unit_list_position(units, u"Temp $(x)"), 0) << "a word of the text is no reference";
  EXPECT_TRUE(unit_variables(nullptr).empty());
  hmi_project empty{};
  EXPECT_TRUE(unit_variables(&empty).empty());
}

}  // namespace
