// QeVecEdit's command line, key table and zoom slider, the work-file rule,
// the list-wide moves and the BMP cropping, without a server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_main.h"
#include "editors/vecedit/vecedit_render.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_view.h"
#include "library/Sarvint9.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/support/fixtures.h"
#include "tests/editors/vecedit/bmp24.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

CommandLine parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  static std::string program = "QeVecEdit";
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(VecEditCommandLine, ArgumentsAsTabled) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    bool temp, show, placed;
  };
  const Case cases[] = {
      {{"a.qvo", "b.qvo"}, "b.qvo", false, false, false},
      {{"-temp=\"/u/temp7.qvo\""}, "/u/temp7.qvo", true, false, false},
      {{"-temp=/u/temp 7.qvo"}, "/u/temp 7.qvo", true, false, false},
      {{"-temp="}, "", true, false, false},
      {{"-temp=\""}, "", true, false, false},
      {{"-size", "x.qvo"}, "x.qvo", false, true, false},
      {{"-s"}, "", false, true, false},
      {{"-dm=3", "-rs=4", "-q", "x.qvo"}, "x.qvo", false, false, false},
      {{"-x=10", "-y=20", "-w=600", "-h=400"}, "", false, false, true},
      {{"-x=10", "-y=20", "-w=600"}, "", false, false, false},
      {{"-x=10", "-y=20", "-w=600", "x.qvo"}, "x.qvo", false, false, false},
  };
  for (const Case& c : cases) {
    const CommandLine cl = parse(c.args);
    const std::string label = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(cl.file, c.file) << label;
    EXPECT_EQ(cl.temp, c.temp) << label;
    EXPECT_EQ(cl.show, c.show) << label;
    EXPECT_EQ(cl.placed, c.placed) << label;
  }
  const CommandLine placed = parse({"-x=10", "-y=20", "-w=600", "-h=400"});
  EXPECT_EQ(placed.x, 10);
  EXPECT_EQ(placed.y, 20);
  EXPECT_EQ(placed.w, 600);
  EXPECT_EQ(placed.h, 400);
  // 300 characters and quotes inside pass unchanged.
  const std::string longer(300, 'n');
  EXPECT_EQ(parse({"-temp=\"" + longer + "\""}).file, longer);
  EXPECT_EQ(parse({"-temp=a\"b"}).file, "a\"b");
}

TEST(VecEditCommandLine, KeysBecomeCommands) {
  struct Case {
    int object, key, event;
  };
  const Case cases[] = {{847, 127, -26}, {135, 127, 135}, {0, 127, 27},     {0, 26, 57},     {0, 0x2005A, 58},
                        {0, 25, 58},     {0, 3, 24},      {0, 0x2001C, 24}, {0, 24, 23},     {0, 0x4007F, 23},
                        {0, 22, 25},     {0, 0x4001C, 25}, {0, 'a', -26}};
  for (const Case& c : cases) EXPECT_EQ(translate_key(-26, c.object, c.key), c.event) << c.key;
  EXPECT_EQ(translate_key(7, 0, 26), 7);
}

TEST(VecEditElementList, ReturnOrDoubleClickMakesTheLineCurrent) {
  struct Case {
    const char* what;
    int line, key, doubleclick, group_edit, current;
  };
  const Case cases[] = {
      {"a shape goes to its figure's start", 1, 13, 0, -1, 0},
      {"a start stays", 0, 13, 0, -1, 0},
      {"a double click", 1, 0, 1, -1, 0},
      {"another key", 1, 'a', 0, -1, -1},
      {"a group start", 2, 13, 0, -1, 2},
      {"a member of a group", 5, 13, 0, -1, -1},
      {"a member of the group being edited", 5, 13, 0, 4, 4},
      {"a text keeps its line", 8, 13, 0, -1, 8},
      {"beyond the list", 99, 13, 0, -1, -1},
      {"before the list", -1, 13, 0, -1, -1},
  };
  for (const Case& c : cases) {
    List list({el(kPos, 0, 0), el(kRect, 5, 5), el(kGroupStart, 10, 10), el(kSurroundingBox, 20, 20), el(kPos, 10, 10),
               el(kLine, 20, 20), el(kGroupEnd, 20, 20), el(kPos, 1, 1), el(kText, 0, 0)});
    send_state().group_edit = c.group_edit;
    Qe_event ev{};
    ev.object = 847, ev.button = c.key, ev.doubleclick = c.doubleclick, ev.source_pos = c.line;
    element_list_event(list.s, ev);
    EXPECT_EQ(list.s.current, c.current) << c.what;
  }
  send_state().group_edit = -1;
}

TEST(VecEditZoom, IconWindowZoomByWidthHalvedWhileTooLarge) {
  struct Case {
    int w, h, avail_w, avail_h, zoom;
  };
  const Case cases[] = {
      {16, 16, 1800, 1100, 10}, {32, 32, 1800, 1100, 10}, {33, 33, 1800, 1100, 8},  {64, 64, 1800, 1100, 8},
      {65, 65, 1800, 1100, 5},  {128, 128, 1800, 1100, 5}, {129, 129, 1800, 1100, 3}, {256, 256, 1800, 1100, 3},
      {257, 257, 1800, 1100, 1}, {256, 256, 700, 1100, 1},  {256, 256, 1800, 500, 1},  {32, 32, 100, 100, 2},
      {32, 32, 10, 10, 1},       {128, 128, 640, 640, 5},  {128, 128, 639, 640, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(icon_window_zoom(c.w, c.h, c.avail_w, c.avail_h), c.zoom) << c.w << " in " << c.avail_w << "x" << c.avail_h;
}

TEST(VecEditZoom, SliderPositionsAndZooms) {
  struct Case {
    int position, zoom;
  };
  const Case cases[] = {{0, -10}, {7, -3}, {8, -2}, {9, 1}, {10, 2}, {12, 4}, {18, 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(zoom_of_slider(c.position), c.zoom) << c.position;
    EXPECT_EQ(slider_of_zoom(c.zoom), c.position) << c.zoom;
  }
  EXPECT_EQ(slider_of_zoom(0), 9);
  EXPECT_EQ(slider_of_zoom(-1), 9);
}

TEST(VecEditFiles, WorkFilesAreThoseUnderTheUserTempPrefix) {
  qe::test::TempDir dir;
  const std::string user = dir.file("user");
  setenv("USER_PATH", user.c_str(), 1);
  qe_wchar got[1024] = {};
  ASSERT_GE(qe_get_sarvint9_user_pathW(got), 0);
  std::u16string base(got);
  struct Case {
    std::u16string name;
    int work;
  };
  const Case cases[] = {{base + u"/temp7.qvo", 1},       {base + u"/templates/a.qvo", 1},
                        {base + u"/x/temp7.qvo", 0},     {u"/elsewhere/temp7.qvo", 0},
                        {base + u"/Temp7.qvo", 0},       {u"~/templates/a.qvo", 0}};
  for (const Case& c : cases) EXPECT_EQ(vecedit_is_work_file(c.name.c_str()), c.work);
  EXPECT_EQ(vecedit_is_work_file(nullptr), 0);
  unsetenv("USER_PATH");
}

TEST(VecEditFiles, RepeatedElementsKeepOne) {
  List list({el(kPos, 1, 1), el(kPos, 1, 1), el(kPos, 1, 1), el(kLine, 5, 5), el(kPos, 1, 1), el(kLine, 5, 5)});
  vecedit_drop_repeated_elements(list.s);
  ASSERT_EQ(list.s.count, 4);
  EXPECT_EQ(list[0].code, kPos);
  EXPECT_EQ(list[1].code, kLine);
  EXPECT_EQ(list[2].code, kPos);
}

TEST(VecEditMoves, TranslateMovesAbsolutePointsOnly) {
  List list({el(kGroupStart, 10, 10), el(kSurroundingBox, 40, 40), el(kPos, 5, 5, 0, kRelative),
             el(kRect, 9, 9, 0, kRelative), el(kGroupEnd, 50, 50), el(kPos, 1, 2), el(kRect, 3, 4),
             el(kFont, 12, 0), el(kRotatePos, 7, 7), el(kRotatePos | kMarked, 8, 8)});
  vecedit_translate(list.s, 100, -10);
  struct Case {
    int index, x, y;
  };
  const Case cases[] = {{0, 110, 0}, {1, 40, 40}, {2, 5, 5},  {3, 9, 9},  {4, 150, 40},
                        {5, 101, -8}, {6, 103, -6}, {7, 12, 0}, {8, 107, -3}, {9, 8, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(list[c.index].value1, c.x) << c.index;
    EXPECT_EQ(list[c.index].value2, c.y) << c.index;
  }
}

TEST(VecEditMoves, AnimationDefinitionsGoFirst) {
  List list({el(kPos, 1, 1), el(kAnimationReference, 0, 0, 0, 0, 1), el(kName, 0, 0), el(kAnimateMode, 0, 0, 1),
             el(kLine, 2, 2), el(kAnimationReference, 0, 0, 0, 0, 2), el(kName, 0, 3)});
  vecedit_animations_first(list.s);
  const int kinds[] = {kAnimationReference, kName, kAnimateMode, kAnimationReference, kName, kPos, kLine};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(list[i].code, kinds[i]) << i;
  EXPECT_EQ(list[3].p3, 2);
}

// A 24-bit BMP whose pixel (x, y from the top) holds x + 16 * y in blue.
std::vector<uint8_t> make_bmp(int w, int h) {
  std::vector<uint8_t> b = qe::test::bmp24(w, h);
  const int line = (w * 3 + 3) & ~3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b[static_cast<size_t>(54 + (h - 1 - y) * line + x * 3)] = static_cast<uint8_t>(x + 16 * y);
  return b;
}

TEST(VecEditBitmaps, CropKeepsTheTopLeftPart) {
  const std::vector<uint8_t> bmp = make_bmp(5, 4);
  long size = 0;
  BitmapSize dims{};
  auto* out = static_cast<uint8_t*>(vecedit_crop_bitmap(bmp.data(), static_cast<long>(bmp.size()), 2, 3, &size, &dims));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(dims.width, 2);
  EXPECT_EQ(dims.height, 3);
  EXPECT_EQ(size, 54 + 8 * 3);
  uint32_t file_size = 0;
  std::memcpy(&file_size, out + 2, 4);
  EXPECT_EQ(file_size, static_cast<uint32_t>(size));
  // Bottom row in memory first: picture rows 2, 1, 0.
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(out[54 + r * 8 + x * 3], x + 16 * (2 - r)) << r << "," << x;
  qe_free(out);
  // A larger request keeps the picture's own size.
  out = static_cast<uint8_t*>(vecedit_crop_bitmap(bmp.data(), static_cast<long>(bmp.size()), 50, 50, &size, &dims));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(dims.width, 5);
  EXPECT_EQ(dims.height, 4);
  qe_free(out);
}

TEST(VecEditBitmaps, BadHeadersAreRefused) {
  std::vector<uint8_t> bmp = make_bmp(5, 4);
  struct Case {
    const char* what;
    int at, value, keep;
  };
  const Case cases[] = {{"truncated", 0, 0, 60},       {"empty", 0, 0, 0},         {"height beyond the data", 22, 400, -1},
                        {"negative width", 18, -5, -1}, {"offset beyond", 10, 9999, -1}, {"no BM", 0, 'X', -1},
                        {"bit count 7", 28, 7, -1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bmp;
    if (c.keep >= 0) bad.resize(static_cast<size_t>(c.keep));
    else if (c.at == 0) bad[0] = static_cast<uint8_t>(c.value);
    else std::memcpy(bad.data() + c.at, &c.value, c.at == 28 ? 2 : 4);
    long size = 0;
    EXPECT_EQ(vecedit_crop_bitmap(bad.data(), static_cast<long>(bad.size()), 2, 2, &size, nullptr), nullptr) << c.what;
    EXPECT_FALSE(bmp_dimensions(bad.data(), static_cast<long>(bad.size()), nullptr)) << c.what;
  }
}

}  // namespace
