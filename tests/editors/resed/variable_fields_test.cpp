// What the variable dialog makes of typed text: numbers in a node's type,
// counts, names and free texts, the unit-conversion parameters, and the
// generator's derived values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editors/resed/generators.h"
#include "editors/resed/variable_fields.h"

namespace {

using namespace qe::resed;

TEST(VariableFields, TypeListPositionsRoundTrip) {
  for (int position = 0; position <= 10; ++position)
    EXPECT_EQ(type_list_position(type_at_list_position(position)), position);
  EXPECT_EQ(type_at_list_position(0), HMI_FLOAT);
  EXPECT_EQ(type_at_list_position(4), HMI_SINT32);
  EXPECT_EQ(type_at_list_position(8), HMI_UINT32);
  EXPECT_EQ(type_at_list_position(10), HMI_STRING);
  EXPECT_EQ(type_at_list_position(11), HMI_INVALID_TYPE);
  EXPECT_EQ(type_list_position(HMI_KIND_GROUP), -1);
}

TEST(VariableFields, NumbersTypedIntoEachType) {
  struct Case {
    const char* text;
    int32_t type;
    bool taken;
    long long expected;  // integers
  } cases[] = {
      {"127", HMI_SINT8, true, 127},
      {"128", HMI_SINT8, false, 0},
      {"-128", HMI_SINT8, true, -128},
      {"255", HMI_UINT8, true, 255},
      {"256", HMI_UINT8, false, 0},
      {"-1", HMI_UINT8, false, 0},
      {"40000", HMI_SINT16, false, 0},
      {"65535", HMI_UINT16, true, 65535},
      {"3.9", HMI_SINT32, true, 3},      // fractions cut off
      {"-3.9", HMI_SINT32, true, -3},
      {"1e3", HMI_SINT32, true, 1000},
      {"2147483648", HMI_SINT32, false, 0},
      {"4294967295", HMI_UINT32, true, 4294967295LL},
      {"4294967296", HMI_UINT32, false, 0},
      {"9223372036854775807", HMI_SINT64, true, 9223372036854775807LL},
      {"9223372036854775808", HMI_SINT64, false, 0},
      {"-9223372036854775808", HMI_SINT64, true, static_cast<long long>(-9223372036854775807LL - 1)},
      {" 12 ", HMI_SINT32, true, 12},
      {"", HMI_SINT32, true, 0},         // an emptied field is 0
      {"12abc", HMI_SINT32, false, 0},
      {"0x10", HMI_SINT32, false, 0},
      {"--1", HMI_SINT32, false, 0},
      {".", HMI_SINT32, false, 0},
      {"1e", HMI_SINT32, false, 0},
      {"nan", HMI_SINT32, false, 0},
  };
  for (const Case& c : cases) {
    hmi_value v{};
    v.s64 = 0x5555;
    const bool taken = value_from_text(c.text, c.type, &v);
    EXPECT_EQ(taken, c.taken) << c.text << " type " << c.type;
    if (!taken) {
      EXPECT_EQ(v.s64, 0x5555) << "a refused text leaves the value: " << c.text;
      continue;
    }
    long long got = 0;
    switch (c.type) {
      case HMI_SINT8: got = v.s8; break;
      case HMI_UINT8: got = v.u8; break;
      case HMI_SINT16: got = v.s16; break;
      case HMI_UINT16: got = v.u16; break;
      case HMI_SINT32: got = v.s32; break;
      case HMI_UINT32: got = v.u32; break;
      default: got = v.s64; break;
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
  hmi_value v{};
  EXPECT_TRUE(value_from_text("18446744073709551615", HMI_UINT64, &v));
  EXPECT_EQ(v.u64, 18446744073709551615ULL);
  EXPECT_FALSE(value_from_text("18446744073709551616", HMI_UINT64, &v));
  EXPECT_FALSE(value_from_text("-1", HMI_UINT64, &v)) << "not wrapped to the largest value";
  EXPECT_TRUE(value_from_text("2.5", HMI_FLOAT, &v));
  EXPECT_EQ(v.f, 2.5f);
  EXPECT_FALSE(value_from_text("1e39", HMI_FLOAT, &v));
  EXPECT_FALSE(value_from_text("1e309", HMI_DOUBLE, &v));
  EXPECT_FALSE(value_from_text("inf", HMI_DOUBLE, &v));
  EXPECT_FALSE(value_from_text("1", HMI_STRING, &v));
  EXPECT_FALSE(value_from_text("", HMI_STRING, &v)) << "no number type at all";
}

// Showing a value and confirming it unchanged keeps it.
TEST(VariableFields, ShownValuesReadBackUnchanged) {
  hmi_value v{};
  v.d = 0.1 + 0.2;
  hmi_value back{};
  ASSERT_TRUE(value_from_text(value_as_text(HMI_DOUBLE, v), HMI_DOUBLE, &back));
  EXPECT_EQ(back.d, v.d);
  v = hmi_value{};
  v.f = 1.0f / 3.0f;
  ASSERT_TRUE(value_from_text(value_as_text(HMI_FLOAT, v), HMI_FLOAT, &back));
  EXPECT_EQ(back.f, v.f);
  v = hmi_value{};
  v.s32 = 2147483647;
  EXPECT_EQ(value_as_text(HMI_SINT32, v), "2147483647") << "no rounding of large integers";
  v.u64 = 18446744073709551615ULL;
  EXPECT_EQ(value_as_text(HMI_UINT64, v), "18446744073709551615");
  v = hmi_value{};
  v.d = 1.5;
  EXPECT_EQ(value_as_text(HMI_DOUBLE, v), "1.5");
}

TEST(VariableFields, UnitParameterText) {
  EXPECT_EQ(unit_parameter_text("m", "mm", "1.0", "", ""), "unit1=\"m\" unit2=\"mm\" factor=\"1.0\"");
  EXPECT_EQ(unit_parameter_text("m", "mm", "", "", ""), "unit1=\"m\" unit2=\"mm\" factor=\"1.0\"");
  EXPECT_EQ(unit_parameter_text("C", "F", "1.8", "0", "32"),
            "unit1=\"C\" unit2=\"F\" factor=\"1.8\" offset_before=\"0\" offset_after=\"32\"");
  EXPECT_EQ(unit_parameter_text("a", "b", "2", "", "5"), "unit1=\"a\" unit2=\"b\" factor=\"2\" offset_after=\"5\"");
}

TEST(VariableFields, OwnNamesAndTexts) {
  const struct {
    std::string name;
    bool allowed;
  } names[] = {
      {"Level", true},         {"Füllstand", true},       {"a_b-2", true},
      {"", false},             {"a.b", false},            {"..", false},
      {"x[0]", false},         {"a:b", false},            {"say\"hi\"", false},
      {"a<b", false},          {" lead", false},          {"tab\there", false},
      {std::string(63, 'n'), true}, {std::string(64, 'n'), false}, {std::string(300, 'n'), false},
  };
  for (const auto& c : names) EXPECT_EQ(own_name_allowed(c.name), c.allowed) << c.name;
  EXPECT_TRUE(plain_text_allowed("Tank & pump, 3 m"));
  EXPECT_TRUE(plain_text_allowed(""));
  EXPECT_FALSE(plain_text_allowed("a \"quoted\" word"));
  EXPECT_FALSE(plain_text_allowed("<b>"));
  EXPECT_FALSE(plain_text_allowed("line\nbreak"));
}

TEST(VariableFields, CountsBelowOneAreOneAboveTheLimitRefused) {
  const struct {
    const char* text;
    bool taken;
    int32_t count;
  } cases[] = {{"2", true, 2},       {"0", true, 1},        {"-5", true, 1},      {"", true, 1},
               {"65536", true, 65536}, {"65537", false, 0}, {"100000", false, 0}, {"99999999999999999999", false, 0},
               {"two", false, 0},    {"3.7", true, 3}};
  for (const auto& c : cases) {
    int32_t n = -7;
    EXPECT_EQ(count_from_text(c.text, kDimensionMax, &n), c.taken) << c.text;
    EXPECT_EQ(n, c.taken ? c.count : -7) << c.text;
  }
}

TEST(Generators, RampStepTimingAndFrequency) {
  EXPECT_EQ(ramp_increment(0, 100), 1);
  EXPECT_EQ(ramp_increment(100, 0), -1);
  EXPECT_EQ(ramp_increment(5, 5), 0);
  EXPECT_EQ(generator_timing(0), 1u);
  EXPECT_EQ(generator_frequency(0), 1000u);
  EXPECT_EQ(generator_frequency(3), 333u);
  EXPECT_EQ(generator_frequency(2000), 0u);
}

TEST(Generators, OnlyGroupsWithTheGeneratorFlag) {
  data_node n{};
  n.type = HMI_KIND_GROUP;
  EXPECT_FALSE(is_generator(&n));
  n.flags = HMI_NODE_GENERATOR;
  EXPECT_TRUE(is_generator(&n));
  n.type = HMI_KIND_ARRAY;
  EXPECT_FALSE(is_generator(&n));
  EXPECT_FALSE(is_generator(nullptr));
}

TEST(VariableFields, KindOfANode) {
  data_node n{};
  n.type = HMI_INVALID_TYPE;
  EXPECT_EQ(kind_position_of(n, nullptr), kKindNone);
  n.type = HMI_KIND_MEMORY;
  EXPECT_EQ(kind_position_of(n, nullptr), kKindGroup);
  n.type = HMI_KIND_ARRAY;
  EXPECT_EQ(kind_position_of(n, nullptr), kKindGroup) << "an array without elements is a group";
  n.dimension = 3;
  EXPECT_EQ(kind_position_of(n, nullptr), kKindArray);
  n = data_node{};
  n.type = HMI_STRING;
  EXPECT_EQ(kind_position_of(n, nullptr), kKindString);
  n.type = HMI_UINT8;
  n.flags = HMI_CLASS_UNIT;
  EXPECT_EQ(kind_position_of(n, nullptr), kKindVariable) << "a Unit class without parameters";
  char text[] = "unit1=\"m\"";
  n.attributes = text;
  EXPECT_EQ(kind_position_of(n, nullptr), kKindUnit);
}

}  // namespace
