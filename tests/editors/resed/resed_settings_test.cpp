// The designer's settings text, command line and recent-files list, without a
// server.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editors/resed/resed_dialogs.h"
#include "editors/resed/resed_files.h"
#include "editors/resed/resed_recent.h"
#include "editors/resed/resed_settings.h"
#include "editors/resed/resed_start.h"

using namespace qe::resed;

namespace {

Settings known_state() {
  Settings s;
  s.default_path = "/work/app";
  s.source_path = "/work/src";
  s.delete_x = 12, s.delete_y = 700;
  s.x = 10, s.y = 20, s.width = 640, s.height = 480;
  s.grid = 8;
  s.screen_width = 800, s.screen_height = 600;
  s.paths = {"/work/app", "/work/other"};
  s.show_windows = s.show_dialogs = true;
  return s;
}

TEST(ResedSettings, WriterKeepsTheLineOrder) {
  EXPECT_EQ(settings_text(known_state()),
            "DEFAULT:/work/app\nSOURCE:/work/src\nDELETE:12,700\nPLACEMENT:10,20,640,480\nGRID:8\n"
            "SCREEN:800,600\nPATH:/work/app\nPATH:/work/other\nWINDOW:on\nDIALOG:on\n");
  Settings s = known_state();
  s.maximized = true;
  s.show_info = s.show_pools = true;
  s.show_windows = false;
  const std::string text = settings_text(s);
  EXPECT_NE(text.find("\nSHOW_MAXIMIZED:PLACEMENT:10,20,640,480\n"), std::string::npos) << text;
  EXPECT_NE(text.find("INFO:on\nPOOL:on\nDIALOG:on\n"), std::string::npos) << text;
}

TEST(ResedSettings, WhatIsWrittenIsReadBack) {
  Settings s = known_state();
  s.maximized = true;
  const Settings r = settings_parse(settings_text(s));
  EXPECT_EQ(r.default_path, s.default_path);
  EXPECT_EQ(r.source_path, s.source_path);
  EXPECT_EQ(r.paths, s.paths);
  EXPECT_TRUE(r.maximized && r.has_placement);
  EXPECT_EQ(std::vector<long>({r.delete_x, r.delete_y, r.x, r.y, r.width, r.height, r.grid, r.screen_width,
                               r.screen_height}),
            std::vector<long>({12, 700, 10, 20, 640, 480, 8, 800, 600}));
}

TEST(ResedSettings, ReaderCases) {
  const std::string long_path = "/" + std::string(999, 'p');
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "PATH:" + long_path.substr(0, 998) + char('0' + i) + "\n";
  struct Case {
    const char* what;
    std::string text;
    bool maximized, windows, dialogs;
    long grid, width;
  } cases[] = {
      {"maximized", "SHOW_MAXIMIZED:PLACEMENT:0,0,800,600\nWINDOW:on\nDIALOG:on\n", true, true, true, 4, 800},
      {"collapsed", "PLACEMENT:1,2,300,200\nGRID:12\n", false, false, false, 12, 300},
      {"grid 0", "GRID:0\nWINDOW:on\n", false, true, false, 4, 0},
      {"negative grid", "GRID:-3\n", false, false, false, 4, 0},
      {"empty", "", false, false, false, 4, 0},
      {"no colons", "PLACEMENT 1 2 3 4\nGRID 9\n", false, false, false, 4, 0},
      {"keys inside lines", "xxDIALOG:onxxGRID:6\n", false, false, true, 6, 0},
      {"80 digits", "GRID:" + std::string(80, '9') + "\nPLACEMENT:1,1," + std::string(80, '7') + ",5\n", false, false,
       false, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings s = settings_parse(c.text);
    EXPECT_EQ(s.maximized, c.maximized);
    EXPECT_EQ(s.show_windows, c.windows);
    EXPECT_EQ(s.show_dialogs, c.dialogs);
    EXPECT_EQ(s.grid, c.grid);
    EXPECT_EQ(s.width, c.width);
  }
  // Recent files past the first 2,047 bytes all come back.
  const Settings s = settings_parse("GRID:4\n" + nine + "WINDOW:on\n");
  ASSERT_EQ(s.paths.size(), 9u);
  EXPECT_EQ(s.paths[8].back(), '8');
  EXPECT_EQ(s.paths[8].size(), 999u);
  EXPECT_TRUE(s.show_windows);
}

TEST(ResedSettings, ValuesAreCutToTheirLimits) {
  const Settings s = settings_parse("DEFAULT:" + std::string(5000, 'd') + "\rSOURCE:src\nPATH:" +
                                    std::string(5000, 'q') + "\n");
  EXPECT_EQ(s.default_path.size(), kPathMax);
  EXPECT_EQ(s.source_path, "src");
  ASSERT_EQ(s.paths.size(), 1u);
  EXPECT_EQ(s.paths[0].size(), kPathMax);
}

TEST(ResedSettings, NumbersOfALine) {
  const std::string text = "DELETE:-5,17\nX:1";
  size_t at = 1;
  EXPECT_EQ(settings_read_number(text, at), -5);
  EXPECT_EQ(settings_read_number(text, at), 17);
  // The line end stays: further numbers are 0.
  EXPECT_EQ(settings_read_number(text, at), 0);
  EXPECT_EQ(text[at], '\n');
}

// Random bytes and mutated settings never crash the reader and keep the grid usable.
TEST(ResedSettings, ReaderSurvivesAnyBytes) {
  std::mt19937 random(155);
  const std::string base = settings_text(known_state());
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < edits; ++i) {
      const size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: text.insert(at, 1, static_cast<char>(random() % 256)); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = static_cast<char>(random() % 256); break;
      }
    }
    if (round % 10 == 0) {
      text.resize(random() % 400);
      for (char& c : text) c = static_cast<char>(random() % 256);
    }
    const Settings s = settings_parse(text);
    EXPECT_GE(s.grid, 1);
    for (const std::string& p : s.paths) EXPECT_LE(p.size(), kPathMax);
  }
}

std::vector<char*> args(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  return out;
}

TEST(ResedCommandLine, Options) {
  struct Case {
    std::vector<std::string> words;
    bool usage, placed;
    long kx, ky, kw;
    std::string path;
  } cases[] = {
      {{"QeResEd", "-?"}, true, false, 0, 0, -1, ""},
      {{"QeResEd", "a", "-?"}, true, false, 0, 0, -1, "a"},
      {{"-?"}, true, false, 0, 0, -1, ""},
      {{"QeResEd", "-kx=10", "-ky=20"}, false, true, 10, 20, -1, ""},
      {{"QeResEd", "-kx:10", "first", "-kw=300", "second", "-zz"}, false, false, 10, 0, 300, "second"},
      {{"QeResEd", "-kx", "-ky"}, false, true, 0, 0, -1, ""},
  };
  for (Case& c : cases) {
    std::vector<char*> argv = args(c.words);
    const Options o = parse_options(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(c.words.back());
    EXPECT_EQ(o.usage, c.usage);
    EXPECT_EQ(o.has_kx && o.has_ky, c.placed);
    EXPECT_EQ(o.kx, c.kx);
    EXPECT_EQ(o.ky, c.ky);
    EXPECT_EQ(o.kw, c.kw);
    EXPECT_EQ(o.path, c.path);
  }
}

TEST(ResedCommandLine, ResourceFileOfAPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"demo", "demo.rsc"},           {"demo.rsc", "demo.rsc"},       {"dir/demo.RSC", "dir/demo.rsc"},
      {"a.b/demo", "a.b/demo.rsc"},   {"demo.rsc.rsc", "demo.rsc.rsc"}, {"my.demo", "my.demo.rsc"},
      {"-lead name", "-lead name.rsc"},
  };
  for (const auto& [path, file] : cases) EXPECT_EQ(command_rsc_file(path), file) << path;
}

TEST(ResedPaths, ComparisonsAndParts) {
  EXPECT_EQ(path_compare("a\\b/C", "a/b\\C"), 0);
  EXPECT_NE(path_compare("a/b", "a/B"), 0);
  EXPECT_EQ(name_compare("NeW", "new"), 0);
  for (const char* name : {"new", "NEW", "New"}) EXPECT_TRUE(is_unsaved_name(name)) << name;
  for (const char* name : {"new1", "dir/new", ""}) EXPECT_FALSE(is_unsaved_name(name)) << name;
  EXPECT_EQ(strip_rsc_ending("a/b.RSC"), "a/b");
  EXPECT_EQ(strip_rsc_ending(".rsc"), ".rsc");
  EXPECT_EQ(directory_of("a/b"), "a");
  EXPECT_EQ(directory_of("b"), "");
}

TEST(ResedRecentFiles, NewestFirstEachOnceNineShown) {
  RecentFiles list;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(recent_enter(list, true, "/p/f" + std::to_string(i), "/opt/s9"));
  ASSERT_EQ(list.entries.size(), 9u);
  EXPECT_EQ(list.entries.front().path, "/p/f9");
  EXPECT_EQ(list.entries.back().path, "/p/f1");
  recent_enter(list, true, "/p/f5", "/opt/s9");
  ASSERT_EQ(list.entries.size(), 9u);
  EXPECT_EQ(list.entries[0].path, "/p/f5");
  EXPECT_EQ(std::count_if(list.entries.begin(), list.entries.end(), [](auto& e) { return e.path == "/p/f5"; }), 1);
  // Read from the settings: appended, and refused once nine are shown.
  EXPECT_FALSE(recent_enter(list, false, "/p/f0", "/opt/s9"));
  EXPECT_EQ(recent_menu_text(2, "/p/x"), "3  /p/x");
}

TEST(ResedRecentFiles, RefusedPaths) {
  RecentFiles list;
  const char* refused[] = {"/x/SARVINT9/TMP/ARCHIVE/a", "C:\\SARVINT9\\TMP\\ARCHIVE\\b", "/opt/s9/TMP/ARCHIVE/c", ""};
  for (const char* p : refused) EXPECT_FALSE(recent_enter(list, true, p, "/opt/s9/")) << p;
  EXPECT_TRUE(list.entries.empty());
  list.suppress = 1;
  EXPECT_FALSE(recent_enter(list, true, "/ok", ""));
  list.suppress = 0;
  EXPECT_TRUE(recent_enter(list, true, "dir\\name\r\nrest", ""));
  EXPECT_EQ(list.entries[0].path, "dir/name");
}

TEST(ResedDialogs, GridAndScreenValues) {
  EXPECT_EQ(grid_value_of("12", 4), 12);
  EXPECT_EQ(grid_value_of("0", 8), 8);
  EXPECT_EQ(grid_value_of("", 8), 8);
  EXPECT_EQ(screen_preset_of(800, 600), 2);
  EXPECT_EQ(screen_preset_of(800, 601), 0);
  long w = 0, h = 0;
  EXPECT_TRUE(screen_preset_size(4, &w, &h));
  EXPECT_EQ(w * 10000 + h, 1280L * 10000 + 1024);
  EXPECT_FALSE(screen_preset_size(0, &w, &h));
}

}  // namespace
