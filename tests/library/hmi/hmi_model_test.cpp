// The project model's services: action numbers, generator sub-variables,
// finding objects and actions, and freeing everything a project owns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"

namespace {

using qe::test::heap_blocks;
using qe::test::project_xml;
using qe::test::read_project_text;

TEST(HmiModel, ActionNumbers) {
  const struct {
    const char* argument;  // null: absent
    int32_t want;
  } cases[] = {
      {"#ff8000", 0xff8000}, {"50%", 50}, {"#", 0}, {nullptr, HMI_NO_NUMBER},
      {"#123456789", 0x23456789},  // eight digits at most, read from the end
      {"#12x4", 4},                // stops at the first other character
      {"-7", -7},
  };
  for (const auto& c : cases) {
    std::string text = std::string("v=") + (c.argument ? c.argument : "");
    char* args[2] = {const_cast<char*>("other=1"), text.data()};
    program_action a{};
    a.arguments = args;
    a.argument_count = c.argument ? 2 : 1;
    EXPECT_EQ(hmi_action_number(&a, "v"), c.want) << (c.argument ? c.argument : "(absent)");
  }
  EXPECT_EQ(HMI_GetActionArgument(nullptr, "v"), nullptr);
}

TEST(HmiModel, ActionWords) {
  EXPECT_EQ(hmi_action_code("TEXT"), 1);
  EXPECT_EQ(hmi_action_code("SHOW_MESSAGE"), 23);
  EXPECT_EQ(hmi_action_code("LINE_COLOR"), 0);  // run time only
  EXPECT_EQ(hmi_action_code("text"), 0);        // case counts
  EXPECT_EQ(hmi_action_code("SET_TASK_ICON"), 0);
  EXPECT_EQ(hmi_action_word(11), nullptr);
  EXPECT_STREQ(hmi_action_word(20), "COPY_VARIABLE");
}

TEST(HmiModel, GeneratorWithoutTiming) {
  qe::test::Project p = read_project_text(project_xml(
      "<data>\n<generator name=\"G\" type=\"ramp\">\n"
      "<variable name=\"Value\" type=\"sint32\" value=\"1\"/>\n<variable name=\"Increment\" type=\"sint32\"/>\n"
      "<variable name=\"Enable\" type=\"uint8\"/>\n<variable name=\"Frequency\" type=\"sint32\"/>\n"
      "</generator>\n</data>\n"));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->node_count, 5);  // the generator is the last record's owner: nothing after it
  data_node* g = &p->nodes[0];
  EXPECT_EQ(XML_FindGeneratorVariable(g, "Timing"), nullptr);
  for (const char* s : {"Value", "Increment", "Enable", "Frequency"}) {
    data_node* v = XML_FindGeneratorVariable(g, s);
    ASSERT_NE(v, nullptr) << s;
    EXPECT_EQ(std::string(v->name), std::string("G.") + s);
    EXPECT_EQ(v->flags & HMI_CLASS_MASK, HMI_CLASS_GENERATOR);
  }
}

TEST(HmiModel, FindObjectAndVariable) {
  qe::test::Project p(XML_ReadFileA(qe::test::fixture("library/hmi/fixtures/plant.xml").c_str()));
  ASSERT_NE(p, nullptr);
  hmi_object* level = XML_FindObject(p.get(), -1, 1, 11);
  ASSERT_NE(level, nullptr);
  EXPECT_STREQ(level->name, "Level");
  EXPECT_EQ(XML_FindObject(p.get(), -1, 1, 99), nullptr);
  EXPECT_EQ(XML_FindObject(nullptr, -1, 1, 11), nullptr);
  data_node* colour = XML_FindVariable(p.get(), -1, 1, 11, "COLOR");
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->code, HMI_COLOR);
  data_node* first_plain = XML_FindVariable(p.get(), -1, 1, 11, nullptr);
  ASSERT_NE(first_plain, nullptr);
  EXPECT_EQ(first_plain->code, HMI_TEXT);
  EXPECT_EQ(XML_FindVariable(p.get(), -1, 1, 11, "nothing"), nullptr);
}

char* text(const char* s) {
  char* p = static_cast<char*>(qe_alloc(static_cast<long>(std::strlen(s)) + 1));
  std::strcpy(p, s);
  return p;
}

TEST(HmiModel, FreeingLeavesNoBlockBehind) {
  // A first read makes the text layer's own lasting scratch block.
  XML_FreeStruct(XML_ReadFileA(qe::test::fixture("library/hmi/fixtures/plant.xml").c_str()));
  long before = heap_blocks();
  {
    qe::test::Project p(XML_ReadFileA(qe::test::fixture("library/hmi/fixtures/plant.xml").c_str()));
    ASSERT_NE(p, nullptr);
    EXPECT_GT(heap_blocks(), before);
  }
  EXPECT_EQ(heap_blocks(), before);

  auto* nodes = static_cast<data_node*>(qe_calloc(2, sizeof(data_node)));
  for (int i = 0; i < 2; ++i) {
    data_node& n = nodes[i];
    for (char** field : {&n.name, &n.animate, &n.attributes, &n.text_value, &n.previous_text, &n.password,
                         &n.description, &n.from})
      *field = text("x");
  }
  EXPECT_EQ(XML_FreeVariables(nodes, 2), 0);
  EXPECT_EQ(heap_blocks(), before);

  auto* actions = static_cast<program_action*>(qe_calloc(1, sizeof(program_action)));
  actions[0].command = text("EXIT");
  actions[0].password = text("pw");
  actions[0].arguments = static_cast<char**>(qe_calloc(2, sizeof(char*)));
  actions[0].arguments[0] = text("a=1");
  actions[0].arguments[1] = text("b=2");
  actions[0].argument_count = 2;
  EXPECT_EQ(XML_FreeActions(actions, 1), 0);
  EXPECT_EQ(heap_blocks(), before);

  for (auto fn : {+[] { return XML_FreeVariables(nullptr, 3); }, +[] { return XML_FreeActions(nullptr, 3); },
                  +[] { return XML_FreeObjects(nullptr, 3); }, +[] { return XML_FreeWindowObjects(nullptr, 3); },
                  +[] { return XML_FreeModelObjects(nullptr, 3); }, +[] { return XML_FreeAction(nullptr); }})
    EXPECT_EQ(fn(), 0);
  XML_FreeStruct(nullptr);
}

}  // namespace
