// Renaming and removing variables in a project, references after a new
// model, unresolved references, uses, binding and the reference rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "library/hmi/hmi.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/fixtures.h"

using namespace qe::hmied;
using qe::test::Project;
using qe::test::TempDir;

namespace {

Project plant() { return Project(XML_ReadFileA(qe::test::fixture("editors/shared/fixtures/Plant.xml").c_str())); }

std::string written(hmi_project* p) {
  TempDir dir;
  const std::string path = dir.file("out.xml");
  if (XML_WriteFileA(p, path.c_str()) != 1) return "";
  const auto bytes = qe::test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string fixture_text(const char* name) {
  const auto bytes = qe::test::read_file(qe::test::fixture(std::string("editors/shared/fixtures/") + name));
  return std::string(bytes.begin(), bytes.end());
}

hmi_object* gauge(hmi_project* p) {
  for (int32_t w = 0; w < p->window_count; ++w)
    for (int32_t o = 0; o < p->windows[w].object_count; ++o)
      if (std::string(p->windows[w].objects[o].name) == "Gauge") return &p->windows[w].objects[o];
  return nullptr;
}

std::vector<std::string> node_names(const hmi_model& m) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < m.node_count; ++i) out.push_back(m.nodes[i].name);
  return out;
}

TEST(HmiReferences, RenamingAndRemovingAreWrittenBackAsTheHandMadeFiles) {
  Project renamed = plant();
  ASSERT_NE(renamed, nullptr);
  hmi_rename_variable(renamed.get(), "Plant.Tank", "Plant.Vessel");
  // Level below the group follows; Plant.Tanker and its Level stay.
  EXPECT_EQ(node_names(renamed->models[0]),
            (std::vector<std::string>{"Plant", "Plant.Vessel", "Plant.Vessel.Level", "Plant.Vessel.Temp",
                                      "Plant.Tanker", "Plant.Tanker.Level", "Plant.Pump"}));
  EXPECT_EQ(written(renamed.get()), fixture_text("Plant_renamed.xml"));

  Project removed = plant();
  ASSERT_NE(removed, nullptr);
  hmi_rename_variable(removed.get(), "Plant.Tank.Level", nullptr);
  // The program actions naming it and the object action bound to it go.
  EXPECT_EQ(removed->initial_count, 1);
  EXPECT_EQ(removed->loop_count, 0);
  EXPECT_EQ(removed->final_count, 1);
  EXPECT_EQ(gauge(removed.get())->reference_count, 2);
  EXPECT_EQ(written(removed.get()), fixture_text("Plant_removed.xml"));
}

TEST(HmiReferences, WholeReferencesAreReplacedAndOthersLeft) {
  struct Case {
    const char* text;
    const char* old_name;
    const char* new_name;
    const char* want;
  };
  const Case cases[] = {
      {"$(Plant.Tank.Level)", "Plant.Tank", "Plant.Vessel", "$(Plant.Vessel.Level)"},
      {"variable=Plant.Tank", "Plant.Tank", "Plant.Vessel", "variable=Plant.Vessel"},
      {"variable=Plant.Tanker", "Plant.Tank", "Plant.Vessel", "variable=Plant.Tanker"},
      {"'Plant.Tank':x", "Plant.Tank", "B", "'B':x"},
      {"\"Plant.Tank:x\"", "Plant.Tank", "B", "\"B:x\""},
      {"xPlant.Tank", "Plant.Tank", "B", "xPlant.Tank"},
      {"$(A) and $(A)", "A", "Bee", "$(Bee) and $(Bee)"},
      // Scanning goes on after the token: the second name in it stays.
      {"$(A)-$(A) $(A)", "A", "B", "$(B)-$(A) $(B)"},
      {"a=Plant.Tank", "Plant.Tank", nullptr, "a="},
      {"a=Plant.Tank b", "Plant.Tank", nullptr, "a=Plant.Tank b"},
      // Open quotes and an unclosed "$(" still take whole words.
      {"\"Plant.Tank", "Plant.Tank", "B", "\"B"},
      {"$(Plant.Tank", "Plant.Tank", "B", "$(B"},
      {"", "A", "B", ""},
      {"$(A)", "", "B", "$(A)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hmi_replace_reference(c.text, c.old_name, c.new_name), c.want);
  }
  EXPECT_EQ(hmi_replace_reference(nullptr, "A", "B"), "");
}

TEST(HmiReferences, LongNamesAndManyUsesGiveClearResults) {
  const std::string long_name(10000, 'a'), longer(10000, 'b');
  const std::string text = "$(" + long_name + ") variable=" + long_name;
  EXPECT_EQ(hmi_replace_reference(text.c_str(), long_name.c_str(), longer.c_str()),
            "$(" + longer + ") variable=" + longer);
  Project p = plant();
  ASSERT_NE(p, nullptr);
  hmi_rename_variable(p.get(), "Plant.Tank.Level", long_name.c_str());
  EXPECT_EQ(std::string(p->models[0].nodes[2].name), long_name);
  EXPECT_EQ(hmi_find_uses(p.get(), long_name.c_str(), nullptr), 1);
  hmi_rename_variable(p.get(), long_name.c_str(), nullptr);
  EXPECT_EQ(hmi_find_uses(p.get(), long_name.c_str(), nullptr), 0);

  // A variable bound by 40 and by 1,000 object actions: the tooltip stops
  // listing once it is past 1,000 characters.
  for (int n : {40, 1000}) {
    SCOPED_TRACE(n);
    Project many = plant();
    hmi_object* o = gauge(many.get());
    for (int i = 0; i < n; ++i)
      ASSERT_NE(hmi_bind_variable(many.get(), o->resource_id, o->window_id, o->object_id, nullptr, "Plant.Pump", nullptr),
                nullptr);
    std::vector<std::string> uses;
    EXPECT_EQ(hmi_find_uses(many.get(), "Plant.Pump", &uses), n + 2);
    const std::string tip = hmi_tooltip_text(many.get(), 6);
    ASSERT_GE(tip.size(), 4u);
    EXPECT_EQ(tip.substr(tip.size() - 4), "\n...");
    EXPECT_GT(tip.size(), 1000u);
    EXPECT_LT(tip.size(), 1100u);
  }
}

TEST(HmiReferences, UsesComeInTheirOrder) {
  Project p = plant();
  ASSERT_NE(p, nullptr);
  std::vector<std::string> uses;
  EXPECT_EQ(hmi_find_uses(p.get(), "Plant.Tank.Level", &uses), 4);
  EXPECT_EQ(uses, (std::vector<std::string>{"Model: Initial actions", "Model: Loop actions",
                                            "Window: \"Main\", Initial actions", "Object: \"Main\" -> \"Gauge\""}));
  EXPECT_EQ(hmi_find_uses(p.get(), "Plant.Tanker.Level", nullptr), 1);
  EXPECT_EQ(hmi_find_uses(p.get(), "Plant.Tank", nullptr), 0);  // a word ends at a quote or ")"
  EXPECT_EQ(hmi_find_uses(p.get(), "Plant.Temp", nullptr), 0);
  EXPECT_FALSE(hmi_actions_use(nullptr, 0, "Plant.Tank.Level"));
  EXPECT_EQ(hmi_action_argument(nullptr, 0, "OPEN_WINDOW", "name"), nullptr);
  EXPECT_STREQ(hmi_action_argument(p->initial, p->initial_count, "OPEN_WINDOW", "name"), "Main");
  EXPECT_EQ(hmi_action_argument(p->initial, p->initial_count, "OPEN_WINDOW", "nam"), nullptr);
  EXPECT_EQ(hmi_action_argument_id(p.get(), p->initial, p->initial_count, "EXIT", "name"), -1);
}

// A project whose model is the Gamma system Station, bound by one object.
std::string station_project(const std::string& system, const std::string& variable) {
  return qe::test::project_xml(
      "<program>\n<window name=\"Main\">\n<initial>\n<action cmd=\"SAVE_VARIABLE\" variable=\"" + variable +
      "\"/>\n</initial>\n<object name=\"Gauge\">\n<action cmd=\"TEXT\" variable=\"" + variable +
      "\" access=\"R\"/>\n</object>\n</window>\n</program>\n<names>\n<window name=\"Main\" id=\"1\">\n"
      "<define name=\"Gauge\" id=\"10\"/>\n</window>\n</names>\n<model name=\"Model\" class=\"Gamma\">\n<data>\n" +
      system + "</data>\n</model>\n");
}

// A system whose nodes each hold a group Plant with the variable Level.
std::string system_text(const char* name, std::vector<const char*> nodes) {
  std::string text = std::string("<system name=\"") + name + "\">\n";
  for (const char* n : nodes)
    text += std::string("<node name=\"") + n +
            "\">\n<group name=\"Plant\">\n<variable name=\"Level\" type=\"sint32\" value=\"1\"/>\n</group>\n</node>\n";
  return text + "</system>\n";
}
std::string plant_system(const char* name) {
  return std::string("<system name=\"") + name +
         "\">\n<group name=\"Plant\">\n<variable name=\"Level\" type=\"sint32\" value=\"1\"/>\n</group>\n</system>\n";
}

TEST(HmiReferences, ReferencesFollowANewModelByTheirTails) {
  struct Case {
    const char* what;
    std::string old_system, variable, new_systems;
    const char* want;
  };
  const Case cases[] = {
      {"one candidate", plant_system("Station"), "Station:Plant.Level", plant_system("Line2"), "Line2:Plant.Level"},
      {"two candidates told apart by a longer tail", system_text("Station", {"A"}), "Station:A.Plant.Level",
       system_text("Line2", {"A", "B"}), "Line2:A.Plant.Level"},
      {"no unique tail", plant_system("Station"), "Station:Plant.Level", system_text("Line2", {"A", "B"}),
       "Station:Plant.Level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p = qe::test::read_project_text(station_project(c.old_system, c.variable));
    Project fresh = qe::test::read_project_text(station_project(c.new_systems, c.variable));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(p->model_count, 1);
    hmi_editor().project_changed = 0;
    const int before = hmi_editor().actions_changed;
    hmi_update_references(p.get(), p->models[0].nodes, p->models[0].node_count, fresh->models[0].nodes,
                          fresh->models[0].node_count);
    EXPECT_EQ(hmi_editor().project_changed, 1);
    EXPECT_GT(hmi_editor().actions_changed, before);
    hmi_object* o = gauge(p.get());
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->references[0].name, c.want);
    EXPECT_EQ(std::string(p->windows[0].initial[0].arguments[0]), std::string("variable=") + c.want);
  }
}

TEST(HmiReferences, UnresolvedReferencesAreListedOnce) {
  Project p = plant();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(hmi_unresolved_references(p.get()).empty());
  hmi_object* o = gauge(p.get());
  // A missing name from an argument, an object action and an argument text;
  // texts without a '.' and values that are no names are no references.
  hmi_bind_variable(p.get(), o->resource_id, o->window_id, o->object_id, nullptr, "Plant.Missing", nullptr);
  o = gauge(p.get());
  set_heap_text(&o->references[0].attributes, "from=\"Plant.Missing\" to=\"Plant.Pump\"");
  set_heap_text(&o->references[1].attributes, "increment=\"5.5\"");
  set_heap_text(&o->references[2].attributes, "variable=NoDot");
  set_heap_text(&p->initial[1].arguments[0], "variable=Plant.Missing");
  EXPECT_EQ(hmi_unresolved_references(p.get()), std::vector<std::string>{"Plant.Missing"});
  // An open quote and no end are no fault.
  set_heap_text(&p->initial[1].arguments[0], "variable=\"Plant.Other");
  EXPECT_EQ(hmi_unresolved_references(p.get()), (std::vector<std::string>{"Plant.Other", "Plant.Missing"}));
}

TEST(HmiReferences, BindingCopyingAndPruningObjectActions) {
  Project p = plant();
  ASSERT_NE(p, nullptr);
  hmi_object* o = gauge(p.get());
  const int32_t r = o->resource_id, w = o->window_id, id = o->object_id;
  // "dummy" binds without a name; a new object record for a new object.
  data_node* a = hmi_bind_variable(p.get(), r, w, 77, nullptr, "dummy", "Blink");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, nullptr);
  EXPECT_STREQ(a->animate, "Blink");
  EXPECT_EQ(a->object_id, 77);
  hmi_object* added = XML_FindObject(p.get(), r, w, 77);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(hmi_add_object(p.get(), r, w, 77), added);
  hmi_bind_variable(p.get(), r, w, 77, &added->references[0], nullptr, nullptr);
  EXPECT_EQ(added->reference_count, 0);
  EXPECT_EQ(added->references, nullptr);

  // A copy taken before editing comes back on Cancel.
  o = gauge(p.get());
  hmi_object* saved = hmi_copy_object(o);
  ASSERT_NE(saved, nullptr);
  hmi_bind_variable(p.get(), r, w, id, &o->references[0], nullptr, nullptr);
  set_heap_text(&o->references[0].name, "Changed");
  hmi_restore_object(o, saved);
  ASSERT_EQ(o->reference_count, 3);
  EXPECT_STREQ(o->references[0].name, "Plant.Tank.Level");
  EXPECT_STREQ(o->references[1].name, "Plant.Tanker.Level");

  // Pruning: codes 22 and 23 always go, the others by the mask.
  o->references[0].code = HMI_SHOW_WINDOW;
  o->references[1].code = HMI_SHOW_MESSAGE;
  o->references[2].code = HMI_SAVE_VARIABLE;
  EXPECT_EQ(qe::treeed::prune_object_actions(p.get(), r, w, id, 0xFFFFFFFFu), 2);
  ASSERT_EQ(o->reference_count, 1);
  EXPECT_EQ(o->references[0].code, HMI_SAVE_VARIABLE);
  EXPECT_EQ(qe::treeed::prune_object_actions(p.get(), r, w, id, ~(1u << 22)), 1);
  EXPECT_EQ(o->reference_count, 0);
  EXPECT_EQ(o->references, nullptr);
  EXPECT_EQ(qe::treeed::prune_object_actions(p.get(), r, w, 999, 0), 0);
}

TEST(HmiReferences, TypeDescriptions) {
  data_node n{};
  n.type = HMI_SINT16;
  EXPECT_EQ(hmi_type_description(n), "signed integer (16 bit)");
  n.type = HMI_STRING;
  EXPECT_EQ(hmi_type_description(n), "text string");
  n.type = HMI_KIND_GROUP;
  EXPECT_EQ(hmi_type_description(n), "GROUP");
  data_node array[2]{};
  array[0].type = HMI_KIND_ARRAY;
  EXPECT_EQ(hmi_type_description(array[0]), "Array");
  array[0].dimension = 4;
  array[1].type = HMI_UINT8;
  array[1].flags = HMI_NODE_ELEMENT;
  EXPECT_EQ(hmi_type_description(array[0]), "Array, 4 entries, unsigned integer (8 bit)");
  n.type = HMI_BLOB;
  EXPECT_EQ(hmi_type_description(n), "");
}

}  // namespace
