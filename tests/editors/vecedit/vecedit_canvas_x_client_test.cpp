// QeVecEdit on an Xvfb of the test's own, driven by XTEST (xdotool): drawing,
// moving, resizing and selecting on the canvas, the context menu and the
// undo keys. A server child built from the server's code records every list
// the editor sends (commands 9 and 73) and the entries of its context menu
// (tree 12) as it opens; the test reads them through a probe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/screen_lists.h"
#include "server/objects/trees.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/win32/display_open.h"
#include "tests/server/x_probe_client.h"
// The client's API and the editor after the server's headers.
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_menu.h"
#include "editors/vecedit/vecedit_model.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_templates.h"
#include "library/Sarvint9.h"
#include "library/events/events.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;

namespace {

constexpr int32_t kSetList = 9, kChangeList = 73, kFormDraw = 13;
constexpr int kMarker = 42;  // the element that ends the canvas frame
constexpr int kMenuEntries[] = {kEntryA, kEntryB, kEntryC, kEntryD};
constexpr int kLineColourField = 38, kRotationPanelItem = 212;  // tree 0: the line colour, the turn panel's entry

enum Question : int32_t {
  kReady,
  kSends,       // lists the editor sent
  kCount,       // elements of its canvas
  kWord,        // element arg[1]: arg[2] 0 the four bytes, 1 value 1, 2 value 2
  kScreenX,     // screen x of canvas x arg[1]
  kScreenY,     // screen y of canvas y arg[1]
  kMenus,       // how often tree 12 opened
  kMenuOn,      // entry arg[1] selectable when the menu opened last
  kMenuChar,    // unit arg[2] of entry arg[1]'s text then (0 past its end)
  kStat,        // the stat byte of the editor's tree arg[1] object arg[2]
  kHandle,      // its handle word
  kColour,      // its colour byte
};

qe::Handler g_handlers[3] = {};
int32_t g_sends = 0, g_menus = 0, g_rsc = -1;
std::vector<std::pair<bool, std::u16string>> g_menu;

int32_t recorded(qe::Call& call) {
  const int slot = call.command == kSetList ? 0 : call.command == kChangeList ? 1 : 2;
  if (slot == 2 && call.arg[0] == kMenuTree) {
    g_menu.clear();
    for (const int entry : kMenuEntries) {
      const qe::obj_rec* r = qe::find_obj(kMenuTree, entry);
      const char16_t* t = r ? qe::get_obj_text_ptr(r) : nullptr;
      g_menu.emplace_back(r && (r->handle & 1), t ? t : u"");
    }
    ++g_menus;
  }
  const int32_t answer = g_handlers[slot] ? g_handlers[slot](call) : -1;
  if (slot < 2 && call.arg[0] == 0 && call.arg[1] == 0) {
    g_rsc = qe::current_rsc();
    ++g_sends;
  }
  return answer;
}

qe::obj_rec* editor_object(int32_t tree, int32_t object) {
  if (g_rsc < 0 || qe::rs_change(g_rsc) < 0) return nullptr;
  return qe::find_obj(tree, object);
}

// Canvas units to the X screen, from two cells the server maps.
int32_t screen_of(bool x_axis, int32_t unit) {
  qe::obj_rec* r = editor_object(0, 0);
  if (!r) return -1;
  const qe::QeRect rect = qe::obj_screen_rect(r);
  const int32_t mx = rect.x + rect.w / 2, my = rect.y + rect.h / 2;
  int32_t cx = 0, cy = 0, dx = 0, dy = 0;
  if (!qe::gbox_cursor_cell(r, mx, my, &cx, &cy) || !qe::gbox_cursor_cell(r, mx + 100, my + 100, &dx, &dy)) return -1;
  if (x_axis) return dx == cx ? -1 : mx + int32_t(int64_t(unit - cx) * 100 / (dx - cx));
  if (dy == cy) return -1;
  return qe::screen_state().height_1 - (my + int32_t(int64_t(unit - cy) * 100 / (dy - cy)));
}

int32_t probe(qe::Call& call) {
  const auto a = [&](int i) { return int32_t(call.arg[i]); };
  qe::RscScope scope;
  switch (a(0)) {
    case kReady: return 0;
    case kSends: return g_sends;
    case kCount:
    case kWord: {
      qe::obj_rec* o = editor_object(0, 0);
      qe::gbox_rec* box = o ? qe::gbox_of_object(o) : nullptr;
      int32_t count = 0;
      const vector_element* list = box ? qe::gbox_element_array(box, &count) : nullptr;
      if (a(0) == kCount) return box ? count : -1;
      if (!list || a(1) < 0 || a(1) >= count) return -1;
      const vector_element& e = list[a(1)];
      if (a(2) == 1) return e.value1;
      if (a(2) == 2) return e.value2;
      return int32_t(uint32_t(e.code) | uint32_t(e.p1) << 8 | uint32_t(e.p2) << 16 | uint32_t(e.p3) << 24);
    }
    case kScreenX: return screen_of(true, a(1));
    case kScreenY: return screen_of(false, a(1));
    case kMenus: return g_menus;
    case kMenuOn:
    case kMenuChar: {
      const size_t i = size_t(a(1));
      if (i >= g_menu.size()) return -1;
      if (a(0) == kMenuOn) return g_menu[i].first;
      const std::u16string& t = g_menu[i].second;
      return size_t(a(2)) < t.size() ? t[size_t(a(2))] : 0;
    }
    case kStat: {
      const qe::obj_rec* o = editor_object(a(1), a(2));
      return o ? o->stat : -1;
    }
    case kHandle: {
      const qe::obj_rec* o = editor_object(a(1), a(2));
      return o ? int32_t(o->handle) : -1;
    }
    case kColour: {
      const qe::obj_rec* o = editor_object(a(1), a(2));
      return o ? int32_t(o->color) : -1;
    }
  }
  return -1;
}

QE_CHILD(vecedit_canvas_x_server) {
  qe::main_loop_hooks().poll_input = [] {
    static bool installed = false;
    if (!installed) {
      installed = true;
      qe::set_command_handler(qe::test::kProbeCommand, probe);
      g_handlers[0] = qe::set_command_handler(kSetList, recorded);
      g_handlers[1] = qe::set_command_handler(kChangeList, recorded);
      g_handlers[2] = qe::set_command_handler(kFormDraw, recorded);
    }
    return qe::poll_input_step();
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

class VecEditCanvasX : public qe::test::XProbeClient {
 protected:
  void SetUp() override {
    start("vcx", "vecedit_canvas_x_server", "vecedit_x_tester", "vecedit_x_tester", kReady);
  }
  void TearDown() override {
    if (xvfb_ && xvfb_->ok()) {
      (void)qe::test::run_output({"xdotool", "mouseup", "1"});
      (void)qe::test::run_output({"xdotool", "mouseup", "3"});
    }
    if (editor_ > 0) {
      kill(editor_, SIGKILL);
      qe::test::wait_child(editor_, 10000);
    }
    XProbeClient::TearDown();
  }
  // The editor on a fixed 400 x 300 canvas holding the given list, placed at
  // the screen's corner; returns once its canvas shows the list.
  void open(const std::vector<vector_element>& list, size_t shown_count = size_t(-1)) {
    if (shown_count == size_t(-1)) shown_count = list.size();
    vector_object* o = new_object_header(400, 300);
    o->flags = kFixedSize;
    o->lists[0].elements = vecedit_alloc_elements(static_cast<int>(list.size()));
    if (!list.empty()) std::memcpy(o->lists[0].elements, list.data(), list.size() * sizeof(vector_element));
    o->lists[0].count = static_cast<int>(list.size());
    const std::string path = dir_.file("canvas.qvo");
    const std::u16string name(path.begin(), path.end());
    ASSERT_GT(qe_vector_object_saveW(name.c_str(), o, 0), 0);
    qe_vector_object_free(o);
    mkdir(dir_.file("user").c_str(), 0700);
    std::vector<std::string> argv{QE_BINARY_DIR "/bin/QeVecEdit", path, "-x=0", "-y=0", "-w=1000", "-h=700"};
    editor_ = qe::test::start_process(argv,
                                      {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR},
                                       {"USER_PATH", dir_.file("user")}, {"DISPLAY", xvfb_->display()}},
                                      dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
    const bool shown = qe::test::poll_for([&] { return user().size() == shown_count && ask(kScreenX, 0) >= 0; });
    ASSERT_TRUE(shown) << qe::test::slurp(dir_.file("log.txt"));
    // The main loop reads its queue from here on.
    settle();
  }
  // The editor's list as its canvas holds it (the frame left out).
  static std::vector<vector_element> user() {
    const int32_t n = ask(kCount);
    std::vector<vector_element> out;
    bool frame = true;
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t w = uint32_t(ask(kWord, i, 0));
      if (frame) {
        frame = (w & 0x3f) != kMarker;
        continue;
      }
      vector_element e{};
      e.code = uint8_t(w), e.p1 = uint8_t(w >> 8), e.p2 = uint8_t(w >> 16), e.p3 = uint8_t(w >> 24);
      e.value1 = ask(kWord, i, 1), e.value2 = ask(kWord, i, 2);
      out.push_back(e);
    }
    return out;
  }
  static std::string dump(const std::vector<vector_element>& l) {
    std::string out;
    for (const vector_element& e : l)
      out += std::to_string(e.code) + ":" + std::to_string(e.value1) + "," + std::to_string(e.value2) + " ";
    return out + " sends " + std::to_string(ask(kSends));
  }
  static std::vector<int> kinds(const std::vector<vector_element>& l) {
    std::vector<int> out;
    for (const vector_element& e : l) out.push_back(e.code & 0x3f);
    return out;
  }
  // The editor handles its events in order: once the path switch shows the
  // new state, everything sent before has been handled.
  void send(int event) {
    const int grid = ask(kStat, 0, 273) & 1;
    queue(event);
    queue(273);
    ASSERT_TRUE(qe::test::poll_for([&] { return (ask(kStat, 0, 273) & 1) != grid; }));
  }
  static Qe_event& key_event(int word) {
    static Qe_event ev;
    std::memset(&ev, 0xff, sizeof ev);
    ev.object = -26;
    ev.button = word;
    ev.from = getpid();
    return ev;
  }
  // A busy queue refuses for a moment: sent again until it takes it.
  void queue_key(int word) {
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &key_event(word)) >= 0; }));
  }
  void queue(int event) {
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event(editor_, event) >= 0; }));
  }
  // After a drag the editor drops what is queued: the path switch is sent
  // until the editor shows it handled one, then it reads its queue again.
  void settle() {
    int grid = ask(kStat, 0, 273) & 1;
    for (int round = 0; round < 15; ++round) {
      queue(273);
      if (qe::test::poll_for([&] { return (ask(kStat, 0, 273) & 1) != grid; }, std::chrono::seconds(2))) return;
      grid = ask(kStat, 0, 273) & 1;
    }
    FAIL() << "the editor reads no events";
  }
  void key(int word) {
    settle();
    if (HasFatalFailure()) return;
    const int grid = ask(kStat, 0, 273) & 1;
    queue_key(word);
    queue(273);
    ASSERT_TRUE(qe::test::poll_for([&] { return (ask(kStat, 0, 273) & 1) != grid; }));
  }
  std::string sx(int x) { return std::to_string(ask(kScreenX, x)); }
  std::string sy(int y) { return std::to_string(ask(kScreenY, y)); }
  static void xdo(const std::vector<std::string>& words) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    qe::test::run_output(argv);
  }
  // A drag from one canvas point to another: each step waits until the
  // editor shows what the step before did.
  template <class Mid, class End>
  void drag(int x1, int y1, int x2, int y2, Mid at_mid, End at_end) {
    const std::string a = sx(x1), b = sy(y1), c = sx((x1 + x2) / 2), d = sy((y1 + y2) / 2), e = sx(x2), f = sy(y2);
    xdo({"mousemove", a, b});
    xdo({"mousedown", "1"});
    xdo({"mousemove", c, d});
    ASSERT_TRUE(qe::test::poll_for(at_mid)) << "the drag's first step: " << dump(user());
    xdo({"mousemove", e, f});
    ASSERT_TRUE(qe::test::poll_for(at_end)) << "the drag's last step: " << dump(user());
    xdo({"mouseup", "1"});
  }
  qe::test::TempDir dir_;
  pid_t editor_ = -1;
};

TEST_F(VecEditCanvasX, DrawingARectangleSelectsItAndSwitchesToTheSelectionTool) {
  open({});
  if (IsSkipped() || HasFatalFailure()) return;
  send(14);
  auto corner_at = [](int x, int y) {
    return [x, y] {
      const std::vector<vector_element> l = user();
      return l.size() == 5 && l[4].value1 == x && l[4].value2 == y;
    };
  };
  drag(40, -40, 160, -120, corner_at(100, -80), corner_at(160, -120));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(qe::test::poll_for([] {
    const std::vector<vector_element> l = user();
    return l.size() == 5 && (l[4].code & kMarked) && l[0].value2 < l[4].value2;
  })) << "selected and its corners ordered once drawn";
  const std::vector<vector_element> l = user();
  EXPECT_EQ(kinds(l), (std::vector<int>{kPos, kLineAttr, kWriteMode, kFillAttr, kRect}));
  // The release may come a step beside the last position.
  EXPECT_EQ(l[0].value1, 40);
  EXPECT_NEAR(l[4].value1, 160, 10);
  EXPECT_LT(l[0].value2, l[4].value2) << "the rectangle's corners ordered";
  EXPECT_NEAR(l[0].value2, -120, 10);
  EXPECT_EQ(l[4].value2, -40);
  EXPECT_TRUE(qe::test::poll_for([] { return (ask(kStat, 0, kToolSelect) & 1) == 1; }));
}

TEST_F(VecEditCanvasX, EscapeDuringAMoveRestoresTheFigure) {
  open({el(kPos, 50, -50), el(kRect | kMarked, 150, -150, 3)});
  if (IsSkipped() || HasFatalFailure()) return;
  xdo({"mousemove", sx(100), sy(-50)});
  xdo({"mousedown", "1"});
  xdo({"mousemove", sx(130), sy(-70)});
  ASSERT_TRUE(qe::test::poll_for([] { return user().size() == 2 && user()[0].value1 != 50; }))
      << dump(user());
  // The key as the editor's queue gets it while the button is held.
  queue_key(27);
  ASSERT_TRUE(qe::test::poll_for([] { return user().size() == 2 && user()[0].value1 == 50; }));
  xdo({"mouseup", "1"});
  // Nothing to undo: Ctrl+Z leaves the figure where it is.
  key(26);
  EXPECT_EQ(user()[0].value1, 50);
  EXPECT_EQ(user()[1].value1, 150);
}

TEST_F(VecEditCanvasX, ARightClickDuringAMoveCancelsItAndOpensTheMenu) {
  open({el(kPos, 50, -50), el(kRect | kMarked, 150, -150, 3)});
  if (IsSkipped() || HasFatalFailure()) return;
  xdo({"mousemove", sx(100), sy(-50)});
  xdo({"mousedown", "1"});
  xdo({"mousemove", sx(130), sy(-70)});
  ASSERT_TRUE(qe::test::poll_for([] { return user().size() == 2 && user()[0].value1 != 50; }));
  // Held until the menu opens: a quick click may fall between two looks.
  xdo({"mousedown", "3"});
  ASSERT_TRUE(qe::test::poll_for([] { return ask(kMenus) >= 1; }));
  EXPECT_EQ(user()[0].value1, 50);
  xdo({"mouseup", "3"});
  xdo({"mouseup", "1"});
  xdo({"key", "Escape"});
}

TEST_F(VecEditCanvasX, MovingAndUndoWithKeys) {
  open({el(kPos, 50, -50), el(kRect | kMarked, 150, -150, 3)});
  if (IsSkipped() || HasFatalFailure()) return;
  // Right after opening there is nothing to undo.
  EXPECT_EQ(ask(kHandle, 0, 48) & 1, 0);
  EXPECT_EQ(ask(kHandle, 0, 57) & 1, 0);
  key(26);
  EXPECT_EQ(user()[0].value1, 50);
  drag(100, -50, 140, -90, [] { return user().size() == 2 && user()[0].value1 == 70; },
       [] { return user().size() == 2 && user()[0].value1 == 90; });
  if (HasFatalFailure()) return;
  const int moved_x = user()[0].value1;
  key(26);
  EXPECT_EQ(user()[0].value1, 50) << "Ctrl+Z undoes";
  key(25);
  EXPECT_EQ(user()[0].value1, moved_x) << "Ctrl+Y redoes";
  key(26);
  key(0x2005A);
  EXPECT_EQ(user()[0].value1, moved_x) << "Ctrl+Shift+Z redoes";
  EXPECT_EQ(ask(kHandle, 0, 48) & 1, 1);

  // Copied, then pasted by Shift+Insert with its upper-left corner at (10, -10).
  key(3);
  key(0x4001C);
  ASSERT_TRUE(qe::test::poll_for([] { return user().size() == 4; }));
  const std::vector<vector_element> l = user();
  EXPECT_EQ(l[2].value1, 10);
  EXPECT_EQ(l[2].value2, -10);
  EXPECT_EQ(l[3].value1, 110);
  EXPECT_TRUE(l[3].code & kMarked) << "the pasted figure is selected";
  EXPECT_FALSE(l[1].code & kMarked);
}

TEST_F(VecEditCanvasX, TheTestModePageAndBack) {
  // The canvas shows the figures; the definition stays in the editor.
  open({el(kAnimationReference, 10, 3, 0, 1, 1), el(kName), el(kPos, 50, -50), el(kRect | kMarked, 150, -150, 3)}, 2);
  if (IsSkipped() || HasFatalFailure()) return;
  auto page = [&](int n) {
    Qe_event& ev = key_event(0);
    ev.object = 90;
    ev.button = -1;
    ev.source_pos = n;
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &ev) >= 0; }));
  };
  xdo({"mousemove", sx(100), sy(-50)});
  xdo({"click", "1"});
  ASSERT_TRUE(qe::test::poll_for([] { return user().size() == 2 && (user()[1].code & kMarked); }));
  settle();
  page(2);
  ASSERT_TRUE(qe::test::poll_for([] { return (ask(kHandle, 0, 14) & 1) == 0; })) << "no tools while testing";
  ASSERT_TRUE(qe::test::poll_for([] {
    const std::vector<vector_element> l = user();
    // The test mode's sends keep the definition in front.
    return l.size() == 4 && (l.back().code & 0x3f) == kRect && !(l.back().code & kMarked);
  })) << "no selection shown while testing";
  page(1);
  ASSERT_TRUE(qe::test::poll_for([] { return (ask(kHandle, 0, 14) & 1) == 1; }));
  ASSERT_TRUE(qe::test::poll_for([] {
    const std::vector<vector_element> l = user();
    return l.size() == 2 && (l[1].code & kMarked);
  })) << "the selection as before " << dump(user());
}

TEST_F(VecEditCanvasX, ARubberBandOverNothingLeavesNothingSelected) {
  open({el(kPos, 50, -50), el(kRect, 100, -100, 3)});
  if (IsSkipped() || HasFatalFailure()) return;
  // A click on the rectangle takes its settings into the panels.
  xdo({"mousemove", sx(75), sy(-50)});
  xdo({"click", "1"});
  ASSERT_TRUE(qe::test::poll_for([] { return user().size() == 2 && (user()[1].code & kMarked); }));
  ASSERT_TRUE(qe::test::poll_for([] { return ask(kColour, 0, kLineColourField) == 3; }));
  EXPECT_EQ(ask(kHandle, 0, kRotationPanelItem) & 1, 1);
  settle();
  drag(200, -200, 300, -280, [] { return user().size() > 2; }, [] { return user().size() > 2; });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(qe::test::poll_for([] {
    const std::vector<vector_element> l = user();
    return l.size() == 2 && !(l[1].code & kMarked);
  }));
  EXPECT_EQ(user()[0].value1, 50);
  // The settings are back to none: no colour shown, no figure to turn.
  EXPECT_TRUE(qe::test::poll_for([] { return ask(kColour, 0, kLineColourField) == 254; }));
  EXPECT_EQ(ask(kHandle, 0, kRotationPanelItem) & 1, 0);
}

TEST_F(VecEditCanvasX, AClickOnAGroupMemberSelectsTheGroup) {
  open({el(kGroupStart, 50, -150), el(kPos, 50, -50), el(kRect, 100, -100, 3), el(kPos, 120, -120),
        el(kRect, 150, -150, 3), el(kGroupEnd, 150, -50), el(kPos, 250, -50), el(kRect | kMarked, 300, -100, 3)});
  if (IsSkipped() || HasFatalFailure()) return;
  xdo({"mousemove", sx(75), sy(-50)});
  xdo({"click", "1"});
  ASSERT_TRUE(qe::test::poll_for([] {
    const std::vector<vector_element> l = user();
    return l.size() == 8 && (l[0].code & 0x7f) == kMarkedGroup;
  }));
  const std::vector<vector_element> l = user();
  EXPECT_EQ(l[2].code & kMarked, 0) << "the member itself stays unmarked";
  EXPECT_EQ(l[7].code & kMarked, 0) << "the other figure lost its mark";
}

TEST_F(VecEditCanvasX, APolylineClickedTwiceOnOneSpotKeepsNoZeroLengthSegment) {
  open({});
  if (IsSkipped() || HasFatalFailure()) return;
  send(18);
  xdo({"mousemove", sx(50), sy(-50)});
  xdo({"click", "1"});
  xdo({"mousemove", sx(120), sy(-60)});
  xdo({"click", "1"});
  xdo({"click", "1"});
  xdo({"mousemove", sx(160), sy(-120)});
  xdo({"click", "1"});
  xdo({"key", "Return"});
  ASSERT_TRUE(qe::test::poll_for([] {
    const std::vector<vector_element> l = user();
    return !l.empty() && (l[0].code & 0x3f) == kPosPolyline && (l.back().code & kMarked);
  })) << qe::test::slurp(dir_.file("log.txt"));
  const std::vector<vector_element> l = user();
  int px = l[0].value1, py = l[0].value2;
  for (size_t i = 1; i < l.size(); ++i) {
    if ((l[i].code & 0x3f) != kLine) continue;
    EXPECT_FALSE(l[i].value1 == px && l[i].value2 == py) << "segment " << i << " has no length";
    px = l[i].value1, py = l[i].value2;
  }
}

TEST_F(VecEditCanvasX, ResizingAGroupMovesOnlyTheHandlesElement) {
  const std::vector<vector_element> before = {el(kGroupStart, 50, -150), el(kPos, 50, -100),
                                              el(kRect, 100, -50, 3),    el(kPos, 120, -150),
                                              el(kRect, 150, -120, 3),   el(kGroupEnd, 150, -50)};
  open(before);
  if (IsSkipped() || HasFatalFailure()) return;
  // The group entered from its menu, a member under the pointer.
  xdo({"mousemove", sx(75), sy(-50)});
  xdo({"mousedown", "3"});
  ASSERT_TRUE(qe::test::poll_for([] { return ask(kMenus) >= 1; }));
  xdo({"mouseup", "3"});
  ASSERT_EQ(ask(kMenuOn, 2), 1) << "the group can be entered";
  queue(kEntryC);
  // The member alone is selected, its group sent flagged as the one edited.
  ASSERT_TRUE(qe::test::poll_for([] {
    const std::vector<vector_element> l = user();
    return l.size() == 6 && (l[0].code & 0xc0) == 0x80 && (l[2].code & kMarked) && !(l[4].code & kMarked);
  })) << dump(user());
  settle();
  // A press on the member's corner leaves the group's inside and resizes the
  // group through that handle.
  // The drag takes the group into its movable form: a box behind the start,
  // the members counted from (50, -150).
  auto corner_moved = [](int x, int y) {
    return [x, y] {
      const std::vector<vector_element> l = user();
      return l.size() == 7 && (l[3].code & 0x3f) == kRect && std::abs(l[3].value1 - (x - 50)) <= 3 &&
             std::abs(l[3].value2 - (y + 150)) <= 3;
    };
  };
  drag(100, -50, 130, -20, corner_moved(115, -35), corner_moved(130, -20));
  if (HasFatalFailure()) return;
  // The release ends the loop: its undo entry makes Ctrl+Z selectable.
  ASSERT_TRUE(qe::test::poll_for([] { return (ask(kHandle, 0, 48) & 1) == 1; })) << dump(user());
  const std::vector<vector_element> l = user();
  ASSERT_EQ(l.size(), 7u) << dump(l);
  EXPECT_EQ(kinds(l), (std::vector<int>{kGroupStart, kSurroundingBox, kPos, kRect, kPos, kRect, kGroupEnd}));
  EXPECT_EQ(l[0].value1, 50);
  EXPECT_EQ(l[0].value2, -150);
  const int relative[][2] = {{0, 50}, {0, 0}, {70, 0}, {100, 30}};
  for (int i : {2, 4, 5}) {
    EXPECT_EQ(l[size_t(i)].value1, relative[i - 2][0]) << "member element " << i << " rewritten";
    EXPECT_EQ(l[size_t(i)].value2, relative[i - 2][1]) << "member element " << i << " rewritten";
  }
  EXPECT_EQ(l[6].value1, 150);
  EXPECT_EQ(l[6].value2, -50);
  // Undo gives back the list as it was before the drag.
  key(26);
  const std::vector<vector_element> undone = user();
  ASSERT_EQ(undone.size(), before.size()) << dump(undone);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(undone[i].code & 0x3f, before[i].code & 0x3f) << i;
    EXPECT_EQ(undone[i].value1, before[i].value1) << i;
    EXPECT_EQ(undone[i].value2, before[i].value2) << i;
  }
}

}  // namespace
