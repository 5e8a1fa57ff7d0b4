#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/trace/debug_channel.h"
#include "library/core/modules.h"
#include "platform/clock.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using qe::test::exit_code;
using qe::test::spawn_child;
using qe::test::wait_child;

namespace {

std::vector<std::string> lines() {
  const qe::DebugLineRing& ring = qe::debug_channel_lines();
  std::vector<std::string> out;
  for (int i = 0; i < ring.count(); ++i) out.push_back(ring.line(i));
  return out;
}

class DebugChannel : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitAppl(), 1); }
  void TearDown() override {
    qe::debug_channel_close_reader();
    qe::set_debug_channel_fallback(true);
    qe_dll_printf(nullptr);
  }
};

TEST_F(DebugChannel, LinesAreAssembledAcrossCalls) {
  ASSERT_TRUE(qe::debug_channel_open_reader(nullptr));
  qe_dll_printf("a\nb");
  EXPECT_EQ(lines(), std::vector<std::string>{"a"});
  qe_dll_printf("%c\n", 'c');
  qe_dll_printf("x\ny\nz\n");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "bc", "x", "y", "z"}));
}

TEST_F(DebugChannel, NoReaderReturnsZeroAndKeepsErrno) {
  qe::set_debug_channel_fallback(false);
  errno = ENOTDIR;
  EXPECT_EQ(qe_dll_printf("nobody reads %d\n", 1), 0);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(modlink("QePrintf", 0, nullptr), QE_MODULE_FAILED);  // nothing was made

  // By default such a process keeps its diagnostics on its own stderr.
  qe::set_debug_channel_fallback(true);
  testing::internal::CaptureStderr();
  errno = EPERM;
  EXPECT_EQ(qe_dll_printf("to stderr\n"), 0);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

TEST_F(DebugChannel, RingKeepsTheLast256Lines) {
  ASSERT_TRUE(qe::debug_channel_open_reader(nullptr));
  for (int i = 1; i <= 300; ++i) qe_dll_printf("line %d\n", i);
  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 256u);
  EXPECT_EQ(got.front(), "line 45");
  EXPECT_EQ(got.back(), "line 300");
}

TEST_F(DebugChannel, OverlongTextNeverOverflows) {
  ASSERT_TRUE(qe::debug_channel_open_reader(nullptr));
  std::string huge(40000, 'q');
  qe_dll_printf("%s", huge.c_str());
  qe_dll_printf("%s\n", huge.c_str());
  std::vector<std::string> got = lines();
  ASSERT_FALSE(got.empty());
  for (const std::string& l : got) EXPECT_LE(l.size(), 16383u);
}

// argv: tag, lines. Prints its lines, each in two calls, to the machine's reader.
QE_CHILD(printer) {
  if (InitAppl() != 1) return 2;
  int n = std::atoi(argv[1]);
  for (int i = 0; i < n; ++i) {
    qe_dll_printf("%s ", argv[0]);
    qe_dll_printf("%d\n", i);
  }
  qe_dll_printf("%s\n", std::string(600, 'L').c_str());
  return 0;
}

TEST_F(DebugChannel, TwoProcessesPrintToTheReader) {
  ASSERT_TRUE(qe::debug_channel_open_reader(nullptr));
  pid_t a = spawn_child("printer", {"A", "20"});
  pid_t b = spawn_child("printer", {"B", "20"});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // The reader drains while they print, as the server's loop does.
  int status_a = -1, status_b = -1;
  for (uint32_t start = qe::platform::ticks_ms(); lines().size() < 46 && qe::platform::ticks_ms() - start < 5000;) {
    qe::debug_channel_drain();
    qe::platform::sleep_ms(1);
  }
  status_a = wait_child(a);
  status_b = wait_child(b);
  qe::debug_channel_drain();
  EXPECT_EQ(exit_code(status_a), 0);
  EXPECT_EQ(exit_code(status_b), 0);

  std::vector<std::string> got = lines();
  int next_a = 0, next_b = 0, long_pieces = 0;
  for (const std::string& l : got) {
    if (l == "A " + std::to_string(next_a)) ++next_a;
    else if (l == "B " + std::to_string(next_b)) ++next_b;
    else if (l.find_first_not_of('L') == std::string::npos) long_pieces += static_cast<int>(l.size());
    else ADD_FAILURE() << "unexpected line " << l;
  }
  EXPECT_EQ(next_a, 20);  // every line, in order, whole
  EXPECT_EQ(next_b, 20);
  EXPECT_EQ(long_pieces, 1200);  // long lines arrive in pieces, nothing lost
}

TEST_F(DebugChannel, DamagedModuleNeverCrashesTheReader) {
  ASSERT_TRUE(qe::debug_channel_open_reader(nullptr));
  auto* m = static_cast<uint8_t*>(modlink("QePrintf", 0, nullptr));
  ASSERT_NE(m, QE_MODULE_FAILED);
  std::memset(m + 64, 0xFF, 16384 - 64);  // lengths of 0xFFFF everywhere
  uint32_t head = 0x12345678, tail = 7;
  std::memcpy(m + 24, &head, 4);
  std::memcpy(m + 28, &tail, 4);
  int n = qe::debug_channel_drain();
  EXPECT_LE(n, 63);
  for (const std::string& l : lines()) EXPECT_LE(l.size(), 254u);
  qe_dll_printf("still works\n");
  EXPECT_EQ(lines().back(), "still works");
}

TEST(DebugPlacement, ReadAndWrite) {
  qe::test::TempDir dir;
  qe::DebugPlacement d = qe::read_debug_placement(dir.path());
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.bottom, 300);

  ASSERT_TRUE(qe::write_debug_placement(dir.path(), {10, -20, 330, 0x12345}));
  EXPECT_EQ(qe::test::read_file(dir.file("debug.cfg")),
            (std::vector<unsigned char>{10, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 0x4A, 1, 0, 0, 0x45, 0x23, 1, 0}));
  qe::DebugPlacement r = qe::read_debug_placement(dir.path());
  EXPECT_EQ(r.top, -20);
  EXPECT_EQ(r.bottom, 0x12345);

  // A user directory ending in /USER is read below /home; a short file gives the default.
  std::string user = dir.path() + "/USER";
  ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((user + "/home").c_str(), 0700), 0);
  ASSERT_TRUE(qe::write_debug_placement(user + "/home", {1, 2, 3, 4}));
  EXPECT_EQ(qe::read_debug_placement(user).right, 3);
  ASSERT_TRUE(qe::test::write_file(dir.file("debug.cfg"), std::string("short")));
  EXPECT_EQ(qe::read_debug_placement(dir.path()).right, 300);
}

}  // namespace
