// Opening archive entries by type with stand-in programs first on PATH: each
// records its arguments and the files beside its first one when it starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/tools/QeArchive/qez_support.h"
#include "tools/QeArchive/open_by_type.h"

namespace qe::test {
namespace {

// Writes "<program>" to $OPEN_LOG/<n>.started, with its arguments and the
// directory listing of its first argument's directory.
constexpr const char* kStandIn = R"sh(#!/bin/sh
{ echo "$(basename "$0")"; for a in "$@"; do echo "$a"; done; echo --; ls "$(dirname "$1")"; } > "$OPEN_LOG/run.tmp"
n=0
while [ -e "$OPEN_LOG/$n.started" ]; do n=$((n + 1)); done
mv "$OPEN_LOG/run.tmp" "$OPEN_LOG/$n.started"
)sh";

class OpenByType : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"PATH", "USER_PATH"}) saved_[v] = std::getenv(v) ? std::getenv(v) : "";
    std::filesystem::create_directories(dir_.file("bin"));
    std::filesystem::create_directories(dir_.file("log"));
    for (const char* p : {"QeWrite", "QeDesign", "QeResEd", "xdg-open"}) {
      write_file(dir_.file(std::string("bin/") + p), std::string(kStandIn));
      chmod(dir_.file(std::string("bin/") + p).c_str(), 0700);
    }
    setenv("PATH", (dir_.file("bin") + ":" + saved_["PATH"]).c_str(), 1);
    setenv("USER_PATH", dir_.file("user").c_str(), 1);
    setenv("OPEN_LOG", dir_.file("log").c_str(), 1);
    std::filesystem::create_directories(dir_.file("src"));
    // Root files first: the records after a directory record lie in it.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"notes.txt", "some notes\n"}, {"qe.conf", std::string(19000, 'c')}, {"small.conf", "c"},
        {"doc.pdf", "%PDF"},           {"say\"x.txt", "q"},                  {"res", ""},
        {"form.rsc", "rsc"},           {"form.txt", "t"},                    {"form.def", "d"},
        {"form.hin", "h"},             {"other.txt", "o"}};
    std::vector<Item> items;
    for (const auto& [name, content] : files) {
      if (name == "res") {
        items.push_back({name, ""});
        continue;
      }
      const std::string source = dir_.file("src/" + std::to_string(items.size()));
      write_file(source, content);
      items.push_back({name, source});
    }
    ArchiveSettings s;
    ASSERT_EQ(write_archive(s, archive_named(dir_.file("a.qez")), items), int(items.size()));
    ASSERT_TRUE(archive_open(s, dir_.file("a.qez"), &opened_));
    directory_ = open_directory();
    ASSERT_EQ(directory_.rfind(dir_.file("user/"), 0), 0u) << directory_;
    ASSERT_TRUE(directory_.ends_with("/TMP/ARCHIVE")) << directory_;
    ASSERT_TRUE(std::filesystem::is_directory(directory_));
  }
  void TearDown() override {
    for (const auto& [k, v] : saved_) setenv(k.c_str(), v.c_str(), 1);
    unsetenv("OPEN_LOG");
  }
  // Opens the entry of this path; the started program's record.
  std::vector<std::string> open(const std::string& path, int* result = nullptr) {
    for (int i = 0; i < int(opened_.table.entries.size()); ++i)
      if (path == opened_.table.entries[size_t(i)].path) {
        const int r = open_by_type(settings_, dir_.file("a.qez"), directory_, opened_.table.entries, i);
        if (result) *result = r;
        if (r < 0) return {};
        return started(runs_++);
      }
    ADD_FAILURE() << "no entry " << path;
    return {};
  }
  // The record of the n-th start; waits a few seconds at most, as a safety net.
  std::vector<std::string> started(int n) {
    const std::string log = dir_.file("log/" + std::to_string(n) + ".started");
    for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return read_lines(log);
  }

  TempDir dir_;
  std::map<std::string, std::string> saved_;
  ArchiveOpened opened_;
  std::string directory_;
  RecordingUi ui_;
  ArchiveSettings settings_{.ui = &ui_};
  int runs_ = 0;
};

TEST_F(OpenByType, EachTypeStartsItsProgramWithTheExtractedFile) {
  struct Case {
    const char* entry;
    const char* program;
  } cases[] = {{"notes.txt", "QeWrite"},
               {"qe.conf", "QeDesign"},
               {"small.conf", "QeWrite"},  // a design file has its size
               {"doc.pdf", "xdg-open"}};
  for (const Case& c : cases) {
    const std::vector<std::string> run = open(c.entry);
    ASSERT_GE(run.size(), 3u) << c.entry;
    EXPECT_EQ(run[0], c.program);
    EXPECT_EQ(run[1], directory_ + "/" + c.entry);  // one argument
    EXPECT_EQ(run[2], "--");
  }
  EXPECT_EQ(read_file(directory_ + "/notes.txt"), text_bytes("some notes\n"));
}

TEST_F(OpenByType, ResourceFindsItsCompanionsThere) {
  const std::vector<std::string> run = open("res/form.rsc");
  ASSERT_GE(run.size(), 3u);
  EXPECT_EQ(run[0], "QeResEd");
  EXPECT_EQ(run[1], directory_ + "/form.rsc");
  const std::vector<std::string> beside(run.begin() + 3, run.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"form.def", "form.hin", "form.rsc", "form.txt"}));
}

TEST_F(OpenByType, NameWithAQuoteStartsNothing) {
  int result = 0;
  EXPECT_TRUE(open("say\"x.txt", &result).empty());
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(ui_.reported(ArchiveText::open_refused));
  EXPECT_FALSE(std::filesystem::exists(directory_ + "/say\"x.txt"));
  EXPECT_EQ(open_command("/tmp", "a\".txt", 1), "");
  EXPECT_EQ(open_command("/t\"mp", "a.txt", 1), "");
}

TEST(OpenCommand, TypeTable) {
  struct Case {
    const char* name;
    int32_t size;
    const char* command;
  } cases[] = {
      {"i.ico", 1, "QeIconEd \"/d/i.ico\""},     {"p.png", 1, "QeBitmap \"/d/p.png\""},
      {"f.qef", 1, "QeShowFont \"/d/f.qef\""},   {"x.qes", 1, "QeArchive \"/d/x.qes\""},
      {"m.mpeg", 1, "xdg-open \"/d/m.mpeg\""},   {"v.qvo", 1, "QeVecEdit \"/d/v.qvo\""},
      {"P.PNG", 1, "QeWrite \"/d/P.PNG\""},      {"a.CONF", 19000, "QeDesign \"/d/a.CONF\""},
      {"a.conf.bak", 19000, "QeDesign \"/d/a.conf.bak\""}, {"noext", 19000, "QeWrite \"/d/noext\""},
  };
  for (const Case& c : cases) EXPECT_EQ(open_command("/d", c.name, c.size), c.command) << c.name;
}

}  // namespace
}  // namespace qe::test
