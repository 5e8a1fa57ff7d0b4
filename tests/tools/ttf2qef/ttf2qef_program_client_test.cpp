// ttf2qef as a real program against a real server on the memory display: its
// usage, a conversion chosen through its window's events, and a conversion
// whose file cannot be created.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "form_headers/QeConvertFont.h"
#include "library/Sarvint9.h"
#include "library/objects/windows.h"
#include "server/text/qef_font.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tools/ttf2qef/font_list.h"

namespace {

using namespace std::chrono_literals;

std::string converter_binary() { return QE_BINARY_DIR "/bin/ttf2qef"; }

TEST(Ttf2qefUsage, PrintsTheFontEditorsBlock) {
  const auto r = qe::test::run_capture({converter_binary(), "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("QeShowFont <path> [opt]\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("function:              show a font\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("-rmdef                 remove default characters\n"), std::string::npos) << r.output;
}

class Ttf2qefProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // An installation of its own: the build's resources and code tables, its own FONTS.
    for (const char* part : {"RSC", "CONFIG", "Codetables"})
      std::filesystem::create_directory_symlink(std::string(QE_BINARY_DIR) + "/" + part, dir_.file(part));
    display_ = qe::test::unique_display("ttf2qef");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    ASSERT_GE(qe::test::connect_as("ttf2qef_tester"), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      qe::test::wait_child(pid_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }

  void start() {
    pid_ = qe::test::start_process({converter_binary()}, {{"QEDISPLAY", display_}, {"SARVINT9", dir_.path()}},
                                   dir_.file("log.txt"));
    ASSERT_GT(pid_, 0);
    // Ready when its window has its caption.
    ASSERT_TRUE(qe::test::poll_for(
        [&] {
          qe_wchar text[1024] = u"";
          return qe_get_captionW(-5, qe_is_task(pid_), text) == 1 && std::u16string(text) == u"Font converter";
        },
        30s))
        << log();
  }

  // The family's row: the program lists the same families in the same order.
  void choose(const char* family) {
    const auto all = qe::ttf2qef::listed_families();
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& f) { return f.name == family; });
    ASSERT_NE(it, all.end());
    Qe_event e{};
    e.object = FONT_LIST;
    e.source_pos = static_cast<int32_t>(it - all.begin());
    qe_send_task_event_ext(pid_, &e);
  }

  int windows_of_task() {
    const task_entry* t = qe_get_task_table();
    int task = -1;
    for (int i = 1; t && i < qe_get_max_tasks(); ++i)
      if (t[i].pid == pid_) task = i;
    qe_window_stack_rec stack[100];
    const int n = qe_get_window_stack(stack, 100, 0);
    return static_cast<int>(std::count_if(stack, stack + n, [&](const auto& r) { return r.word[8] == task; }));
  }

  void end_with_ok() {
    qe_send_task_event(pid_, -3);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(pid_, 30000)), 0) << log();
    pid_ = -1;
  }

  std::string log() const { return qe::test::slurp(dir_.file("log.txt")); }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t pid_ = -1;
};

// The family chosen in the list names the file; the typed height 16 is converted
// into the installation's FONTS.
TEST_F(Ttf2qefProgram, ConvertsTheChosenFamilyIntoTheFontsDirectory) {
  std::filesystem::create_directory(dir_.file("FONTS"));
  start();
  choose("DejaVu Sans");
  qe_send_task_event(pid_, CONVERT);
  const std::string path = dir_.file("FONTS/DejaVuSans16.qef");
  qe::qef_font* font = nullptr;
  // Whole once the reader takes it.
  ASSERT_TRUE(qe::test::poll_for(
      [&] {
        const auto bytes = qe::test::read_file(path);
        font = bytes.empty() ? nullptr : qe::parse_qef_font(bytes.data(), bytes.size(), path.c_str());
        return font != nullptr;
      },
      60s))
      << log();
  EXPECT_GT(font->glyph_count, 1000);
  EXPECT_EQ(font->codes[0], 0x20);
  qe::free_qef_font(font);
  end_with_ok();
}

// FONTS is a file here: the failure shows a message box, and the program goes on.
TEST_F(Ttf2qefProgram, AFileThatCannotBeCreatedIsReported) {
  ASSERT_TRUE(qe::test::write_file(dir_.file("FONTS"), std::string("not a directory")));
  start();
  ASSERT_EQ(windows_of_task(), 1);
  choose("DejaVu Sans Mono");
  qe_send_task_event(pid_, CONVERT);
  ASSERT_TRUE(qe::test::poll_for([&] { return windows_of_task() == 2; }, 60s)) << log();
  EXPECT_NE(log().find("can't create " + dir_.file("FONTS/DejaVuSansMono16.qef")), std::string::npos) << log();
  qe_send_task_event(pid_, QE_CANCEL_BOX);
  ASSERT_TRUE(qe::test::poll_for([&] { return windows_of_task() == 1; }, 30s)) << log();
  end_with_ok();
}

}  // namespace
