// Replacing entries of the display-wide design tables: kinds, indices, sizes.
#include "server/forms/system_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/core/core_tables.h"
#include "server/core/request_loop.h"

using namespace qe;

namespace {

class SystemTables : public ::testing::Test {
 protected:
  void SetUp() override {
    init_core_tables();
    CoreTables& t = core_tables();
    std::memset(t.design_styles, 0, kDesignStyleCount * sizeof(design_style));
    std::memset(t.text_styles, 0, kTextStyleCount * sizeof(control_style));
    std::memset(t.frame_styles, 0, kFrameStyleCount * sizeof(frame_style));
    error_word = -1;
  }
  void TearDown() override { error_word = -1; }
  // All three tables as bytes.
  std::vector<uint8_t> snapshot() {
    const CoreTables& t = core_tables();
    std::vector<uint8_t> v;
    auto add = [&](const void* p, size_t n) {
      v.insert(v.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    add(t.design_styles, kDesignStyleCount * sizeof(design_style));
    add(t.text_styles, kTextStyleCount * sizeof(control_style));
    add(t.frame_styles, kFrameStyleCount * sizeof(frame_style));
    return v;
  }
};

TEST_F(SystemTables, KindChoosesTheTableByItsLowestBit) {
  std::vector<uint8_t> data(132, 0x77);
  struct Case {
    const char* name;
    int32_t kind, index, size;
    const void* entry;
  } cases[] = {
      {"theme style 9", 1, 9, 132, &core_tables().design_styles[9]},
      {"kind 7 is the theme table", 7, 0, 132, &core_tables().design_styles[0]},
      {"value-object design 9", 2, 9, 92, &core_tables().text_styles[9]},
      {"kind 6 is the design table", 6, 3, 92, &core_tables().text_styles[3]},
      {"frame style 19", 4, 19, 16, &core_tables().frame_styles[19]},
      {"other bits beside 4", 0x104, 2, 16, &core_tables().frame_styles[2]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(set_boxen_design(c.index, data.data(), c.size, c.kind), 0);
    EXPECT_EQ(error_word, -1);
    EXPECT_EQ(std::memcmp(c.entry, data.data(), size_t(c.size)), 0);
  }
}

TEST_F(SystemTables, RefusalsLeaveTheTablesUnchanged) {
  std::vector<uint8_t> data(200, 0x33);
  struct Case {
    const char* name;
    int32_t kind, index, size;
    const void* data;
    int32_t error;
  } cases[] = {
      {"frame style 20", 4, 20, 16, data.data(), kErrBadTableEntry},
      {"theme style 10", 1, 10, 132, data.data(), kErrBadTableEntry},
      {"negative index", 2, -1, 92, data.data(), kErrBadTableEntry},
      {"no kind bit", 8, 0, 132, data.data(), kErrBadTableEntry},
      {"theme record of 100 bytes", 1, 9, 100, data.data(), kErrBadEntrySize},
      {"frame style of 132 bytes", 4, 0, 132, data.data(), kErrBadEntrySize},
      {"no data", 1, 0, 132, nullptr, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> before = snapshot();
    error_word = -1;
    EXPECT_EQ(set_boxen_design(c.index, c.data, c.size, c.kind), -1);
    if (c.error == -2) EXPECT_NE(error_word, -1);
    else EXPECT_EQ(error_word, c.error);
    EXPECT_EQ(snapshot(), before);
  }
  EXPECT_EQ(kErrBadTableEntry, 0x20007c03);
  EXPECT_EQ(kErrBadEntrySize, 0x2000810a);
}

}  // namespace
