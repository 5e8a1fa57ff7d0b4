// Variable access by name and by record on a project's local table:
// conversions, writes, texts, and the sources that answer 65545.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"

namespace {

std::string var(const char* name, const char* type, const std::string& value) {
  return std::string("<variable name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>\n";
}

class Access : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    std::string local = "<memory name=\"Plant\">\n" + var("Level", "double", "1000.7") + var("Big", "double", "3.0e9") +
                        var("Neg", "double", "-2147483648.0") + var("U32", "uint32", "4000000000") +
                        var("S64", "sint64", "2147483648") + var("Text", "string", "abc") +
                        var("F", "float", "1e19") + var("I", "sint32", "0") + var("L", "sint64", "5") +
                        var("Str", "string", "") + var("B", "uint8", "0") + "</memory>\n";
    std::string xml = qe::test::project_xml("<model name=\"Variables\" class=\"Local\">\n<data>\n" + local +
                                            "</data>\n</model>\n");
    file_ = dir_.file("Conv" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(qe::test::write_file(file_, xml));
    project_.reset(XML_ReadFileA(file_.c_str()));
    ASSERT_NE(project_, nullptr);
    HMI_InitLocalVariables(project_.get(), 0);
    qe::hmi::runtime().current_project = project_.get();
  }
  void TearDown() override {
    qe::hmi::runtime().current_project = nullptr;
    char name[128];
    hmi_local_table_name(project_.get(), name, sizeof name);
    qe::hmi::local_table().detach();
    qe_set_displayname("");
    qe_free_shared_memory(name);
    project_.reset();
  }
  data_node* node(const char* name) { return HMI_FindVariableInModelDescription(project_.get(), name); }
  qe::test::TempDir dir_;
  std::string file_;
  qe::test::Project project_;
};

TEST_F(Access, ConversionsByName) {
  const struct {
    const char* name;
    int result;
    int32_t value;  // 77: left untouched
  } longs[] = {
      {"Plant.Level", 0, 1000},        {"Plant.Big", HMI_ERR_RANGE, 77},      {"Plant.Neg", HMI_ERR_RANGE, 77},
      {"Plant.U32", 0, -294967296},    {"Plant.S64", HMI_ERR_RANGE, 77},      {"Plant.Text", HMI_ERR_DATA_TYPE, 77},
      {"Plant.Nothing", HMI_ERR_NO_VARIABLE, 77},
  };
  for (const auto& c : longs) {
    int32_t v = 77;
    EXPECT_EQ(HMI_GetLong(c.name, &v), c.result) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
  int64_t ll = 77;
  EXPECT_EQ(HMI_GetLongLong("Plant.F", &ll), HMI_ERR_RANGE);
  EXPECT_EQ(ll, 77);
  EXPECT_EQ(HMI_GetLongLong("Plant.U32", &ll), 0);
  EXPECT_EQ(ll, 4000000000LL);
  double d = 0;
  EXPECT_EQ(HMI_GetDouble("Plant.Level", &d), 0);
  EXPECT_DOUBLE_EQ(d, 1000.7);
  EXPECT_EQ(HMI_GetDouble("Plant.Text", &d), HMI_ERR_DATA_TYPE);

  const char name[] = "$(Plant.Level)";
  int32_t v = 0;
  EXPECT_EQ(HMI_GetLong(name, &v), 0);
  EXPECT_EQ(v, 1000);
  EXPECT_STREQ(name, "$(Plant.Level)");
}

TEST_F(Access, Writes) {
  EXPECT_EQ(HMI_SetVariableLongLong(node("Plant.L"), 9), 1);
  int64_t ll = 0;
  EXPECT_EQ(HMI_GetLongLong("Plant.L", &ll), 0);
  EXPECT_EQ(ll, 9);

  EXPECT_EQ(HMI_SetDouble("Plant.I", 41.9), 0);  // into the variable's type, toward zero
  int32_t v = 0;
  EXPECT_EQ(HMI_GetLong("Plant.I", &v), 0);
  EXPECT_EQ(v, 41);
  EXPECT_EQ(HMI_SetDouble("Plant.B", 300.0), HMI_ERR_RANGE);  // does not fit uint8: nothing written
  EXPECT_EQ(HMI_GetLong("Plant.B", &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(HMI_SetLong("Plant.Text", 5), HMI_ERR_DATA_TYPE);
  EXPECT_EQ(HMI_SetVariableDataValue(node("Plant.I"), "\x07\0\0\0\0\0\0\0"), 1);
  EXPECT_EQ(HMI_GetValueByAddress("Plant.I"), 7);

  std::string long_text(1000, 'x');
  EXPECT_EQ(HMI_SetString("Plant.Str", long_text.c_str()), 0);
  char text[2000];
  EXPECT_EQ(HMI_GetString("Plant.Str", text, sizeof text), 997);
  EXPECT_EQ(std::strlen(text), 997u);
  EXPECT_EQ(HMI_GetString("Plant.Text", text, 3), 2);  // cut to the buffer
  EXPECT_STREQ(text, "ab");

  EXPECT_STREQ(HMI_GetVariableValueString(node("Plant.Text")), "wrong data type");
  EXPECT_STREQ(HMI_GetVariableValueString(node("Plant.I")), "7");  // the record's stored value

  testing::internal::CaptureStderr();
  EXPECT_EQ(HMI_SetLong("Tank.Missing", 1), HMI_ERR_NO_VARIABLE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "HMI_Error: Tank.Missing, Variable doesn't exist\n");
  testing::internal::CaptureStderr();
  int32_t out = 0;
  EXPECT_EQ(HMI_GetLong("Tank.Missing", &out), HMI_ERR_NO_VARIABLE);  // getters stay silent
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Access, SourcesWithoutAnOperation) {
  data_node gui{};
  gui.name = const_cast<char*>("HMI.Value");
  gui.flags = HMI_CLASS_GUI;
  gui.min.d = -1;
  gui.max.d = 5;
  hmi_value lo{}, hi{};
  EXPECT_EQ(HMI_VariableGetMinMax(project_.get(), &gui, &lo, &hi), HMI_ERR_NOT_AVAILABLE);
  EXPECT_EQ(lo.d, -1);
  EXPECT_EQ(hi.d, 5);

  for (uint32_t klass : {HMI_CLASS_RADCASE, HMI_CLASS_CORBA, HMI_CLASS_GAMMA, HMI_CLASS_LOGICAD}) {
    SCOPED_TRACE(klass);
    data_node r{};
    r.name = const_cast<char*>("Plant.Level");
    r.flags = klass;
    r.type = HMI_DOUBLE;
    hmi_value v{};
    char text[16];
    int32_t n;
    EXPECT_EQ(HMI_VariableOpen(&r), HMI_ERR_NOT_AVAILABLE);
    EXPECT_EQ(hmi_variable_get_value(&r, &v), HMI_ERR_NOT_AVAILABLE);
    EXPECT_EQ(HMI_VariablePutValue(&r, &v), HMI_ERR_NOT_AVAILABLE);
    EXPECT_EQ(HMI_VariableGetBinaryValue(&r, text, sizeof text, &n), HMI_ERR_NOT_AVAILABLE);
    EXPECT_EQ(HMI_VariablePutString(&r, "x", 0), HMI_ERR_NOT_AVAILABLE);
    // logiCAD's limits come from the project's description, without a runtime.
    EXPECT_EQ(HMI_VariableGetMinMax(project_.get(), &r, &lo, &hi), klass == HMI_CLASS_LOGICAD ? 0 : HMI_ERR_NOT_AVAILABLE);
  }

  EXPECT_EQ(HMI_SetVariableLong(nullptr, 1), HMI_ERR_NO_VARIABLE);
  EXPECT_EQ(HMI_GetVariableValue(nullptr), -1);
  char buffer[8] = "x";
  EXPECT_EQ(HMI_GetVariableString(nullptr, buffer, sizeof buffer), 0);
  EXPECT_EQ(HMI_GetStringByAddress("Plant.Text", nullptr, 10), 0);
  char* copy = AllocString("abc");
  EXPECT_STREQ(copy, "abc");
  qe_free(copy);
  EXPECT_EQ(AllocString(nullptr), nullptr);
}

TEST_F(Access, OpenByNameTakesTheProperties) {
  data_node r{};
  ASSERT_EQ(HMI_VariableOpenByName(&r, "Plant.Level"), 0);
  EXPECT_NE(r.handle, 0);
  EXPECT_EQ(r.type, HMI_DOUBLE);
  EXPECT_DOUBLE_EQ(r.value.d, 1000.7);
  EXPECT_EQ(r.display_state, -123456789);
  HMI_FreeVariable(&r);
  EXPECT_EQ(r.name, nullptr);
}

}  // namespace

namespace {

TEST(LoadedProjects, SelectingAResourceSwitchesProjectAndTables) {
  ASSERT_EQ(InitAppl(), 1);
  qe::test::TempDir dir;
  qe::test::Project projects[2];
  std::string tables[2];
  for (int i = 0; i < 2; ++i) {
    std::string xml = qe::test::project_xml(
        "<model name=\"Variables\" class=\"Local\">\n<data>\n<variable name=\"Shared\" type=\"sint32\" value=\"" +
        std::to_string(10 + i) + "\"/>\n<variable name=\"Only" + std::to_string(i) +
        "\" type=\"sint32\" value=\"1\"/>\n</data>\n</model>\n");
    std::string file = dir.file("Loaded" + std::to_string(i) + "_" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(qe::test::write_file(file, xml));
    projects[i].reset(XML_ReadFileA(file.c_str()));
    ASSERT_NE(projects[i], nullptr);
    qe::hmi::runtime().current_project = projects[i].get();
    HMI_InitLocalVariables(projects[i].get(), 0);
    hmi_add_project_resource(("Plant" + std::to_string(i)).c_str(), 5 + i);
    hmi_store_project_tables(5 + i);
    char name[128];
    hmi_local_table_name(projects[i].get(), name, sizeof name);
    tables[i] = name;
  }
  int32_t v = 0;
  hmi_select_project_resource(5);
  EXPECT_EQ(qe::hmi::runtime().current_project, projects[0].get());
  EXPECT_EQ(HMI_GetLong("Shared", &v), 0);
  EXPECT_EQ(v, 10);
  hmi_select_project_resource(6);
  EXPECT_EQ(HMI_GetLong("Shared", &v), 0);
  EXPECT_EQ(v, 11);
  EXPECT_EQ(HMI_GetLong("Only0", &v), HMI_ERR_NO_VARIABLE);

  EXPECT_EQ(hmi_project_resource_by_name("ant1"), 6);
  EXPECT_EQ(hmi_project_resource_by_name("Tank"), -1);
  EXPECT_STREQ(hmi_project_name(5), "Plant0");
  EXPECT_EQ(hmi_project_name(7), nullptr);
  int32_t count = 0;
  ASSERT_NE(hmi_project_resources(&count), nullptr);
  EXPECT_EQ(count, 2);

  qe::hmi::runtime().current_project = nullptr;
  qe_set_displayname("");
  for (const std::string& t : tables) qe_free_shared_memory(t.c_str());
}

}  // namespace
