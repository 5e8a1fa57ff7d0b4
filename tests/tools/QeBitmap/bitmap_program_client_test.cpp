// QeBitmap as a real program against a real server on the memory display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "library/Sarvint9.h"
#include "library/transport/messages.h"
#include "tools/QeBitmap/bitmap_image.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

namespace {

using namespace std::chrono_literals;

std::string bitmap_binary() { return QE_BINARY_DIR "/bin/QeBitmap"; }

uint32_t le32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

TEST(BitmapUsage, PrintsItsLinesAndExitsOne) {
  const auto r = qe::test::run_capture({bitmap_binary(), "-?"}, {{"QEDISPLAY", "none"}}, 30000);
  EXPECT_EQ(r.exit_code, 1);
  size_t at = 0;
  for (const char* line : {"QeBitmap <bitmap file> [options]\n", "function     show BITMAP-file\n",
                           "-kx=         x koordinate in pixel\n", "-ky=         y koordinate in pixel\n",
                           "-n           draw without windowelements\n", "-m=          set mainlinename\n"}) {
    const size_t found = r.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << r.output;
    at = found;
  }
}

class BitmapProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = qe::test::unique_display("qebitmap");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    // The recent-files list goes below the test's own user directory.
    mkdir(dir_.file("user").c_str(), 0700);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    ASSERT_GE(qe::test::connect_as("bitmap_tester"), 1);
  }
  void TearDown() override {
    if (tool_ > 0) {
      kill(tool_, SIGTERM);
      qe::test::wait_child(tool_, 10000);
    }
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
    unsetenv("USER_PATH");
  }
  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{bitmap_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    tool_ = qe::test::start_process(argv, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}}, dir_.file("log.txt"));
    ASSERT_GT(tool_, 0);
  }
  // The module's first bytes, copied; empty while it does not exist.
  std::vector<uint8_t> module_head(const char* name) {
    const auto* view = static_cast<const uint8_t*>(qe_shared_memory_open(name));
    if (!view) return {};
    std::vector<uint8_t> head(view, view + 54);
    qe_shared_memory_close(name);
    // The module is made before the picture is copied in: no header, no picture yet.
    if (head[0] != 'B' || head[1] != 'M' || le32(&head[2]) == 0) return {};
    return head;
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  pid_t tool_ = -1;
};

TEST_F(BitmapProgram, CreatEditsANewImageInAModuleNamedAfterTheFile) {
  const std::string path = dir_.file("x.bmp");
  start({path, "-creat"});
  std::vector<uint8_t> head;
  ASSERT_TRUE(qe::test::poll_for([&] { return !(head = module_head("x.bmp")).empty(); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_EQ(le32(&head[2]), 5174u);
  EXPECT_EQ(le32(&head[18]), 64u);
  EXPECT_EQ(head[28], 8);

  qe_send_task_event(tool_, 4);  // Save
  std::vector<unsigned char> saved;
  ASSERT_TRUE(qe::test::poll_for([&] { return (saved = qe::test::read_file(path)).size() >= 54; }, 30s));
  EXPECT_EQ(le32(&saved[18]), 64u);
  EXPECT_EQ(le32(&saved[22]), 64u);

  qe_send_task_event(tool_, 9);  // End
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(tool_, 30000)), 0) << qe::test::slurp(dir_.file("log.txt"));
  tool_ = -1;
  EXPECT_EQ(qe_shared_memory_open("x.bmp"), nullptr);
}

// The image named at start goes into the recent-files list, saved at the end,
// unless it is one of the archiver's temporary files.
TEST_F(BitmapProgram, RecentFilesListTakesTheStartImage) {
  char user[QE_USER_PATH_BUFFER] = {};
  ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
  const std::string list = std::string(user) + "/QeBitmap.pth";
  struct Case {
    const char* dir;
    const char* name;
    bool remembered;
  };
  for (const Case& c : {Case{"plain", "r1.bmp", true}, Case{"SARVINT9/TMP/ARCHIVE", "r2.bmp", false}}) {
    SCOPED_TRACE(c.dir);
    std::remove(list.c_str());
    std::filesystem::create_directories(dir_.file(c.dir));
    const std::string path = dir_.file(std::string(c.dir) + "/" + c.name);
    start({path, "-creat"});
    ASSERT_TRUE(qe::test::poll_for([&] { return !module_head(c.name).empty(); }, 30s))
        << qe::test::slurp(dir_.file("log.txt"));
    qe_send_task_event(tool_, 9);  // End
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(tool_, 30000)), 0);
    tool_ = -1;
    const std::string remembered = qe::test::slurp(list);
    EXPECT_EQ(remembered.find(c.name) != std::string::npos, c.remembered) << remembered;
  }
}

// The file manager's selector: notes whether the request asked for the
// picture preview, then answers the path in QE_TEST_ANSWER.
QE_CHILD(bitmap_varnokman) {
  const int32_t slot = qe::test::selector_slot(argc, argv);
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  std::vector<char> request(8192, 0);
  int32_t writer = 0;
  const int32_t n = qe_read_message(slot, request.data(), 0, int32_t(request.size()), &writer);
  std::string narrow;
  for (int32_t i = 0; i < n; i++)
    if (request[size_t(i)]) narrow += request[size_t(i)];  // 16-bit texts read as their low bytes
  std::ofstream(std::string(std::getenv("QE_TEST_DIR")) + "/request.txt") << narrow;
  qe::test::answer_selector(slot, std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

// The selector is a program the server starts from its PATH: the stand-in
// first, the built programs after it.
class BitmapSelector : public BitmapProgram {
 protected:
  void SetUp() override {
    path_ = std::make_unique<qe::test::PathFront>(dir_.file("bin"));
    BitmapProgram::SetUp();
  }
  void TearDown() override {
    BitmapProgram::TearDown();
    path_.reset();
  }
  void answer(const std::string& path) {
    ASSERT_TRUE(qe::test::install_selector(dir_.file("bin"), display_, dir_.path(), path, "bitmap_varnokman"));
  }
  std::unique_ptr<qe::test::PathFront> path_;
};

// A task on its own display (no link) opens with the picture preview; the
// chosen picture becomes the image in a module named after it.
TEST_F(BitmapSelector, OpenAsksForThePreviewAndLoadsTheChoice) {
  const qe::bitmap::Bytes picture = qe::bitmap::to_bmp(qe::bitmap::make_image(8, 4, 24));
  const std::string chosen = dir_.file("pic.bmp");
  ASSERT_TRUE(qe::test::write_file(chosen, std::vector<unsigned char>(picture.begin(), picture.end())));
  answer(chosen);
  start({dir_.file("first.bmp"), "-creat"});
  ASSERT_TRUE(qe::test::poll_for([&] { return !module_head("first.bmp").empty(); }, 30s))
      << qe::test::slurp(dir_.file("log.txt"));
  qe_send_task_event(tool_, 1);  // Open
  std::vector<uint8_t> head;
  // The module exists before the picture is written into it: wait for its header.
  ASSERT_TRUE(qe::test::poll_for([&] {
    head = module_head("pic.bmp");
    return !head.empty() && le32(&head[18]) == 8u;
  }, 30s)) << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_NE(qe::test::slurp(dir_.file("request.txt")).find("-preview=33"), std::string::npos)
      << qe::test::slurp(dir_.file("request.txt"));
  qe_send_task_event(tool_, 9);  // End
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(tool_, 30000)), 0);
  tool_ = -1;
}

}  // namespace

namespace {

// The window record of the tool's tree 0 as the window stack shows it.
std::vector<int32_t> tool_window(pid_t tool) {
  qe_window_stack_rec stack[16];
  const int n = qe_get_window_stack(stack, 16, 0);
  const int task = qe_is_task(tool);
  for (int i = 0; i < n; i++)
    if (stack[i].word[8] == task && stack[i].word[5] == 0) return {stack[i].word, stack[i].word + 4};
  return {};
}

TEST_F(BitmapProgram, PlacedByItsLowerLeftCornerWithTheCaption) {
  start({dir_.file("p.bmp"), "-creat", "-kx=100", "-ky=50", "-T=Title"});
  ASSERT_TRUE(qe::test::poll_for([&] { return !module_head("p.bmp").empty(); }, 30s));
  const std::vector<int32_t> place = tool_window(tool_);
  ASSERT_EQ(place.size(), 4u);
  EXPECT_EQ(place[0], 100);
  EXPECT_EQ(place[1], 50);
  // The caption follows the image's own once the image is shown.
  std::u16string caption;
  EXPECT_TRUE(qe::test::poll_for(
      [&] {
        qe_wchar text[256] = u"";
        caption = qe_get_captionW(-5, qe_is_task(tool_), text) == 1 ? text : u"";
        return caption == u"Title";
      },
      30s));
}

}  // namespace
