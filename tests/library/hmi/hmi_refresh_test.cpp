// The refresh pass without a server, over window variables bound by hand to a
// project's local table: followers, units, and lookups that find them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"

namespace {

constexpr int32_t kText = 1;

std::string var(const char* name, const char* type, const std::string& value, const std::string& more = "") {
  return std::string("<variable name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\"" + more + "/>\n";
}

class Refresh : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    std::string system = "<memory name=\"System\">\n" +
                         var("Temp", "uint8", "0", " class=\"Unit\" unit1=\"C\" unit2=\"F\" factor=\"1.8\" offset_after=\"32\"") +
                         "</memory>\n";
    std::string plant = "<memory name=\"Plant\">\n" + var("Level", "sint32", "100") + var("Other", "sint32", "1") +
                        "</memory>\n";
    std::string ramp = "<generator name=\"Ramp\" type=\"ramp\">\n"
                       "<variable name=\"Value\" type=\"sint32\" value=\"0\" min=\"0\" max=\"1000\"/>\n"
                       "<variable name=\"Increment\" type=\"sint32\" value=\"1\"/>\n"
                       "<variable name=\"Enable\" type=\"uint8\" value=\"1\"/>\n"
                       "<variable name=\"Timing\" type=\"sint32\" value=\"100000\"/>\n</generator>\n";
    std::string xml = qe::test::project_xml("<model name=\"Variables\" class=\"Local\">\n<data>\n" + system + plant + ramp +
                                            "</data>\n</model>\n");
    file_ = dir_.file("Refresh" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(qe::test::write_file(file_, xml));
    project_.reset(XML_ReadFileA(file_.c_str()));
    ASSERT_NE(project_, nullptr);
    HMI_InitLocalVariables(project_.get(), 0);
    qe::hmi::runtime().current_project = project_.get();
  }
  void TearDown() override {
    int32_t n = 0;
    while (hmi_window_stack(&n), n > 0) hmi_pop_window();
    qe::hmi::runtime().current_project = nullptr;
    char name[128];
    hmi_local_table_name(project_.get(), name, sizeof name);
    qe::hmi::local_table().detach();
    qe_set_displayname("");
    qe_free_shared_memory(name);
    qe_free_shared_memory((std::string(name) + ".G").c_str());
    project_.reset();
  }

  // A window whose variables are TEXT actions on text objects 1, 2, ...:
  // {variable name, format text}.
  hmi_window_entry* window(std::initializer_list<std::pair<const char*, const char*>> actions) {
    hmi_window_entry* w = hmi_push_window(-1, 4, 0);
    w->variables = static_cast<data_node*>(qe_alloc(static_cast<long>(actions.size() * sizeof(data_node))));
    int32_t object = 1;
    for (const auto& a : actions) {
      data_node& v = w->variables[w->variable_count++];
      v.name = qe::hmi::dup_text(a.first);
      v.attributes = qe::hmi::dup_text(a.second);
      data_node* node = HMI_FindVariableInModelDescription(project_.get(), a.first);
      v.flags = node ? node->flags : 0;
      v.code = HMI_TEXT;
      v.object_type = kText;
      v.resource_id = -1;
      v.window_id = 4;
      v.object_id = object++;
      v.access = HMI_ACCESS_READ;
      v.timing = -1;
      v.display_state = HMI_STATE_INVALID;
      EXPECT_EQ(HMI_VariableOpen(&v), 0) << a.first;
    }
    hmi_mark_followers(w->variables, w->variable_count);
    return w;
  }
  static void put(const char* name, int32_t value) { std::memcpy(hmi_local_find(name)->value, &value, 4); }

  qe::test::TempDir dir_;
  std::string file_;
  qe::test::Project project_;
};

TEST_F(Refresh, FollowersChangeWithTheirLeader) {
  hmi_window_entry* w = window({{"Plant.Level", "a$(x)"}, {"Plant.Other", "$(x)"}, {"Plant.Level", "b$(x)"}});
  data_node* v = w->variables;
  EXPECT_FALSE(v[0].flags & HMI_VAR_FOLLOWER);
  EXPECT_FALSE(v[1].flags & HMI_VAR_FOLLOWER);
  ASSERT_TRUE(v[2].flags & HMI_VAR_FOLLOWER);
  EXPECT_EQ(v[2].leader, 0u);

  hmi_refresh_pass();
  EXPECT_STREQ(v[0].previous_text, "a100");
  EXPECT_STREQ(v[1].previous_text, "1");
  EXPECT_STREQ(v[2].previous_text, "b100");

  put("Plant.Level", 7);  // as another process would
  hmi_refresh_pass();
  EXPECT_STREQ(v[0].previous_text, "a7");
  EXPECT_STREQ(v[2].previous_text, "b7");
  EXPECT_EQ(v[2].value.s32, 7);
  EXPECT_STREQ(v[1].previous_text, "1");  // unchanged: left alone
}

TEST_F(Refresh, UnitSelectsTextAndConversion) {
  hmi_window_entry* w = window({{"System.Temp", "%s"}, {"Plant.Level", "$(f.x) $(UNIT)$(System.Temp)"}});
  data_node* v = w->variables;
  hmi_refresh_pass();
  EXPECT_STREQ(v[0].previous_text, "C");
  EXPECT_STREQ(v[1].previous_text, "100.0 C");

  EXPECT_EQ(HMI_SetLong("System.Temp", 1), 0);  // found among the window's variables
  EXPECT_EQ(v[1].display_state, HMI_STATE_INVALID);
  hmi_refresh_pass();
  EXPECT_STREQ(v[0].previous_text, "F");
  EXPECT_STREQ(v[1].previous_text, "212.0 F");
  hmi_refresh_pass();
  EXPECT_STREQ(v[0].previous_text, "F");
}

TEST_F(Refresh, RunningRampRisesPassByPass) {
  hmi_window_entry* w = window({{"Ramp.Value", "$(x)"}});
  data_node* v = w->variables;
  hmi_generator_record* g = hmi_find_generator("Ramp.Value");
  ASSERT_NE(g, nullptr);
  int32_t last = -1;
  for (uint32_t seconds : {1u, 2u, 3u}) {
    g->start = qe_get_uticks() - seconds * 1000000u;  // as if it had run that long
    hmi_refresh_pass();
    ASSERT_NE(v->previous_text, nullptr);
    const int32_t shown = std::atoi(v->previous_text);
    EXPECT_GT(shown, last) << seconds;
    last = shown;
  }
}

TEST_F(Refresh, LookupFindsWindowVariables) {
  window({{"Plant.Other", "$(x)"}});
  qe::hmi::runtime().current_project = nullptr;  // no model nodes: only the window has it
  int32_t out = 0;
  EXPECT_EQ(HMI_GetLong("Plant.Other", &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(HMI_GetLong("Plant.Level", &out), HMI_ERR_NO_VARIABLE);
  qe::hmi::runtime().current_project = project_.get();
}

TEST_F(Refresh, NoWindowNoPass) {
  hmi_refresh_pass();  // nothing bound: only the flush
  hmi_window_entry* w = hmi_push_window(-1, 9, 0);
  HMI_InitWindowVariables(w);  // no project window 9: binds nothing
  int32_t n = 0;
  EXPECT_EQ(hmi_window_stack(&n)[0].variable_count, 0);
}

}  // namespace
