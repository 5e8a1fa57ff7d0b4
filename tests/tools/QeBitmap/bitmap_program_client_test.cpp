// QeBitmap as a real program against a real server on the memory display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "library/Sarvint9.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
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

}  // namespace
