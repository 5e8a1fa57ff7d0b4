// Client resource requests against a real server, the absolute paths they
// send and the installation directory.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/resources/resources.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/transport/transport.h"
#include "tests/server/objects/rsc_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/deflate.h"
#include "tests/support/fixtures.h"

namespace {

using qe::test::AreaView;
using qe::test::RscFixture;
using qe::test::ServerGuard;

std::vector<uint8_t> gzip(const std::vector<uint8_t>& in) { return qe::test::zlib_deflate(in, 9, 31); }

TEST(ResourcePaths, RelativePathsGetTheCurrentDirectory) {
  qe::test::TempDir dir;
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  char real[4096];
  ASSERT_NE(getcwd(real, sizeof real), nullptr);
  struct Case {
    const char* in;
    std::string want;
  };
  const Case cases[] = {
      {"form.rsc", std::string(real) + "/form.rsc"},
      {"sub/form", std::string(real) + "/sub/form"},
      {"/x/form.rsc", "/x/form.rsc"},
      {"\\x\\form", "\\x\\form"},
      {"C:/work/form.rsc", "C:/work/form.rsc"},
  };
  for (const Case& c : cases) EXPECT_EQ(qe::absolute_rsc_path(c.in), c.want) << c.in;
  ASSERT_EQ(chdir(saved), 0);
}

TEST(ResourcePaths, InstallationDirectoryFromSarvint9) {
  qe::test::TempDir dir;
  setenv("SARVINT9", (dir.path() + "/").c_str(), 1);
  char buffer[2000];
  ASSERT_EQ(qe_get_rscpath(buffer), 0);
  EXPECT_EQ(std::string(buffer), dir.path());
  qe_wchar wide[2000];
  ASSERT_EQ(qe_get_sarvint9_pathW(wide), 0);
  EXPECT_EQ(wide[0], u'/');
  unsetenv("SARVINT9");
}

class ResourceClient : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = qe::test::unique_display("rc");
    server_ = std::make_unique<ServerGuard>(display_);
    AreaView ready;
    ASSERT_TRUE(ready.open(display_));
    setenv("QEDISPLAY", display_.c_str(), 1);
    words_ = {"rsctest"};
    for (auto& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
    ASSERT_GE(qe_init_appl(1, argv_.data()), 1);
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
  }
  void TearDown() override {
    qe_deinit_appl();
    qe::reset_rsc_state();
    unsetenv("QEDISPLAY");
    EXPECT_EQ(chdir(saved_cwd_), 0);
  }
  void put(const std::string& base, const RscFixture& f) {
    ASSERT_TRUE(qe::test::write_file(dir_.file(base + ".rsc"), f.rsc));
    ASSERT_TRUE(qe::test::write_file(dir_.file(base + ".txt"), f.txt));
    ASSERT_TRUE(qe::test::write_file(dir_.file(base + ".def"), f.def));
    ASSERT_TRUE(qe::test::write_file(dir_.file(base + ".hin"), f.hin));
  }

  std::string display_;
  std::unique_ptr<ServerGuard> server_;
  std::vector<std::string> words_;
  std::vector<char*> argv_;
  qe::test::TempDir dir_;
  char saved_cwd_[4096];
  char cwd_[4096];
};

TEST_F(ResourceClient, LoadChangeSaveAndFreeFromAWorkingDirectory) {
  put("form", qe::test::make_rsc_fixture());
  int id = qe_rs_loadA("form.rsc");
  ASSERT_GE(id, 0);
  char name[2048];
  ASSERT_GE(qe_get_rsc_string(id, name), 0);
  EXPECT_EQ(std::string(name), std::string(cwd_) + "/form");  // the server saw the absolute path
  EXPECT_EQ(qe_rs_name(), id);

  // The current resource again: nothing is queued or sent.
  int32_t queued = qe_queue_alloc(0);
  EXPECT_EQ(qe__rs_change(id), id);
  EXPECT_EQ(qe_queue_alloc(0), queued);

  EXPECT_EQ(qe_rs_saveA("copy"), 0);
  EXPECT_EQ(access(dir_.file("copy.rsc").c_str(), R_OK), 0);
  EXPECT_EQ(access(dir_.file("copy.hin").c_str(), R_OK), 0);
  int second = qe_rs_loadA("copy");
  ASSERT_GE(second, 0);
  EXPECT_NE(second, id);
  EXPECT_EQ(qe__rs_change(id), id);
  EXPECT_EQ(qe_rs_name(), id);

  EXPECT_EQ(qe_rs_free(id), 1);
  EXPECT_EQ(qe_rs_name(), -1);  // asked of the server again: no window chooses one
  EXPECT_EQ(qe_rs_free(second), 1);
  const int action = qe_error_action(QE_ERROR_NOTE, nullptr);  // no box waits for an answer
  EXPECT_EQ(qe_rs_loadA("missing.rsc"), -1);
  qe_error_action(action, nullptr);
}

TEST_F(ResourceClient, LoadFromMemoryInChunksPlainAndPacked) {
  RscFixture f = qe::test::make_rsc_fixture();
  put("disk", f);
  // Large enough to travel in several chunks: a long dialogue text, and
  // bytes behind the last block of the .rsc (which readers ignore).
  std::u16string dialogue = u"#0#\r\n";
  for (int i = 0; i < 3000; ++i) dialogue += u"line of dialogue\r\n";
  std::vector<uint8_t> hin = f.hin;
  qe::test::fixture_detail::utf16(hin, dialogue);
  std::vector<uint8_t> rsc = f.rsc;
  rsc.resize(rsc.size() + 20000, 0);
  std::vector<uint8_t> packed = gzip(rsc);
  ASSERT_LT(packed.size(), rsc.size());

  int32_t nr = static_cast<int32_t>(rsc.size()), nt = static_cast<int32_t>(f.txt.size()),
          nh = static_cast<int32_t>(hin.size());
  int plain = qe_rs_load_ext("plain", 0, QE_RS_LOAD_MEMORY, nr, nt, nh, 0, 0, 0, rsc.data(), f.txt.data(), hin.data());
  ASSERT_GE(plain, 0);
  EXPECT_EQ(qe_rs_saveA("plain_saved"), 0);
  int gz = qe_rs_load_ext("packed", 0, QE_RS_LOAD_MEMORY, nr, nt, nh, static_cast<int32_t>(packed.size()), 0, 0,
                          packed.data(), f.txt.data(), hin.data());
  ASSERT_GE(gz, 0);
  EXPECT_EQ(qe_rs_saveA("packed_saved"), 0);
  int disk = qe_rs_loadA("disk");
  ASSERT_GE(disk, 0);
  EXPECT_EQ(qe_rs_saveA("disk_saved"), 0);
  std::vector<unsigned char> from_disk = qe::test::read_file(dir_.file("disk_saved.rsc"));
  EXPECT_FALSE(from_disk.empty());
  EXPECT_EQ(qe::test::read_file(dir_.file("plain_saved.rsc")), from_disk);
  EXPECT_EQ(qe::test::read_file(dir_.file("packed_saved.rsc")), from_disk);
  EXPECT_GT(qe::test::read_file(dir_.file("plain_saved.hin")).size(), 3000u * 36);
  EXPECT_TRUE(server_->running());
}

}  // namespace
