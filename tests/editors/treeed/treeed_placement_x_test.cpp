// Pool pictures on a real screen: an Xvfb of the test's own with the server
// on it. The palette's page shows each bitmap-pool entry, and a pool picture
// placed into the edited window follows the pointer until a click drops it;
// the server's screen copy shows both. The whole way runs in the real window
// editor too: the palette from the canvas's context menu, a picture clicked
// on its page and dropped with the pointer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/treeed_palette.h"
#include "editors/treeed/treeed_picture.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/xvfb.h"

using namespace qe::test;
using namespace qe::treeed;
using qe::Object;
namespace xd = qe::treeed::test;

namespace {

constexpr int kWindowRecord = 13;
constexpr uint32_t kFirst = 0xE03020, kSecond = 0x20C060;  // colours no form uses
constexpr int kDropX = 40, kDropY = 30;                      // the pointer's travel, screen pixels

// A 200 x 100 picture of one colour.
std::vector<uint8_t> picture(uint32_t rgb) {
  std::vector<uint8_t> b = bmp24(200, 100);
  for (size_t at = 54; at + 2 < b.size(); at += 3) {
    b[at] = rgb & 0xFF, b[at + 1] = (rgb >> 8) & 0xFF, b[at + 2] = (rgb >> 16) & 0xFF;
  }
  return b;
}

std::array<int, 4> screen_box(uint32_t rgb, const std::string& file) {
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  if (qe_hardcopyA(0, 0, sw, sh, 24, file.c_str()) != 0) return {-1, -1, -1, -1};
  return BmpCopy::read(file).box_of(rgb);
}

// argv: a folder for the screen copies. Exit codes name the failed step.
QE_CHILD(placement_x_client) {
  static char name[] = "placement_x_client";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const std::string copy = std::string(argv[0]) + "/screen.bmp";
  // The server's own pointer moves of its start are over once a move of ours holds.
  const bool settled = poll_for([] {
    int x = -1, y = -1;
    qe_move_cursor(5, 5);
    qe_mouse_info(5, -1, &x, &y, nullptr, nullptr, nullptr);
    return x == 5 && y == 5;
  }, std::chrono::seconds(30));
  if (!settled) return 39;
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.designer_forms = qe_rs_loadA((std::string(QE_BINARY_DIR) + "/RSC/QeResEd").c_str());
  ed.work = qe_rs_creatA("edited");
  ed.tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  Object w{};
  if (ed.designer_forms < 0 || ed.work < 0 || ed.tree < 0 || qe_get_obj_desc(ed.tree, -1, &w) < 0) return 41;
  w.x = 60, w.y = 100, w.width = 500, w.height = 400;
  qe_set_obj_desc(ed.tree, -1, &w);
  for (int n : {5, 6}) {
    const std::vector<uint8_t> p = picture(n == 5 ? kFirst : kSecond);
    if (qe_obj_insert(-4, -4, 0, n, 0, -1, -1) != n) return 42;
    if (qe_set_bitmap(-4, n, QE_IMAGE_BMP, p.data(), static_cast<long>(p.size())) < 0) return 43;
  }

  // The palette's pool page: both pictures side by side, one column apart.
  {
    CurrentResource forms(ed.designer_forms);
    qe_set_pos(38, 395, 3);
    const int form = qe_form_draw_ext(38, -1, 128);
    if (form <= 0) return 44;
    build_pool_buttons(3);
    std::array<int, 4> a{}, b{};
    const bool shown = poll_for([&] {
      a = screen_box(kFirst, copy), b = screen_box(kSecond, copy);
      return a[0] >= 0 && b[0] >= 0;
    }, std::chrono::seconds(30));
    if (!shown) return 45;
    if (a[1] != b[1] || b[0] - a[0] != 180) return 46;
    // Each inside its 160 x 100 object.
    if (a[2] - a[0] + 1 > 160 || a[3] - a[1] + 1 > 100 || b[2] - b[0] + 1 > 160) return 47;
    qe_form_redraw(form);
  }

  // Pool entry 5 placed at (100, 100) inside the window, carried by the pointer.
  qe__rs_change(ed.work);
  ed.form = qe_form_draw(ed.tree);
  if (ed.form <= 0 || qe_get_obj_desc(ed.tree, -1, &w) < 0) return 48;
  const int32_t px = w.x + 100, py = w.y + w.height - 100;
  if (place_picture_object(33, 5, nullptr, px, py, -1) != 1) return 49;
  Object placed{};
  for (const Object& o : objects_of(ed.tree))
    if (o.typ == 33) placed = o;
  if (placed.typ != 33 || (placed.attr & 0x892) != 0x892 || placed.color != 254) return 50;
  if (placed.width != 200 || placed.height != 100) return 51;
  // Carried 40 pixels right: the window's left edge follows the pointer.
  if (placed.x != 100 + 2 + kDropX) {
    return 52;
  }
  // Dropped where the pointer left the window's centre: the screen copy shows
  // the picture 2 pixels inside the window's corner (rows count from the top,
  // the server's y from the bottom).
  int sw = 0, sh = 0, mx = -1, my = -1;
  qe_get_screen_size(&sw, &sh);
  if (qe_mouse_info(5, -1, &mx, &my, nullptr, nullptr, nullptr) < 0) return 53;
  const int want_left = mx - 205 / 2 + 2, want_top = sh - (my + 105 - 105 / 2) + 2;
  std::array<int, 4> at{};
  if (!poll_for([&] { return (at = screen_box(kFirst, copy))[0] >= 0; }, std::chrono::seconds(30))) return 54;
  if (std::abs(at[0] - want_left) > 1 || std::abs(at[1] - want_top) > 1) {
    std::fprintf(stderr, "shown at %d %d, the pointer puts it at %d %d\n", at[0], at[1], want_left, want_top);
    return 55;
  }
  // And the window's record says the same.
  if (at[0] != w.x + placed.x || at[1] != sh - (w.y + w.height) - (placed.y + placed.height)) return 56;
  qe_form_redraw(ed.form);
  qe_deinit_appl();
  return 0;
}

std::pair<int, int> pointer();

// Whether a window of the tree is shown.
bool tree_shown(int tree) {
  int count = 0;
  qe_window_stack_ext_rec* stack = qe_get_window_stack_ext(0, &count);
  bool found = false;
  for (int i = 0; stack && i < count; ++i) found = found || stack[i].word[5] == tree;
  qe_free(stack);
  return found;
}

constexpr int kPaletteTree = 38, kMarker = 7, kBitmapType = 33;
constexpr int kSafetyMs = 180000;  // a net only: every step waits for the one before

// The steps of the user at the real editor, in order.
enum class Step { Start, Menu, Palette, Picture, Carry, Dropped, Closing };

// argv: result folder. The designer of a window whose resource holds two
// pool pictures; the user opens the palette from the canvas's context menu
// (its first entry), turns to the pictures' page with the keys, clicks the
// first picture and drops it with the pointer. Writes "<checks that held>
// <report>"; the exit code names a step that could not be taken.
QE_CHILD(palette_menu_designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const std::string copy = std::string(argv[0]) + "/screen.bmp";
  const int rsc = qe_rs_creat_sharedA("designer_palette");
  const int tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  // Object 0 first: the server names 0 also when the pointer hits no object.
  const int corner = qe_obj_insert(tree, 1, 0, -1, 0, -1, -1);
  const int marker = qe_obj_insert(tree, 1, 0, kMarker, 0, -1, -1);
  Object w{}, c{}, m{};
  if (qe_get_obj_desc(tree, -1, &w) < 0 || qe_get_obj_desc(tree, corner, &c) < 0 ||
      qe_get_obj_desc(tree, marker, &m) < 0)
    return 41;
  w.x = 80, w.y = 120, w.width = 560, w.height = 420, w.structur = 0;
  qe_set_obj_desc(tree, -1, &w);
  c.x = 540, c.y = -410, c.width = 10, c.height = 10;
  qe_set_obj_desc(tree, corner, &c);
  m.x = 20, m.y = -30, m.width = 40, m.height = 20, m.handle |= 0x9;
  qe_set_obj_desc(tree, marker, &m);
  for (int n : {5, 6}) {
    const std::vector<uint8_t> p = picture(n == 5 ? kFirst : kSecond);
    if (qe_obj_insert(-4, -4, 0, n, 0, -1, -1) != n) return 42;
    if (qe_set_bitmap(-4, n, QE_IMAGE_BMP, p.data(), static_cast<long>(p.size())) < 0) return 43;
  }
  qe_rs_creat_sharedA("gui_clipboard");
  qe_rs_creat_sharedA("CutandPaste");
  qe__rs_change(rsc);
  const pid_t editor = xd::start_editor({"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(tree), "-d=-99",
                                         "-typ=0", "-p=" + std::to_string(qe_getpid()), "-l=0"});
  if (editor <= 0) return 44;

  Step step = Step::Start;
  int idle = 0, report = -1, status = 0;
  int click_x = -1, click_y = -1, drop_x = -1, drop_y = -1;
  std::vector<long> checks;
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    const int code = qe_read_event(&ev);
    if (code == -1) {
      ended = waitpid(editor, &status, WNOHANG) == editor;
      if (ended) break;
      ++idle;
      if (step == Step::Menu && tree_shown(kPaletteTree)) {
        // The palette's page list has the focus: three pages on, the pictures.
        step = Step::Palette;
        xd::xdotool({"key", "Right", "sleep", "0.2", "key", "Right", "sleep", "0.2", "key", "Right"});
      } else if (step == Step::Menu && idle % 100 == 0) {
        // Until the menu is up: the last entry, then round to the first.
        xd::xdotool({"key", "Up", "Down", "Return"});
      } else if (step == Step::Palette && idle % 20 == 0) {
        const std::array<int, 4> a = screen_box(kFirst, copy);
        if (a[0] >= 0) {
          step = Step::Picture;
          click_x = (a[0] + a[2]) / 2, click_y = (a[1] + a[3]) / 2;
          xd::xdotool({"mousemove", std::to_string(click_x), std::to_string(click_y), "click", "1"});
        }
      } else if (step == Step::Picture && xd::pointer_moved_from(click_x, click_y)) {
        // The placement window has taken the pointer to its centre: carried
        // down and right, then dropped.
        step = Step::Carry;
        const auto [x, y] = pointer();
        drop_x = x + kDropX, drop_y = y + kDropY;
        xd::xdotool({"mousemove", std::to_string(x + kDropX / 2), std::to_string(y + kDropY / 2), "sleep", "0.1",
                     "mousemove", std::to_string(drop_x), std::to_string(drop_y), "sleep", "0.1", "click", "1"});
      }
      poll_pause();
      continue;
    }
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      qe_send_event(editor, 50000);
    } else if (code == QE_TASK_MESSAGE && ev.object == 30000 && step == Step::Start) {
      const xd::Spot s = xd::find_object(editor, tree, kMarker);
      if (s.x < 0) break;
      step = Step::Menu;
      idle = 0;
      // A right click on the empty canvas.
      xd::xdotool({"mousemove", std::to_string(s.x + 300), std::to_string(s.y + 250), "click", "3"});
    } else if (code == 9999 && step == Step::Carry) {
      Object placed{};
      qe__rs_change(rsc);
      for (const Object& o : objects_of(tree))
        if (o.typ == kBitmapType) placed = o;
      if (placed.typ != kBitmapType) continue;
      step = Step::Dropped;
      checks.push_back((placed.attr & 0x892) == 0x892 && placed.color == 254);
      checks.push_back(placed.width == 200 && placed.height == 100);
      // The screen shows the picture where the record puts it, and the
      // record where the pointer dropped it (the placement window's centre,
      // its objects 2 pixels in).
      int sw = 0, sh = 0;
      qe_get_screen_size(&sw, &sh);
      Object now{};
      qe_get_obj_desc(tree, -1, &now);
      const int left = now.x + placed.x, top = sh - (now.y + now.height) - (placed.y + placed.height);
      std::array<int, 4> at{};
      const bool shown = poll_for([&] {
        at = screen_box(kFirst, copy);
        return at[0] == left && at[1] == top;
      }, std::chrono::seconds(30));
      checks.push_back(shown);
      if (!shown) std::fprintf(stderr, "shown at %d %d, recorded at %d %d\n", at[0], at[1], left, top);
      checks.push_back(std::abs(left - (drop_x - 205 / 2 + 2)) <= 1 &&
                       std::abs(top - (drop_y - (105 - 105 / 2) + 2)) <= 1);
      step = Step::Closing;
      xd::send_event(editor, -8);
      xd::send_event(editor, QE_YES_BOX);  // the close question: keep
    } else if (code >= 10000 && code < 30000) {
      report = code - tree;
    }
  }
  if (!ended) {
    kill(editor, SIGKILL);
    waitpid(editor, &status, 0);
  }
  for (int code; (code = qe_check_event()) != -1;)
    if (code >= 10000 && code < 30000) report = code - tree;
  std::string out;
  for (long n : checks) out += std::to_string(n) + " ";
  write_file(std::string(argv[0]) + "/result", out + "report " + std::to_string(report));
  qe_deinit_appl();
  return step == Step::Closing ? 0 : 50 + static_cast<int>(step);
}

std::pair<int, int> pointer() {
  int x = -1, y = -1;
  std::sscanf(run_output({"xdotool", "getmouselocation"}).c_str(), "x:%d y:%d", &x, &y);
  return {x, y};
}

TEST(TreeEdPlacementX, APoolPictureShowsInThePaletteAndIsDroppedWhereThePointerTakesIt) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "no Xvfb";
  const std::string display = "treeedplacex" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SARVINT9", QE_BINARY_DIR, 1);
  TempDir dir;
  run_output({"xdotool", "mousemove", "3", "3"});
  const pid_t child = spawn_child("placement_x_client", {dir.path()});
  ASSERT_GT(child, 0);
  // The placement takes the pointer to its window's centre; then it follows
  // the pointer until a click.
  int status = -1;
  const bool ended_early = !poll_for([&] {
    if (waitpid(child, &status, WNOHANG) == child) return true;
    // The window's centre: 160 + 205 / 2 across (the server keeps the x asked for).
    return pointer().first == 60 + 100 + 205 / 2;
  }, std::chrono::seconds(60)) || status != -1;
  if (ended_early) {
    ADD_FAILURE() << "the placement never took the pointer; child ended with " << exit_code(status);
    if (status == -1) (void)wait_child(child, 1000);
  } else {
    const auto [x, y] = pointer();
    run_output({"xdotool", "mousemove", std::to_string(x + kDropX / 2), std::to_string(y + kDropY / 2), "sleep",
                "0.1", "mousemove", std::to_string(x + kDropX), std::to_string(y + kDropY), "sleep", "0.1", "click",
                "1"});
    EXPECT_EQ(exit_code(wait_child(child, 90000)), 0);
  }
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
}

TEST(TreeEdPlacementX, APicturePickedInThePaletteOfTheContextMenuLandsWhereDropped) {
  TempDir dir;
  bool no_xvfb = false;
  const int code = xd::run_on_xvfb("treeedpalette", "palette_menu_designer", {dir.path()}, 240000, &no_xvfb);
  if (no_xvfb) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(code, 0) << "50 + the step reached";
  const std::vector<unsigned char> bytes = read_file(dir.file("result"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1 1 1 1 report 20000")
      << "flags and background, size, shown as recorded, dropped at the pointer; kept";
}

}  // namespace
