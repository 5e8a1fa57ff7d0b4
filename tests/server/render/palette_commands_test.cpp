// The palette commands, sent by a client process through the request
// transport to a real server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/server/server_support.h"

namespace qe {
namespace {

using test::AreaView;
using test::RawClient;
using test::ServerGuard;

constexpr int32_t kAllocColor = 109, kFreeColor = 113, kAllocColors = 136, kSetColorNr = 194,
                  kGetColorNr = 195;

class PaletteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    static int session = 0;
    display_ = test::unique_display("pc" + std::to_string(++session) + "_");
    server_ = std::make_unique<ServerGuard>(display_);
    ASSERT_TRUE(area_.open(display_));
    client_ = std::make_unique<RawClient>(area_);
    ASSERT_GE(client_->register_as("raw"), 1);
  }
  // Runs one request; its result.
  int32_t call(int32_t command, std::vector<int32_t> args) {
    args_ = client_->lay_out({{command, args}})[0];
    EXPECT_TRUE(client_->send());
    return client_->header()->count;
  }
  int32_t* words() { return reinterpret_cast<int32_t*>(args_); }
  int32_t address_of_slot(int k) { return area_.pseudo(args_ + 4 * k); }
  // Entry index's colour through get_color_nr, answered into slots 4..6.
  std::array<int32_t, 3> color_of(int32_t index) {
    args_ = client_->lay_out({{kGetColorNr, {index, 0, 0, 0}}})[0];
    for (int k = 1; k <= 3; ++k) words()[k] = address_of_slot(3 + k);
    EXPECT_TRUE(client_->send());
    EXPECT_EQ(client_->header()->count, 1);
    return {words()[4], words()[5], words()[6]};
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::unique_ptr<RawClient> client_;
  char* args_ = nullptr;
};

TEST_F(PaletteCommands, AllocatedColourIsCountedForTheTaskAndGivenBack) {
  const int32_t index = call(kAllocColor, {10, 20, 30});
  EXPECT_GE(index, 150);
  EXPECT_EQ(color_of(index), (std::array<int32_t, 3>{10, 20, 30}));
  call(kFreeColor, {index});
  EXPECT_NE(client_->error_record()[0], kFreeColor);
  // Given back, it is no longer the task's: freeing again fails.
  call(kFreeColor, {index});
  EXPECT_EQ(client_->error_record()[0], kFreeColor);
}

TEST_F(PaletteCommands, FreeingWhatTheTaskDoesNotHoldFails) {
  for (int32_t index : {35, 200, 256}) {
    call(kFreeColor, {index});
    EXPECT_EQ(client_->error_record()[0], kFreeColor) << index;
  }
}

TEST_F(PaletteCommands, ModeOneChangesAHeldEntryInPlace) {
  const int32_t index = call(kAllocColor, {1, 2, 3});
  ASSERT_GE(index, 150);
  args_ = client_->lay_out({{kAllocColors, {1, 1, 0}}})[0];
  words()[2] = address_of_slot(8);
  args_[32] = 90, args_[33] = 80, args_[34] = 70, args_[35] = char(index);  // blue, green, red, index
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, 1);
  EXPECT_EQ(uint8_t(args_[35]), index);
  EXPECT_EQ(color_of(index), (std::array<int32_t, 3>{70, 80, 90}));
  // Mode 0 takes a fresh entry and writes it into the record.
  args_ = client_->lay_out({{kAllocColors, {0, 1, 0}}})[0];
  words()[2] = address_of_slot(8);
  args_[32] = 9, args_[33] = 8, args_[34] = 7, args_[35] = char(index);
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, 1);
  EXPECT_NE(uint8_t(args_[35]), index);
  EXPECT_EQ(color_of(uint8_t(args_[35])), (std::array<int32_t, 3>{7, 8, 9}));
}

TEST_F(PaletteCommands, NullEntryListIsRefused) {
  EXPECT_EQ(call(kAllocColors, {0, 1, 0}), -1);
}

TEST_F(PaletteCommands, BadIndicesAndMissingOutputsSetTheDocumentedErrorWords) {
  args_ = client_->lay_out({{kGetColorNr, {256, 0, 0, 0}}})[0];
  for (int k = 1; k <= 3; ++k) words()[k] = address_of_slot(3 + k);
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, QE_FAILURE);
  EXPECT_EQ(uint32_t(client_->error_record()[1]), 0x27008b03u);

  args_ = client_->lay_out({{kGetColorNr, {5, 0, 0, 0}}})[0];
  words()[1] = address_of_slot(4);
  words()[2] = address_of_slot(5);  // the blue output is missing
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, QE_FAILURE);
  EXPECT_EQ(uint32_t(client_->error_record()[1]), 0x27009001u);

  call(kSetColorNr, {256, 1, 2, 3});
  EXPECT_EQ(client_->error_record()[0], kSetColorNr);
  EXPECT_EQ(uint32_t(client_->error_record()[1]), 0x27005c03u);
}

TEST_F(PaletteCommands, SetColorNrChangesAnEntry) {
  call(kSetColorNr, {200, 4, 5, 6});
  EXPECT_EQ(color_of(200), (std::array<int32_t, 3>{4, 5, 6}));
}

}  // namespace
}  // namespace qe
