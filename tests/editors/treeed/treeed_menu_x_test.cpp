// The menu dialog of the real window editor, opened on its own with "-o=",
// on an Xvfb of the test's own: the first line of the item list dragged onto
// the third and OK pressed. The test's child plays the designer, reads the
// items back and compares the server's screen copy of the edited window with
// one of a window built in the expected order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::test;
using namespace qe::treeed::test;
using qe::Object;

namespace {

constexpr int kWindowRecord = 13, kText = 1, kMainMenu = 15, kMenuItem = 16;
constexpr int kMenu = 40;
constexpr int kMenuDialog = 13, kItemList = 47;
// The dialog's OK relative to the item list's upper left corner, in its form.
constexpr int kOkFromListX = 372 - 24 + 40, kOkFromListY = 432 - 180 + 13;
constexpr int kSafetyMs = 120000;  // a net only: every step waits for the one before

struct Item {
  int number;
  const char* name;
  const char16_t* text;
};

// A window with a menu bar of the given items, in the designer's resource.
int window_with_menu(const std::vector<Item>& items, int* menu_out) {
  const int tree = qe_obj_insert(-1, kWindowRecord, 0, -1, 0, -1, -1);
  // Object 0 first: the server names 0 also when the pointer hits no object.
  const int corner = qe_obj_insert(tree, kText, 0, -1, 0, -1, -1);
  Object w{}, c{};
  if (qe_get_obj_desc(tree, corner, &c) < 0 || qe_get_obj_desc(tree, -1, &w) < 0) return -1;
  c.x = 380, c.y = -290, c.width = 10, c.height = 10;
  qe_set_obj_desc(tree, corner, &c);
  w.x = 100, w.y = 100, w.width = 400, w.height = 300, w.structur = 0;
  qe_set_obj_desc(tree, -1, &w);
  // A window without a title bar takes no title: setting one raises the
  // library's modal error box, which nobody here would ever close.
  const bool edited = items.empty() || items[0].name;
  const int menu = qe_obj_insert(tree, kMainMenu, 0, edited ? kMenu : -1, 0, -1, -1);
  Object m{};
  qe_get_obj_desc(tree, menu, &m);
  *menu_out = menu;
  qe_set_text_unformatedW(tree, menu, u"File", -1);
  for (const Item& i : items) {
    // Names are the edited window's only: the copy in order has none.
    const int n = qe_obj_insert(tree, kMenuItem, 0, i.number, i.name ? reinterpret_cast<intptr_t>(i.name) : 0,
                                m.position, -1);
    qe_set_text_unformatedW(tree, n, i.text, -1);
    qe_set_handling(tree, n, 0x1, 1);
  }
  return tree;
}

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;  // y from the screen's top
};

// The screen rectangles of the windows showing `tree`: the stack gives them
// with y growing upwards from the screen's bottom.
std::vector<ScreenRect> windows_of_tree(int tree) {
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  qe_window_stack_rec stack[100];
  const int n = qe_get_window_stack(stack, 100, 0);
  std::vector<ScreenRect> out;
  for (int i = 0; i < n; ++i) {
    const int32_t* w = stack[i].word;
    if (w[5] == tree) out.push_back({w[0], sh - (w[1] + w[3]), w[2], w[3]});
  }
  return out;
}

// A screen copy's bytes, empty when there is none.
std::vector<uint8_t> screen_copy(const std::string& file) {
  int sw = 0, sh = 0;
  qe_get_screen_size(&sw, &sh);
  return qe_hardcopyA(0, 0, sw, sh, 24, file.c_str()) == 0 ? read_file(file) : std::vector<uint8_t>{};
}

// The window drawn with its menu opened by a click on the bar entry: the
// server's screen copy once the open menu holds still.
std::vector<uint8_t> open_menu_picture(int tree, int menu, const std::string& file) {
  const int form = qe_form_draw(tree);
  std::vector<uint8_t> closed, open;
  Spot bar;
  poll_for([&] {
    for (int y = 100; y < 400 && bar.x < 0; y += 4)
      for (int x = 100; x < 500 && bar.x < 0; x += 8) {
        const Touched t = touched_at(x, y);
        if (t.pid == qe_getpid() && t.tree == tree && t.object == menu) bar = {x, y};
      }
    return bar.x >= 0;
  }, std::chrono::seconds(30));
  if (bar.x >= 0) {
    closed = screen_copy(file);
    xdotool({"mousemove", std::to_string(bar.x + 4), std::to_string(bar.y + 2), "click", "1"});
    // Open when the picture changed and then stays.
    poll_for([&] {
      const auto now = screen_copy(file);
      const bool settled = !now.empty() && now != closed && now == open;
      open = now;
      return settled;
    }, std::chrono::seconds(30));
    xdotool({"key", "Escape"});
  }
  if (form > 0) qe_form_redraw(form);
  return open;
}

// argv: result folder. Writes "dragged positions same-picture" on one line.
QE_CHILD(menu_designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const int rsc = qe_rs_creat_sharedA("designer_menus");
  int menu = -1;
  const int tree = window_with_menu({{41, "A", u"Alpha"}, {42, "B", u"Beta"}, {43, "C", u"Gamma"}}, &menu);
  if (tree < 0 || menu != kMenu) return 41;
  qe_rs_creat_sharedA("gui_clipboard");
  qe_rs_creat_sharedA("CutandPaste");
  qe__rs_change(rsc);
  const pid_t editor = start_editor({"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(tree), "-d=-99",
                                     "-typ=0", "-p=" + std::to_string(qe_getpid()), "-l=0",
                                     "-o=" + std::to_string(kMenu)});
  if (editor <= 0) return 43;

  long dragged = 0;
  bool ended = false;
  int status = 0;
  Spot list;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    const int code = qe_read_event(&ev);
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      qe_send_event(editor, 50000);
      continue;
    }
    if (code != -1) continue;
    ended = waitpid(editor, &status, WNOHANG) == editor;
    if (ended || dragged) {
      if (!ended) poll_pause();
      continue;
    }
    // The dialog is up once its item list lies under the pointer somewhere.
    // Inside the dialog's window first: a sweep of the whole screen is slow.
    for (const ScreenRect& r : windows_of_tree(kMenuDialog))
      for (int y = std::max(r.y, 0); y < r.y + r.h && list.x < 0; y += 12)
        for (int x = std::max(r.x, 0); x < r.x + r.w && list.x < 0; x += 24)
          if (on_object(editor, kMenuDialog, kItemList, x, y)) list = corner_from(editor, kMenuDialog, kItemList, x, y);
    for (int y = 0; y < 768 && list.x < 0; y += 30)
      for (int x = 0; x < 1024 && list.x < 0; x += 30)
        if (on_object(editor, kMenuDialog, kItemList, x, y)) list = corner_from(editor, kMenuDialog, kItemList, x, y);
    if (list.x < 0) {
      poll_pause();
      continue;
    }
    dragged = 1;
    // Lines of about 17 pixels: the middle of the first onto the third.
    drag(list.x + 60, list.y + 9, list.x + 60, list.y + 44);
    const int ox = list.x + kOkFromListX, oy = list.y + kOkFromListY;
    if (!poll_for([&] { return on_object(editor, kMenuDialog, -3, ox, oy); }, std::chrono::seconds(30))) break;
    xdotool({"mousemove", std::to_string(ox), std::to_string(oy), "click", "1"});
  }
  if (!ended) {
    kill(editor, SIGKILL);
    waitpid(editor, &status, 0);
  }
  qe__rs_change(rsc);
  Object a{}, b{}, c{};
  qe_get_obj_desc(tree, 41, &a);
  qe_get_obj_desc(tree, 42, &b);
  qe_get_obj_desc(tree, 43, &c);
  const long positions = a.position * 100 + b.position * 10 + c.position;
  // The same menu built in the order the drag gives.
  int expected_menu = -1;
  const int expected =
      window_with_menu({{-1, nullptr, u"Beta"}, {-1, nullptr, u"Gamma"}, {-1, nullptr, u"Alpha"}}, &expected_menu);
  const std::string folder = argv[0];
  const auto edited = open_menu_picture(tree, menu, folder + "/edited.bmp");
  const auto wanted = open_menu_picture(expected, expected_menu, folder + "/expected.bmp");
  const long same = !edited.empty() && edited == wanted ? 1 : 0;
  write_file(folder + "/result",
             std::to_string(dragged) + " " + std::to_string(positions) + " " + std::to_string(same));
  qe_deinit_appl();
  return 0;
}

std::vector<long> numbers(const std::string& path) {
  auto bytes = read_file(path);
  const std::string text(bytes.begin(), bytes.end());
  std::vector<long> r;
  for (const char* p = text.c_str(); *p;) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    r.push_back(v);
    p = end;
  }
  return r;
}

// Off until it has passed on Xvfb three times. The editor now opens the
// dialog and the drag reorders the items: runs end with "1 201 0". The two
// screen copies of the open menu bars do not compare equal yet; in runs
// whose sweep kept to the window's top rows no copy was taken at all, so
// where the bar answers the pointer is still to be found out.
TEST(MenuDialogX, DISABLED_DraggingTheFirstItemOntoTheThirdReordersTheMenuBar) {
  TempDir dir;
  bool no_xvfb = false;
  const int code = run_on_xvfb("treeedmenus", "menu_designer", {dir.path()}, 300000, &no_xvfb);
  if (no_xvfb) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(code, 0);
  const auto r = numbers(dir.file("result"));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], 1) << "the dialog's item list was found and dragged in";
  EXPECT_EQ(r[1], 201) << "Alpha last, Beta first, Gamma second";
  EXPECT_EQ(r[2], 1) << "the menu bar shows the new order";
}

}  // namespace
