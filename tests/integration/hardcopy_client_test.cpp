// Screen copies asked for by a real client: qe_hardcopyA against a server
// showing its windows in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/connection/last_error.h"
#include "library/images/bitmap.h"
#include "library/objects/windows.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class HardcopyClient : public ::testing::Test {
 protected:
  void connect(const std::string& tag, const char* vga) {
    display_ = qe::test::unique_display(tag);
    server_ = std::make_unique<qe::test::ServerGuard>(display_, std::vector<std::string>{vga});
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    std::vector<char*> words{const_cast<char*>("copier"), nullptr};
    ASSERT_GE(qe_init_appl(1, words.data()), 1);
  }
  void TearDown() override {
    qe_deinit_appl();
    server_.reset();
  }
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
  qe::test::TempDir dir_;
};

TEST_F(HardcopyClient, TwentyFourBitFileOfA32BitScreen) {
  connect("hc32", "-vga=1024x768x32");
  const std::string path = dir_.file("shot.bmp");
  ASSERT_EQ(qe_hardcopyA(10, 20, 100, 50, 24, path.c_str()), 0);
  const std::vector<uint8_t> b = read_file(path);
  ASSERT_EQ(b.size(), 15054u);
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(u32(b, 38), 3780u);
  EXPECT_EQ(u32(b, 42), 3780u);
  // Refusals: beyond the right or top edge, the web display's name, a missing directory.
  struct Case {
    const char* name;
    int x, y;
    std::string file;
    int32_t error;
  } cases[] = {
      {"right edge", 1000, 0, path, 0x2101570c},
      {"top edge", 0, 740, path, 0x2101570c},
      {"web display", 0, 0, "WebDisplay", 0},
      {"missing directory", 0, 0, dir_.file("none/shot.bmp"), 0},
  };
  qe_error_action(QE_ERROR_NOTE, nullptr);  // no error dialog
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qe_set_last_error(0);
    EXPECT_EQ(qe_hardcopyA(c.x, c.y, 100, 50, 24, c.file.c_str()), -1);
    // The library notes line and number of the error word.
    if (c.error) {
      EXPECT_EQ(qe_get_last_error(), c.error & 0xffff);
    }
  }
}

// The first call after connecting answers; depths up to 8 make 8-bit files,
// 32 a 24-bit one, and any other depth writes nothing in any format.
TEST_F(HardcopyClient, DepthsOfTheFile) {
  connect("hcd", "-vga=1024x768x32");
  int w = 0, h = 0;
  EXPECT_EQ(qe_get_screen_size(&w, &h), 32);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  struct Case {
    const char* name;
    int flags;
    int bits;  // 0: no file
  } cases[] = {
      {"d4.bmp", 4, 8},        {"d8.bmp", 8, 8},   {"d24.bmp", 24, 24}, {"d32.bmp", 32, 24},
      {"d16.bmp", 16, 0},      {"d16.png", 16, 0}, {"d12.jpg", 12 | 80 << 8, 0},
      {"q8.bmp", 8 | 90 << 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    EXPECT_EQ(qe_hardcopyA(0, 0, 16, 8, c.flags, path.c_str()), c.bits ? 0 : -1);
    const std::vector<uint8_t> b = read_file(path);
    if (c.bits == 0) {
      EXPECT_TRUE(b.empty());
    } else {
      ASSERT_GE(b.size(), 54u);
      EXPECT_EQ(b[28], c.bits);
    }
  }
}

TEST_F(HardcopyClient, EightBitScreenKeepsTheWholeColourTable) {
  connect("hc8", "-vga=1024x768x8");
  const std::string path = dir_.file("shot8.bmp");
  ASSERT_EQ(qe_hardcopyA(0, 0, 64, 32, 8, path.c_str()), 0);
  const std::vector<uint8_t> b = read_file(path);
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b[28], 8);
  EXPECT_EQ(u32(b, 10), 1078u);
  EXPECT_EQ(b.size(), 1078u + 64 * 32);
}

}  // namespace
