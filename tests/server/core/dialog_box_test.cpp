// Dialogue texts kept by a resource or read from its ".hin" file.
#include "server/core/dialog_box.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/resources.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

class DialogBoxText : public test::ObjectModel {
 protected:
  void TearDown() override {
    mem_inject_failures(0);
    std::filesystem::remove_all(dir_);
    test::ObjectModel::TearDown();
  }
  // A resource whose ".hin" file holds `text` (UTF-16 with its mark).
  int32_t with_hin(const std::u16string& text) {
    std::filesystem::create_directories(dir_);
    std::ofstream f(dir_ + "/box.hin", std::ios::binary);
    const std::u16string all = u"\xFEFF" + text;
    for (char16_t c : all) f.put(char(c & 0xff)).put(char(c >> 8));
    f.close();
    return make_rsc((dir_ + "/box").c_str());
  }
  std::string dir_ = ::testing::TempDir() + "dialog_box_test_" + std::to_string(getpid());
};

TEST_F(DialogBoxText, SectionsComeFromTheHinFileUntilOneIsKept) {
  const int32_t n = with_hin(u"#1#\r\nFrom the file\r\n#2#\r\nSecond");
  ASSERT_GE(n, 0);
  char16_t buf[32];
  EXPECT_EQ(read_dialog_text(n, 1, buf, 32, 1, 0), 13);
  EXPECT_EQ(std::u16string(buf), u"From the file");
  // A kept text is read instead of the file.
  ASSERT_EQ(set_dialog_text(n, 2, u"Changed"), 0);
  EXPECT_EQ(read_dialog_text(n, 2, buf, 32, 1, 0), 7);
  EXPECT_EQ(std::u16string(buf), u"Changed");
  EXPECT_EQ(read_dialog_text(n, 1, buf, 32, 1, 0), -1);
  // A missing section names its own error only for the server's own task.
  error_word = 0;
  EXPECT_EQ(read_dialog_text(n, 9, buf, 32, 1, 0), -1);
  EXPECT_EQ(error_word, 0);
  EXPECT_EQ(read_dialog_text(n, 9, buf, 32, 0, 0), -1);
  EXPECT_EQ(error_word, kErrNoDialogSection);
}

TEST_F(DialogBoxText, WithoutFileOrTextTheAnswerIsAnError) {
  const int32_t n = make_rsc("nowhere/none");
  ASSERT_GE(n, 0);
  char16_t buf[8];
  EXPECT_EQ(read_dialog_text(n, 1, buf, 8, 1, 0), -1);
  EXPECT_EQ(error_word, kErrNoDialogText);
  EXPECT_EQ(read_dialog_text(n + 5, 1, buf, 8, 1, 0), -1);
}

TEST_F(DialogBoxText, FailedAllocationChangesNothing) {
  const int32_t n = make_rsc("kept");
  ASSERT_EQ(set_dialog_text(n, 1, u"One"), 0);
  mem_inject_failures(1);
  EXPECT_EQ(set_dialog_text(n, 1, u"Other"), 1);
  mem_inject_failures(0);
  char16_t buf[8];
  EXPECT_EQ(read_dialog_text(n, 1, buf, 8, 1, 0), 3);
  EXPECT_EQ(std::u16string(buf), u"One");
}

}  // namespace
}  // namespace qe

namespace qe {
namespace {

TEST_F(DialogBoxText, InfoNamesTheFirstThreeStandardButtons) {
  const int32_t n = make_rsc("info");
  const int32_t t = make_tree({QE_TEXT, QE_YES_BOX, QE_BTEXT, QE_NO_BOX});
  ASSERT_GE(t, 0);
  obj_rec* head = find_obj(t, -1);
  ASSERT_NE(head, nullptr);
  head->position = 3, head->color = 12;
  ASSERT_EQ(set_dialog_text(n, t, u"Save changes?"), 0);
  DialogInfo info;
  char16_t buf[32];
  EXPECT_EQ(get_dialog_info(n, t, buf, 32, &info, 1), 13);
  EXPECT_EQ(std::u16string(buf), u"Save changes?");
  EXPECT_EQ(info.position, 3);
  EXPECT_EQ(info.color, 12);
  EXPECT_EQ(info.buttons[0], QE_YES_BOX);
  EXPECT_EQ(info.buttons[1], QE_NO_BOX);
  EXPECT_EQ(info.buttons[2], -1);
  // Missing trees and resources answer -1; the outputs may be left out.
  EXPECT_EQ(get_dialog_info(n, t + 7, buf, 32, &info, 1), -1);
  EXPECT_EQ(get_dialog_info(n + 9, t, buf, 32, &info, 1), -1);
  EXPECT_EQ(get_dialog_info(n, t, nullptr, 0, nullptr, 1), 13);
}

}  // namespace
}  // namespace qe
