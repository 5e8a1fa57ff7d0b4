// The outside runtimes: without them the runtime simulates their variables;
// with runtimes of our own (tests/library/hmi/stubs) on the dynamic linker's
// search path, each scenario runs in a child process of its own, since a
// process loads a runtime once and never lets it go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "library/core/modules.h"
#include "library/files/dirs.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/library/hmi/stub_runtimes.h"

namespace qe::test {
namespace {

using Clock = std::chrono::steady_clock;

double as_double(const hmi_value& v) { return v.d; }

// ---- children: argv[0] is the stub's log, argv[1] a scratch file ----

QE_CHILD(gamma_attached) {
  Checks c;
  const std::string log = argv[0];
  c.expect(HMI_AttachGamma("plant-host", 5000, 0) == 0, "attach");
  c.expect(has(file_text(log), "attach null 1000\n"), "attach gets (NULL, 1000): " + file_text(log));

  // "Station:Tank" is refused; ":Tank" opens.
  data_node tank = record("Station:Tank", HMI_CLASS_GAMMA);
  c.expect(HMI_VariableOpen(&tank) == 0, "open Station:Tank");
  c.expect(has(file_text(log), "open Station:Tank 2\nopen :Tank 2\n"), "second open from the colon: " + file_text(log));
  c.expect(tank.handle == 1 && tank.type == HMI_DOUBLE, "handle and type of :Tank");
  hmi_value v{};
  c.expect(hmi_variable_get_value(&tank, &v) == 0 && as_double(v) == 42.5, "value 42.5");
  v.d = 7.25;
  c.expect(HMI_VariablePutValue(&tank, &v) == 0 && has(file_text(log), "put 1 7.25\n"), "write 7.25");
  hmi_value lo{}, hi{};
  c.expect(HMI_VariableGetMinMax(nullptr, &tank, &lo, &hi) == 0, "limits");
  c.expect(lo.d == 10.0 && hi.d == 90.0, "limits from fields 4 and 5");
  c.expect(has(file_text(log), "meta 1 1\n"), "meta configuration asked with 1");

  data_node text = record("Text", HMI_CLASS_GAMMA);
  c.expect(HMI_VariableOpen(&text) == 0 && text.type == HMI_STRING, "open Text");
  char buffer[64];
  int32_t length = -1;
  c.expect(HMI_VariableGetBinaryValue(&text, buffer, sizeof buffer, &length) == 0, "read text");
  c.expect(std::string(buffer) == "hello" && length == 5, std::string("text ") + buffer);
  c.expect(HMI_VariablePutString(&text, "abc", 0) == 0 && has(file_text(log), "putText 2 abc 4\n"),
           "text written with its length + 1");

  // A read the runtime refuses with 5: its number with the offset, shown with its own text.
  data_node broken = record("Broken", HMI_CLASS_GAMMA);
  c.expect(HMI_VariableOpen(&broken) == 0, "open Broken");
  ErrorsCaught caught(argv[1]);
  const int rc = hmi_variable_get_value(&broken, &v);
  const std::string shown = caught.take();
  c.expect(rc == HMI_GAMMA_ERROR_BASE + 5, "read failing with 5 gives " + std::to_string(rc));
  c.expect(has(shown, "HMI_Error: Broken, stub error 5\n"), "shown: " + shown);

  qe::hmi::detach_middleware();
  c.expect(has(file_text(log), "detach\n"), "detached");
  return c.failures;
}

QE_CHILD(gamma_refused) {
  Checks c;
  const int rc = HMI_AttachGamma(nullptr, 0, 0);
  c.expect(rc == 0x10000007, "attach failing with 7 gives " + std::to_string(rc));
  c.expect(!qe::hmi::middleware().gc_getErrorDescription, "its error texts are forgotten");
  qe::hmi::detach_middleware();
  c.expect(!has(file_text(argv[0]), "detach"), "no detach after a failed attach");
  return c.failures;
}

QE_CHILD(logicad_attached) {
  Checks c;
  const std::string log = argv[0];
  c.expect(HMI_AttachLogiCAD("plc", 44, "operator", "secret", 3) == 0, "attach");
  c.expect(has(file_text(log), "attach plc 44 operator secret 3\n"), "the five arguments: " + file_text(log));

  // Ids in the order of first opening; "Variables." is the runtime's prefix, not the runtime's name.
  data_node tank = record("Variables.Tank", HMI_CLASS_LOGICAD);
  data_node level = record("Level", HMI_CLASS_LOGICAD);
  data_node again = record("Tank", HMI_CLASS_LOGICAD);
  c.expect(HMI_VariableOpen(&tank) == 0 && tank.handle == 10001, "Tank gets 10001");
  c.expect(has(file_text(log), "type Tank\n"), "opened as Tank");
  c.expect(HMI_VariableOpen(&level) == 0 && level.handle == 10002, "Level gets 10002");
  c.expect(HMI_VariableOpen(&again) == 0 && again.handle == 10001, "Tank again gets 10001");
  c.expect(tank.type == HMI_DOUBLE && level.type == HMI_SINT32, "types from the runtime");
  data_node unknown = record("Nowhere", HMI_CLASS_LOGICAD);
  c.expect(HMI_VariableOpen(&unknown) == HMI_ERR_CANT_OPEN && unknown.handle == 10003, "unknown name: 65551");

  hmi_value v{};
  c.expect(hmi_variable_get_value(&tank, &v) == 0 && v.d == 12.5, "value 12.5");
  char text[16];
  c.expect(HMI_VariableGetBinaryValue(&tank, text, sizeof text, nullptr) == HMI_ERR_NOT_AVAILABLE, "no texts");

  // Three refusals, then the write gets through: three pauses lie between.
  setenv("QE_STUB_PUT_FAILS", "3", 1);
  v.d = 3.5;
  Clock::time_point start = Clock::now();
  c.expect(HMI_VariablePutValue(&tank, &v) == 0, "write after three refusals");
  c.expect(Clock::now() - start >= std::chrono::milliseconds(300), "three pauses of 100 ms");
  c.expect(has(file_text(log), "put Tank 3.5\n"), "written");

  // Never through: a failure after the last of ten more attempts.
  setenv("QE_STUB_PUT_FAILS", "-1", 1);
  ErrorsCaught caught(argv[1]);
  start = Clock::now();
  const int rc = HMI_VariablePutValue(&tank, &v);
  const auto took = Clock::now() - start;
  const std::string shown = caught.take();
  c.expect(rc == HMI_ERR_CANT_PUT_VALUE, "refused write gives " + std::to_string(rc));
  c.expect(took >= std::chrono::seconds(1), "ten pauses of 100 ms");
  c.expect(has(shown, "HMI_Error: Variables.Tank, Can't put value\n"), "shown: " + shown);

  qe::hmi::detach_middleware();
  c.expect(has(file_text(log), "detach\n"), "detached");
  return c.failures;
}

QE_CHILD(logicad_without_put) {
  Checks c;
  ErrorsCaught caught(argv[1]);
  const int attached = HMI_AttachLogiCAD("plc", 44, "", "", 0);
  const std::string shown = caught.take();
  c.expect(attached == 0, "attach");
  c.expect(has(shown, "HMI_Error: putValue, ") && has(shown, "putValue"), "missing entry reported: " + shown);
  data_node tank = record("Tank", HMI_CLASS_LOGICAD);
  c.expect(HMI_VariableOpen(&tank) == 0, "open");
  hmi_value v{};
  v.d = 1;
  c.expect(HMI_VariablePutValue(&tank, &v) == HMI_ERR_NOT_AVAILABLE, "write without putValue: 65545");
  c.expect(hmi_variable_get_value(&tank, &v) == 0 && v.d == 12.5, "reads still work");
  return c.failures;
}

QE_CHILD(not_a_library) {
  Checks c;
  ErrorsCaught caught(argv[1]);
  const int rc = HMI_AttachGamma(nullptr, 0, 0);
  const std::string shown = caught.take();
  c.expect(rc == HMI_ERR_NOT_AVAILABLE, "attach gives " + std::to_string(rc));
  c.expect(has(shown, "HMI_Error: gacommon.dll, "), "refused library reported: " + shown);
  return c.failures;
}

TEST(HmiMiddleware, WithRuntimesOfOurOwn) {
  const std::string stubs = QE_STUB_DIR;
  const struct {
    const char* child;
    const char* dir;
    std::vector<std::pair<std::string, std::string>> env;
  } cases[] = {
      {"gamma_attached", "/gamma", {}},
      {"gamma_refused", "/gamma", {{"QE_STUB_ATTACH", "7"}}},
      {"logicad_attached", "/logicad", {}},
      {"logicad_without_put", "/logicad_noput", {}},
  };
  for (const auto& c : cases) {
    std::string calls;
    EXPECT_EQ(run_with_runtime(c.child, stubs + c.dir, c.env, &calls), 0) << c.child << "\n" << calls;
  }
}

TEST(HmiMiddleware, LibraryThatIsNoSharedObject) {
  TempDir dir;
  ASSERT_TRUE(write_file(dir.file("libgacommon.so"), std::string("not a library\n")));
  std::string calls;
  EXPECT_EQ(run_with_runtime("not_a_library", dir.path(), {}, &calls), 0);
}

// ---- without runtimes ----

TEST(HmiMiddleware, MissingRuntimesAreNotAvailable) {
  const struct {
    const char* library;
    int (*attach)();
  } cases[] = {
      {"gacommon.dll", [] { return HMI_AttachGamma("host", 1, 0); }},
      {"lib_logiCAD.dll", [] { return HMI_AttachLogiCAD("host", 1, "u", "p", 0); }},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.attach(), HMI_ERR_NOT_AVAILABLE) << c.library;
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(shown, std::string("HMI_Error: ") + c.library + ", ")) << shown;
  }
}

std::string middleware_project(const char* klass) {
  return project_xml(
      std::string("<program>\n<window name=\"Main\">\n<object name=\"TANK\">\n<action cmd=\"TEXT\" "
                  "variable=\"Tank\" class=\"") +
      klass + "\"/>\n</object>\n</window>\n</program>\n<model name=\"Plc\" class=\"" + klass +
      "\">\n<data>\n<variable name=\"Tank\" type=\"sint32\" value=\"17\" min=\"0\" max=\"50\"/>\n"
      "</data>\n</model>\n<model name=\"Variables\" class=\"Local\">\n<data>\n"
      "<variable name=\"Own\" type=\"sint32\" value=\"1\"/>\n</data>\n</model>\n");
}

TEST(HmiMiddleware, SimulationAnswersFromLocalStorage) {
  ASSERT_EQ(InitAppl(), 1);
  TempDir dir;
  const std::string file = dir.file("Radcase" + std::to_string(getpid()) + ".xml");
  ASSERT_TRUE(write_file(file, middleware_project("RadCase")));
  Project p(XML_ReadFileA(file.c_str()));
  ASSERT_NE(p, nullptr);
  hmi::runtime().current_project = p.get();
  HMI_InitLocalVariables(p.get(), 1);
  data_node tank = record("Tank", HMI_CLASS_RADCASE);
  hmi_value v{};
  EXPECT_EQ(HMI_VariableOpen(&tank), HMI_ERR_NOT_AVAILABLE);
  EXPECT_EQ(hmi_variable_get_value(&tank, &v), HMI_ERR_NOT_AVAILABLE);

  // Another class bit leaves everything as it is.
  const uint32_t flags = p->flags;
  HMI_PrepareSimulation(p.get(), 32);
  EXPECT_EQ(p->flags, flags);
  EXPECT_STREQ(p->models[0].class_name, "RadCase");
  EXPECT_EQ(p->models[0].nodes[0].flags & HMI_CLASS_MASK, static_cast<uint32_t>(HMI_CLASS_RADCASE));

  HMI_PrepareSimulation(p.get(), HMI_CLASS_RADCASE);
  EXPECT_STREQ(p->models[0].class_name, "Local");
  EXPECT_EQ(p->models[0].nodes[0].flags & HMI_CLASS_MASK, 0u);
  EXPECT_EQ(p->flags & HMI_CLASS_RADCASE, 0u);
  EXPECT_EQ(p->windows[0].objects[0].references[0].flags & HMI_CLASS_MASK, 0u);
  HMI_InitLocalVariables(p.get(), 1);
  data_node local = record("Tank", HMI_CLASS_LOCAL);
  ASSERT_EQ(HMI_VariableOpen(&local), 0);
  ASSERT_EQ(hmi_variable_get_value(&local, &v), 0);
  EXPECT_EQ(v.s32, 17);

  char name[256];
  hmi_local_table_name(p.get(), name, sizeof name);
  hmi::local_table().detach();
  hmi::runtime().current_project = nullptr;
  qe_free_shared_memory(name);
}

// HMI_Attach of a project whose runtime is missing: its variables run locally.
TEST(HmiMiddleware, AttachWithoutRuntimeSimulates) {
  ASSERT_EQ(InitAppl(), 1);
  for (const char* klass : {"Gamma", "logiCAD"}) {
    SCOPED_TRACE(klass);
    TempDir dir;
    const std::string base = std::string(klass) + "Plant" + std::to_string(getpid());
    const std::string file = dir.file(base + ".xml");
    ASSERT_TRUE(write_file(file, middleware_project(klass)));
    setenv("USER_PATH", dir.file("user").c_str(), 1);
    char user[QE_USER_PATH_BUFFER] = {};
    ASSERT_GE(qe_get_sarvint9_user_pathA(user), 0);
    std::filesystem::create_directories(std::string(user) + "/CONFIG");
    ASSERT_TRUE(write_file(std::string(user) + "/CONFIG/Middleware.cfg",
                           "Filename=\"" + file + "\" Address=\"\" User=\"\" Password=\"\" Port=\"\" Memory=\"\"\n"));
    testing::internal::CaptureStderr();
    hmi_project* p = HMI_Attach(0, nullptr, base.c_str(), 0x8);
    const std::string shown = testing::internal::GetCapturedStderr();
    unsetenv("USER_PATH");
    ASSERT_NE(p, nullptr) << shown;
    EXPECT_TRUE(has(shown, "HMI_Error: Attach " + std::string(klass) + ", Function not available")) << shown;
    EXPECT_STREQ(p->models[0].class_name, "Local");
    ASSERT_NE(hmi_local_find("Tank"), nullptr);
    data_node tank = record("Tank", HMI_CLASS_LOCAL);
    hmi_value v{};
    ASSERT_EQ(hmi_variable_get_value(&tank, &v), 0);
    EXPECT_EQ(v.s32, 17);

    char name[256];
    hmi_local_table_name(p, name, sizeof name);
    hmi::local_table().detach();
    hmi::runtime().current_project = nullptr;
    XML_FreeStruct(p);
    qe_free_shared_memory(name);
  }
}

}  // namespace
}  // namespace qe::test
