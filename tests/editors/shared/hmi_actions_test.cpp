// Lines of program and object actions, the command selector's offers, the
// link rows and the colours of colour actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/object_action_list.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "library/hmi/hmi.h"
#include "library/objects/texts.h"

using namespace qe::hmied;

namespace {

// A program action with a command word and arguments, freed at the end.
struct Action {
  program_action a{};
  Action(int code, const char* word, std::vector<std::string> args) {
    a.code = code;
    a.command = word ? heap_text(word) : nullptr;
    for (const std::string& s : args) {
      char** grown = static_cast<char**>(qe_alloc(static_cast<long>(sizeof(char*)) * (a.argument_count + 1)));
      for (int32_t i = 0; i < a.argument_count; ++i) grown[i] = a.arguments[i];
      if (a.arguments) qe_free(a.arguments);
      a.arguments = grown;
      a.arguments[a.argument_count++] = heap_text(s);
    }
  }
  ~Action() { XML_FreeAction(&a); }
};

TEST(HmiActions, ProgramActionLines) {
  struct Case {
    int code;
    const char* word;
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {2, "INPUT", {"variable=Plant.Level"}, "EDIT_VALUE\tPlant.Level"},
      {6, "OPEN_WINDOW", {"name=Main", "password=x"}, "OPEN_WINDOW\tMain"},
      {7, "CLOSE_WINDOW", {"name=Alarm"}, "CLOSE_WINDOW\tAlarm"},
      {8, "CLOSE_WINDOWS_ABOVE", {"name=Main"}, "CLOSE_WINDOWS_ABOVE\tMain"},
      {15, "EXIT", {}, "EXIT\t"},
      {16, "SELECT_LANGUAGE", {"lang=de"}, "SELECT_LANGUAGE\t"},
      {17, "SHELL_COMMAND", {"call=run.sh -embed=Main,View", "wait=false"}, "SHELL_COMMAND\trun.sh -embed=Main,View"},
      {18, "SET_VARIABLE", {"variable=Plant.Pump", "value=1"}, "SET_VARIABLE\tPlant.Pump"},
      {19, "INCREMENT_VARIABLE", {"variable=Plant.Count"}, "INCREMENT_VARIABLE\tPlant.Count"},
      {20, "COPY_VARIABLE", {"to=B", "from=A"}, "COPY_VARIABLE\tA"},
      {21, "SAVE_VARIABLE", {"variable=Plant.Level"}, "SAVE_VARIABLE\tPlant.Level"},
      {22, "SHOW_WINDOW", {"variable=Plant.Window"}, "SHOW_WINDOW\tPlant.Window"},
      {23, "SHOW_MESSAGE", {"variable=Plant.Text"}, "SHOW_MESSAGE\tPlant.Text"},
      // A name without its key, an indexed code and no command word.
      {18, "SET_VARIABLE", {"variables=x"}, "SET_VARIABLE\t"},
      {int(0x80000212u), "SET_VARIABLE", {"variable=P"}, "SET_VARIABLE\tP"},
      {21, nullptr, {"variable=Q"}, "SAVE_VARIABLE\tQ"},
      {1, "TEXT", {"variable=Plant.Level"}, ""},
      {0, nullptr, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Action a(c.code, c.word, c.args);
    EXPECT_EQ(hmi_action_line(a.a), c.line);
  }
}

TEST(HmiActions, TheSelectorOffersCommandsInItsOrder) {
  EXPECT_EQ(hmi_selector_codes(-1), (std::vector<int>{0, 18, 20, 21, 19, 2, 6, 7, 8, 16, 17, 22, 23, 15}));
  EXPECT_EQ(hmi_selector_codes(kObjectActionOffers), (std::vector<int>{0, 18, 20, 21, 19, 2, 6, 7, 8, 16, 17, 15}));
  EXPECT_EQ(hmi_selector_codes(0), std::vector<int>{0});
  EXPECT_EQ(hmi_selector_codes(0x20 | 0x200000), (std::vector<int>{0, 6, 23}));
}

TEST(HmiActions, ObjectActionListLines) {
  char icon[16] = {};
  ASSERT_GT(qe_make_text_iconA(icon, -1, QE_ICON_POOL_ID, 79), 0);
  struct Case {
    int32_t code;
    const char* name;
    const char* attributes;
    const char* password;
    std::string line;
  };
  const std::string long_from(10000, 'f');
  const Case cases[] = {
      {HMI_INPUT, "Plant.Level", nullptr, nullptr, "EDIT_VALUE\tPlant.Level\t"},
      {HMI_SAVE_VARIABLE, nullptr, nullptr, nullptr, "SAVE_VARIABLE\t\t"},
      {HMI_SET_VARIABLE, "Plant.Pump", "off=\"0\" on=\"1\"", nullptr, "SET_VARIABLE\tPlant.Pump\t"},
      {HMI_SET_VARIABLE, nullptr, "off=\"0\" on=\"1\"", nullptr, "SET_VARIABLE\toff=\"0\" on=\"1\"\t"},
      {HMI_INCREMENT_VARIABLE, "Plant.Count", "increment=\"5\"", nullptr, "INCREMENT_VARIABLE\tPlant.Count\t"},
      {HMI_SHELL_COMMAND, nullptr, "run.sh -embed=Main,View", nullptr, "SHELL_COMMAND\trun.sh -embed=Main,View\t"},
      {HMI_COPY_VARIABLE, nullptr, "from=\"Plant.A\" to=\"Plant.B\"", nullptr, "COPY_VARIABLE\tPlant.A\t"},
      // An open quote reads to the end, as the runtime reads it.
      {HMI_COPY_VARIABLE, nullptr, "from=\"Plant.A", nullptr, "COPY_VARIABLE\tPlant.A\t"},
      {HMI_COPY_VARIABLE, nullptr, "to=\"Plant.B\"", nullptr, "COPY_VARIABLE\t\t"},
      {HMI_EXIT, nullptr, nullptr, "pw", std::string("EXIT\t\t") + icon},
      {HMI_SELECT_LANGUAGE, nullptr, nullptr, "", "SELECT_LANGUAGE\t\t"},
      {int32_t(0x80000100u | HMI_EXIT), nullptr, nullptr, nullptr, "EXIT\t\t"},
      {HMI_TEXT, "Plant.Level", nullptr, "pw", ""},
      {HMI_SHOW_WINDOW, "Plant.Level", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    data_node n{};
    n.code = c.code;
    n.name = heap_text(c.name);
    n.attributes = heap_text(c.attributes);
    n.password = heap_text(c.password);
    std::string text = "untouched";
    EXPECT_EQ(qe::treeed::action_list_text(&n, &text), static_cast<int>(c.line.size()));
    EXPECT_EQ(text, c.line);
    free_node_texts(&n);
  }
  data_node copy{};
  copy.code = HMI_COPY_VARIABLE;
  copy.attributes = heap_text("from=\"" + long_from + "\"");
  std::string text;
  qe::treeed::action_list_text(&copy, &text);
  EXPECT_EQ(text.substr(0, 14), "COPY_VARIABLE\t");
  free_node_texts(&copy);
  EXPECT_EQ(qe::treeed::action_list_text(nullptr, &text), 0);
  EXPECT_EQ(text, "");
}

TEST(HmiActions, ListControlsAndLinkRows) {
  using qe::treeed::ListRole;
  EXPECT_EQ(qe::treeed::action_list_control(8, ListRole::kList), 953);
  EXPECT_EQ(qe::treeed::action_list_control(21, ListRole::kDown), 804);
  EXPECT_EQ(qe::treeed::action_list_control(3, ListRole::kList), -1);
  const qe::treeed::LinkRow* row = qe::treeed::link_row(911);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->tree, 1);
  EXPECT_EQ(row->switch_object, 893);
  EXPECT_EQ(qe::treeed::link_row(965)->settings, -1);
  EXPECT_EQ(qe::treeed::link_row(886)->switch_object, -1);
  EXPECT_EQ(qe::treeed::link_row(886)->field, 822);
  EXPECT_EQ(qe::treeed::link_row(869), nullptr);  // a field selects no row
  EXPECT_EQ(qe::treeed::link_row(-1), nullptr);
}

TEST(HmiActions, ColoursAsPaletteNumbersOrRgb) {
  data_node a{};
  a.parameter = 0x28320C;
  EXPECT_EQ(qe::treeed::action_low_colour(&a), 12);
  EXPECT_EQ(qe::treeed::action_high_colour(&a), 40);
  a.min_color = 0x00102030;  // blue 0x30, green 0x20, red 0x10
  EXPECT_EQ(qe::treeed::action_low_colour(&a), 0x10203000);
  // RGB values need no palette: their numbers are 0.
  qe::treeed::store_action_colours(&a, 0x11223300, int32_t(0xAABBCC00u), 255);
  EXPECT_EQ(a.parameter, 0xFF00);
  EXPECT_EQ(a.min_color, 0x112233);
  EXPECT_EQ(uint32_t(a.max_color), 0xAABBCCu);
  EXPECT_EQ(uint32_t(qe::treeed::action_high_colour(&a)), 0xAABBCC00u);
  EXPECT_EQ(qe::treeed::action_low_colour(nullptr), 0);
}

}  // namespace
