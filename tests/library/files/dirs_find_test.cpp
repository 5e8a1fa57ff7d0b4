// The single-entry search (FindFirstFileX, FindNextFileX, FindCloseX) over a
// folder made for it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "library/connection/last_error.h"
#include "library/files/dirs.h"
#include "library/files/files.h"
#include "library/files/files_internal.h"
#include "tests/support/fixtures.h"

using qe::test::TempDir;
using qe::test::write_file;

namespace {

std::u16string W(const std::string& utf8) { return qe::wide_from_native(utf8).value(); }
std::string N(const qe_wchar* text) { return qe::utf8_from_utf16(text).value(); }

struct Found {
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t written = 0;  // 100-ns ticks since 1601
};

uint64_t ticks(const qe_find_time& t) { return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime; }

// Every entry of one search, by name, in the order given; the last error
// after the search.
struct Result {
  std::vector<std::string> order;
  std::map<std::string, Found> found;
  int32_t error = 0;
};

Result search(const std::u16string& path) {
  Result r;
  qe_find_data data;
  void* h = FindFirstFileX(path.c_str(), &data);
  if (h == QE_FIND_INVALID) {
    r.error = qe_get_last_error();
    return r;
  }
  do {
    const std::string name = N(data.cFileName);
    r.order.push_back(name);
    r.found[name] = {data.dwFileAttributes, uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow,
                     ticks(data.ftLastWriteTime)};
    EXPECT_EQ(data.cAlternateFileName[0], 0);
    EXPECT_EQ(ticks(data.ftCreationTime), ticks(data.ftLastWriteTime));
  } while (FindNextFileX(h, &data));
  r.error = qe_get_last_error();
  EXPECT_EQ(FindCloseX(h), 1);
  return r;
}

class FindFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_file(dir_.file("a.txt"), "12345"));
    ASSERT_TRUE(write_file(dir_.file("B.TXT"), ""));
    ASSERT_TRUE(write_file(dir_.file("c.log"), "x"));
    ASSERT_TRUE(write_file(dir_.file("noext"), "y"));
    ASSERT_TRUE(write_file(dir_.file("Grüße.txt"), "z"));
    ASSERT_EQ(::mkdir(dir_.file("sub.txt").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir_.file("sub").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(dir_.file("sub/inner.txt"), ""));
    ASSERT_EQ(::chmod(dir_.file("c.log").c_str(), 0400), 0);
    // Past 4 GiB: the size needs its high word (sparse, nothing written).
    ASSERT_TRUE(write_file(dir_.file("big.bin"), ""));
    ASSERT_EQ(::truncate(dir_.file("big.bin").c_str(), kBig), 0);
    // 2020-01-02 03:04:05.5 UTC.
    const timespec times[2] = {{1577934245, 500000000}, {1577934245, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir_.file("a.txt").c_str(), times, 0), 0);
  }
  std::u16string at(const std::string& rest) { return W(dir_.path() + "/" + rest); }

  static constexpr off_t kBig = (off_t{5} << 30) + 7;
  TempDir dir_;
};

TEST_F(FindFiles, PatternsSelectDirectoriesAndFilesAlike) {
  using Names = std::vector<std::string>;
  const Names all = {"a.txt", "B.TXT", "c.log", "noext", "Grüße.txt", "sub.txt", "sub", "big.bin"};
  const struct {
    std::string pattern;
    Names names;
  } cases[] = {
      {"*", all},
      {"*.*", all},
      {"*.txt", {"a.txt", "B.TXT", "Grüße.txt", "sub.txt"}},
      {"*.TXT", {"a.txt", "B.TXT", "Grüße.txt", "sub.txt"}},
      {"?.log", {"c.log"}},
      {"a.txt", {"a.txt"}},
      {"sub", {"sub"}},
      {"none*", {}},
      {"grüße.*", {"Grüße.txt"}},
  };
  for (const auto& c : cases) {
    const Result r = search(at(c.pattern));
    Names got;
    for (const auto& [name, f] : r.found) got.push_back(name);
    Names want = c.names;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.pattern;
    EXPECT_EQ(r.order.size(), got.size()) << c.pattern << ": each entry once";
    EXPECT_EQ(r.error, want.empty() ? QE_ERR_FILE_NOT_FOUND : QE_ERR_NO_MORE_FILES) << c.pattern;
  }
}

TEST_F(FindFiles, RecordsCarryKindSizeAndTime) {
  const Result r = search(at("*"));
  // Directories come first.
  ASSERT_GE(r.order.size(), 2u);
  std::vector<std::string> first(r.order.begin(), r.order.begin() + 2);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"sub", "sub.txt"}));
  const struct {
    std::string name;
    uint32_t attributes;
    uint64_t size;
  } cases[] = {
      {"a.txt", QE_FIND_ATTRIBUTE_NORMAL, 5},
      {"B.TXT", QE_FIND_ATTRIBUTE_NORMAL, 0},
      {"c.log", QE_FIND_ATTRIBUTE_READONLY, 1},
      {"sub", QE_FIND_ATTRIBUTE_DIRECTORY, 0},
      {"big.bin", QE_FIND_ATTRIBUTE_NORMAL, static_cast<uint64_t>(kBig)},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(r.found.count(c.name)) << c.name;
    const Found& f = r.found.at(c.name);
    EXPECT_EQ(f.attributes, c.attributes) << c.name;
    if (c.attributes != QE_FIND_ATTRIBUTE_DIRECTORY) {
      EXPECT_EQ(f.size, c.size) << c.name;
    }
  }
  // (1577934245 + 11644473600) s and 0.5 s in 100-ns ticks.
  EXPECT_EQ(r.found.at("a.txt").written, 132224078455000000u);
}

TEST_F(FindFiles, PathsInEveryFormAndTheirFailures) {
  const std::string back = dir_.path() + "\\sub\\*.txt";
  EXPECT_EQ(search(W(back)).order, std::vector<std::string>{"inner.txt"});
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  ASSERT_EQ(::chdir(dir_.file("sub").c_str()), 0);
  EXPECT_EQ(search(u"*").order, std::vector<std::string>{"inner.txt"}) << "no directory: the current one";
  ASSERT_EQ(::chdir(cwd), 0);

  const struct {
    std::u16string path;
    int32_t error;
  } failures[] = {
      {at("none*"), QE_ERR_FILE_NOT_FOUND},
      {at(""), QE_ERR_FILE_NOT_FOUND},
      {at("missing/*"), QE_ERR_PATH_NOT_FOUND},
      {at("a.txt/*"), QE_ERR_PATH_NOT_FOUND},
  };
  for (const auto& f : failures) {
    qe_find_data data;
    EXPECT_EQ(FindFirstFileX(f.path.c_str(), &data), QE_FIND_INVALID) << N(f.path.c_str());
    EXPECT_EQ(qe_get_last_error(), f.error) << N(f.path.c_str());
  }
  qe_find_data data;
  EXPECT_EQ(FindFirstFileX(nullptr, &data), QE_FIND_INVALID);
  EXPECT_EQ(FindFirstFileX(at("*").c_str(), nullptr), QE_FIND_INVALID);
}

TEST_F(FindFiles, OnlyOpenSearchesAreFollowed) {
  qe_find_data data;
  void* h = FindFirstFileX(at("*").c_str(), &data);
  ASSERT_NE(h, QE_FIND_INVALID);
  EXPECT_EQ(FindNextFileX(h, nullptr), 0);
  EXPECT_EQ(FindCloseX(h), 1);
  int local = 0;
  for (void* stale : {h, static_cast<void*>(&local), QE_FIND_INVALID, static_cast<void*>(nullptr)}) {
    EXPECT_EQ(FindNextFileX(stale, &data), 0);
    EXPECT_EQ(qe_get_last_error(), QE_ERR_INVALID_HANDLE);
    EXPECT_EQ(FindCloseX(stale), 0);
  }
}

}  // namespace
