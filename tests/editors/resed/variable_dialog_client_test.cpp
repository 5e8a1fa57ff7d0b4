// The variable dialog on a real server on the memory display. The test is
// the designer: its forms, an edited resource and a project read from a
// fixture. A timer brings round scripted steps while the dialog waits; each
// does what a user would (types into a field, picks a list entry) and hands
// the dialog that control's event. Message boxes are answered by an event
// sent right behind the one that opens them.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editors/resed/generators.h"
#include "editors/resed/hmi_model.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/variable_dialog.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "library/Sarvint9.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"
#include "tests/editors/resed/designer_client.h"
#include "tests/editors/resed/dialog_script.h"
#include "tests/support/fixtures.h"

namespace {

using namespace qe::resed;
using namespace qe::resed::test;
namespace vf = qe::resed::variable_form;
using qe::test::write_file;

std::string read_file(const std::string& path) {
  const std::vector<unsigned char> bytes = qe::test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

constexpr uint32_t kHiddenAttr = 0x100;

// ---- scripted steps ----

void script(std::vector<Step> steps) { test::script(kVariableTree, std::move(steps)); }

Step type(int field, const std::string& text, int code = 0) {
  return {code, [=] { set_variable_field(field, text); }};
}
Step pick(int list, int position) {
  return {list, [=] { qe_set_pos(kVariableTree, list, position); }};
}
// One of the generator's kind switches, the others off.
Step kind_switch(int chosen) {
  return {chosen, [=] {
            for (int s : {vf::kCounter, vf::kRamp, vf::kTriangle, vf::kSawtooth, vf::kSine, vf::kSquare})
              qe_set_switch(kVariableTree, s, s == chosen);
          }};
}
Step box_answer() { return {QE_OK_BOX, nullptr, true}; }

std::u16string caption() {
  qe_wchar text[1024] = {};
  qe_get_captionW(kVariableTree, -1, text);
  return reinterpret_cast<const char16_t*>(text);
}

bool ok_active() { return qe::hmied::is_active(kVariableTree, -3); }
bool hidden(int object) { return (qe_get_attr(kVariableTree, object) & kHiddenAttr) != 0; }
int kind_entries() {
  char** list = nullptr;
  int32_t* values = nullptr;
  int count = 0, pos = 0;
  qe_get_para_objA(kVariableTree, vf::kKindList, &list, &values, &count, &pos);
  if (list) qe_free_list(list, count);
  if (values) qe_free(values);
  return count;
}

// ---- the model ----

hmi_project* model() { return designer().hmi_model; }

int line_of(const std::string& name) {
  int line = 0;
  for (int32_t e = 0; e < model()->model_count; ++e)
    for (int32_t i = 0; i < model()->models[e].node_count; ++i, ++line)
      if (model()->models[e].nodes[i].name && name == model()->models[e].nodes[i].name) return line;
  return -1;
}

data_node* node(const std::string& name) {
  const int line = line_of(name);
  int at = line;
  for (int32_t e = 0; line >= 0 && e < model()->model_count; ++e) {
    if (at < model()->models[e].node_count) return &model()->models[e].nodes[at];
    at -= model()->models[e].node_count;
  }
  return nullptr;
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < model()->models[0].node_count; ++i) out.push_back(model()->models[0].nodes[i].name);
  return out;
}

std::string work_copy() {
  std::string path;
  for (char16_t c : designer().hmi_work_xml) path += static_cast<char>(c);
  return read_file(path);
}

class VariableDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    client().start("vardlg");
    if (::testing::Test::HasFatalFailure()) return;
    Designer& d = designer();
    d.form_rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
    ASSERT_GE(d.form_rsc, 0);
    // The windows the project binds: "Main" with "Gauge".
    d.edited_rsc = qe_rs_creatA("app");
    ASSERT_GE(d.edited_rsc, 0);
    qe__rs_change(d.edited_rsc);
    ASSERT_EQ(qe_obj_insert(-1, 13, 0, -1, reinterpret_cast<intptr_t>("Start"), -1, -1), 0);
    ASSERT_EQ(qe_obj_insert(-1, 13, 0, -1, reinterpret_cast<intptr_t>("Main"), -1, -1), 1);
    ASSERT_EQ(qe_obj_insert(1, 1, 0, 10, reinterpret_cast<intptr_t>("Gauge"), -1, -1), 10);
    qe__rs_change(d.form_rsc);
    ASSERT_GE(qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0), 0);
  }
  static void TearDownTestSuite() { client().stop(); }

  void SetUp() override {
    Designer& d = designer();
    const std::string base = client().dir().file("app");
    write_file(base + ".xml", read_file(qe::test::fixture("editors/resed/fixtures/Variables.xml")));
    d.edited_rsc_name = base;
    d.hmi_xml_path = hmi_model_load(base);
    ASSERT_NE(model(), nullptr);
    d.hmi_mode = 1;
    d.rsc_modified = false;
  }
  void TearDown() override {
    dialog_script().steps.clear();
    // An answer a refusal did not take must not reach the next dialog.
    for (int i = 0; i < 100 && qe_test_event(-1); ++i) qe_check_event();
    hmi_mode_set(0);
  }

  static int insert_at(const std::string& name) { return variable_edit(model(), line_of(name), kInsertVariable); }
  static int edit(const std::string& name) { return variable_edit(model(), line_of(name), kEditVariable); }

  static qe::test::DesignerClient& client() {
    static qe::test::DesignerClient c;
    return c;
  }
};


TEST_F(VariableDialog, ANewArrayOfTwoSint32ElementsInsideTheGroup) {
  script({probe("insert caption", [] { return caption() == u"New variable"; }),
          pick(vf::kKindList, 4),
          probe("dimension 2 shown", [] { return variable_field(vf::kDimension) == "2" && !hidden(vf::kDimension); }),
          probe("type list at sint32", [] { return qe_get_pos(kVariableTree, vf::kTypeList) == 4; }),
          probe("OK off without a name", [] { return !ok_active(); }),
          type(vf::kName, "Flow", vf::kName),
          probe("OK on with name and kind", [] { return ok_active(); }),
          press(-3)});
  ASSERT_EQ(insert_at("Plant.Tank"), 1);
  EXPECT_PROBES_HELD();
  const data_node* array = node("Plant.Tank.Flow");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(line_of("Plant.Tank.Flow"), line_of("Plant.Tank") + 1) << "the group's first child";
  EXPECT_EQ(array->type, HMI_KIND_ARRAY);
  EXPECT_EQ(array->dimension, 2);
  for (const char* element : {"Plant.Tank.Flow[0]", "Plant.Tank.Flow[1]"}) {
    const data_node* e = node(element);
    ASSERT_NE(e, nullptr) << element;
    EXPECT_EQ(e->type, HMI_SINT32);
    EXPECT_TRUE(e->flags & HMI_NODE_ELEMENT);
  }
  EXPECT_EQ(line_of("Plant.Tank.Flow[1]"), line_of("Plant.Tank.Flow") + 2);
  EXPECT_NE(work_copy().find("name=\"Flow\" type=\"sint32\""), std::string::npos) << work_copy();
  EXPECT_TRUE(designer().rsc_modified);
}

TEST_F(VariableDialog, AnArrayOfStringsTakesItsElementLength) {
  script({pick(vf::kKindList, 4),
          probe("element length off for numbers", [] { return !qe::hmied::is_active(kVariableTree, vf::kElementLength); }),
          pick(vf::kTypeList, 10),
          probe("element length on for strings", [] { return qe::hmied::is_active(kVariableTree, vf::kElementLength); }),
          type(vf::kName, "Labels", vf::kName), type(vf::kElementLength, "32"), press(-3)});
  ASSERT_EQ(insert_at("Plant.Tank"), 1);
  EXPECT_PROBES_HELD();
  ASSERT_NE(node("Plant.Tank.Labels[1]"), nullptr);
  EXPECT_EQ(node("Plant.Tank.Labels")->text_length, 32);
  EXPECT_EQ(node("Plant.Tank.Labels[1]")->type, HMI_STRING);
  EXPECT_EQ(node("Plant.Tank.Labels[1]")->text_length, 32);
  EXPECT_NE(work_copy().find("name=\"Labels\" type=\"string\" dimension=\"2\""), std::string::npos) << work_copy();
}

TEST_F(VariableDialog, ANewTextWithItsLengthAndValue) {
  script({pick(vf::kKindList, 3),
          probe("text page, length 128", [] {
            return qe_get_pos(kVariableTree, vf::kPages) == vf::kPageString && variable_field(vf::kStringLength) == "128";
          }),
          type(vf::kName, "Batch", vf::kName), type(vf::kStringValue, "Lot 7", vf::kStringValue), press(-3)});
  ASSERT_EQ(insert_at("Plant.Tank.Temp"), 1);
  EXPECT_PROBES_HELD();
  const data_node* text = node("Plant.Tank.Batch");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(line_of("Plant.Tank.Batch") + 1, line_of("Plant.Tank.Temp")) << "in front of the line's variable";
  EXPECT_EQ(text->type, HMI_STRING);
  EXPECT_EQ(text->text_length, 128);
  EXPECT_STREQ(text->text_value, "Lot 7");
  EXPECT_NE(work_copy().find("<value length=\"128\">Lot 7</value>"), std::string::npos) << work_copy();
}

TEST_F(VariableDialog, OkNeedsANameAndAKindCancelChangesNothing) {
  const std::vector<std::string> before = names();
  script({probe("OK off at first", [] { return !ok_active(); }),
          type(vf::kName, "Spare", vf::kName),
          probe("OK off without a kind", [] { return !ok_active(); }),
          press(-3),  // not selectable: taken as nothing
          pick(vf::kKindList, 2),
          probe("OK on", [] { return ok_active(); }),
          type(vf::kName, "", vf::kName),
          probe("OK off again", [] { return !ok_active(); }),
          press(-2)});
  EXPECT_EQ(insert_at("Plant.Tank.Level"), 0);
  EXPECT_PROBES_HELD();
  EXPECT_EQ(names(), before);
}

TEST_F(VariableDialog, GeneratorSettingsAsStored) {
  struct Case {
    int kind_switch;
    std::vector<std::pair<int, std::string>> fields;
    int32_t kind, minimum, maximum, increment;
    uint32_t timing, frequency;
  } cases[] = {
      {vf::kRamp, {{vf::kRampMinimum, "100"}, {vf::kRampMaximum, "0"}, {vf::kRampTiming, "50"}}, 1, 100, 0, -1, 50, 20},
      {vf::kRamp, {{vf::kRampMinimum, "5"}, {vf::kRampMaximum, "5"}}, 1, 5, 5, 0, 1000, 1},
      {vf::kCounter, {{vf::kCounterTiming, "0"}}, 0, 0, 0, 1, 1, 1000},
      {vf::kSine, {{vf::kWaveMinimum, "-10"}, {vf::kWaveMaximum, "10"}, {vf::kWaveTiming, "2000"}}, 4, -10, 10, 1,
       2000, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string own = "Gen" + std::to_string(++n), full = "Plant.Tank." + own;
    std::vector<Step> steps = {pick(vf::kKindList, 6),
                               probe("counter preset", [] {
                                 return qe_get_switch(kVariableTree, vf::kCounter) > 0 &&
                                        variable_field(vf::kCounterTiming) == "10";
                               }),
                               type(vf::kName, own, vf::kName), kind_switch(c.kind_switch)};
    for (const auto& f : c.fields) steps.push_back(type(f.first, f.second));
    steps.push_back(press(-3));
    script(std::move(steps));
    ASSERT_EQ(insert_at("Plant.Tank"), 1) << own;
    EXPECT_PROBES_HELD();
    data_node* g = node(full);
    ASSERT_NE(g, nullptr) << own;
    EXPECT_TRUE(is_generator(g));
    EXPECT_EQ(g->parameter, c.kind) << own;
    // The sub-variables directly after the group, in their order.
    const int at = line_of(full);
    for (int k = 0; k < kGeneratorSubVariables; ++k)
      EXPECT_EQ(line_of(full + "." + kGeneratorSuffixes[k]), at + 1 + k) << own;
    const data_node* value = node(full + ".Value");
    const data_node* increment = node(full + ".Increment");
    const data_node* timing = node(full + ".Timing");
    const data_node* frequency = node(full + ".Frequency");
    const data_node* enable = node(full + ".Enable");
    ASSERT_TRUE(value && increment && timing && frequency && enable);
    if (c.kind != 0) {
      EXPECT_EQ(value->min.s32, c.minimum) << own;
      EXPECT_EQ(value->max.s32, c.maximum) << own;
    }
    EXPECT_EQ(increment->value.s32, c.increment) << own;
    EXPECT_EQ(timing->value.u32, c.timing) << own;
    EXPECT_EQ(frequency->value.u32, c.frequency) << own;
    EXPECT_EQ(value->type, HMI_SINT32);
    EXPECT_EQ(value->flags & HMI_CLASS_MASK, uint32_t{HMI_CLASS_GENERATOR});
    EXPECT_EQ(value->access, uint32_t{HMI_ACCESS_READ | HMI_ACCESS_WRITE});
    EXPECT_EQ(enable->type, HMI_UINT8);
    EXPECT_EQ(enable->max.u8, 1);
    EXPECT_EQ(timing->type, HMI_UINT32);
  }
  // The working copy reads back with all four.
  EXPECT_NE(work_copy().find("<generator name=\"Gen4\" type=\"sine\""), std::string::npos) << work_copy();
}

TEST_F(VariableDialog, AnExistingGeneratorShownAndKeptWhenConfirmed) {
  script({probe("ramp chosen", [] { return qe_get_switch(kVariableTree, vf::kRamp) > 0; }),
          probe("ramp page", [] { return qe_get_pos(kVariableTree, vf::kGeneratorPages) == 1; }),
          probe("values shown", [] {
            return variable_field(vf::kRampMinimum) == "-5" && variable_field(vf::kRampMaximum) == "20" &&
                   variable_field(vf::kRampTiming) == "250";
          }),
          press(-3)});
  ASSERT_EQ(edit("Plant.Wave"), 1);
  EXPECT_PROBES_HELD();
  EXPECT_EQ(node("Plant.Wave.Timing")->value.u32, 250u);
  EXPECT_EQ(node("Plant.Wave.Frequency")->value.u32, 4u);
  EXPECT_EQ(node("Plant.Wave.Increment")->value.s32, 1);
}

TEST_F(VariableDialog, UnitConversionParameters) {
  script({pick(vf::kKindList, 5),
          probe("defaults", [] {
            return variable_field(vf::kOffsetBefore) == "0" && variable_field(vf::kFactor) == "1.0" &&
                   variable_field(vf::kOffsetAfter) == "0";
          }),
          type(vf::kName, "Length", vf::kName), type(vf::kUnit1, "m"), type(vf::kUnit2, "mm"),
          type(vf::kOffsetBefore, ""), type(vf::kFactor, ""), type(vf::kOffsetAfter, ""), press(-3)});
  ASSERT_EQ(insert_at("Plant.Tank"), 1);
  EXPECT_PROBES_HELD();
  const data_node* unit = node("Plant.Tank.Length");
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(unit->attributes, nullptr);
  EXPECT_STREQ(unit->attributes, "unit1=\"m\" unit2=\"mm\" factor=\"1.0\"");
  EXPECT_EQ(unit->flags & HMI_CLASS_MASK, uint32_t{HMI_CLASS_UNIT});
  EXPECT_EQ(unit->type, HMI_UINT8);
  EXPECT_EQ(unit->min.u8, 0);
  EXPECT_EQ(unit->max.u8, 1);

  // An existing one shows its own values, the absent offset its default.
  script({probe("shown", [] {
            return variable_field(vf::kUnit1) == "m/s" && variable_field(vf::kUnit2) == "km/h" &&
                   variable_field(vf::kFactor) == "3.6" && variable_field(vf::kOffsetBefore) == "0" &&
                   qe_get_pos(kVariableTree, vf::kPages) == vf::kPageUnit;
          }),
          press(-2)});
  EXPECT_EQ(edit("Plant.Speed"), 0);
  EXPECT_PROBES_HELD();
}

TEST_F(VariableDialog, OnASourceLineOnlyAGroup) {
  script({probe("none and group", [] { return kind_entries() == 2; }),
          probe("group chosen", [] { return qe_get_pos(kVariableTree, vf::kKindList) == 1; }),
          type(vf::kName, "Area", vf::kName), press(-3)});
  ASSERT_EQ(insert_at("Plant"), 1);
  EXPECT_PROBES_HELD();
  ASSERT_NE(node("Plant.Area"), nullptr);
  EXPECT_EQ(node("Plant.Area")->type, HMI_KIND_GROUP);
  EXPECT_EQ(line_of("Plant.Area"), 1);
  CurrentRsc form(designer().form_rsc);
  EXPECT_EQ(kind_entries(), 7) << "the full list back after the dialog";
}

TEST_F(VariableDialog, ConfirmingKeepsRememberAndTheKindListIsFixed) {
  script({probe("edit caption", [] { return caption() == u"Edit variable"; }),
          probe("own name shown", [] { return variable_field(vf::kName) == "Pump"; }),
          probe("kind fixed", [] { return !qe::hmied::is_active(kVariableTree, vf::kKindList); }),
          probe("uint8 shown", [] { return qe_get_pos(kVariableTree, vf::kTypeList) == 6; }),
          type(vf::kValue, "1"), press(-3)});
  ASSERT_EQ(edit("Plant.Pump"), 1);
  EXPECT_PROBES_HELD();
  EXPECT_TRUE(node("Plant.Pump")->flags & HMI_NODE_REMEMBER);
  EXPECT_EQ(node("Plant.Pump")->value.u8, 1);
  EXPECT_NE(work_copy().find("remember=\"on\""), std::string::npos);
}

TEST_F(VariableDialog, RenamingAGroupRenamesItsVariablesAndTheirBindings) {
  script({type(vf::kName, "Vessel", vf::kName), press(-3)});
  ASSERT_EQ(edit("Plant.Tank"), 1);
  EXPECT_PROBES_HELD();
  EXPECT_NE(node("Plant.Vessel.Level"), nullptr);
  EXPECT_EQ(node("Plant.Tank.Level"), nullptr);
  std::vector<std::string> uses;
  EXPECT_EQ(qe::hmied::hmi_find_uses(model(), "Plant.Vessel.Level", &uses), 2);
  EXPECT_EQ(qe::hmied::hmi_find_uses(model(), "Plant.Tank.Level", nullptr), 0);
  EXPECT_NE(work_copy().find("variable=\"Plant.Vessel.Level\""), std::string::npos);

  // Renaming the source's root keeps the Unit and Generator classes below it.
  script({type(vf::kName, "Works", vf::kName), press(-3)});
  ASSERT_EQ(edit("Plant"), 1);
  EXPECT_PROBES_HELD();
  ASSERT_NE(node("Works.Speed"), nullptr);
  EXPECT_EQ(node("Works.Speed")->flags & HMI_CLASS_MASK, uint32_t{HMI_CLASS_UNIT});
  EXPECT_EQ(node("Works.Wave.Value")->flags & HMI_CLASS_MASK, uint32_t{HMI_CLASS_GENERATOR});
}

TEST_F(VariableDialog, ArrayDimensionAndElementTypeEdited) {
  ASSERT_EQ(node("Plant.Counts")->dimension, 3);
  script({probe("dimension shown", [] { return variable_field(vf::kDimension) == "3"; }),
          type(vf::kDimension, "5", vf::kDimension), pick(vf::kTypeList, 3), press(-3)});
  ASSERT_EQ(edit("Plant.Counts"), 1);
  EXPECT_PROBES_HELD();
  EXPECT_EQ(node("Plant.Counts")->dimension, 5);
  ASSERT_NE(node("Plant.Counts[4]"), nullptr);
  EXPECT_EQ(line_of("Plant.Counts[4]"), line_of("Plant.Counts") + 5);
  EXPECT_EQ(node("Plant.Counts[4]")->type, HMI_SINT16);
  EXPECT_TRUE(node("Plant.Counts[4]")->flags & HMI_NODE_ELEMENT);

  // Down to one element: the others go.
  script({type(vf::kDimension, "-5", vf::kDimension), press(-3)});
  ASSERT_EQ(edit("Plant.Counts"), 1);
  EXPECT_PROBES_HELD();
  EXPECT_EQ(node("Plant.Counts")->dimension, 1);
  EXPECT_NE(node("Plant.Counts[0]"), nullptr);
  EXPECT_EQ(node("Plant.Counts[1]"), nullptr);
  EXPECT_EQ(node("Plant.Speed") != nullptr, true) << "the next variable is still there";
}

TEST_F(VariableDialog, AnElementShowsItsArraysFieldsFixed) {
  script({probe("name fixed", [] { return !qe::hmied::is_active(kVariableTree, vf::kName); }),
          probe("limits fixed", [] { return !qe::hmied::is_active(kVariableTree, vf::kMinimum); }),
          type(vf::kValue, "9"), press(-3)});
  ASSERT_EQ(edit("Plant.Counts[1]"), 1);
  EXPECT_PROBES_HELD();
  EXPECT_EQ(node("Plant.Counts[1]")->value.s32, 9);
  EXPECT_TRUE(node("Plant.Counts[1]")->flags & HMI_NODE_ELEMENT);
  CurrentRsc form(designer().form_rsc);
  EXPECT_TRUE(qe::hmied::is_active(kVariableTree, vf::kName)) << "enabled again after the dialog";
}

// Typed values the dialog refuses: a message, the dialog stays with what
// was typed, and a cancel leaves the model as it was.
TEST_F(VariableDialog, RefusedInputLosesNothing) {
  struct Case {
    const char* what;
    const char* variable;
    int field;
    std::string text;
  } cases[] = {
      {"dots", "Plant.Tank.Level", vf::kName, ".."},
      {"bracket", "Plant.Tank.Level", vf::kName, "x[1]"},
      {"name in use", "Plant.Tank.Level", vf::kName, "Temp"},
      {"quote in the description", "Plant.Tank.Level", vf::kDescription, "a \"b\""},
      {"beyond sint16", "Plant.Tank.Temp", vf::kValue, "40000"},
      {"no number", "Plant.Tank.Level", vf::kMaximum, "ten"},
      {"dimension 100,000", "Plant.Counts", vf::kDimension, "100000"},
      {"factor no number", "Plant.Speed", vf::kFactor, "x"},
  };
  for (const Case& c : cases) {
    const std::string before = work_copy();
    const std::vector<std::string> shape = names();
    script({type(c.field, c.text), press(-3), box_answer(),
                    probe(std::string(c.what) + ": typed text kept", [&c] { return variable_field(c.field) == c.text; }),
                    press(-2)});
    EXPECT_EQ(edit(c.variable), 0) << c.what;
    EXPECT_PROBES_HELD();
    EXPECT_EQ(names(), shape) << c.what;
    EXPECT_EQ(work_copy(), before) << c.what;
  }
}

TEST_F(VariableDialog, DimensionsBelowOneStoredAsOne) {
  script({pick(vf::kKindList, 4), type(vf::kName, "Single", vf::kName), type(vf::kDimension, "0", vf::kDimension),
          press(-3)});
  ASSERT_EQ(insert_at("Plant.Tank"), 1);
  EXPECT_PROBES_HELD();
  ASSERT_NE(node("Plant.Tank.Single"), nullptr);
  EXPECT_EQ(node("Plant.Tank.Single")->dimension, 1);
  EXPECT_NE(node("Plant.Tank.Single[0]"), nullptr);
  EXPECT_NE(work_copy().find("name=\"Single\" type=\"sint32\" dimension=\"1\""), std::string::npos)
      << "one element keeps its type in the file";
}

// Inserting on an element or a sub-variable puts the node in front of its
// array or generator: neither is split.
TEST_F(VariableDialog, InsertingNeverSplitsAnArrayOrAGenerator) {
  const struct {
    const char* line;
    const char* owner;
  } cases[] = {{"Plant.Counts[1]", "Plant.Counts"}, {"Plant.Wave.Timing", "Plant.Wave"}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string own = "Before" + std::to_string(++n);
    script({pick(vf::kKindList, 2), type(vf::kName, own, vf::kName), press(-3)});
    ASSERT_EQ(insert_at(c.line), 1) << c.line;
    EXPECT_PROBES_HELD();
    // Named in the path of the node before it, right in front of the owner.
    const std::string before = names().at(static_cast<size_t>(line_of(c.owner) - 1));
    EXPECT_EQ(before.substr(before.size() - own.size() - 1), "." + own) << c.line;
  }
  EXPECT_EQ(line_of("Plant.Counts[2]"), line_of("Plant.Counts") + 3);
  EXPECT_EQ(line_of("Plant.Wave.Value"), line_of("Plant.Wave") + 5);
}

}  // namespace
