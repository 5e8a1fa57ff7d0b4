// The XML project reader: a full fixture project, the documented cases as one
// table, and malformed input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

#include "library/core/modules.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::project_xml;
using qe::test::read_project_text;

std::string arg(const program_action& a, int i) { return a.arguments[i]; }

TEST(HmiReader, FixtureProject) {
  qe::test::Project p(XML_ReadFileA(qe::test::fixture("library/hmi/fixtures/plant.xml").c_str()));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->project_name, "Plant");
  EXPECT_EQ(p->flags & 0xff00, HMI_PROJECT_OWN);
  // The classes of the object actions read: Gamma, logiCAD and RadCase.
  EXPECT_EQ(p->flags & HMI_CLASS_MASK, static_cast<uint32_t>(HMI_CLASS_GAMMA | HMI_CLASS_LOGICAD | HMI_CLASS_RADCASE));
  EXPECT_TRUE(p->flags & HMI_PROJECT_DELAY_GIVEN);
  EXPECT_EQ(p->cycle, 100);
  EXPECT_EQ(p->delay, 300);
  EXPECT_EQ(p->delay_interval, 40);

  ASSERT_NE(p->task, nullptr);
  EXPECT_EQ(std::u16string(p->task->name), u"Pl&#228;nt");  // entities stay as written
  EXPECT_STREQ(p->task->icon_name, "Logo");
  EXPECT_EQ(static_cast<uint32_t>(p->task->icon_id), 0xfffd0005u);

  ASSERT_EQ(p->initial_count, 2);
  EXPECT_EQ(p->initial[1].code, 0);
  EXPECT_STREQ(p->initial[1].command, "SET_TASK_NAME");
  ASSERT_EQ(p->loop_count, 1);
  EXPECT_EQ(p->loop[0].code, HMI_SHELL_COMMAND);
  EXPECT_STREQ(HMI_GetActionArgument(&p->loop[0], "call"), "viewer -embed=Settings,Back");
  ASSERT_EQ(p->final_count, 1);
  EXPECT_EQ(p->final[0].code, HMI_EXIT);

  ASSERT_EQ(p->window_count, 4);
  const hmi_window& main = p->windows[0];
  EXPECT_STREQ(main.name, "Main");
  EXPECT_EQ(main.window_id, 1);
  ASSERT_EQ(main.initial_count, 1);
  EXPECT_EQ(arg(main.initial[0], 0), "lang=de");
  ASSERT_EQ(main.object_count, 2);
  const hmi_object& start = main.objects[0];
  EXPECT_EQ(start.object_id, 10);
  ASSERT_EQ(start.reference_count, 2);
  EXPECT_STREQ(start.references[0].name, "Tank.Run");
  EXPECT_EQ(start.references[0].access, static_cast<uint32_t>(HMI_ACCESS_READ | HMI_ACCESS_WRITE));
  EXPECT_EQ(start.references[0].object_type, -1);
  EXPECT_EQ(start.references[0].timing, -1);
  EXPECT_EQ(start.references[1].code, HMI_OPEN_WINDOW);
  EXPECT_EQ(start.references[1].parameter, 3);  // Alarm

  const hmi_object& level = main.objects[1];
  ASSERT_EQ(level.reference_count, 8);
  const data_node* r = level.references;
  EXPECT_STREQ(r[0].attributes, "%5.1f");
  EXPECT_STREQ(r[0].from, "Tank.Text");
  EXPECT_EQ(r[0].access, static_cast<uint32_t>(HMI_ACCESS_READ));
  EXPECT_EQ(r[1].flags & HMI_CLASS_MASK, HMI_CLASS_GAMMA);
  EXPECT_EQ(r[1].amax, 100);
  EXPECT_EQ(r[1].timing, 2000);
  EXPECT_EQ(r[2].min_color, 0xff0000);
  EXPECT_EQ(r[2].max_color, 0x00ff00);
  EXPECT_EQ(r[2].parameter, 255 | 50 << 8 | 255 << 16);
  EXPECT_STREQ(r[2].animate, "COLOR");
  EXPECT_EQ(r[3].code, HMI_INPUT);
  EXPECT_EQ(r[3].parameter & 0xffffff, 2 << 16 | 20);
  EXPECT_STREQ(r[4].attributes, "off=\"0\" on=\"1\"");
  EXPECT_STREQ(r[5].attributes, "increment=\"5\"");
  EXPECT_TRUE(r[5].flags & HMI_NODE_CYCLIC);
  EXPECT_STREQ(r[6].attributes, "from=\"A\" to=\"B\"");
  EXPECT_STREQ(r[7].attributes, "echo \"hi\"");
  EXPECT_EQ(r[7].parameter, 0);  // wait="true"

  ASSERT_EQ(p->model_count, 2);
  const hmi_model& local = p->models[0];
  EXPECT_STREQ(local.class_name, "Local");
  EXPECT_STREQ(local.name, "Variables");
  const char* names[] = {"Tank",      "Tank.Wave",       "Tank.Wave.Enable", "Tank.Wave.Frequency",
                         "Tank.Wave.Increment", "Tank.Wave.Timing", "Tank.Wave.Value", "Tank.Level",
                         "Tank.Run",  "Tank.Text"};
  ASSERT_EQ(local.node_count, 10);
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(local.nodes[i].name, names[i]);
  for (int i = 0; i < 10; ++i) {
    if (i >= 2 && i <= 6) continue;  // the generator's sub-variables
    EXPECT_EQ(local.nodes[i].flags & HMI_CLASS_MASK, HMI_CLASS_LOCAL) << names[i];
  }
  const data_node& value = local.nodes[6];
  EXPECT_EQ(value.flags & HMI_CLASS_MASK, HMI_CLASS_GENERATOR);
  EXPECT_EQ(value.parameter, 4);
  EXPECT_EQ(value.increment, 7);
  EXPECT_EQ(value.timing, 1000);
  EXPECT_TRUE(value.flags & HMI_NODE_ENABLED);
  EXPECT_EQ(local.nodes[7].value.d, 12.5);
  EXPECT_EQ(local.nodes[7].max.d, 100.0);

  const hmi_model& gamma = p->models[1];
  EXPECT_STREQ(gamma.address, "10.0.0.1");
  EXPECT_EQ(gamma.port, 4840);
  ASSERT_EQ(gamma.node_count, 7);
  EXPECT_STREQ(gamma.nodes[3].name, "S:N.G.arr");
  EXPECT_EQ(gamma.nodes[5].value.u16, 9);
  EXPECT_STREQ(gamma.nodes[6].name, "S:N.x");
  EXPECT_EQ(gamma.nodes[6].flags & HMI_CLASS_MASK, HMI_CLASS_GAMMA);
  EXPECT_EQ(gamma.nodes[6].value.s16, 3);
}

struct Case {
  const char* what;
  std::string xml;
  std::function<void(const hmi_project&)> check;
};

std::string window(const char* attributes) {
  return "<program>\n<window name=\"W\" " + std::string(attributes) + ">\n</window>\n</program>\n";
}

TEST(HmiReader, DocumentedCases) {
  const Case cases[] = {
      {"movable disabled", project_xml(window("movable=\"disabled\"")),
       [](const hmi_project& p) { EXPECT_EQ(p.windows[0].flags, 0x400u); }},
      {"movable enabled", project_xml(window("movable=\"enabled\"")),
       [](const hmi_project& p) { EXPECT_EQ(p.windows[0].flags, 0x100u); }},
      {"movable if smaller", project_xml(window("movable=\"if smaller\"")),
       [](const hmi_project& p) { EXPECT_EQ(p.windows[0].flags, 0x200u); }},
      {"movable fixed", project_xml(window("movable=\"fixed\"")),
       [](const hmi_project& p) { EXPECT_EQ(p.windows[0].flags, 0u); }},
      {"maximized", project_xml(window("show=\"maximized\"")),
       [](const hmi_project& p) { EXPECT_EQ(p.windows[0].flags, 0x800u); }},
      {"indexed object action",
       project_xml("<program><window name=\"W\"><object name=\"O\">\n"
                   "<action cmd[2]=\"BUTTON\" variable=\"v\"/>\n</object></window></program>\n"),
       [](const hmi_project& p) {
         ASSERT_EQ(p.windows[0].objects[0].reference_count, 1);
         EXPECT_EQ(static_cast<uint32_t>(p.windows[0].objects[0].references[0].code), 3u | 0x80000000u | 2u << 8);
       }},
      {"open window program action",
       project_xml("<program><main><initial>\n"
                   "<action cmd=\"OPEN_WINDOW\" name=\"Main\" password=\"pw\"/>\n"
                   "</initial></main></program>\n<names><window name=\"Main\" id=\"7\"></window></names>\n"),
       [](const hmi_project& p) {
         ASSERT_EQ(p.initial_count, 1);
         const program_action& a = p.initial[0];
         EXPECT_EQ(a.code, HMI_OPEN_WINDOW);
         EXPECT_EQ(a.window_id, 7);
         ASSERT_EQ(a.argument_count, 1);
         EXPECT_STREQ(a.arguments[0], "name=Main");
         EXPECT_STREQ(a.password, "pw");
       }},
      {"main without timing", project_xml("<program><main>\n</main></program>\n"),
       [](const hmi_project& p) {
         EXPECT_EQ(p.cycle, 50);
         EXPECT_EQ(p.delay, 250);
         EXPECT_EQ(p.delay_interval, 25);
         EXPECT_FALSE(p.flags & HMI_PROJECT_DELAY_GIVEN);
       }},
      {"no main", project_xml("<program>\n</program>\n"),
       [](const hmi_project& p) {
         EXPECT_EQ(p.cycle, 0);
         EXPECT_EQ(p.delay, 0);
         EXPECT_EQ(p.delay_interval, 0);
       }},
      {"main actions without initial element",
       project_xml("<program><main>\n<action cmd=\"EXIT\"/>\n<action cmd=\"EXIT\"/>\n</main></program>\n"),
       [](const hmi_project& p) { EXPECT_EQ(p.initial_count, 2); }},
      {"LogiCAD root only", "<LogiCAD:HMI name=\"L\">\n</LogiCAD:HMI>\n",
       [](const hmi_project& p) {
         EXPECT_EQ(p.flags & 0xff00, 0x800u);
         EXPECT_EQ(p.project_name, nullptr);
       }},
      {"pool without attributes", project_xml("<names>\n<pool>\n<define name=\"d\" id=\"3\"/>\n</pool>\n</names>\n"),
       [](const hmi_project& p) {
         ASSERT_EQ(p.name_count, 2);
         EXPECT_EQ(p.names[0].object_id, -1);
         EXPECT_EQ(p.names[1].object_id, 3);
       }},
      {"empty pool without attributes", project_xml("<names>\n<pool/>\n<define name=\"d\" id=\"3\"/>\n</names>\n"),
       [](const hmi_project& p) {
         // The pool is not found, so the define is read as one outside any window.
         ASSERT_EQ(p.name_count, 1);
         EXPECT_EQ(p.names[0].window_id, -1);
         EXPECT_EQ(XML_WindowNameToID(const_cast<hmi_project*>(&p), "d"), 3);
       }},
      {"action without cmd value", project_xml("<program><main><initial>\n<action cmd=EXIT/>\n<action name=\"x\"/>\n"
                                               "</initial></main></program>\n"),
       [](const hmi_project& p) { EXPECT_EQ(p.initial_count, 0); }},
      {"names window before program is no program window",
       project_xml("<names>\n<window name=\"A\" id=\"1\">\n<define name=\"x\" id=\"2\"/>\n</window>\n</names>\n"
                   "<program>\n<window name=\"A\">\n</window>\n</program>\n"),
       [](const hmi_project& p) {
         ASSERT_EQ(p.window_count, 1);
         EXPECT_EQ(p.windows[0].window_id, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qe::test::Project p = read_project_text(c.xml);
    ASSERT_NE(p, nullptr);
    if (std::strstr(c.what, "movable") || std::strstr(c.what, "maximized")) {
      ASSERT_EQ(p->window_count, 1);
    }
    c.check(*p);
  }
}

TEST(HmiReader, RelativeNameUnderTheInstallation) {
  qe::test::TempDir install;
  std::filesystem::create_directories(install.file("RSC/Demo"));
  ASSERT_TRUE(qe::test::write_file(install.file("RSC/Demo/plant.xml"), project_xml("", "Installed")));
  setenv("SARVINT9", install.path().c_str(), 1);
  qe::test::Project p(XML_ReadFileA("Demo/plant.xml"));
  unsetenv("SARVINT9");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->project_name, "Installed");
  EXPECT_EQ(XML_ReadFileA("Demo/missing.xml"), nullptr);
}

TEST(HmiReader, FileNameIsKept) {
  qe::test::TempDir dir;
  qe::test::write_file(dir.file("p.xml"), project_xml(""));
  qe::test::Project p(XML_ReadFileA(dir.file("p.xml").c_str()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p->file_name), dir.file("p.xml"));
}

// The names section lists the windows by name and number too; only the
// program's windows are the project's, with their lists and the number the
// names give them.
TEST(HmiReader, TheNamesSectionsWindowsAreNoProgramWindows) {
  qe::test::TempDir dir;
  qe::test::write_file(dir.file("p.xml"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sarvint9:HMI name=\"P\" version=\"1.000\">\n"
                       "<names>\n<window name=\"Main\" id=\"4\">\n</window>\n</names>\n<program>\n"
                       "<window name=\"Main\">\n<loop>\n<action cmd=\"EXIT\"/>\n</loop>\n</window>\n"
                       "</program>\n</Sarvint9:HMI>\n");
  qe::test::Project p(XML_ReadFileA(dir.file("p.xml").c_str()));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->window_count, 1);
  EXPECT_EQ(p->windows[0].window_id, 4);
  EXPECT_EQ(p->windows[0].loop_count, 1);
}

// ---- malformed input: a project or null, never a crash or an overrun ----

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HmiReader, MalformedInput) {
  std::string full = qe::test::fixture("library/hmi/fixtures/plant.xml");
  std::vector<unsigned char> bytes = qe::test::read_file(full);
  std::string text(bytes.begin(), bytes.end());
  // Every cut of the fixture reads without harm.
  for (size_t n = 0; n < text.size(); n += 37) {
    qe::test::Project p = read_project_text(text.substr(0, n));
    EXPECT_NE(p, nullptr) << n;
  }

  std::string long_value(5000, 'v');
  std::string long_name(100, 'n');
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      {"element name of 38", "<" + std::string(38, 'e') + " a=\"1\"></" + std::string(38, 'e') + ">"},
      {"long value", project_xml("<program><main><task name=\"" + long_value + "\" icon=\"" + long_value +
                                 "\"/></main></program><data><variable name=\"s\" type=\"string\" value=\"" +
                                 long_value + "\"/></data>\n")},
      {"long names", project_xml("<names>\n<window name=\"" + long_name + "\" id=\"1\">\n<define name=\"" + long_name +
                                 "\" id=\"2\"/></window></names>\n<program><window name=\"" + long_name +
                                 "\"><object name=\"" + long_name + "\"></object></window></program>\n")},
      {"more entries than line breaks",
       project_xml("<names>" + repeat("<define name=\"d\" id=\"1\"/>", 300) + "</names>\n")},
      {"unclosed quotes", project_xml("<program><window name=\"W><object name=\"O><action cmd=\"TEXT variable=\"v/>"
                                      "</object></window></program><names><define name=\"x id=\"1/></names>")},
      {"huge dimension",
       project_xml("<data><variable name=\"x\" type=\"sint32\" dimension=\"2000000000\" value=\"1\"/></data>\n")},
      {"negative dimension",
       project_xml("<data><variable name=\"x\" type=\"sint32\" dimension=\"-5\" value=\"1\"/></data>\n")},
      {"stray end tags", "</Sarvint9:HMI></program></window></names>"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qe::test::Project p = read_project_text(c.xml);
    EXPECT_NE(p, nullptr);
  }

  qe::test::Project names = read_project_text(cases[2].xml);
  ASSERT_EQ(names->name_count, 2);
  EXPECT_EQ(std::string(names->names[0].name), long_name.substr(0, 63));
  EXPECT_EQ(names->windows[0].window_id, -1);  // its full name is no entry's

  qe::test::Project many = read_project_text(cases[3].xml);
  EXPECT_EQ(many->name_count, 300);

  qe::test::Project huge = read_project_text(cases[5].xml);
  EXPECT_EQ(huge->node_count, 0);  // left out with a message

  qe::test::Project value = read_project_text(cases[1].xml);
  ASSERT_EQ(value->node_count, 1);
  EXPECT_EQ(std::strlen(value->nodes[0].text_value), 5000u);
  EXPECT_EQ(std::strlen(value->task->icon_name), 5000u);
  EXPECT_EQ(qe_alloc_check(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);  // no block overrun
}

TEST(HmiReader, DeepNestingIsCutAtTheDepthLimit) {
  std::string xml = "<data>" + repeat("<group name=\"g\">", 1100) + "<variable name=\"v\" type=\"uint8\" value=\"1\"/>" +
                    repeat("</group>", 1100) + "</data>";
  qe::test::Project p = read_project_text(project_xml(xml));
  ASSERT_NE(p, nullptr);
  EXPECT_GT(p->node_count, 900);
  EXPECT_LT(p->node_count, 1100);  // the deeper groups and the variable are skipped
}

// ---- the clipboard module ----

void write_clipboard(int32_t length, const std::string& text, long size) {
  qe_free_shared_memory("VariableClipboard");
  auto* view = static_cast<char*>(qe_create_shared_memory("VariableClipboard", size, 0));
  ASSERT_NE(view, nullptr);
  std::memcpy(view, &length, 4);
  std::memcpy(view + 4, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(size - 4)));
}

TEST(HmiReader, ClipboardModule) {
  ASSERT_EQ(InitAppl(), 1);
  qe_free_shared_memory("VariableClipboard");
  EXPECT_EQ(XML_ReadFileW(nullptr), nullptr);  // no module

  std::string xml = "<data><variable name=\"c\" type=\"uint8\" value=\"4\"/></data>";
  write_clipboard(static_cast<int32_t>(xml.size()), xml, 4096);
  {
    qe::test::Project p(XML_ReadFileW(nullptr));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->node_count, 1);
    EXPECT_EQ(p->nodes[0].value.u8, 4);
  }
  // A length word beyond the module is believed only as far as the module reaches.
  write_clipboard(0x7fffffff, xml, 64);
  {
    qe::test::Project p(XML_ReadFileW(nullptr));
    EXPECT_NE(p, nullptr);
  }
  write_clipboard(-8, xml, 64);
  {
    qe::test::Project p(XML_ReadFileW(nullptr));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->node_count, 0);
  }
  qe_shared_memory_close("VariableClipboard");
  qe_free_shared_memory("VariableClipboard");
}

}  // namespace
