// Shared variable tables across real processes: the machine's GUI table as a
// second process sees it, and a project's local table joined, kept, reset and
// rebuilt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/child.h"

namespace {

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

const hmi_table_entry* entry_at(const char* view, int i) {
  return reinterpret_cast<const hmi_table_entry*>(view + 4 + static_cast<size_t>(i) * sizeof(hmi_table_entry));
}

// Checks "GUI_Variables" as another process finds it; 0 when all holds.
QE_CHILD(gui_reader) {
  if (InitAppl() != 1) return 1;
  qe_set_displayname("");
  const char* view = static_cast<const char*>(qe_shared_memory_open("GUI_Variables"));
  if (!view) return 2;
  int32_t count;
  std::memcpy(&count, view, 4);
  if (count != 111) return 3;
  if (qe::hmi::module_size("GUI_Variables") < 111 * 264 + 17088 + 4) return 4;
  const hmi_table_entry* e0 = entry_at(view, 0);
  if (std::strcmp(e0->name, "HMI.WrongAddress") || e0->type != 10 || e0->capacity != 32 || e0->text_offset != 0)
    return 5;
  if (std::strcmp(entry_at(view, 1)->name, "HMI.WindowCount") || entry_at(view, 1)->type != 4) return 6;
  if (std::strcmp(entry_at(view, 3)->name, "HMI.Resource0") || entry_at(view, 3)->text_offset != 32) return 7;
  for (int i = 106; i <= 108; ++i) {
    static const char* names[] = {"HMI.Min", "HMI.Max", "HMI.Value"};
    double v;
    std::memcpy(&v, entry_at(view, i)->value, 8);
    if (std::strcmp(entry_at(view, i)->name, names[i - 106]) || entry_at(view, i)->type != 9 || v != 0) return 8;
  }
  const hmi_table_entry* last = reinterpret_cast<const hmi_table_entry*>(view + 4 + 110 * 264);
  if (std::strcmp(last->name, "HMI.Address") || last->text_offset != 16088) return 9;
  qe_shared_memory_close("GUI_Variables");
  return 0;
}

TEST(HmiTables, GuiTableInASecondProcess) {
  ASSERT_EQ(InitAppl(), 1);
  ASSERT_EQ(hmi_init_gui_variables(), 0);
  pid_t pid = spawn_child("gui_reader");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(exit_code(wait_child(pid)), 0);

  int32_t n = 0;
  data_node* records = hmi_gui_records(&n);
  ASSERT_EQ(n, HMI_GUI_RECORD_COUNT);
  for (int32_t i = 0; i < n; ++i) {
    const hmi_table_entry* e = GUI_FindVariableByAddress(records[i].name);
    ASSERT_NE(e, nullptr) << records[i].name;
    hmi_table_entry* first = GUI_FindVariableByAddress("HMI.WrongAddress");
    EXPECT_EQ(records[i].handle, e - first) << records[i].name;  // the entry's index
    EXPECT_EQ(records[i].flags & HMI_CLASS_MASK, HMI_CLASS_GUI);
  }
  EXPECT_STREQ(records[21].name, "HMI.ErrorObject");
  EXPECT_EQ(records[21].object_id, 79);
  EXPECT_EQ(records[21].access, 0x30000u);
  EXPECT_EQ(records[3].access, 0x10000u);

  // Reads and writes by name.
  double v = 2.5, back = 0;
  EXPECT_EQ(hmi_gui_set_value("HMI.Value", &v), 0);
  EXPECT_EQ(hmi_gui_get_value("HMI.Value", &back), 0);
  EXPECT_EQ(back, 2.5);
  EXPECT_EQ(hmi_gui_get_value("HMI.Nothing", &back), HMI_ERR_NO_VARIABLE);
  EXPECT_EQ(hmi_gui_set_text("HMI.WrongAddress", std::string(100, 'x').c_str()), 0);
  char text[200];
  EXPECT_EQ(hmi_gui_get_text("HMI.WrongAddress", text, sizeof text), 0);
  EXPECT_EQ(std::string(text), std::string(31, 'x'));  // capacity 32
  EXPECT_EQ(hmi_gui_get_text("HMI.Resource0", text, sizeof text), 0);
  EXPECT_STREQ(text, "");  // the neighbour's text area is untouched
  qe_set_displayname("");
  qe_shared_memory_close("GUI_Variables");
  qe_free_shared_memory("GUI_Variables");
}

TEST(HmiTables, TableName) {
  const struct {
    const char* file;
    std::vector<std::pair<const char*, const char*>> models;  // class, name
    const char* want;
  } cases[] = {
      {"/x/Plant.xml", {{"Local", "Variables"}}, "Plant.Variables"},
      {"Plant", {{"Local", "Variables"}}, "Plant.Variables"},
      {"C:\\p\\Plant.XML", {{"Local", "dir/Vars.xml"}, {"Gamma", "G"}, {"Local", "More"}}, "Plant.Vars.More"},
      {"Plant.xml", {}, "Plant."},
  };
  for (const auto& c : cases) {
    hmi_project p{};
    p.file_name = const_cast<char*>(c.file);
    std::vector<hmi_model> models(c.models.size());
    for (size_t i = 0; i < models.size(); ++i) {
      models[i].class_name = const_cast<char*>(c.models[i].first);
      models[i].name = const_cast<char*>(c.models[i].second);
    }
    p.models = models.data();
    p.model_count = static_cast<int32_t>(models.size());
    char name[128];
    ASSERT_GE(hmi_local_table_name(&p, name, sizeof name), 0) << c.file;
    EXPECT_STREQ(name, c.want) << c.file;
  }
}

std::string plant(const std::string& level_name) {
  return qe::test::project_xml(
      "<model name=\"Variables\" class=\"Local\">\n<data>\n<memory name=\"Tank\">\n"
      "<variable name=\"" + level_name + "\" type=\"sint32\" value=\"5\"/>\n"
      "<variable name=\"Name\" type=\"string\" value=\"abc\"/>\n"
      "<variable name=\"" + std::string(230, 'L') + "\" type=\"uint8\" value=\"1\"/>\n"
      "</memory>\n</data>\n</model>\n<model name=\"Remote\" class=\"Gamma\">\n<data>\n"
      "<variable name=\"g\" type=\"uint8\" value=\"1\"/>\n</data>\n</model>\n");
}

// argv: project file, copy-texts flag, the level the child should find. 0 when all holds.
QE_CHILD(local_joiner) {
  if (argc < 3 || InitAppl() != 1) return 1;
  qe::test::Project p(XML_ReadFileA(argv[0]));
  if (!p) return 2;
  HMI_InitLocalVariables(p.get(), std::atoi(argv[1]));
  hmi_table_entry* level = hmi_local_find("Tank.Level");
  if (!level) return 3;
  int32_t v;
  std::memcpy(&v, level->value, 4);
  if (v != std::atoi(argv[2])) return 4;
  char text[64];
  if (hmi_local_get_text("Tank.Name", text, sizeof text) != 0) return 5;
  if (std::string(text) != (std::atoi(argv[1]) ? "abc" : "changed")) return 6;
  return 0;
}

TEST(HmiTables, LocalTableAcrossProcesses) {
  ASSERT_EQ(InitAppl(), 1);
  qe::test::TempDir dir;
  std::string base = "Plant" + std::to_string(getpid());
  std::string file = dir.file(base + ".xml");
  ASSERT_TRUE(qe::test::write_file(file, plant("Level")));
  qe::test::Project p(XML_ReadFileA(file.c_str()));
  ASSERT_NE(p, nullptr);
  testing::internal::CaptureStderr();
  HMI_InitLocalVariables(p.get(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("left out"), std::string::npos);

  // One entry per variable node of the Local model, in node order, with its start value.
  qe::hmi::SharedTable& t = qe::hmi::local_table();
  EXPECT_EQ(t.name, base + ".Variables");
  ASSERT_EQ(t.count, 2);  // the over-long name is left out, the Gamma model is not local
  EXPECT_STREQ(t.entries[0].name, "Tank.Level");
  EXPECT_STREQ(t.entries[1].name, "Tank.Name");
  EXPECT_EQ(t.entries[1].capacity, 1000);
  int32_t v;
  std::memcpy(&v, t.entries[0].value, 4);
  EXPECT_EQ(v, 5);

  v = 42;
  std::memcpy(hmi_local_find("Tank.Level")->value, &v, 4);
  ASSERT_EQ(hmi_local_set_text("Tank.Name", "changed"), 0);
  const struct {
    const char* copy;
    const char* level;
  } joins[] = {{"0", "42"}, {"1", "42"}};  // the numbers stay; copying resets the texts
  for (const auto& j : joins) {
    pid_t pid = spawn_child("local_joiner", {file, j.copy, j.level});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exit_code(wait_child(pid)), 0) << j.copy;
    hmi_local_set_text("Tank.Name", "changed");
  }

  // Same count, a renamed variable: a new table with the start values.
  ASSERT_TRUE(qe::test::write_file(file, plant("Height")));
  qe::test::Project edited(XML_ReadFileA(file.c_str()));
  testing::internal::CaptureStderr();
  HMI_InitLocalVariables(edited.get(), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(hmi_local_find("Tank.Level"), nullptr);
  ASSERT_NE(hmi_local_find("Tank.Height"), nullptr);
  std::memcpy(&v, hmi_local_find("Tank.Height")->value, 4);
  EXPECT_EQ(v, 5);

  // A module whose count word does not fit it is rebuilt, not read past.
  qe::hmi::local_table().detach();
  qe_set_displayname("");
  std::string module = base + ".Variables";
  qe_free_shared_memory(module.c_str());
  auto* bad = static_cast<char*>(qe_create_shared_memory(module.c_str(), 64, 0));
  ASSERT_NE(bad, nullptr);
  int32_t big = 2;  // two entries claimed in 64 bytes
  std::memcpy(bad, &big, 4);
  testing::internal::CaptureStderr();
  HMI_InitLocalVariables(edited.get(), 0);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(hmi_local_find("Tank.Height"), nullptr);
  EXPECT_GE(qe::hmi::module_size(module.c_str()), 4 + 2 * 264 + 1000);

  qe::hmi::local_table().detach();
  qe_shared_memory_close(module.c_str());
  qe_free_shared_memory(module.c_str());
}

}  // namespace
