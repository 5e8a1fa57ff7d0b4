// The palette dialog of a client process against a real server on the display
// in memory, with the installation's QeColorSelect of the build. This process
// plays the user: it queues the keys and clicks into the dialog's task and
// reads what the dialog asked of the server from a probe that records the
// requests on its tree; pictures as the server keeps them on their objects.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/pointer_input.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/image_setters.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/screen_lists.h"
#include "server/objects/task_registration.h"
#include "server/render/pictures/bitmap_objects.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/x_probe_client.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/color_select.h"
#include "library/objects/colors.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

using namespace qe::test;

namespace {

constexpr int32_t kDialogTree = 35, kMixerTree = 13;
constexpr int32_t kGrid = 701;
constexpr int32_t kFormDraw = 13, kSetObjDesc = 76, kSetPixels = 116, kSetAttr = 156, kSetHandling = 157,
                  kSetSwitch = 177, kSetBitmap = 128, kSetSlider = 193, kAllocColor = 109, kFreeColor = 113;

enum Question : int32_t {
  kReady = 0,
  kCount,  // requests recorded
  kField,  // field arg[2] of record arg[1]
  kClear,  // forgets the records
  kPixel,  // 0xRRGGBB at column arg[1], stored row arg[2] of the last bitmap sent
  kByte,   // byte arg[1] of the last bitmap sent
  kPress,  // the pointer pressed (arg[1] 1) or released over the colour field: column << 16 | row
  kPoint,  // the pointer onto row arg[3] of list arg[2] of tree arg[1]; 0 when it lies there
};

constexpr int32_t kColourField = 462, kFieldWidth = 160, kFieldHeight = 128;

// The true-colour dialog's colour field on the server.
qe::obj_rec*& field() {
  static qe::obj_rec* f = nullptr;
  return f;
}

// A field picture whose pixel at column x, stored row r is (254, x, r):
// what is picked tells where, and its red is the 254 taken as full.
void give_field_a_picture() {
  field() = qe::find_obj(kMixerTree, kColourField);
  if (!field()) return;
  std::vector<uint32_t> pixels(size_t(kFieldWidth * kFieldHeight));
  for (int32_t y = 0; y < kFieldHeight; ++y)
    for (int32_t x = 0; x < kFieldWidth; ++x)
      pixels[size_t(y * kFieldWidth + x)] = 0xff000000u | 254u << 16 | uint32_t(x) << 8 | uint32_t(kFieldHeight - 1 - y);
  if (qe::set_bitmap(field(), pixels.data(), kFieldWidth, kFieldHeight) < 0) field() = nullptr;
}

int32_t point_at_row(int32_t tree, int32_t list, int32_t row) {
  qe::obj_rec* o = qe::find_obj(tree, list);
  if (!o) return -1;
  const qe::QeRect r = qe::obj_screen_rect(o);
  int32_t values[5];
  for (int32_t y = r.y; y < r.y + r.h; ++y) {
    qe::pointer_position() = qe::PointerPosition{r.x + r.w / 2, y};
    if (qe::obj_cursor_values(o, values) == 1 && values[1] == row) return 0;
  }
  return -1;
}

int32_t press(bool down) {
  if (!field()) return -1;
  const qe::QeRect r = qe::obj_screen_rect(field());
  qe::pointer_position() = qe::PointerPosition{r.x + r.w / 2, r.y + r.h / 2};
  qe::pointer_button_word() = down ? 1 : 0;
  int32_t values[5];
  if (qe::obj_cursor_values(field(), values) != 1) return -1;
  return values[0] << 16 | values[1];
}

// A request on the dialog's tree: its command, its first four words and
// what it carried (a pixel's x, y and colour; a description's y, height,
// design and attr).
constexpr int kFields = 8;
struct Rec {
  int32_t f[kFields] = {};
  int32_t command() const { return f[0]; }
  int32_t object() const { return f[2]; }
};

std::vector<Rec>& records() {
  static std::vector<Rec> r;
  return r;
}
qe::Handler g_handlers[250] = {};

// The last 24-bit BMP file sent with set_bitmap.
std::vector<uint8_t>& last_bitmap() {
  static std::vector<uint8_t> b;
  return b;
}

int32_t pixel(int32_t x, int32_t row) {
  const auto& b = last_bitmap();
  if (b.size() < 54) return -1;
  int32_t width = 0, height = 0;
  std::memcpy(&width, &b[18], 4);
  std::memcpy(&height, &b[22], 4);
  const size_t at = 54 + size_t(row) * size_t((width * 3 + 3) / 4 * 4) + size_t(x) * 3;
  if (x < 0 || x >= width || row < 0 || row >= height || at + 3 > b.size()) return -1;
  return b[at + 2] << 16 | b[at + 1] << 8 | b[at];
}

int32_t record(qe::Call& c) {
  // Palette colours of any tree: their arguments and, at 5, the answer.
  if (c.command == kAllocColor || c.command == kFreeColor) {
    const int32_t answer = g_handlers[c.command] ? g_handlers[c.command](c) : 0;
    records().push_back(Rec{{c.command, c.arg[0], c.arg[1], c.arg[2], 0, answer, 0, 0}});
    return answer;
  }
  // A picture is read back from the object once the server has taken it, so
  // what is checked is what the server keeps, whatever way the bytes came.
  if (c.command == kSetBitmap) {
    const int32_t answer = g_handlers[kSetBitmap](c);
    if (c.arg[0] == kDialogTree || c.arg[0] == kMixerTree) {
      records().push_back(Rec{{c.command, c.arg[0], c.arg[1], c.arg[2], c.arg[3], answer, 0, 0}});
      last_bitmap().clear();
      const qe::obj_rec* o = answer >= 0 ? qe::find_obj(c.arg[0], c.arg[1]) : nullptr;
      const qe::image_rec* image = o ? qe::bitmap_object_record(o) : nullptr;
      if (image && image->pixels && image->pixel_size > 0)
        last_bitmap().assign(image->pixels, image->pixels + image->pixel_size);
    }
    return answer;
  }
  if (c.arg[0] == kDialogTree || c.arg[0] == kMixerTree) {
    Rec r{{c.command, c.arg[0], c.arg[1], c.arg[2], c.arg[3], 0, 0, 0}};
    if (c.command == kSetPixels) {
      if (const auto* p = static_cast<const uint8_t*>(c.resolve(c.arg[2], 12))) {
        int16_t xy[2];
        std::memcpy(xy, p, 4);
        std::memcpy(&r.f[7], p + 4, 4);
        r.f[5] = xy[0], r.f[6] = xy[1];
      }
    } else if (c.command == kSetObjDesc) {
      if (const auto* d = static_cast<const qe::Object*>(c.resolve(c.arg[2], 80)))
        r.f[3] = d->y, r.f[4] = d->height, r.f[5] = d->design, r.f[6] = int32_t(d->attr);
    }
    records().push_back(r);
  }
  const int32_t answer = g_handlers[c.command] ? g_handlers[c.command](c) : 0;
  if (c.command == kFormDraw && c.arg[0] == kMixerTree && answer > 0) give_field_a_picture();
  return answer;
}

int32_t probe(qe::Call& call) {
  switch (call.arg[0]) {
    case kReady:
      if (!g_handlers[kFormDraw])
        for (int32_t command : {kFormDraw, kSetObjDesc, kSetPixels, kSetAttr, kSetHandling, kSetSwitch, kSetBitmap,
                                kSetSlider, kAllocColor, kFreeColor})
          g_handlers[command] = qe::set_command_handler(command, record);
      return 0;
    case kCount: return int32_t(records().size());
    case kField:
      if (size_t(call.arg[1]) >= records().size() || call.arg[2] < 0 || call.arg[2] >= kFields) return -1;
      return records()[size_t(call.arg[1])].f[call.arg[2]];
    case kClear: records().clear(); return 0;
    case kPixel: return pixel(call.arg[1], call.arg[2]);
    case kByte: return size_t(call.arg[1]) < last_bitmap().size() ? last_bitmap()[size_t(call.arg[1])] : -1;
    case kPress: return press(call.arg[1] != 0);
    case kPoint: return point_at_row(call.arg[1], call.arg[2], call.arg[3]);
  }
  return -1;
}

QE_CHILD(color_select_server) { run_probe_server(probe); }

int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  return _qe_set_fkt(kProbeCommand, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
}

std::vector<Rec> recorded() {
  std::vector<Rec> out(size_t(std::max(ask(kCount), 0)));
  for (size_t i = 0; i < out.size(); ++i)
    for (int k = 0; k < kFields; ++k) out[i].f[k] = ask(kField, int32_t(i), k);
  return out;
}

std::vector<Rec> of(const std::vector<Rec>& all, int32_t command, int32_t object = INT32_MIN) {
  std::vector<Rec> out;
  for (const Rec& r : all)
    if (r.command() == command && (object == INT32_MIN || r.object() == object)) out.push_back(r);
  return out;
}

// The dialog's caller: argv flags, colour, and what it checks afterwards
// ("result": ends with the result & 0xff; "text": 0 when the calling
// object's text is what argv[3] names; "bad": a calling object that does not exist;
// "list": called from a list of lines with the pointer on row argv[3], ends
// with the list's line distance).
QE_CHILD(color_caller) {
  if (connect_as("colorcaller") < 1) return 200;
  if (qe_rs_creatA("colorcaller") < 0) return 201;
  const std::string check = argv[2];
  const bool list = check == "list";
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  const int obj = qe_obj_insert(tree, list ? 6 : 1, 0, -1, 0, -1, -1);
  if (tree < 0 || obj < 0) return 202;
  if (list) {
    // High on the screen, so no row's dialog is pushed up to y 0.
    qe::Object w{}, l{};
    if (qe_get_obj_desc(tree, -1, &w) < 0 || qe_get_obj_desc(tree, obj, &l) < 0) return 203;
    w.x = 150, w.y = 350, w.width = 320, w.height = 220, w.structur = 0;
    l.x = 10, l.y = -200, l.width = 280, l.height = 180, l.attr &= ~0x100u;
    if (qe_set_obj_desc(tree, -1, &w) < 0 || qe_set_obj_desc(tree, obj, &l) < 0) return 204;
    if (qe_set_listA(tree, obj, "l0\nl1\nl2\nl3\nl4\nl5", -1, 0, nullptr, 0) != 0) return 205;
  }
  if (qe_form_draw(tree) <= 0) return 206;
  if (list && ask(kPoint, tree, obj, std::atoi(argv[3])) != 0) return 207;
  const int flags = std::atoi(argv[0]), colour = int(std::strtol(argv[1], nullptr, 0));
  const int r = qe_select_color(tree, check == "bad" ? 999 : obj, flags, colour, -1);
  int code = r & 0xff;
  if (check == "text") {
    char text[512] = {}, ctrl[64] = {};
    qe_get_textA(tree, obj, text, -1);
    std::string expected = argv[3];
    if (expected == "ctrl") {
      const int n = qe_make_text_ctrlA(ctrl, 0, -1, r, r);
      expected = std::string(ctrl, size_t(n)) + std::string(100, ' ');
    }
    code = std::string(text) == expected ? 0 : 1;
  }
  if (list) {
    int32_t spacing = 0, line_spacing = 0;
    code = qe_get_line_distance(tree, obj, &spacing, &line_spacing);
  }
  qe_deinit_appl();
  return code;
}

// The true-colour dialog on the build's QeColorSelect: argv the start colour
// and the result expected; ends with 0 when it came ("blue": ends with the
// result's blue byte).
QE_CHILD(true_caller) {
  if (connect_as("truecaller") < 1) return 200;
  if (qe_rs_loadA(QE_BINARY_DIR "/RSC/QeColorSelect") < 0) return 201;
  const int r = qe_select_true_color(-1, -1, 0, int(std::strtol(argv[0], nullptr, 0)));
  qe_deinit_appl();
  if (std::string(argv[1]) == "blue") return r < 0 ? 0xff : r & 0xff;
  return r == int(std::strtol(argv[1], nullptr, 0)) ? 0 : 1;
}

Qe_event event(int32_t code) {
  Qe_event e;
  std::memset(&e, 0xff, sizeof e);
  e.object = code;
  return e;
}

class ColorSelect : public ::testing::Test, protected FixtureSession {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    // The build's tree is the installation: RSC/QeColorSelect lies there.
    setenv("SARVINT9", QE_BINARY_DIR, 1);
    ASSERT_TRUE(start_session("csc", "color_select_server", "colorowner"));
    for (int k = 0; k < 3000 && ask(kReady) < 0; ++k) usleep(10000);
  }
  void TearDown() override {
    stop_session();
    unsetenv("SARVINT9");
  }

  // The dialog in a child process, shown: its pid.
  pid_t open(int flags, const char* colour, const char* check = "result", const char* expected = "") {
    const pid_t child = spawn_child("color_caller", {std::to_string(flags), colour, check, expected});
    EXPECT_GT(child, 0);
    for (int k = 0; k < 3000 && of(recorded(), kFormDraw).empty(); ++k) usleep(10000);
    EXPECT_EQ(of(recorded(), kFormDraw).size(), 1u) << "the dialog is drawn";
    return child;
  }
  static void key(pid_t child, int32_t k) {
    Qe_event e = event(QE_KEY);
    e.button = k;
    ASSERT_GE(qe_send_task_event_ext(child, &e), 0);
  }
  static void click(pid_t child, int32_t column, int32_t row) {
    Qe_event e = event(kGrid);
    e.cursor_x1 = column;
    e.cursor_y1 = row;
    ASSERT_GE(qe_send_task_event_ext(child, &e), 0);
  }
  // An object of the dialog as the resource holds it.
  static qe::Object designed(int32_t object) {
    qe::Object d{};
    const int caller = qe_rs_name();
    const int rsc = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeColorSelect");
    EXPECT_GE(rsc, 0);
    EXPECT_GE(qe_get_obj_desc(kDialogTree, object, &d), 0);
    qe_rs_free(rsc);
    if (caller != -1) qe__rs_change(caller);
    return d;
  }
  static int finish(pid_t child) { return exit_code(wait_child(child, 30000)); }
  // The cells marked, as (column, row).
  static std::vector<std::pair<int32_t, int32_t>> marks() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Rec& r : of(recorded(), kSetPixels, kGrid)) out.emplace_back(r.f[5], r.f[6]);
    return out;
  }
};

constexpr int32_t kSpace = 32, kEscape = 27, kReturn = 13, kEnd = 0x800002, kPageUp = 0x800089, kTab = 9;

TEST_F(ColorSelect, KeysMoveTheSelectionInTheGrid) {
  const pid_t child = open(0x20, "65");
  EXPECT_EQ(marks(), (std::vector<std::pair<int32_t, int32_t>>{{2, 0}})) << "65: row 0, column 2";
  EXPECT_EQ(of(recorded(), kSetPixels)[0].f[7], 0) << "65 is dark: marker icon 0";
  key(child, kEnd);
  key(child, kPageUp);
  key(child, kReturn);
  EXPECT_EQ(finish(child), 142);
  EXPECT_EQ(marks().back(), std::make_pair(10, 12));
  EXPECT_EQ(of(recorded(), kSetPixels).back().f[7], 1) << "142 is light: marker icon 1";
}

TEST_F(ColorSelect, ClicksAndEscape) {
  struct Case {
    const char* what;
    int column, row;  // a click on the grid; -1: Escape
    int result;
  };
  const Case cases[] = {
      {"row 5, column 3", 3, 5, 112},
      {"row 12, column 0", 0, 12, 41},
      {"Escape", -1, -1, 0xff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = open(0x20, "-1");
    if (c.column < 0) key(child, kEscape);
    else click(child, c.column, c.row);
    EXPECT_EQ(finish(child), c.result);
    ASSERT_EQ(ask(kClear), 0);
  }
}

TEST_F(ColorSelect, TheNoneSwitchTakesTheFocusForColour254) {
  const pid_t child = open(0x10 | 0x20, "254");
  const auto all = recorded();
  ASSERT_EQ(of(all, kSetSwitch, 0).size(), 1u);
  EXPECT_EQ(of(all, kSetSwitch, 0)[0].f[3], 1) << "switched on";
  ASSERT_FALSE(of(all, kSetHandling, 0).empty());
  EXPECT_EQ(of(all, kSetHandling, 0)[0].f[3], 0x404);
  EXPECT_TRUE(of(all, kSetHandling, kGrid).empty());
  key(child, kTab);  // on to the cancel button
  key(child, kReturn);
  key(child, kEscape);
  EXPECT_EQ(finish(child), 0xff);
  EXPECT_EQ(of(recorded(), kSetHandling, 1).size(), 1u) << "the cancel button follows";
}

TEST_F(ColorSelect, HiddenRowsShrinkTheWindowAndMoveCancel) {
  const pid_t child = open(0x20, "-1");
  const auto all = recorded();
  key(child, kEscape);
  EXPECT_EQ(finish(child), 0xff);
  for (int32_t o : {0, 8, 686}) {
    ASSERT_EQ(of(all, kSetAttr, o).size(), 1u) << o;
    EXPECT_EQ(of(all, kSetAttr, o)[0].f[3], 0x100) << o << " hidden";
  }
  EXPECT_TRUE(of(all, kSetAttr, 1).empty());
  const auto cancel = of(all, kSetObjDesc, 1);
  ASSERT_FALSE(cancel.empty());
  EXPECT_EQ(cancel.back().f[3], designed(1).y + 72) << "three rows lower";
  EXPECT_EQ(cancel.back().f[5], 2) << "design 2";
  const auto window = of(all, kSetObjDesc, -1);
  ASSERT_EQ(window.size(), 1u);
  EXPECT_EQ(window[0].f[4], designed(-1).height - 72);
  EXPECT_EQ(window[0].f[6] & 0x1000002, 0x1000000);
}

TEST_F(ColorSelect, FromAListTheDialogSitsBelowThePointedRow) {
  int32_t y[2] = {}, distance[2] = {};
  const char* rows[2] = {"1", "3"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(std::string("row ") + rows[k]);
    const pid_t child = open(0x20, "-1", "list", rows[k]);
    const auto window = of(recorded(), kSetObjDesc, -1);
    key(child, kEscape);
    distance[k] = finish(child);
    ASSERT_EQ(window.size(), 1u) << "the caller ended with " << distance[k];
    y[k] = window[0].f[3];
    ASSERT_EQ(ask(kClear), 0);
  }
  ASSERT_EQ(distance[0], distance[1]);
  ASSERT_GT(distance[0], 0);
  ASSERT_LT(distance[0], 200) << "a line distance, not a failed caller";
  EXPECT_EQ(y[0] - y[1], 2 * distance[0]) << "two lines lower, y growing upwards";
}

TEST_F(ColorSelect, AnRgbValueSelectsTheFirstEntryWithin3) {
  // From the server's palette: a colour 3 off entry 40 that no earlier entry
  // lies within 3 of, and one 4 or more off every entry.
  std::vector<std::array<int, 3>> table(150);
  for (int i = 0; i < 150; ++i) qe_get_color_nr(i, &table[i][0], &table[i][1], &table[i][2]);
  auto near = [&](const std::array<int, 3>& c, int limit) {
    for (int i = 0; i < limit; ++i)
      if (std::abs(table[i][0] - c[0]) < 4 && std::abs(table[i][1] - c[1]) < 4 && std::abs(table[i][2] - c[2]) < 4)
        return i;
    return -1;
  };
  std::array<int, 3> close = table[40];
  for (int& v : close) v = v >= 3 ? v - 3 : v + 3;
  ASSERT_EQ(near(close, 150), 40) << "entry 40 is the first within 3";
  std::array<int, 3> far{};
  for (int v = 0; v < 32 * 32 * 32 && near(far, 150) >= 0; ++v) far = {(v >> 10) * 8 + 1, (v >> 5 & 31) * 8 + 1, (v & 31) * 8 + 1};
  ASSERT_EQ(near(far, 150), -1);

  auto rgb = [](const std::array<int, 3>& c) {
    return std::to_string(int32_t(0x80000000u | uint32_t(c[0] << 16 | c[1] << 8 | c[2])));
  };
  const pid_t child = open(0x20, rgb(close).c_str());
  EXPECT_EQ(marks(), (std::vector<std::pair<int32_t, int32_t>>{{0, 4}})) << "40 lies in row 4, column 0";
  key(child, kEscape);
  EXPECT_EQ(finish(child), 0xff);
  ASSERT_EQ(ask(kClear), 0);
  const pid_t other = open(0x20, rgb(far).c_str());
  EXPECT_TRUE(marks().empty()) << "no cell";
  key(other, kEscape);
  EXPECT_EQ(finish(other), 0xff);
}

TEST_F(ColorSelect, TheChoiceBecomesTheCallingObjectsText) {
  const pid_t child = open(0x4 | 0x20, "-1", "text", "ctrl");
  click(child, 2, 0);
  EXPECT_EQ(finish(child), 0) << "a colour control and 100 blanks";
  ASSERT_EQ(ask(kClear), 0);
  const pid_t other = open(0x4 | 0x1 | 0x20, "-1", "text", "Default");
  key(other, kReturn);  // the default switch has the focus
  EXPECT_EQ(finish(other), 0) << "text-pool entry 26";
}

TEST_F(ColorSelect, NoDialogWithoutItsResourceOrItsCaller) {
  const pid_t bad = spawn_child("color_caller", {"32", "65", "bad"});
  EXPECT_EQ(exit_code(wait_child(bad, 30000)), 0xff);
  // An installation without RSC/QeColorSelect.
  char empty[] = "/tmp/qe_color_select_XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  setenv("SARVINT9", empty, 1);
  const pid_t missing = spawn_child("color_caller", {"32", "65", "result"});
  EXPECT_EQ(exit_code(wait_child(missing, 30000)), 0xff);
  EXPECT_TRUE(of(recorded(), kFormDraw).empty());
  rmdir(empty);
}

// The gradient for base (200, 100, 50), worked by hand: rows 0..63 scale the
// base by row / 63, rows 64..127 go to white in 64 steps.
int32_t hand_gradient(int row) {
  const int base[3] = {200, 100, 50};
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = row < 64 ? base[k] * row / 63 : base[k] + (255 - base[k]) * (row - 63) / 64;
  return c[0] << 16 | c[1] << 8 | c[2];
}

TEST_F(ColorSelect, TheTrueColourDialog) {
  struct Case {
    const char* what;
    const char* colour;
    int32_t answer;  // the event that closes it
    const char* result;
    int32_t brightness;
    int32_t row63;
  };
  const Case cases[] = {
      {"grey from none, confirmed", "-1", -3, "0x808080", 64, 0x808080},
      {"an RGB value, cancelled", "0x80c86432", -2, "-1", 64, 0xc86432},
      {"closed", "0x80c86432", -8, "-1", 64, 0xc86432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = spawn_child("true_caller", {c.colour, c.result});
    ASSERT_GT(child, 0);
    for (int k = 0; k < 3000 && of(recorded(), kFormDraw).empty(); ++k) usleep(10000);
    const auto sliders = of(recorded(), kSetSlider, 461);
    ASSERT_FALSE(sliders.empty());
    EXPECT_EQ(sliders.back().f[4], c.brightness) << "the position after the range";
    ASSERT_EQ(of(recorded(), kSetBitmap, 159).size(), 1u);
    EXPECT_EQ(ask(kPixel, 0, 63), c.row63) << "row 63 is the base";
    EXPECT_EQ(ask(kPixel, 15, 127), 0xffffff) << "row 127 is white";
    EXPECT_EQ(ask(kPixel, 16, 0), -1) << "16 pixels wide";
    if (std::string(c.colour) == "0x80c86432") {
      for (int row = 0; row < 128; ++row)
        for (int x : {0, 7, 15}) ASSERT_EQ(ask(kPixel, x, row), hand_gradient(row)) << "row " << row << " x " << x;
    }
    Qe_event answer = event(c.answer);
    ASSERT_GE(qe_send_task_event_ext(child, &answer), 0);
    EXPECT_EQ(finish(child), 0);
    const auto alloc = of(recorded(), kAllocColor), freed = of(recorded(), kFreeColor);
    ASSERT_EQ(alloc.size(), 1u);
    EXPECT_EQ(std::vector<int32_t>(alloc[0].f + 1, alloc[0].f + 4), (std::vector<int32_t>{10, 20, 30}));
    ASSERT_EQ(freed.size(), 1u) << "the temporary colour is given back";
    EXPECT_EQ(freed[0].f[1], alloc[0].f[5]);
    ASSERT_EQ(ask(kClear), 0);
  }
}

TEST_F(ColorSelect, APressOnTheColourFieldPicksItsPixel) {
  const pid_t child = spawn_child("true_caller", {"0x80c86432", "blue"});
  ASSERT_GT(child, 0);
  for (int k = 0; k < 3000 && of(recorded(), kFormDraw).empty(); ++k) usleep(10000);
  ASSERT_EQ(of(recorded(), kSetBitmap, 159).size(), 1u);
  const int32_t at = ask(kPress, 1);
  ASSERT_GE(at, 0) << "the pointer lies on the field's picture";
  const int32_t column = at >> 16, row = at & 0xffff;
  for (int k = 0; k < 3000 && of(recorded(), kSetBitmap, 159).size() < 2; ++k) usleep(10000);
  ASSERT_EQ(ask(kPress, 0), at);
  ASSERT_GE(of(recorded(), kSetBitmap, 159).size(), 2u) << "the gradient follows the pick";
  // The picked (254, column, row) with 254 as 255 is the new base at row 63;
  // row 64, a 64th of the way to white, is the colour.
  EXPECT_EQ(ask(kPixel, 0, 63), 0xff << 16 | column << 8 | row);
  auto lighter = [](int v) { return v + (255 - v) / 64; };
  EXPECT_EQ(ask(kPixel, 0, 64), 0xff << 16 | lighter(column) << 8 | lighter(row));
  Qe_event confirm = event(-3);
  ASSERT_GE(qe_send_task_event_ext(child, &confirm), 0);
  EXPECT_EQ(finish(child), lighter(row));
}

TEST_F(ColorSelect, SpaceOnTheGridMixesFromTheSelectedColour) {
  int rgb[3] = {};
  ASSERT_GE(qe_get_color_nr(65, &rgb[0], &rgb[1], &rgb[2]), 0);
  ASSERT_NE(rgb[2], 0xff) << "a blue byte the exit code tells from -1";
  const pid_t child = open(0x2 | 0x20, "65");
  ASSERT_EQ(ask(kClear), 0);
  key(child, kSpace);
  // Only the true-colour dialog is drawn after the clear.
  for (int k = 0; k < 3000 && of(recorded(), kFormDraw).empty(); ++k) usleep(10000);
  const auto drawn = of(recorded(), kFormDraw);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].f[1], kMixerTree);
  const auto red = of(recorded(), kSetSlider, 464);
  ASSERT_FALSE(red.empty());
  EXPECT_EQ(red[0].f[4], rgb[0]) << "the sliders start at colour 65";
  Qe_event confirm = event(-3);
  ASSERT_GE(qe_send_task_event_ext(child, &confirm), 0);
  EXPECT_EQ(finish(child), rgb[2]) << "0x80RRGGBB, of which the caller returns the blue byte";
}

TEST_F(ColorSelect, TheGridPictureHoldsThePaletteNumbersOfItsCells) {
  const pid_t child = open(0x20, "-1");
  auto word = [](int at, int n) {
    int32_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | ask(kByte, at + k);
    return v;
  };
  ASSERT_EQ(of(recorded(), kSetBitmap, kGrid).size(), 1u);
  EXPECT_EQ(word(18, 4), 11);
  EXPECT_EQ(word(22, 4), 13);
  EXPECT_EQ(word(28, 2), 8) << "bits per pixel";
  const int pixels = word(10, 4), stride = 12;
  struct Cell {
    int column, row, number;
  };
  for (const Cell& c : {Cell{0, 0, 15}, Cell{2, 0, 65}, Cell{10, 0, 0}, Cell{3, 5, 112}, Cell{10, 12, 142}})
    EXPECT_EQ(ask(kByte, pixels + c.row * stride + c.column), c.number) << c.column << "," << c.row;
  int rgb[3] = {};
  ASSERT_GE(qe_get_color_nr(65, &rgb[0], &rgb[1], &rgb[2]), 0);
  EXPECT_EQ(word(54 + 4 * 65, 3), rgb[0] << 16 | rgb[1] << 8 | rgb[2]) << "colour table entry 65";
  key(child, kEscape);
  EXPECT_EQ(finish(child), 0xff);
}

}  // namespace
