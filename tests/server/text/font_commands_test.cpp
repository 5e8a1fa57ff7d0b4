// load_font and _qe_free_font sent by a client process through the request
// transport to a real server with a font installation of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/server_support.h"
#include "tests/server/text/qef_writer.h"
#include "tests/support/fixtures.h"

namespace qe {
namespace {

using test::AreaView;
using test::RawClient;
using test::ServerGuard;

constexpr int32_t kLoadFont = 30, kFreeFont = 37, kFontSize = 68;

class FontCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((dir_.path() + "/FONTS").c_str(), 0700);
    const auto image = test::qef_image(test::small_font());
    ASSERT_TRUE(test::write_file(dir_.path() + "/FONTS/Fa12.qef", std::vector<unsigned char>(image.begin(), image.end())));
    static int session = 0;
    display_ = test::unique_display("fc" + std::to_string(++session) + "_");
    server_ = std::make_unique<ServerGuard>(display_, std::vector<std::string>{},
                                            std::vector<std::pair<std::string, std::string>>{{"SARVINT9", dir_.path()}});
    ASSERT_TRUE(area_.open(display_));
    client_ = std::make_unique<RawClient>(area_);
    ASSERT_GE(client_->register_as("raw"), 1);
  }
  int32_t call(int32_t command, std::vector<int32_t> args) {
    args_ = client_->lay_out({{command, args}})[0];
    EXPECT_TRUE(client_->send());
    return client_->header()->count;
  }
  // load_font with the name as UTF-16 text in slot 8 of its own request.
  int32_t load(const std::u16string& name, int32_t height, int32_t type) {
    args_ = client_->lay_out({{kLoadFont, {0, height, type}}})[0];
    std::memcpy(args_ + 32, name.c_str(), (name.size() + 1) * 2);
    reinterpret_cast<int32_t*>(args_)[0] = area_.pseudo(args_ + 32);
    EXPECT_TRUE(client_->send());
    return client_->header()->count;
  }

  test::TempDir dir_;
  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView area_;
  std::unique_ptr<RawClient> client_;
  char* args_ = nullptr;
};

TEST_F(FontCommands, KeysAreHandedOutAndGivenBack) {
  EXPECT_EQ(load(u"Fa", 12, 0), 136);
  EXPECT_EQ(load(u"Fa", 12, 2), 144 | 2);  // bold emulated from the regular file
  EXPECT_EQ(call(kFreeFont, {136}), 0);
  EXPECT_EQ(call(kFreeFont, {136}), -1);
  EXPECT_EQ(call(kFreeFont, {200}), -1);
  EXPECT_EQ(load(u"Fa", 12, 0), 136);
  EXPECT_EQ(load(u"Missing", 12, 0), 152);  // a platform face stands in
}

TEST_F(FontCommands, FifteenthKeyOfATaskIsRefused) {
  for (int n = 0; n < 14; ++n) EXPECT_EQ(load(u"Fa", 12, 0), 136 + 8 * n);
  EXPECT_EQ(load(u"Fa", 12, 0), -1);
}

TEST_F(FontCommands, NamesOutsideTheTaskAreRefused) {
  const int32_t far = QE_PSEUDO_BASE + 0x7000000;
  for (int32_t address : {0, 5, far, -1}) EXPECT_EQ(call(kLoadFont, {address, 12, 0}), -1) << address;
  // A name not terminated inside the module.
  args_ = client_->lay_out({{kLoadFont, {0, 12, 0}}})[0];
  char* module_end = area_.module(client_->index() + 1);
  module_end[-2] = 'F';
  module_end[-1] = 0;
  reinterpret_cast<int32_t*>(args_)[0] = area_.pseudo(module_end - 2);
  ASSERT_TRUE(client_->send());
  EXPECT_EQ(client_->header()->count, -1);
  EXPECT_TRUE(server_->running());
}

// get_font_size with its three reply places behind the argument slots.
struct FontSizeReply {
  int32_t answer;
  int32_t width, height;
  std::vector<uint8_t> record;
};

TEST_F(FontCommands, FontSizeWritesOnlyThroughTheTasksOwnPointers) {
  ASSERT_EQ(load(u"Fa", 12, 0), 136);
  const int32_t far = QE_PSEUDO_BASE + 0x7000000;
  constexpr int kWidthAt = 64, kHeightAt = 68, kRecordAt = 72, kRecordSize = 304;
  auto ask = [&](int32_t type, bool bad_width) {
    args_ = client_->lay_out({{kFontSize, {12, type, 0, 0, 0}}})[0];
    std::memset(args_ + kWidthAt, 0x55, 8 + kRecordSize);
    auto* slots = reinterpret_cast<int32_t*>(args_);
    slots[2] = bad_width ? far : area_.pseudo(args_ + kWidthAt);
    slots[3] = area_.pseudo(args_ + kHeightAt);
    slots[4] = area_.pseudo(args_ + kRecordAt);
    EXPECT_TRUE(client_->send());
    FontSizeReply r{client_->header()->count, 0, 0, {}};
    std::memcpy(&r.width, args_ + kWidthAt, 4);
    std::memcpy(&r.height, args_ + kHeightAt, 4);
    r.record.assign(args_ + kRecordAt, args_ + kRecordAt + kRecordSize);
    return r;
  };
  const int32_t untouched = 0x55555555;
  FontSizeReply r = ask(136, false);
  EXPECT_EQ(r.answer, 0);
  EXPECT_EQ(r.width, 5);
  EXPECT_EQ(r.height, 12);
  EXPECT_EQ(r.record[0], 12);        // height word
  EXPECT_EQ(r.record[48 + 'a'], 6);  // widths from byte 48
  EXPECT_EQ(r.record[48 + 9], 40);   // the tab width

  r = ask(-1, false);  // no font type
  EXPECT_EQ(r.answer, -1);
  EXPECT_EQ(r.width, untouched);
  EXPECT_EQ(r.height, untouched);

  r = ask(200, false);  // a key the task does not hold: the platform face of its family
  EXPECT_EQ(r.answer, 0);

  r = ask(136, true);  // the width pointer leads outside the task
  EXPECT_EQ(r.answer, 0);
  EXPECT_EQ(r.width, untouched);
  EXPECT_EQ(r.height, 12);
  EXPECT_EQ(r.record, std::vector<uint8_t>(kRecordSize, 0x55));
  EXPECT_TRUE(server_->running());
}

}  // namespace
}  // namespace qe
