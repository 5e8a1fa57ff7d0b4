// Keys a client hands back with qe_unget_keys on a real server (memory
// display): the text list they are for applies them as if typed, whichever
// object of the window had the input, and the client is not told of them
// again as typed keys, even when the list takes every typed key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

using namespace qe::test;

namespace {

constexpr int kWindowType = 13, kListType = 6;
constexpr int32_t kLineEditing = 3;
constexpr uint32_t kTakesAllKeys = 0x4000000;  // typed keys are only reported
constexpr int32_t kDelete = 0x7F, kRight = 0x80000C;

class UngetKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    display_ = unique_display("unget");
    server_ = std::make_unique<ServerGuard>(display_);
    ASSERT_TRUE(view_.open(display_));  // the server's area stands before the connection
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(connect_as("unget_user"), 1);
    ASSERT_GE(qe_rs_creatA("unget"), 0);
    tree_ = qe_obj_insert(-1, kWindowType, 0, -1, 0, -1, -1);
    ASSERT_GE(tree_, 0);
    for (int list : {1, 2}) {
      ASSERT_EQ(qe_obj_insert(tree_, kListType, 0, list, 0, -1, -1), list);
      qe::Object o{};
      ASSERT_GE(qe_get_obj_desc(tree_, list, &o), 0);
      o.event_mode = kLineEditing;
      if (list == 2) o.handle |= kTakesAllKeys;
      o.x = 10, o.y = 10 + 60 * (list - 1), o.width = 200, o.height = 50;
      ASSERT_GE(qe_set_obj_desc(tree_, list, &o), 0);
      ASSERT_EQ(qe_set_listW(tree_, list, u"abc\ndef", -1, 0, nullptr, 0), 0);
    }
    ASSERT_GT(qe_form_draw(tree_), 0);
    typed_back();
  }
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
  }

  std::u16string text(int list) {
    std::u16string buffer(200, u'\0');
    const int got = qe_get_ltextW(tree_, list, 0, buffer.data(), nullptr, 0, nullptr, nullptr);
    return got > 0 ? std::u16string(buffer.c_str()) : std::u16string();
  }
  // Key events queued for this client so far.
  int typed_back() {
    int keys = 0;
    for (int code; (code = qe_check_event()) != -1;) keys += code == QE_KEY;
    return keys;
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  AreaView view_;
  int tree_ = -1;
};

TEST_F(UngetKeys, TheListTheKeysAreForAppliesThemAndNothingComesBack) {
  struct Case {
    int list, other;
    std::vector<int32_t> keys;
    const char16_t* after;
  } cases[] = {
      {1, 2, {kRight, kDelete}, u"ac\ndef"},
      {2, 1, {kRight, kRight, kDelete}, u"ab\ndef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::u16string other = text(c.other);
    EXPECT_EQ(qe_unget_keys(tree_, c.list, c.keys.data(), int(c.keys.size())), int(c.keys.size()));
    EXPECT_EQ(text(c.list), c.after);
    EXPECT_EQ(text(c.other), other);
    EXPECT_EQ(typed_back(), 0);
  }
}

}  // namespace
