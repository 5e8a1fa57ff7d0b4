// Window variables on a real server (the program, display in memory): a
// project binds the fixture form's objects to local variables, and what the
// display sends is read back through the library's getters and the server's
// screen copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "library/images/bitmap.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/trace/trace.h"
#include "library/transport/commands.h"
#include "library/transport/transport.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace qe::test {
namespace {

constexpr int32_t kTree = 0;
constexpr int32_t kValue = 1, kRun = 2, kSlider = 3, kState = 4, kShow = 5, kReady = 6, kNope = 7, kName = 8,
                  kInput = 9, kPick = 10, kGaugeBox = 11, kLevel = 12;

std::string var(const char* name, const char* type, const char* value, const char* more = "") {
  return std::string("<variable name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\" " + more + "/>\n";
}

std::string object(const char* name, const std::string& actions) {
  return std::string("<object name=\"") + name + "\">\n" + actions + "</object>\n";
}

std::string project_text() {
  std::string data = "<memory name=\"Plant\">\n" + var("Level", "double", "12.5") + var("Run", "uint8", "1") +
                     var("Pos", "sint32", "5", "min=\"0\" max=\"10\"") + var("Off", "uint8", "1") +
                     var("Name", "string", "pump", "length=\"40\"") + "</memory>\n";
  std::string names = "<names>\n<pool class=\"text\">\n<define name=\"TXT_READY\" id=\"0\"/>\n</pool>\n"
                      "<window name=\"HMI_MAIN\" id=\"0\">\n";
  const char* objects[] = {"VALUE_TEXT", "RUN_BUTTON", "LEVEL_SLIDER", "STATE_TEXT", "SHOW_TEXT",
                           "READY_TEXT", "NOPE_TEXT",  "NAME_TEXT",    "INPUT_FIELD"};
  for (int i = 0; i < 9; ++i)
    names += std::string("<define name=\"") + objects[i] + "\" id=\"" + std::to_string(i + 1) + "\"/>\n";
  names += "<define name=\"LEVEL_TEXT\" id=\"12\"/>\n";
  names += "</window>\n<window name=\"GHOST\" id=\"5\">\n<define name=\"GHOST_TEXT\" id=\"1\"/>\n</window>\n</names>\n";
  std::string window =
      "<program>\n<window name=\"HMI_MAIN\">\n" +
      object("VALUE_TEXT", "<action cmd=\"TEXT\" variable=\"Plant.Level\" format=\"$(f.xx) bar\" access=\"R\"/>\n") +
      object("RUN_BUTTON", "<action cmd=\"BUTTON\" variable=\"Plant.Run\"/>\n") +
      object("LEVEL_SLIDER", "<action cmd=\"SLIDER\" variable=\"Plant.Pos\" amin=\"0\" amax=\"100\"/>\n") +
      object("STATE_TEXT", "<action cmd=\"DISABLED\" variable=\"Plant.Off\" access=\"R\"/>\n") +
      object("SHOW_TEXT", "<action cmd=\"VISIBILITY\" variable=\"Plant.Off\" access=\"R\"/>\n") +
      object("READY_TEXT", "<action cmd=\"TEXT\" variable=\"Plant.Level\" format=\"$(TXT_READY)\" access=\"R\"/>\n") +
      object("NOPE_TEXT", "<action cmd=\"TEXT\" variable=\"Plant.Level\" format=\"$(NOPE)\" access=\"R\"/>\n") +
      object("NAME_TEXT", "<action cmd=\"TEXT\" variable=\"Plant.Name\" access=\"R\"/>\n") +
      object("INPUT_FIELD", "<action cmd=\"INPUT\" variable=\"Plant.Level\" window=\"HMI_MAIN\" "
                                    "object=\"INPUT_FIELD\" access=\"RW\"/>\n") +
      object("LEVEL_TEXT", "<action cmd=\"TEXT\" variable=\"Plant.Level\" format=\"$(f.x)\" access=\"R\"/>\n") +
      "</window>\n<window name=\"GHOST\">\n" +
      object("GHOST_TEXT", "<action cmd=\"TEXT\" variable=\"Plant.Level\" format=\"$(x)\" access=\"R\"/>\n") +
      "</window>\n</program>\n";
  return project_xml("<model name=\"Variables\" class=\"Local\">\n<data>\n" + data + "</data>\n</model>\n" + names +
                     window);
}

class HmiDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = unique_display("hmid");
    server_ = std::make_unique<ServerGuard>(display_, server_args_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("hmidisplay"), 1);
    // A missing object or tree is an API error: noted, not a dialog that waits.
    qe_error_action(QE_ERROR_NOTE, nullptr);
    rsc_ = qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/HmiDisplay");
    ASSERT_GE(rsc_, 0);
    const std::string file = dir_.file("Display" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(write_file(file, project_text()));
    project_.reset(XML_ReadFileA(file.c_str()));
    ASSERT_NE(project_, nullptr);
    HMI_InitLocalVariables(project_.get(), 1);
    hmi::runtime().current_project = project_.get();
    const int form = qe_form_draw(kTree);
    ASSERT_GE(form, 0);
    entry_ = hmi_push_window(rsc_, kTree, form);
    HMI_InitWindowVariables(entry_);
    qe_flush();
  }
  void TearDown() override {
    int32_t n = 0;
    while (hmi_window_stack(&n), n > 0) hmi_pop_window();
    hmi::runtime().current_project = nullptr;
    if (project_) {
      char name[128];
      hmi_local_table_name(project_.get(), name, sizeof name);
      hmi::local_table().detach();
      project_.reset();
      qe_deinit_appl();
      qe_set_displayname("");
      qe_free_shared_memory(name);
    } else {
      qe_deinit_appl();
    }
    server_.reset();
    unsetenv("QEDISPLAY");
  }

  static void put(const char* name, const void* value, size_t n) { std::memcpy(hmi_local_find(name)->value, value, n); }
  static std::string text_of(int32_t object) {
    char text[1000] = {};
    qe_get_textA(kTree, object, text, -1);
    return text;
  }
  BmpCopy screen() {
    int w = 0, h = 0;
    qe_get_screen_size(&w, &h);
    const std::string path = dir_.file("screen.bmp");
    std::remove(path.c_str());
    if (qe_hardcopyA(0, 0, w, h, 24, path.c_str()) != 0) return {};
    return BmpCopy::read(path);
  }
  data_node* variable(int32_t object_id) {
    for (int32_t i = 0; i < entry_->variable_count; ++i)
      if (entry_->variables[i].object_id == object_id) return &entry_->variables[i];
    return nullptr;
  }

  std::vector<std::string> server_args_;
  TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  int rsc_ = -1;
  Project project_;
  hmi_window_entry* entry_ = nullptr;
};

TEST_F(HmiDisplay, BindingDrawsTheObjects) {
  EXPECT_EQ(text_of(kValue), "12.50 bar");
  EXPECT_EQ(qe_get_switch(kTree, kRun), 1);
  EXPECT_EQ(qe_get_pos(kTree, kSlider), 50);
  EXPECT_EQ(text_of(kReady), "Ready");
  EXPECT_EQ(text_of(kNope), "NOPE)");
  EXPECT_EQ(text_of(kName), "pump");
  EXPECT_EQ(qe_get_handling(kTree, kState) & 1, 0);
  EXPECT_EQ(qe_get_attr(kTree, kShow) & 0x100, 0);
  // INPUT is no window variable.
  EXPECT_EQ(variable(kInput), nullptr);
  ASSERT_NE(variable(kReady), nullptr);
  EXPECT_TRUE(variable(kReady)->flags & HMI_VAR_FOLLOWER);
}

TEST_F(HmiDisplay, RangesFromTheObjects) {
  data_node pick{};
  pick.code = HMI_SLIDER;
  pick.resource_id = -1;
  pick.window_id = kTree;
  pick.object_id = kPick;
  EXPECT_EQ(HMI_RetrieveGUIProperties(&pick), 1);
  EXPECT_EQ(pick.amin, 0);
  EXPECT_EQ(pick.amax, 4);
  EXPECT_EQ(pick.display_state, 2);
  EXPECT_EQ(pick.access, static_cast<uint32_t>(HMI_ACCESS_READ | HMI_ACCESS_WRITE));

  data_node missing = pick;
  missing.object_id = 77;
  EXPECT_EQ(HMI_RetrieveGUIProperties(&missing), 0);

  // A window of the project whose tree the server does not have binds nothing.
  hmi_window_entry* ghost = hmi_push_window(rsc_, 5, 0);
  HMI_InitWindowVariables(ghost);
  EXPECT_EQ(ghost->variable_count, 0);
  EXPECT_EQ(ghost->variables, nullptr);
}

TEST_F(HmiDisplay, ChangesOfAnotherProcessAreShown) {
  const BmpCopy before = screen();
  ASSERT_GT(before.w, 0);
  const double level = 40.25;
  put("Plant.Level", &level, 8);
  const uint8_t off = 0, run = 0;
  put("Plant.Off", &off, 1);
  put("Plant.Run", &run, 1);
  hmi_refresh_pass();
  EXPECT_EQ(text_of(kValue), "40.25 bar");
  EXPECT_EQ(qe_get_switch(kTree, kRun), 0);
  EXPECT_EQ(qe_get_handling(kTree, kState) & 1, 1);
  EXPECT_EQ(qe_get_attr(kTree, kShow) & 0x100, 0x100);
  const BmpCopy after = screen();
  EXPECT_NE(before.px, after.px);

  const uint8_t on = 1;
  put("Plant.Off", &on, 1);
  put("Plant.Run", &on, 1);
  hmi_refresh_pass();
  EXPECT_EQ(qe_get_switch(kTree, kRun), 1);
  EXPECT_EQ(qe_get_handling(kTree, kState) & 1, 0);
  EXPECT_EQ(qe_get_attr(kTree, kShow) & 0x100, 0);
}

TEST_F(HmiDisplay, StringShownLastIsNotDrawnAgain) {
  ASSERT_EQ(text_of(kName), "pump");
  qe_set_text_unformatedA(kTree, kName, "X", -1);
  hmi_refresh_pass();
  EXPECT_EQ(text_of(kName), "X");
  hmi_local_set_text("Plant.Name", "valve");
  hmi_refresh_pass();
  EXPECT_EQ(text_of(kName), "valve");
}

TEST_F(HmiDisplay, SliderMovedByTheUserKeepsItsPlace) {
  qe_set_pos(kTree, kSlider, 83);  // the user's position
  hmi::runtime().handled_object = kSlider;
  EXPECT_EQ(HMI_SetLong("Plant.Pos", 8), 0);  // its write-back
  hmi::runtime().handled_object = -1;
  hmi_refresh_pass();
  EXPECT_EQ(qe_get_pos(kTree, kSlider), 83);
  const int32_t three = 3;
  put("Plant.Pos", &three, 4);
  hmi_refresh_pass();
  EXPECT_EQ(qe_get_pos(kTree, kSlider), 30);
}


// The server runs with the API protocol on: what this process sends and
// writes is read back from the saved profile.
class HmiDisplayProtocol : public HmiDisplay {
 protected:
  HmiDisplayProtocol() { server_args_ = {"-proto"}; }

  struct Record {
    int kind, command;
    std::vector<int32_t> words;  // requests: the argument slots
    std::string text;            // text lines, 8-bit
  };
  // The records written so far; saving ends the protocol.
  std::vector<Record> saved() {
    const std::string path = dir_.file("p.api");
    EXPECT_EQ(qe_save_proto(path.c_str(), nullptr, 0), 1);
    const std::vector<unsigned char> f = read_file(path);
    auto get32 = [&](size_t at) {
      uint32_t v;
      std::memcpy(&v, &f[at], 4);
      return v;
    };
    std::vector<Record> out;
    for (size_t at = 0; at + 12 <= f.size(); ++at) {
      if (get32(at) != 0xFFEEDDCC) continue;
      Record r{f[at + 4], f[at + 6], {}, {}};
      const size_t count = f[at + 7];
      if (r.kind == kTraceRequest) {
        for (size_t i = 0; i < count && at + 16 + 4 * i <= f.size(); ++i)
          r.words.push_back(static_cast<int32_t>(get32(at + 12 + 4 * i)));
      } else if (r.kind == kTraceLine && at + 12 + count <= f.size()) {
        for (size_t i = 0; i + 1 < count; i += 2) {
          const unsigned u = f[at + 12 + i] | f[at + 13 + i] << 8;
          r.text.push_back(u < 0x100 ? static_cast<char>(u) : '?');
        }
      }
      out.push_back(r);
    }
    return out;
  }
  // The text lines between the two marker lines written around a step.
  static std::vector<std::string> lines_between(const std::vector<Record>& records, const std::string& from,
                                                const std::string& to) {
    std::vector<std::string> out;
    bool inside = false;
    for (const Record& r : records) {
      if (r.kind != kTraceLine) continue;
      if (r.text == from) inside = true;
      else if (r.text == to) inside = false;
      else if (inside) out.push_back(r.text);
    }
    return out;
  }
};

TEST_F(HmiDisplayProtocol, OneReadPerPassForObjectsOfOneVariable) {
  ASSERT_EQ(text_of(kLevel), "12.5");
  const double level = 40.5;
  put("Plant.Level", &level, 8);
  ASSERT_EQ(qe_write_protoA("test: pass"), 1);
  hmi_refresh_pass();
  qe_write_protoA("test: end");
  // The followers take the leader's value: every object changes, the
  // variable was read once.
  EXPECT_EQ(text_of(kValue), "40.50 bar");
  EXPECT_EQ(text_of(kLevel), "40.5");
  int changed = 0;
  for (const std::string& line : lines_between(saved(), "test: pass", "test: end"))
    changed += line.rfind("HMI_VariableChanged(\"Plant.Level\")", 0) == 0;
  EXPECT_EQ(changed, 1);
}

TEST_F(HmiDisplayProtocol, PropertiesOfOneGraphicBoxGoOutTogether) {
  // Two gauges of the box's elements, both moving from 0 in one delayed display.
  hmi_set_display_timing(250000, 25000);
  char name[] = "Plant.Level", needle[] = "needle", bar[] = "bar";
  data_node gauges[2] = {};
  for (data_node& g : gauges) {
    g.name = name;
    g.code = HMI_GAUGE;
    g.object_type = 21;
    g.resource_id = rsc_;
    g.window_id = kTree;
    g.object_id = kGaugeBox;
    g.access = HMI_ACCESS_READ;
    g.timing = -1;
    g.amin = 0;
    g.amax = 1000000;  // every step moves both states
    g.display_state = HMI_STATE_INVALID;
    ASSERT_EQ(HMI_VariableOpen(&g), 0);
    g.min.d = 0;
    g.max.d = 100;
  }
  gauges[0].animate = needle;
  gauges[1].animate = bar;
  for (data_node& g : gauges) {
    ASSERT_EQ(hmi_variable_get_value(&g, &g.value), 0);
    HMI_AddToDisplayList(&g);
  }
  int32_t n = 0;
  hmi_display_entry* list = hmi_display_entries(&n);
  ASSERT_EQ(n, 2);
  // Bound in the same moment: they step together to the end.
  list[1].start = list[0].start;
  list[1].next_update = list[0].next_update;

  qe_write_protoA("test: display");
  EXPECT_TRUE(poll_for(
      [&] {
        HMI_DisplayVariables();
        list = hmi_display_entries(&n);
        return n == 2 && !list[0].next_update && !list[1].next_update;
      },
      std::chrono::seconds(30)));
  qe_flush();
  qe_write_protoA("test: end");
  EXPECT_EQ(gauges[0].display_state, 125000);
  EXPECT_EQ(gauges[1].display_state, 125000);
  hmi_drop_display_entries(rsc_, kTree, kGaugeBox);

  const std::vector<Record> records = saved();
  int requests = 0, properties = 0;
  bool inside = false;
  for (const Record& r : records) {
    if (r.kind == kTraceLine && r.text == "test: display") inside = true;
    if (r.kind == kTraceLine && r.text == "test: end") inside = false;
    if (!inside) continue;
    if (r.kind == kTraceLine && r.text.rfind("\fVectorPropertyAnimate(0,11,", 0) == 0) ++properties;
    // The element properties travel as data of kind 8 to the box: two
    // number records of 48 bytes in each.
    if (r.kind == kTraceRequest && (r.command & 0xff) == QE_CMD_set_bitmap && r.words.size() == 5 &&
        r.words[0] == kTree && r.words[1] == kGaugeBox && r.words[2] == 8) {
      ++requests;
      EXPECT_EQ(r.words[4], 96);
    }
  }
  EXPECT_GE(requests, 1);
  EXPECT_EQ(properties, 2 * requests);
}

}  // namespace
}  // namespace qe::test
