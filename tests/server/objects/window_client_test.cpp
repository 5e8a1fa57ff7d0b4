// Caption, colour and font calls of the library against a real server: a
// server program in a child process builds a window with a caption once its
// main loop runs, and the test process calls the library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/core/api_area_server.h"
#include "server/core/window_stack.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
#include "tests/server/text/qef_writer.h"
#include "tests/support/fixtures.h"
// The client's API after the server's headers: its pool macros would rename their enumerators.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

// Resource 0: tree 0 a window captioned "Pump station" holding a text; tree 1
// a window without caption.
void build_fixture() {
  using namespace qe;
  if (rs_creat("windows", 0, 0) != 0) return;
  const int32_t t = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "MAIN", -1, -1);
  obj_insert(t, QE_TEXT, 0, 0, nullptr, -1, -1);
  set_obj_text(find_obj(t, -1), u"Pump station");
  obj_insert(t, QE_L_BOX, 0, 5, nullptr, -1, -1);
  int32_t* distances = rsc().lists[find_obj(t, 5)->structur].line_distance;
  distances[0] = 2, distances[1] = 5;
  obj_insert(-1, QE_FIRSTOBJECT, 0, -1, "PLAIN", -1, -1);
  save_rsc_globals();
}

// Once the test's client has registered, its windows go into the stack: tree
// 0 (focused) and tree 1 of resource 0, and a minimised window without tree.
bool add_client_windows() {
  using namespace qe;
  ServerArea& a = server_area();
  for (int32_t i = 1; i < a.tasks(); ++i) {
    const task_entry* e = a.entry(i);
    if (!e || e->pid <= 0 || std::u16string(reinterpret_cast<const char16_t*>(e->name)) != u"winclient") continue;
    if (window_stack().empty()) window_stack().push_back({});
    auto add = [&](int32_t handle, obj_rec* tree, int32_t focus) {
      window_rec w;
      w.x = 40, w.y = 60, w.w = 300, w.h = 200;
      w.normal_x = 1, w.normal_y = 2, w.normal_w = 3, w.normal_h = 4;
      w.window = handle, w.tree = tree, w.task = i, w.resource = 0, w.focus_state = focus;
      if (tree) tree->attr |= 0x100000;  // shown, as drawing the form leaves it
      window_stack().push_back(w);
    };
    add(-130, find_obj(0, -1), 1);
    add(-131, find_obj(1, -1), 0);
    add(-140, nullptr, 2);
    return true;
  }
  return false;
}

QE_CHILD(window_fixture_server) {
  qe::main_loop_hooks().poll_input = [] {
    static int stage = 0;
    if (stage == 0) {
      build_fixture();
      stage = 1;
    } else if (stage == 1 && add_client_windows()) {
      stage = 2;
    }
    return 0;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

class WindowClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_session("wcl", "window_fixture_server", "winclient"));
    (void)fixture_resource_current();
    ASSERT_EQ(qe__rs_change(0), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }

};

TEST_F(WindowClient, Captions) {
  qe_wchar wide[64] = u"x";
  EXPECT_EQ(qe_get_captionW(0, -1, wide), 1);
  EXPECT_EQ(std::u16string(wide), u"Pump station");
  char narrow[64] = "x";
  EXPECT_EQ(qe_get_captionA(0, -1, narrow), 1);
  EXPECT_STREQ(narrow, "Pump station");
  EXPECT_EQ(qe_get_captionA(1, -1, narrow), 0);
  EXPECT_STREQ(narrow, "");
  // A text object has no caption: the server refuses and nothing is copied.
  std::strcpy(narrow, "x");
  EXPECT_EQ(qe_get_captionA(0, 0, narrow), -1);
  EXPECT_STREQ(narrow, "");
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].error, 0x0707C402);
  errors().clear();
}

TEST_F(WindowClient, PaletteColours) {
  const int entry = qe_alloc_color(0x12, 0x34, 0x56);
  EXPECT_GE(entry, 150);
  EXPECT_LT(entry, 256);
  int red = -1, green = -1, blue = -1;
  EXPECT_EQ(qe_get_color_nr(entry, &red, &green, &blue), 1);
  EXPECT_EQ(red, 0x12);
  EXPECT_EQ(green, 0x34);
  EXPECT_EQ(blue, 0x56);
  // The entry can be changed while the task holds it, and is freed after.
  qe_set_color_nr(entry, 0x1ff, 0x100, 0x80);
  EXPECT_EQ(qe_get_color_nr(entry, &red, &green, &blue), 1);
  EXPECT_EQ(red, 0xff);
  EXPECT_EQ(green, 0);
  EXPECT_EQ(blue, 0x80);
  qe_free_color(entry);
  qe_flush();

  // An array: each record blue, green, red, index; the answered indices come back.
  int32_t colours[3] = {0x00102030, 0x00405060, 0x00708090};
  const int32_t sent[3] = {colours[0], colours[1], colours[2]};
  EXPECT_EQ(qe_alloc_colors(0, 3, colours), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(colours[i] & 0xffffff, sent[i]) << i;
    const int index = int(uint32_t(colours[i]) >> 24);
    EXPECT_GE(index, 150) << i;
    ASSERT_EQ(qe_get_color_nr(index, &red, &green, &blue), 1);
    EXPECT_EQ(blue, sent[i] & 0xff) << i;
    EXPECT_EQ(green, (sent[i] >> 8) & 0xff) << i;
    EXPECT_EQ(red, (sent[i] >> 16) & 0xff) << i;
  }
  EXPECT_EQ(qe_free_colors(3, colours), 3);
  EXPECT_TRUE(errors().empty());
}

// Command 127: a list's two distances and its line distance; objects without
// distances answer 0 in both.
TEST_F(WindowClient, LineDistances) {
  struct Case {
    const char* what;
    int object;
    int32_t first, second;
  };
  const Case cases[] = {{"list", 5, 2, 5}, {"text", 0, 0, 0}, {"window", -1, 0, 0}};
  for (const Case& c : cases) {
    int32_t a = -7, b = -7;
    const int result = qe_get_line_distance(0, c.object, &a, &b);
    EXPECT_EQ(a, c.first) << c.what;
    EXPECT_EQ(b, c.second) << c.what;
    if (c.second) EXPECT_GT(result, c.second) << c.what << ": the distance and the font's line height";
    else EXPECT_EQ(result, 0) << c.what;
  }
  int32_t a = -7;
  EXPECT_EQ(qe_get_line_distance(0, 77, &a, nullptr), -1);
  EXPECT_EQ(a, -7);
  ASSERT_EQ(errors().size(), 1u);
  errors().clear();
}

// The area record of command 111 comes back whole; the rectangle given is rect 1.
TEST_F(WindowClient, WindowAreasFromTheServer) {
  std::vector<int32_t> areas(64, 0x5A5A5A5A);
  EXPECT_EQ(qe_calculate_window(10, 20, 300, 200, 0x10, 0, 0, areas.data()), 0);
  EXPECT_EQ(std::vector<int32_t>(areas.begin() + 4, areas.begin() + 8), (std::vector<int32_t>{10, 20, 300, 200}));
  for (int k : {2, 5}) {
    EXPECT_GE(areas[4 * k], 10) << k;
    EXPECT_LE(areas[4 * k] + areas[4 * k + 2], 310) << k;
  }
  EXPECT_EQ(areas[4 * 6], -1);  // no caption box asked for
  EXPECT_EQ(qe_calculate_window(10, 20, 300, 200, 0x10, 12, 0, areas.data()), -1);
  EXPECT_EQ(areas, std::vector<int32_t>(64, -1));
  EXPECT_TRUE(errors().empty());
}

// Windows of the client's task as the server keeps them (made by the
// fixture once the client registered).
TEST_F(WindowClient, WindowsOfTheTask) {
  std::vector<int32_t> stack(11 * 10, -7);
  int n = 0;
  for (int k = 0; k < 200 && (n = qe_get_window_stack(stack.data(), 10, 0)) < 4; ++k) usleep(10000);
  ASSERT_EQ(n, 4);
  const int32_t own = qe_get_task_table_id();
  const int32_t* first = &stack[11], *second = &stack[22], *minimised = &stack[33];
  EXPECT_EQ(first[6], -130);
  EXPECT_EQ(first[5], 0);
  EXPECT_EQ(first[4] & 0x2000, 0x2000);  // the keyboard focus
  EXPECT_EQ(second[4] & 0x2000, 0);
  EXPECT_EQ(second[7], -130);  // the task's window before it
  EXPECT_EQ(second[8], own);
  EXPECT_EQ(second[9], 0);
  EXPECT_EQ(minimised[4], 2);
  EXPECT_EQ(minimised[8], -1);
  EXPECT_EQ(qe_get_window_id(qe_getpid(), -1, 1), -131);
  EXPECT_EQ(qe_get_window_id(qe_getpid(), -1, 5), 0);
  EXPECT_EQ(qe_get_state(-140, 0), 2);
  qe_wchar caption[64] = u"x";
  EXPECT_EQ(qe_get_captionW(-5, own, caption), 1);
  EXPECT_EQ(std::u16string(caption), u"Pump station");

  int a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(qe_get_size_of(-100, &a, &b, &c, &d), 0);
  EXPECT_EQ(std::vector<int>({a, b, c, d}), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(qe_get_size_of(-82, &a, &b, &c, &d), 0);
  EXPECT_EQ(std::vector<int>({a, b, c, d}), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(qe_get_size_of(-140, &a, &b, &c, &d), -19);
  EXPECT_EQ(std::vector<int>({a, b, c, d}), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(qe_get_size_of(-150, &a, &b, &c, &d), -1);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].error, 0x07134C06);
  errors().clear();

  int width = 0, height = 0;
  EXPECT_EQ(qe_get_screen_size(&width, &height), 32);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  int x = -5, y = -5;
  EXPECT_EQ(qe_get_work_area_absolut(-2, 99, &x, &y, &width, &height), 1);
  EXPECT_EQ(std::vector<int>({x, y, width, height}), (std::vector<int>{0, 0, 1024, 768}));
}

// Until the server draws with system fonts a face may not load: then the
// answer is -1; a key it gives is freed once.
TEST_F(WindowClient, LoadedFontsAreFreedOnce) {
  EXPECT_EQ(qe_free_font(136), -1);
  const int font = qe_load_fontW(u"DejaVu Sans", 16, 0);
  if (font != -1) {
    EXPECT_GE(font, 136);
    EXPECT_EQ(font & 7, 0);
    EXPECT_EQ(qe_free_font(font), 0);
    EXPECT_EQ(qe_free_font(font), -1);
  }
  EXPECT_EQ(qe_load_fontW(nullptr, 16, 0), -1);
}

// Fonts of a font installation of the server's own: a bitmap font "Fa" of 12 pixels.
class FontClient : public WindowClient {
 protected:
  void SetUp() override {
    mkdir((dir_.path() + "/FONTS").c_str(), 0700);
    const auto image = qef_image(small_font());
    ASSERT_TRUE(write_file(dir_.path() + "/FONTS/Fa12.qef", std::vector<unsigned char>(image.begin(), image.end())));
    setenv("SARVINT9", dir_.path().c_str(), 1);
    WindowClient::SetUp();
  }
  void TearDown() override {
    WindowClient::TearDown();
    unsetenv("SARVINT9");
  }
  TempDir dir_;
};

TEST_F(FontClient, MetricsAndSizesOfALoadedFont) {
  const int font = qe_load_fontW(u"Fa", 12, 0);
  ASSERT_EQ(font, 136);
  std::vector<uint8_t> metric(QE_FONT_METRIC_SIZE, 0xEE);
  EXPECT_EQ(qe_get_font_metric(12, font, metric.data()), 0);
  EXPECT_EQ(metric[0], 12);        // the height word
  EXPECT_EQ(metric[48 + 'a'], 6);  // widths from byte 48
  int a = 0, b = 0;
  std::vector<uint8_t> table(QE_FONT_TABLE_SIZE, 0);
  EXPECT_EQ(qe_get_font_size(12, font, &a, &b, table.data()), 0);
  int32_t word0, word3;
  std::memcpy(&word0, metric.data(), 4);
  std::memcpy(&word3, metric.data() + 12, 4);
  EXPECT_EQ(a, word3);
  EXPECT_EQ(b, word0);
  EXPECT_TRUE(std::equal(table.begin(), table.end(), metric.begin() + 48));
  // Text widths in it: 'a' is 6 pixels wide; a font id from 0xFFFFFF00 is its low byte.
  EXPECT_EQ(qe_get_text_widthW(12, font, u"aaa", 0), 18);
  EXPECT_EQ(qe_get_text_widthW(12, int(0xFFFFFF00u | uint32_t(font)), u"a", 0), 6);
  // Without a table: width and height, asked once and then kept.
  EXPECT_EQ(qe_get_font_size(12, font, &a, &b, nullptr), 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 12);
  EXPECT_EQ(qe_free_font(font), 0);
  EXPECT_EQ(qe_free_font(font), -1);
  a = b = 0;
  EXPECT_EQ(qe_get_font_size(12, font, &a, &b, nullptr), 0);  // from the cache
  EXPECT_EQ(a, 5);
  EXPECT_EQ(qe_get_font_metric(12, -1, metric.data()), -1);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
