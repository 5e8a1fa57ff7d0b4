// Value texts without a server: placeholders, macros, units, the text of an
// array element, input read back by type, and hostile format texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/hmi/hmi.h"
#include "library/hmi/hmi_internal.h"
#include "tests/library/hmi/hmi_fixture.h"

namespace {

std::string var(const char* name, const char* type, const std::string& value, const std::string& more = "") {
  return std::string("<variable name=\"") + name + "\" type=\"" + type + "\" value=\"" + value + "\"" + more + "/>\n";
}

class ValueText : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitAppl(), 1);
    std::string system = "<memory name=\"System\">\n" +
                         var("Temp", "uint8", "0",
                             " class=\"Unit\" unit1=\"\xC2\xB0" "C\" unit2=\"\xC2\xB0" "F\" factor=\"1.8\" offset_after=\"32\"") +
                         "</memory>\n";
    std::string plant = "<memory name=\"Plant\">\n" + var("Names", "string", "", " dimension=\"3\"") +
                        var("Level", "double", "0") + "</memory>\n";
    std::string xml = qe::test::project_xml("<model name=\"Variables\" class=\"Local\">\n<data>\n" + system + plant +
                                            "</data>\n</model>\n");
    file_ = dir_.file("Texts" + std::to_string(getpid()) + ".xml");
    ASSERT_TRUE(qe::test::write_file(file_, xml));
    project_.reset(XML_ReadFileA(file_.c_str()));
    ASSERT_NE(project_, nullptr);
    HMI_InitLocalVariables(project_.get(), 0);
    qe::hmi::runtime().current_project = project_.get();
    ASSERT_NE(hmi_local_find("System.Temp"), nullptr);
  }
  void TearDown() override {
    qe::hmi::runtime().current_project = nullptr;
    qe::hmi::runtime().handled_object = -1;
    char name[128];
    hmi_local_table_name(project_.get(), name, sizeof name);
    qe::hmi::local_table().detach();
    qe_set_displayname("");
    qe_free_shared_memory(name);
    project_.reset();
  }
  void select_unit(uint8_t selector) { hmi_local_find("System.Temp")->value[0] = selector; }

  // The text of a record of `type` with `format` showing `value`.
  static std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
  }
  std::string shown(int32_t type, const char* format, hmi_value value, const char* text_value = nullptr,
                    const char* from = nullptr) {
    data_node r{};
    r.type = type;
    r.attributes = const_cast<char*>(format);
    r.text_value = const_cast<char*>(text_value);
    r.from = const_cast<char*>(from);
    char out[1000];
    std::memset(out, 'z', sizeof out);
    hmi_format_value(&r, &value, out);
    EXPECT_LT(std::strlen(out), 1000u);
    return out;
  }

  qe::test::TempDir dir_;
  std::string file_;
  qe::test::Project project_;
};

hmi_value i32(int32_t v) {
  hmi_value x{};
  x.s32 = v;
  return x;
}
hmi_value dbl(double v) {
  hmi_value x{};
  x.d = v;
  return x;
}

TEST_F(ValueText, Formats) {
  select_unit(1);
  const struct {
    const char* what;
    int32_t type;
    const char* format;
    hmi_value value;
    const char* text_value;
    const char* expected;
  } cases[] = {
      {"second unit", HMI_SINT32, "$(f.x) $(UNIT)$(System.Temp)", i32(100), nullptr, "212.0 \xC2\xB0" "F"},
      {"table format stays", HMI_SINT32, "$(x) %d", i32(42), nullptr, "42 %d"},
      {"float precision", HMI_DOUBLE, "$(f)", dbl(16777217), nullptr, "16777216.000000"},
      {"exponent as double", HMI_DOUBLE, "$(f E)", dbl(16777217), nullptr, "1.67772E+07"},
      {"hex placeholder", HMI_SINT32, "$(#xxxx)", i32(255), nullptr, "0x00ff"},
      {"lone percent", HMI_SINT32, "50 %", i32(1), nullptr, "50 %"},
      {"zero padded", HMI_SINT32, "$(xxxx) l", i32(-7), nullptr, "-007 l"},
      {"real truncated to int", HMI_DOUBLE, "$(x)", dbl(-3.9), nullptr, "-3"},
      {"text at the first %s only (mend)", HMI_STRING, "%s %d %n", i32(0), "abc", "abc %d %n"},
      {"%% with a text", HMI_STRING, "$(s) 100%%", i32(0), "ok", "ok 100%"},
      {"cut placeholder copied", HMI_SINT32, "$(f.x", i32(5), nullptr, "$(f.x"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.type, c.format, c.value, c.text_value), c.expected) << c.what;

  // A date placeholder shows today's date, whatever the value.
  const std::string before = today(), date = shown(HMI_SINT32, "[$(yyyy-mm-dd)]", i32(0)), after = today();
  EXPECT_TRUE(date == "[" + before + "]" || date == "[" + after + "]") << date;

  select_unit(0);
  EXPECT_EQ(shown(HMI_SINT32, "$(f.x) $(UNIT)$(System.Temp)", i32(100)), "100.0 \xC2\xB0" "C");

  // No value: placeholders print nothing; no format text: an empty text.
  data_node r{};
  r.type = HMI_SINT32;
  r.attributes = const_cast<char*>("[$(x)]");
  char out[1000];
  hmi_format_value(&r, nullptr, out);
  EXPECT_STREQ(out, "[]");
  r.attributes = nullptr;
  hmi_format_value(&r, nullptr, out);
  EXPECT_STREQ(out, "");
}

TEST_F(ValueText, ArrayElementText) {
  data_node* element = HMI_FindVariableInModelDescription(project_.get(), "Plant.Names[1]");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(HMI_SetVariableString(element, "second"), 0);
  EXPECT_EQ(shown(HMI_SINT32, "%s", i32(1), "own", "Plant.Names"), "second");
  EXPECT_EQ(shown(HMI_SINT32, "%s", i32(3), "own", "Plant.Names"), "own");  // past the array: the record's text
  EXPECT_EQ(shown(HMI_SINT32, "%s", i32(-1), nullptr, "Plant.Names"), "");
}

TEST_F(ValueText, HostileFormatsStayInTheirRoom) {
  std::string long_format(5000, 'a');
  std::string many(2000, 'x');
  std::string placeholders;
  for (int i = 0; i < 400; ++i) placeholders += "$(f.xxxxxxxx E)";
  const struct {
    const char* what;
    std::string format;
    const char* text_value;
  } cases[] = {
      {"5,000 characters", long_format, nullptr},
      {"conversions without arguments", "%s%s%n%*d", "t"},
      {"placeholders that grow", placeholders, nullptr},
      {"long text value", "%s", many.c_str()},
  };
  for (const auto& c : cases) {
    std::string out = shown(HMI_DOUBLE, c.format.c_str(), dbl(1.5), c.text_value);
    EXPECT_LE(out.size(), 999u) << c.what;
  }
  EXPECT_EQ(shown(HMI_DOUBLE, "%s%s%n%*d", dbl(0), "t"), "t%s%n%*d");

  // A unit text of 2,000 characters is cut to the unit room.
  data_node* unit = HMI_FindVariableInModelDescription(project_.get(), "System.Temp");
  ASSERT_NE(unit, nullptr);
  char* saved = unit->attributes;
  std::string attributes = "unit1=\"" + many + "\"";
  unit->attributes = const_cast<char*>(attributes.c_str());
  select_unit(0);
  hmi_unit_scale scale;
  EXPECT_EQ(hmi_unit_scaling("$(UNIT)$(System.Temp)", &scale), 1);
  EXPECT_LT(std::strlen(scale.unit), sizeof scale.unit);
  EXPECT_LE(shown(HMI_SINT32, "$(UNIT)$(UNIT)$(System.Temp)", i32(1)).size(), 999u);
  unit->attributes = saved;

  // Element texts of 10,000 characters are read up to 999.
  data_node* element = HMI_FindVariableInModelDescription(project_.get(), "Plant.Names[0]");
  ASSERT_NE(element, nullptr);
  std::string huge(10000, 'e');
  HMI_SetVariableString(element, huge.c_str());
  EXPECT_LE(shown(HMI_SINT32, "%s", i32(0), nullptr, "Plant.Names").size(), 999u);
}

TEST_F(ValueText, UnitScalingKeys) {
  hmi_unit_scale s;
  EXPECT_EQ(hmi_unit_scaling("$(f.x)", &s), 0);
  EXPECT_EQ(s.start, -1);
  EXPECT_EQ(hmi_unit_scaling("$(System.Nothing)", &s), 0);
  EXPECT_EQ(hmi_unit_scaling("$(System.Temp", &s), 0);  // no closing bracket
  select_unit(1);
  const char format[] = "v=$(System.Temp) $(UNIT)";
  ASSERT_EQ(hmi_unit_scaling(format, &s), 1);
  EXPECT_DOUBLE_EQ(s.factor, 1.8);
  EXPECT_DOUBLE_EQ(s.offset_after, 32);
  EXPECT_DOUBLE_EQ(s.offset_before, 0);
  EXPECT_STREQ(s.unit, "\xC2\xB0" "F");
  EXPECT_EQ(s.start, 2);
  EXPECT_EQ(s.end, 16);
  EXPECT_STREQ(format, "v=$(System.Temp) $(UNIT)");
  select_unit(2);  // no such unit
  EXPECT_EQ(hmi_unit_scaling(format, &s), 0);
}

TEST_F(ValueText, InputByType) {
  const struct {
    const char* what;
    int32_t type;
    const char* format;
    int64_t min, max;
    const char* input;
    uint64_t stored;
    bool clamped;
  } cases[] = {
      {"hex into uint16", HMI_UINT16, "hex", 0, 0, "0x1F", 31, false},
      {"nine hex digits", HMI_UINT16, "hex", 0, 0, "123456789", 0xFFFF, false},
      {"bad hex digit", HMI_UINT8, "hex", 0, 0, "0x1G", 0xFF, false},
      {"hex into uint64", HMI_UINT64, "hex", 0, 0, "0xFFFFFFFFFF", 0xFFFFFFFFFFull, false},
      {"above the range", HMI_UINT8, nullptr, 0, 100, "300", 100, true},
      {"below the range", HMI_SINT16, nullptr, -10, 10, "-11", static_cast<uint16_t>(-10), true},
      {"inside the range", HMI_UINT8, nullptr, 0, 100, "99.9", 99, false},
      {"outside 32 bits", HMI_SINT32, nullptr, 0, 0, "3e9", 0x80000000u, false},
      {"uint32 from 64 bits", HMI_UINT32, nullptr, 0, 0, "4294967295", 0xFFFFFFFFu, false},
      {"uint64 above 2^63", HMI_UINT64, nullptr, 0, 0, "1.8e19", 18000000000000000000ull, false},
  };
  for (const auto& c : cases) {
    data_node r{};
    r.type = c.type;
    r.attributes = const_cast<char*>(c.format);
    if (c.type == HMI_SINT16) r.min.s16 = static_cast<int16_t>(c.min), r.max.s16 = static_cast<int16_t>(c.max);
    else r.min.s64 = c.min, r.max.s64 = c.max;
    r.previous_text = qe::hmi::dup_text("old");
    r.value.u64 = 0x5555555555555555ull;
    qe::hmi::runtime().handled_object = 7;
    HMI_SetVariableFromString(&r, c.input);
    EXPECT_EQ(r.value.u64, c.stored) << c.what;
    EXPECT_EQ(qe::hmi::runtime().handled_object, c.clamped ? -1 : 7) << c.what;
    EXPECT_EQ(r.previous_text == nullptr, c.clamped) << c.what;
    if (r.previous_text) qe_free(r.previous_text);
  }
  qe::hmi::runtime().handled_object = -1;

  // Through the unit in its second form: 212 °F is stored as 100 °C.
  select_unit(1);
  data_node r{};
  r.type = HMI_SINT32;
  r.attributes = const_cast<char*>("$(f.x) $(UNIT)$(System.Temp)");
  HMI_SetVariableFromString(&r, "212");
  EXPECT_EQ(r.value.s32, 100);

  EXPECT_EQ(hmi_parse_hex("ff"), 255);
  EXPECT_EQ(hmi_parse_hex("0XaB"), 0xab);
  EXPECT_EQ(hmi_parse_hex("123456789"), -1);
  EXPECT_EQ(hmi_parse_hex("12 4"), -1);
}

}  // namespace
