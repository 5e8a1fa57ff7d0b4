// Pictures and vector objects handed to QeBitmap and QeVecEdit: stand-in
// programs first on PATH log their arguments and change or keep the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editors/shared/pools/pool_tools.h"
#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/support/fixtures.h"

using namespace qe::pools;
using Bytes = std::vector<unsigned char>;

namespace {

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directories(dir_.path() + "/bin");
    ::setenv("USER_PATH", (dir_.path() + "/home").c_str(), 1);
    ::setenv("PATH", (dir_.path() + "/bin:" + path_).c_str(), 1);
    ::setenv("TOOL_LOG", dir_.file("log").c_str(), 1);
    char user[QE_USER_PATH_BUFFER] = {};
    ASSERT_GT(qe_get_sarvint9_user_pathA(user), 0);
    user_ = user;
  }
  void TearDown() override {
    ::setenv("PATH", path_.c_str(), 1);
    ::unsetenv("USER_PATH");
    ::unsetenv("TOOL_ACTION");
  }
  // A stand-in program: each argument on a line of the log, then `action` on the file ($1 or -temp=).
  void tool(const char* name, const std::string& body) {
    const std::string path = dir_.file(std::string("bin/") + name);
    ASSERT_TRUE(qe::test::write_file(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"$TOOL_LOG\"; done\n" + body));
    ::chmod(path.c_str(), 0755);
  }
  std::vector<std::string> log() const { return qe::test::read_lines(dir_.file("log")); }
  std::vector<std::string> temp_files() const {
    std::vector<std::string> out;
    for (const auto& d : {user_ + "/TMP", user_})
      if (std::filesystem::exists(d))
        for (const auto& e : std::filesystem::directory_iterator(d))
          if (e.is_regular_file()) out.push_back(e.path().string());
    return out;
  }

  qe::test::TempDir dir_;
  std::string path_, user_;
};

TEST(ToolNames, KeepOnlySafeCharactersAndQuoteWhole) {
  EXPECT_EQ(temp_name_part("a b/../c"), "a_b____c");
  EXPECT_EQ(temp_name_part("Pic-1_x"), "Pic-1_x");
  EXPECT_EQ(temp_name_part("\"$(rm)\""), "___rm__");
  EXPECT_EQ(temp_name_part(std::string(100, 'x').c_str()).size(), 63u);
  EXPECT_EQ(bitmap_tool_command("/t/a.bmp", "a b", true), "QeBitmap \"/t/a.bmp\" \"-T=a b\" \"-creat\"");
  EXPECT_EQ(bitmap_tool_command("/t/a.bmp", "x\"y", false), "QeBitmap \"/t/a.bmp\" \"-T=xy\"");
}

TEST_F(ToolTest, BitmapToolGetsTheFileTheWholeNameAndCreat) {
  // The tool saves a same-size picture: one byte differs, within the same second.
  tool("QeBitmap", "printf 'Z' | dd of=\"$1\" bs=1 seek=60 conv=notrunc 2>/dev/null\n");
  Bytes bmp = qe::test::bmp24(4, 4, 7);
  auto* block = static_cast<uint8_t*>(qe_malloc(static_cast<long>(bmp.size())));
  std::memcpy(block, bmp.data(), bmp.size());
  long size = static_cast<long>(bmp.size());
  void* out = edit_with_bitmap_tool("a b/../c", block, &size, true);
  const std::vector<std::string> args = log();
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], user_ + "/TMP/a_b____c" + std::to_string(getpid()) + ".bmp");
  EXPECT_EQ(args[1], "-T=a b/../c");
  EXPECT_EQ(args[2], "-creat");
  ASSERT_EQ(out, block);
  EXPECT_EQ(size, static_cast<long>(bmp.size()));
  EXPECT_EQ(static_cast<uint8_t*>(out)[60], 'Z');
  qe_free(out);
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(ToolTest, BitmapToolWithoutSaveOrWithALargerPicture) {
  tool("QeBitmap", "[ \"$TOOL_ACTION\" = grow ] && printf 'MORE' >> \"$1\"\nexit 0\n");
  Bytes bmp = qe::test::bmp24(4, 4, 7);
  for (const char* action : {"keep", "grow"}) {
    ::setenv("TOOL_ACTION", action, 1);
    auto* block = static_cast<uint8_t*>(qe_malloc(static_cast<long>(bmp.size())));
    std::memcpy(block, bmp.data(), bmp.size());
    long size = static_cast<long>(bmp.size());
    void* out = edit_with_bitmap_tool("pic", block, &size, false);
    const bool grow = std::strcmp(action, "grow") == 0;
    EXPECT_EQ(size, static_cast<long>(bmp.size()) + (grow ? 4 : 0)) << action;
    EXPECT_EQ(std::memcmp(out, bmp.data(), bmp.size()), 0) << action;
    if (!grow) EXPECT_EQ(out, block);
    qe_free(out);
  }
  EXPECT_TRUE(temp_files().empty());
}

// A 52-byte vector-object header with flags word 24 and background word 48.
Bytes vector_image(uint8_t flags) {
  Bytes b(80, 0);
  b[0] = 1;
  b[24] = flags;
  return b;
}

TEST_F(ToolTest, VectorEditorGetsABackgroundRecordAndUnsavedIsNoChange) {
  tool("QeVecEdit", "f=\"${1#-temp=}\"; cp \"$f\" \"$TOOL_LOG.sent\"\n[ \"$TOOL_ACTION\" = save ] && printf 'X' >> \"$f\"\nexit 0\n");
  const Bytes image = vector_image(0);
  long size = static_cast<long>(image.size());
  EXPECT_EQ(edit_with_vector_editor(-1, -1, image.data(), &size), nullptr);
  EXPECT_EQ(size, static_cast<long>(image.size()));
  const std::vector<std::string> args = log();
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], "-temp=" + user_ + "/temp" + std::to_string(getpid()) + ".qvo");
  const Bytes sent = qe::test::read_file(dir_.file("log.sent"));
  ASSERT_EQ(sent.size(), image.size() + 28);
  EXPECT_EQ(sent[24] & 1, 1);
  EXPECT_EQ(sent[48], 0);
  EXPECT_EQ(sent[image.size()], 254);
  EXPECT_TRUE(temp_files().empty());

  // A file that carries a background gets none added; a save is taken.
  ::setenv("TOOL_ACTION", "save", 1);
  const Bytes with = vector_image(1);
  size = static_cast<long>(with.size());
  void* out = edit_with_vector_editor(-1, -1, with.data(), &size);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(size, static_cast<long>(with.size()) + 1);
  EXPECT_EQ(static_cast<uint8_t*>(out)[with.size()], 'X');
  qe_free(out);
  EXPECT_TRUE(temp_files().empty());
}

}  // namespace
