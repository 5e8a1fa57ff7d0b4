// Generators: the six shapes over time (the tests move start and pause times
// in the shared generator table instead of sleeping), enabling, the info
// block, and which generator answers for a name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/hmi/hmi.h"
#include "tests/library/hmi/hmi_fixture.h"

namespace {

std::string generator(const std::string& name, const char* shape, int lo, int hi, int inc, int enable,
                      bool timing = true) {
  std::string limits = lo < hi ? " min=\"" + std::to_string(lo) + "\" max=\"" + std::to_string(hi) + "\"" : "";
  return "<generator name=\"" + name + "\" type=\"" + shape + "\">\n<variable name=\"Value\" type=\"sint32\" value=\"0\"" +
         limits + "/>\n<variable name=\"Increment\" type=\"sint32\" value=\"" + std::to_string(inc) +
         "\"/>\n<variable name=\"Enable\" type=\"uint8\" value=\"" + std::to_string(enable) + "\"/>\n" +
         (timing ? "<variable name=\"Timing\" type=\"sint32\" value=\"1000\"/>\n" : "") + "</generator>\n";
}

class Generators : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    std::string body = generator("Counter", "counter", 0, 0, 10, 1) + generator("Bounded", "counter", 0, 100, 10, 1) +
                       generator("Ramp", "ramp", 0, 100, -1, 0) + generator("Square", "square", 0, 1, 1, 1) +
                       generator("Triangle", "triangle", 0, 100, 1, 1) + generator("Saw", "sawtooth", 0, 100, -1, 1) +
                       generator("Sine", "sine", -1000, 1000, 1, 1) + generator("Gen1", "square", 0, 1, 1, 1) +
                       generator("Gen10", "square", 0, 10, 1, 1) + generator("NoTiming", "counter", 0, 0, 1, 1, false);
    std::string xml = qe::test::project_xml("<model name=\"Sim\" class=\"Local\">\n<data>\n" + body + "</data>\n</model>\n");
    file_ = dir_.file("Gen" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(qe::test::write_file(file_, xml));
    project_.reset(XML_ReadFileA(file_.c_str()));
    ASSERT_NE(project_, nullptr);
    HMI_InitLocalVariables(project_.get(), 0);
  }
  void TearDown() override {
    char name[128];
    hmi_local_table_name(project_.get(), name, sizeof name);
    project_.reset();
    qe_set_displayname("");
    qe_free_shared_memory(name);
    qe_free_shared_memory((std::string(name) + ".G").c_str());
  }
  // Reads a sub-variable as the runtime does, `ago_us` after the generator started.
  int32_t read(const std::string& name, int64_t ago_us = -1) {
    hmi_generator_record* g = hmi_find_generator(name.c_str());
    if (!g) return -999999;
    if (ago_us >= 0) g->start = qe_get_uticks() - static_cast<uint32_t>(ago_us);
    data_node record{};
    record.name = const_cast<char*>(name.c_str());
    record.flags = HMI_CLASS_GENERATOR;
    int32_t v = -999999;
    EXPECT_EQ(hmi_generator_value(&record, &v), 0);
    return v;
  }
  qe::test::TempDir dir_;
  std::string file_;
  qe::test::Project project_;
};

TEST_F(Generators, Counter) {
  EXPECT_NEAR(read("Counter.Value", 1000000), 10, 1);
  EXPECT_NEAR(read("Counter.Value", 2500000), 25, 1);
  // The product of increment and time does not wrap after about 429 s.
  EXPECT_NEAR(read("Counter.Value", 500000000), 5000, 1);
  EXPECT_EQ(read("Counter.Enable"), 8192);
  EXPECT_EQ(read("Counter.Increment"), 10);
  EXPECT_EQ(read("Counter.Timing"), 1000);

  EXPECT_EQ(read("Bounded.Value", 20000000), 100);  // stops at its bound
  EXPECT_EQ(read("Bounded.Enable"), 0);
  EXPECT_EQ(read("Bounded.Value", 40000000), 100);  // and stays
}

TEST_F(Generators, RampFromMaxToMin) {
  hmi_generator_record* g = hmi_find_generator("Ramp");
  ASSERT_NE(g, nullptr);
  hmi_generator_restart(g);
  EXPECT_EQ(read("Ramp.Value"), 100);  // stopped after the restart: starts at max
  hmi_generator_enable(g, 1);
  EXPECT_NEAR(read("Ramp.Value", 500000), 50, 3);
  EXPECT_EQ(read("Ramp.Value", 1100000), 0);
  EXPECT_EQ(read("Ramp.Enable"), 0);
}

TEST_F(Generators, SquareWave) {
  const struct {
    int64_t ago;
    int32_t want;
  } cases[] = {{100000, 1}, {450000, 1}, {600000, 0}, {950000, 0}, {1200000, 1}, {2700000, 0}};
  for (const auto& c : cases) EXPECT_EQ(read("Square.Value", c.ago), c.want) << c.ago;
}

TEST_F(Generators, TriangleReturnsToItsStart) {
  const struct {
    int64_t ago;
    int32_t want;
  } cases[] = {{100000, 20}, {250000, 50}, {400000, 80}, {600000, 80}, {750000, 50}, {1250000, 50}};
  // A few units of slack: the clock runs on between moving the start and reading.
  for (const auto& c : cases) EXPECT_NEAR(read("Triangle.Value", c.ago), c.want, 4) << c.ago;
  EXPECT_NEAR(read("Saw.Value", 250000), 75, 3);  // a negative increment falls from max
}

TEST_F(Generators, SineResumesAtItsPhase) {
  EXPECT_NEAR(read("Sine.Value", 250000), 1000, 2);  // a quarter period
  hmi_generator_record* g = hmi_find_generator("Sine");
  hmi_generator_enable(g, 0);
  ASSERT_NE(g->pause, 0u);
  // As if it had been stopped 3.5 s ago: a wave that did not resume would now be at its minimum.
  g->pause -= 3500000;
  g->start -= 3500000;
  hmi_generator_enable(g, 1);
  EXPECT_NEAR(read("Sine.Value"), 1000, 5);
}

TEST_F(Generators, NamesAndMissingSubVariables) {
  EXPECT_EQ(read("Gen10.Value", 100000), 10);
  EXPECT_EQ(read("Gen1.Value", 100000), 1);
  EXPECT_EQ(hmi_find_generator("Gen100.Value"), nullptr);
  EXPECT_EQ(hmi_find_generator("NoTiming"), nullptr);  // no record without Timing
}

TEST(GeneratorNames, TooLongForARecordIsLeftOut) {
  ASSERT_EQ(InitAppl(), 1);
  qe::test::TempDir dir;
  std::string name(260, 'g');
  std::string xml = qe::test::project_xml("<model name=\"Sim\" class=\"Local\">\n<data>\n" +
                                          generator(name, "counter", 0, 0, 1, 1) + generator("Short", "counter", 0, 0, 1, 1) +
                                          "</data>\n</model>\n");
  std::string file = dir.file("Long" + std::to_string(getpid()) + ".xml");
  ASSERT_TRUE(qe::test::write_file(file, xml));
  qe::test::Project p(XML_ReadFileA(file.c_str()));
  ASSERT_NE(p, nullptr);
  testing::internal::CaptureStderr();
  HMI_InitLocalVariables(p.get(), 0);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("generator"), std::string::npos) << printed;
  EXPECT_EQ(hmi_find_generator((name + ".Value").c_str()), nullptr);
  EXPECT_NE(hmi_find_generator("Short.Value"), nullptr);
  char table[128];
  hmi_local_table_name(p.get(), table, sizeof table);
  qe_set_displayname("");
  qe_free_shared_memory(table);
  qe_free_shared_memory((std::string(table) + ".G").c_str());
}

TEST_F(Generators, InfoBlockAndWrites) {
  hmi_generator_info info{};
  ASSERT_EQ(HMI_GetGeneratorInfo("Bounded.Value", &info, 0), 0);
  EXPECT_EQ(info.shape, 0);
  EXPECT_EQ(info.max, 100);
  EXPECT_EQ(info.increment, 10);
  EXPECT_EQ(info.enable, 1);
  EXPECT_EQ(info.timing, 1000);
  EXPECT_EQ(HMI_GetGeneratorInfo("Nothing", &info, 0), 1);

  hmi_generator_info set{};
  set.value = 40;
  set.enable = 0;
  ASSERT_EQ(HMI_SetGeneratorInfo("Bounded", &set, HMI_GEN_VALUE | HMI_GEN_ENABLE), 0);
  EXPECT_EQ(read("Bounded.Enable"), 0);
  EXPECT_EQ(read("Bounded.Value"), 40);  // stopped: keeps its output
  EXPECT_EQ(HMI_SetGeneratorInfo("Nothing", &set, 1), 1);

  EXPECT_EQ(hmi_generator_write("Bounded.Enable", 1), 0);
  EXPECT_EQ(read("Bounded.Enable"), 8192);
  EXPECT_EQ(hmi_generator_write("Bounded.Increment", 20), 0);
  EXPECT_EQ(read("Bounded.Increment"), 20);
  EXPECT_EQ(hmi_generator_write("Bounded.Timing", 500), 0);
  EXPECT_EQ(read("Bounded.Timing"), 500);
  EXPECT_EQ(hmi_generator_write("Nothing.Value", 1), HMI_ERR_NO_VARIABLE);
}

}  // namespace
