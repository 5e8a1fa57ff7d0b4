// The variable tree's lines with their icons and tree codes, generator
// suffixes, the nodes of lines and the tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/objects/texts.h"
#include "tests/library/hmi/hmi_fixture.h"

using namespace qe::hmied;
using qe::test::Project;

namespace {

Project station() {
  return qe::test::read_project_text(qe::test::project_xml(
      "<model name=\"Model\" class=\"Gamma\">\n<data>\n<system name=\"Station\">\n<group name=\"Plant\">\n"
      "<variable name=\"Level\" type=\"sint32\" value=\"1\"/>\n</group>\n</system>\n</data>\n</model>\n"));
}

std::vector<std::string> tree_of(hmi_project* p, const char* preselected, int* selected, int icon) {
  int count = 0;
  char** lines = hmi_variable_tree(p, preselected, &count, selected, icon);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(lines[i]);
  if (lines) qe_free_list(lines, count);
  return out;
}

// An inline icon of the icon pool and the blank after it.
std::string icon(int n) {
  char b[16] = {};
  qe_make_text_iconA(b, -1, QE_ICON_POOL_ID, n);
  return std::string(b) + " ";
}

TEST(HmiTree, LinesOfAGammaSystemWithTheirCodesAndIcons) {
  Project p = station();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->model_count, 1);
  int selected = -2;
  const TreeLines t = hmi_tree_lines(p.get(), nullptr, &selected, 7);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(t.lines, (std::vector<std::string>{" " + icon(7) + "Gamma: Station (\"Model\")", "  " + icon(7) + "Plant",
                                               "   Level"}));
  // Tree codes: the model's and the group's lines can open; the path to a
  // preselected line is open.
  const std::string model = icon(7) + "Gamma: Station (\"Model\")", group = icon(7) + "Plant";
  EXPECT_EQ(tree_of(p.get(), nullptr, &selected, 7),
            (std::vector<std::string>{"\x16" + model, "\x10\x16" + group, "\x10\x10\x15Level"}));
  EXPECT_EQ(tree_of(p.get(), "Station:Plant.Level\tignored", &selected, 7),
            (std::vector<std::string>{"\x17" + model, "\x10\x17" + group, "\x10\x10\x15Level"}));
  EXPECT_EQ(selected, 2);
  // Without an icon containers have none.
  EXPECT_EQ(tree_of(p.get(), "Station:Plant", &selected, -1),
            (std::vector<std::string>{"\x17Gamma: Station (\"Model\")", "\x10\x16Plant", "\x10\x10\x15Level"}));
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(hmi_tree_line_node(p.get(), 0), nullptr);
  EXPECT_EQ(hmi_tree_line_node(p.get(), 1), nullptr);
  ASSERT_NE(hmi_tree_line_node(p.get(), 2), nullptr);
  EXPECT_STREQ(hmi_tree_line_node(p.get(), 2)->name, "Station:Plant.Level");
  EXPECT_EQ(hmi_tree_line_node(p.get(), 3), nullptr);
  EXPECT_EQ(hmi_tree_line_node(p.get(), -1), nullptr);
  EXPECT_EQ(hmi_tooltip_text(p.get(), 0), "NODE\nClass: \"Gamma\"\nFile: \"Model\"");
  EXPECT_EQ(hmi_tooltip_text(p.get(), 1), "GROUP\nName=\"Station:Plant\"");
  EXPECT_EQ(hmi_tooltip_text(p.get(), 2), "VARIABLE:\"Station:Plant.Level\"\nType: sint32\nValue: 1");
  // No project, no models: no lines.
  int count = 5;
  EXPECT_EQ(hmi_variable_tree(nullptr, nullptr, &count, &selected, -1), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(HmiTree, GeneratorsArraysAndElements) {
  Project p = qe::test::read_project_text(qe::test::project_xml(
      "<model name=\"Model\" class=\"Local\">\n<data>\n<memory name=\"Gen\">\n"
      "<generator name=\"Wave\" type=\"sine\" repeat=\"1\">\n<variable name=\"Value\" type=\"sint32\" value=\"0\"/>\n"
      "<variable name=\"Increment\" type=\"sint32\" value=\"3\"/>\n<variable name=\"Enable\" type=\"uint8\" value=\"1\"/>\n"
      "<variable name=\"Timing\" type=\"sint32\" value=\"100\"/>\n<variable name=\"Frequency\" type=\"sint32\" value=\"2\"/>\n"
      "</generator>\n<variable name=\"A\" type=\"uint16\" dimension=\"2\" value=\"4\"/>\n"
      "<variable name=\"S\" type=\"string\" value=\"abc\"/>\n</memory>\n</data>\n</model>\n"));
  ASSERT_NE(p, nullptr);
  const TreeLines t = hmi_tree_lines(p.get(), nullptr, nullptr, -1);
  // In the reader's order; an element one further in.
  EXPECT_EQ(t.lines, (std::vector<std::string>{" Local: Gen (\"Model\")", "  " + icon(91) + "Wave", "   Enable: 1",
                                               "   Frequency: 2 Hz", "   Increment: 3", "   Timing: 100 ms",
                                               "   Value: Sine", "  " + icon(90) + "A", "   A[0]", "   A[1]", "  S"}));
  EXPECT_EQ(hmi_tooltip_text(p.get(), 1), "GROUP\nName=\"Gen.Wave\"");
  EXPECT_EQ(hmi_tree_line_node(p.get(), 1), nullptr);
  EXPECT_EQ(hmi_tooltip_text(p.get(), 7), "ARRAY\nName=\"Gen.A\"\nType: uint16\nDimension=2");
  ASSERT_NE(hmi_tree_line_node(p.get(), 7), nullptr);  // an array with elements is chosen whole
  EXPECT_EQ(hmi_tooltip_text(p.get(), 8), "VARIABLE:\"Gen.A[0]\"\nType: uint16\nValue: 4");
  EXPECT_EQ(hmi_tooltip_text(p.get(), 10), "VARIABLE:\"Gen.S\"\nType: string: \"abc\"");
}

TEST(HmiTree, TooltipsOfValuesAndDescriptions) {
  const std::string description(150, 'd');
  Project p = qe::test::read_project_text(qe::test::project_xml(
      "<model name=\"Model\" class=\"Local\">\n<data>\n<memory name=\"Plant\">\n"
      "<variable name=\"T\" type=\"sint16\" value=\"3\" min=\"-5\" max=\"5\"/>\n"
      "<variable name=\"U\" type=\"uint32\" value=\"4000000000\" min=\"1\" max=\"4000000001\" description=\"" +
      description + "\"/>\n<variable name=\"V\" type=\"double\" value=\"2.5\" description=\"short\"/>\n"
      "</memory>\n</data>\n</model>\n"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(hmi_tooltip_text(p.get(), 1), "VARIABLE:\"Plant.T\"\nType: sint16\nValue: -5 <= 3 <= 5");
  EXPECT_EQ(hmi_tooltip_text(p.get(), 2), "VARIABLE:\"Plant.U\"\nType: uint32\nValue: 1 <= 4000000000 <= 4000000001"
                                          "\nDescription: \"" + description.substr(0, 100) + "...\"");
  EXPECT_EQ(hmi_tooltip_text(p.get(), 3), "VARIABLE:\"Plant.V\"\nType: ieee64\nValue: 2.5\nDescription: short");
}

}  // namespace
