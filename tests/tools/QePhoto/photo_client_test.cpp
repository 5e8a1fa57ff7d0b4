// QePhoto's direct copies against a real server on the memory display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "library/Sarvint9.h"
#include "library/objects/object_desc.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"

namespace {

std::string photo_binary() { return QE_BINARY_DIR "/bin/QePhoto"; }

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b.size() < at + 4 ? 0 : uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}
uint32_t be32(const std::vector<unsigned char>& b, size_t at) {
  return b.size() < at + 4 ? 0 : uint32_t(uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}

class PhotoDirect : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = qe::test::unique_display("photo");
    server_ = std::make_unique<qe::test::ServerGuard>(display_);
    qe::test::AreaView ready;
    ASSERT_TRUE(ready.open(display_));
  }
  // The screen's size from a whole-screen BMP copy.
  void learn_screen() {
    const std::string bmp = dir_.file("screen.bmp");
    const auto r = photo({"-all", "-f=" + bmp});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto b = qe::test::read_file(bmp);
    ASSERT_GE(b.size(), 54u);
    w_ = int(le32(b, 18));
    h_ = std::abs(int32_t(le32(b, 22)));
    ASSERT_GT(w_, 200);
    ASSERT_GT(h_, 100);
  }
  int w_ = 0, h_ = 0;
  qe::test::Captured photo(std::vector<std::string> args) {
    args.insert(args.begin(), photo_binary());
    return qe::test::run_capture(args, {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}}, 30000);
  }

  qe::test::TempDir dir_;
  std::string display_;
  std::unique_ptr<qe::test::ServerGuard> server_;
};

TEST_F(PhotoDirect, WholeScreenAsPngEndsWithZero) {
  learn_screen();
  const std::string png = dir_.file("s.png");
  const auto r = photo({"-all", "-f=" + png});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const auto b = qe::test::read_file(png);
  ASSERT_GE(b.size(), 24u);
  EXPECT_EQ(b[1], 'P');
  EXPECT_EQ(be32(b, 16), uint32_t(w_));
  EXPECT_EQ(be32(b, 20), uint32_t(h_));
}

TEST_F(PhotoDirect, RectanglesAndDepths) {
  learn_screen();
  const std::string off = "-size=" + std::to_string(w_ - 40) + ",20,100,50";
  struct Case {
    std::vector<std::string> args;
    const char* file;  // as written
    int exit_code;
    int width, height, bits;  // of the BMP written; 0: none
  };
  const Case cases[] = {
      {{"-size=10,20,100,50"}, "a.bmp", 0, 100, 50, 24},
      {{off}, "b.bmp", 0, w_, h_, 24},  // partly off the screen: the whole screen
      {{"-size=10,20"}, "c.bmp", 1, 0, 0, 0},
      {{"-all", "-bpp=16"}, "d.bmp", 1, 0, 0, 0},
      {{"-all", "-bpp=4"}, "e.bmp", 0, w_, h_, 8},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("-f=" + dir_.file(c.file));
    const auto r = photo(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.file << r.output;
    const auto b = qe::test::read_file(dir_.file(c.file));
    if (!c.width) {
      EXPECT_TRUE(b.empty()) << c.file;
      continue;
    }
    ASSERT_GE(b.size(), 54u) << c.file;
    EXPECT_EQ(le32(b, 18), uint32_t(c.width)) << c.file;
    EXPECT_EQ(uint32_t(std::abs(int32_t(le32(b, 22)))), uint32_t(c.height)) << c.file;
    EXPECT_EQ(b[28], c.bits) << c.file;
  }
}

TEST_F(PhotoDirect, UnknownExtensionGetsJpeg) {
  const auto r = photo({"-size=0,0,64,32", "-f=" + dir_.file("shot")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const auto b = qe::test::read_file(dir_.file("shot.jpg"));
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(b[0], 0xff);
  EXPECT_EQ(b[1], 0xd8);
}

TEST_F(PhotoDirect, BadInputGivesMessages) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"-w=abc", "-f=" + dir_.file("w.bmp")}, "Error: invalid window-ID"},
      {{"-w=987654", "-f=" + dir_.file("w.bmp")}, "Error: invalid window-ID"},
      {{"-all"}, "Error: no file name specified. Use option \"-f=\""},
      {{"-size=" + std::string(200, '7'), "-f=" + dir_.file("n.bmp")}, ""},
      {{"-all", "-f=" + dir_.file(std::string(600, 'n') + ".bmp")}, ""},
  };
  for (const Case& c : cases) {
    const auto r = photo(c.args);
    EXPECT_EQ(r.exit_code, *c.message ? 1 : r.exit_code) << r.output;
    EXPECT_LT(r.exit_code, 2) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  EXPECT_TRUE(qe::test::read_file(dir_.file("w.bmp")).empty());
}

// A station's copy is made in the user directory first; no station answers
// yet, so the copy over is told as failed, and the local file is gone again.
TEST_F(PhotoDirect, StationNameCopiesThroughTheUserDirectory) {
  const std::string user = dir_.file("user");
  // A link program that ends at once: the station cannot be reached, and the
  // library does not wait out a start that never comes.
  const std::string bin = dir_.file("bin");
  ::mkdir(bin.c_str(), 0755);
  const std::string link = bin + "/QeLinkS";
  qe::test::write_file(link, "#!/bin/sh\nexit 1\n");
  ::chmod(link.c_str(), 0755);
  const auto r = qe::test::run_capture({photo_binary(), "-all", "-f=panel7>/tmp/shot.bmp"},
                                       {{"QEDISPLAY", display_},
                                        {"SARVINT9", QE_BINARY_DIR},
                                        {"USER_PATH", user},
                                        {"PATH", bin + ":" + std::getenv("PATH")}},
                                       30000);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("QePhoto: can't copy '"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("' to 'panel7>/tmp/shot.bmp'"), std::string::npos) << r.output;
  const auto listing = qe::test::run_capture({"find", user, "-type", "f"}, {}, 10000);
  EXPECT_EQ(listing.output.find(".bmp"), std::string::npos) << listing.output;
}

TEST(PhotoUsage, PrintsAndEndsWithZero) {
  const auto r = qe::test::run_capture({photo_binary(), "-?"}, {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("\n\nQePhoto [options]"), std::string::npos);
  EXPECT_NE(r.output.find("-w=[window-ID]           makes a screen copy of the specified window\n"), std::string::npos);
}

}  // namespace

namespace {

// A window of the test's own, partly off the screen, copied by its id.
TEST_F(PhotoDirect, WindowPartlyOffTheScreen) {
  setenv("QEDISPLAY", display_.c_str(), 1);
  ASSERT_GE(qe::test::connect_as("photo_tester"), 1);
  ASSERT_GE(qe_rs_loadA(QE_BINARY_DIR "/RSC/DeZuvu.rsc"), 0);
  qe::Object w{};
  ASSERT_GE(qe_get_obj_desc(4, -1, &w), 0);
  w.x = -60;
  w.y = 40;
  qe_set_obj_desc(4, -1, &w);
  const int window = qe_form_draw(4);
  ASSERT_GT(window, 0);
  auto place = [&] {
    qe_window_stack_rec recs[100];
    const int n = qe_get_window_stack(recs, 100, 0);
    for (int i = 0; i < n; ++i)
      if (recs[i].word[6] == window) return std::vector<int32_t>{recs[i].word[0], recs[i].word[1]};
    return std::vector<int32_t>{};
  };
  const std::vector<int32_t> before = place();
  ASSERT_EQ(before.size(), 2u);
  const std::string bmp = dir_.file("w.bmp");
  const auto r = photo({"-w=" + std::to_string(window), "-f=" + bmp});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const auto b = qe::test::read_file(bmp);
  ASSERT_GE(b.size(), 54u) << r.output;
  EXPECT_EQ(b[28], 24);
  EXPECT_GT(le32(b, 18), 0u);
  EXPECT_EQ(place(), before);
  qe_deinit_appl();
  unsetenv("QEDISPLAY");
}

}  // namespace
