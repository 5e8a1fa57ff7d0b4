// The animation chart of a running QeVecEdit on an Xvfb of the test's own,
// pressed and dragged through XTEST (xdotool). A server child built from the
// server's code answers for the chart's dots, the value table's cells and the
// canvas; the editor's points are read back from the table it fills.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/screen_lists.h"
#include "server/objects/trees.h"
#include "server/objects/value_queries.h"
#include "server/text/lists/list_model.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/win32/display_open.h"
#include "server/win32/popup_menu.h"
#include "tests/server/x_probe_client.h"
// The client's API and the editor after the server's headers.
#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_chart.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_model.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "library/Sarvint9.h"
#include "library/events/events.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;

namespace {

constexpr int kThicknessSelector = 77, kElementList = 847, kModeRegister = 90, kUndoItem = 48, kPathSwitch = 273;
constexpr int kTestMode = 46, kRowSlider = 263, kRowValue = 265, kPanelPages = 34;
constexpr int32_t kNoCell = INT32_MIN;

enum Question : int32_t {
  kReady,
  kDots,      // dots on the chart, -1 without it
  kDotX,      // screen x of dot arg[1]
  kDotY,      // screen y of dot arg[1]
  kRows,      // lines of the plain value table
  kCell,      // row arg[1], tab field arg[2] of that table as a number
  kCanvasX,   // screen x of canvas x arg[1]
  kCanvasY,   // screen y of canvas y arg[1]
  kShown,     // tree 0 object arg[1] shown
  kStat,      // the stat byte of tree 0 object arg[1]
  kHandle,    // its handle word
  kCode,      // code byte of element arg[2] of graphic box arg[1]; arg[2] -1: the count
  kSelected,  // the plain table's row that carries the selection icon, -1: none
  kSliderAt,  // the position of tree 0's slider or register arg[1]
  kNumber,    // the text of tree 0 object arg[1] read as a number, kNoCell without one
  kPopup,     // 1 while a popup menu is open
  kCentreX,   // screen x of the middle of tree 0 object arg[1]
  kCentreY,   // screen y of it
  kDirection, // the value "DIRECTION" of tree 0 object arg[1]'s drawing, -1 without one
  kSlide,     // the position of the canvas's value "Slide", -1 without one
  kBoxFlags,  // the flags word of tree 0 object arg[1]'s graphic box
};

int32_t g_rsc = -1;

qe::obj_rec* editor_object(int32_t object) {
  if (g_rsc < 0 || qe::rs_change(g_rsc) < 0) return nullptr;
  return qe::find_obj(0, object);
}

// Units of a graphic box to the X screen, from two cells the server maps.
int32_t screen_of(int32_t object, bool x_axis, int32_t unit) {
  qe::obj_rec* r = editor_object(object);
  if (!r) return -1;
  const qe::QeRect rect = qe::obj_screen_rect(r);
  const int32_t mx = rect.x + rect.w / 2, my = rect.y + rect.h / 2;
  int32_t cx = 0, cy = 0, dx = 0, dy = 0;
  if (!qe::gbox_cursor_cell(r, mx, my, &cx, &cy) || !qe::gbox_cursor_cell(r, mx + 50, my + 50, &dx, &dy)) return -1;
  if (x_axis) return dx == cx ? -1 : mx + int32_t(int64_t(unit - cx) * 50 / (dx - cx));
  if (dy == cy) return -1;
  return qe::screen_state().height_1 - (my + int32_t(int64_t(unit - cy) * 50 / (dy - cy)));
}

// The chart's dots in the order of the points: a POS followed by a filled circle.
std::vector<std::pair<int32_t, int32_t>> dots() {
  std::vector<std::pair<int32_t, int32_t>> out;
  qe::obj_rec* o = editor_object(kChartObject);
  qe::gbox_rec* box = o ? qe::gbox_of_object(o) : nullptr;
  int32_t count = 0;
  const vector_element* list = box ? qe::gbox_element_array(box, &count) : nullptr;
  for (int32_t i = kFirstCurveElement; list && i + 1 < count; ++i)
    if ((list[i].code & 0x3f) == kPos && (list[i + 1].code & 0x3f) == kFcircle) out.emplace_back(list[i].value1, list[i].value2);
  return out;
}

int32_t cell(int32_t row, int32_t field) {
  const qe::obj_rec* o = editor_object(kPlainTable);
  const char16_t* line = o ? qe::list_get_line(o, row) : nullptr;
  if (!line) return kNoCell;
  const std::u16string t(line);
  size_t at = 0;
  for (int32_t f = 0; f < field; ++f) {
    at = t.find(u'\t', at);
    if (at == std::u16string::npos) return kNoCell;
    ++at;
  }
  std::string digits;
  for (; at < t.size() && (t[at] == u'-' || (t[at] >= u'0' && t[at] <= u'9')); ++at) digits.push_back(char(t[at]));
  return digits.empty() || digits == "-" ? kNoCell : int32_t(std::strtol(digits.c_str(), nullptr, 10));
}

int32_t probe(qe::Call& call) {
  const auto a = [&](int i) { return int32_t(call.arg[i]); };
  qe::RscScope scope;
  switch (a(0)) {
    case kReady: return 0;
    case kCode: {
      qe::obj_rec* o = editor_object(a(1));
      qe::gbox_rec* box = o ? qe::gbox_of_object(o) : nullptr;
      int32_t count = 0;
      const vector_element* list = box ? qe::gbox_element_array(box, &count) : nullptr;
      if (a(2) < 0) return count;
      return list && a(2) < count ? list[a(2)].code : -1;
    }
    case kDots: return editor_object(kChartObject) ? int32_t(dots().size()) : -1;
    case kDotX:
    case kDotY: {
      const auto d = dots();
      if (a(1) < 0 || size_t(a(1)) >= d.size()) return -1;
      const auto [x, y] = d[size_t(a(1))];
      return a(0) == kDotX ? screen_of(kChartObject, true, x) : screen_of(kChartObject, false, y);
    }
    case kRows: {
      const qe::obj_rec* o = editor_object(kPlainTable);
      int32_t n = 0;
      while (o && n < 10000 && qe::list_get_line(o, n)) ++n;
      return n;
    }
    case kCell: return cell(a(1), a(2));
    case kSliderAt: {
      const qe::obj_rec* o = editor_object(a(1));
      return o ? qe::obj_position(o) : -1;
    }
    case kNumber: {
      const qe::obj_rec* o = editor_object(a(1));
      const char16_t* t = o ? qe::get_obj_text_ptr(o) : nullptr;
      if (!t || !*t) return kNoCell;
      std::string digits;
      for (; *t && (*t == u'-' || (*t >= u'0' && *t <= u'9')); ++t) digits.push_back(char(*t));
      return digits.empty() ? kNoCell : int32_t(std::strtol(digits.c_str(), nullptr, 10));
    }
    case kPopup: return qe::held_popup() != qe::platform::kNoMenu ? 1 : 0;
    case kSelected: {
      // Lines without the icon start with a tab.
      const qe::obj_rec* o = editor_object(kPlainTable);
      for (int32_t r = 0; o && r < 10000; ++r) {
        const char16_t* line = qe::list_get_line(o, r);
        if (!line) break;
        if (line[0] != u'\t') return r;
      }
      return -1;
    }
    case kCentreX:
    case kCentreY: {
      const qe::obj_rec* o = editor_object(a(1));
      if (!o) return -1;
      const qe::QeRect r = qe::obj_screen_rect(o);
      return a(0) == kCentreX ? r.x + r.w / 2 : qe::screen_state().height_1 - (r.y + r.h / 2);
    }
    case kDirection:
    case kSlide: {
      qe::obj_rec* o = editor_object(a(0) == kSlide ? 0 : a(1));
      qe::gbox_rec* box = o ? qe::gbox_of_object(o) : nullptr;
      const int32_t at = box ? qe::gbox_find_name(box, a(0) == kSlide ? "Slide" : "DIRECTION") : -1;
      if (at < 0) return -1;
      return a(0) == kSlide ? box->entries[at].s.pos : box->entries[at].s.value;
    }
    case kBoxFlags: {
      qe::obj_rec* o = editor_object(a(1));
      qe::gbox_rec* box = o ? qe::gbox_of_object(o) : nullptr;
      return box ? box->stored[qe::kGboxFlagsWord] : -1;
    }
    case kCanvasX: return screen_of(0, true, a(1));
    case kCanvasY: return screen_of(0, false, a(1));
    case kShown: {
      const qe::obj_rec* o = editor_object(a(1));
      return o && qe::obj_is_visible(o) ? 1 : 0;
    }
    case kStat: {
      const qe::obj_rec* o = editor_object(a(1));
      return o ? o->stat : -1;
    }
    case kHandle: {
      const qe::obj_rec* o = editor_object(a(1));
      return o ? int32_t(o->handle) : -1;
    }
  }
  return -1;
}

// The editor's resource is the one current when it sends its first list.
qe::Handler g_set_list = nullptr;
int32_t note_rsc(qe::Call& call) {
  const int32_t answer = g_set_list ? g_set_list(call) : -1;
  if (call.arg[0] == 0 && call.arg[1] == 0) g_rsc = qe::current_rsc();
  return answer;
}

QE_CHILD(vecedit_chart_x_server) {
  qe::main_loop_hooks().poll_input = [] {
    static bool installed = false;
    if (!installed) {
      installed = true;
      qe::set_command_handler(qe::test::kProbeCommand, probe);
      g_set_list = qe::set_command_handler(9, note_rsc);
    }
    return qe::poll_input_step();
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

struct Point {
  int32_t step, value;
  bool operator==(const Point&) const = default;
};

class VecEditChartX : public qe::test::XProbeClient {
 protected:
  void SetUp() override { start("vchx", "vecedit_chart_x_server", "vecedit_chx_tester", "vecedit_chx_tester", kReady); }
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
  // A rectangle whose line thickness runs 10 to 40 over animation "Move"
  // (steps 0..100), opened with the chart of that thickness shown: its
  // selector pressed on the screen, or its event sent.
  void open(bool press_selector = false) {
    start_editor({el(kAnimationReference, halves(0, 100), 0, 0, 0, 3), el(kName, payload_text("Move"), 0),
                  el(kPos, 250, -50, 0, 0, 0x80), el(kAnimate, 10, 0, 4, 0, 3), el(kAnimate, 40, 100, 4, 0, 3),
                  el(kRect | kMarked, 350, -150, 3)});
    if (HasFatalFailure()) return;
    // Return on the figure's line of the element list selects it.
    // The pointer away from the canvas: hovering there makes the figure under it current.
    xdo({"mousemove", "1010", "750"});
    // Its line is the element's index: the figure starts at 2, behind the definition.
    queue(kElementList, 2, 13);
    settle();
    ASSERT_TRUE(ask(kCode, 0, ask(kCode, 0, -1) - 1) & kMarked) << "the rectangle selected";
    // Then its line thickness's selector.
    if (press_selector) {
      xdo({"mousemove", std::to_string(ask(kCentreX, kThicknessSelector)), std::to_string(ask(kCentreY, kThicknessSelector))});
      xdo({"click", "1"});
    } else {
      queue(kThicknessSelector);
    }
    ASSERT_TRUE(qe::test::poll_for([] { return ask(kRows) == 2; }))
        << "table rows " << ask(kRows) << ", chart elements " << ask(kCode, kChartObject, -1) << ", shown " << ask(kShown, 2) << ask(kShown, kChartObject) << ask(kShown, 77) << "\n"
        << qe::test::slurp(dir_.file("log.txt"));
    // Pressed only once the chart and its dots are drawn on the shown page.
    ASSERT_TRUE(qe::test::poll_for([] { return ask(kShown, kChartObject) == 1 && ask(kDots) == 2 && ask(kDotX, 1) >= 0; }))
        << "chart shown " << ask(kShown, kChartObject) << ", dots " << ask(kDots) << ", dot x " << ask(kDotX, 1)
        << ", panel page " << ask(kSliderAt, kPanelPages);
    settle();
  }
  // The editor on a file of these elements, its window's left edge at `left`:
  // moved left, the property panels lie on the screen; at 0, the canvas.
  void start_editor(const std::vector<vector_element>& list, int left = -200) {
    vector_object* o = new_object_header(400, 300);
    o->flags = kFixedSize;
    o->lists[0].elements = vecedit_alloc_elements(static_cast<int>(list.size()));
    std::memcpy(o->lists[0].elements, list.data(), list.size() * sizeof(vector_element));
    o->lists[0].count = static_cast<int>(list.size());
    const std::string path = dir_.file("chart.qvo");
    const std::u16string name(path.begin(), path.end());
    ASSERT_GT(qe_vector_object_saveW(name.c_str(), o, 0), 0);
    qe_vector_object_free(o);
    mkdir(dir_.file("user").c_str(), 0700);
    editor_ = qe::test::start_process(
        {QE_BINARY_DIR "/bin/QeVecEdit", path, "-x=" + std::to_string(left), "-y=0", "-w=1400", "-h=760"},
        {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR}, {"USER_PATH", dir_.file("user")},
         {"DISPLAY", xvfb_->display()}},
        dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
    ASSERT_TRUE(qe::test::poll_for([&] { return ask(kCanvasX, 0) >= 0; })) << qe::test::slurp(dir_.file("log.txt"));
    settle();
  }
  static std::vector<Point> points() {
    std::vector<Point> out;
    for (int32_t r = 0, n = ask(kRows); r < n; ++r) out.push_back({ask(kCell, r, 1), ask(kCell, r, 2)});
    return out;
  }
  static std::string dump(const std::vector<Point>& l) {
    std::string out;
    for (const Point& p : l) out += std::to_string(p.step) + ":" + std::to_string(p.value) + " ";
    return out;
  }
  // An event the editor reads as if the server had sent it: a busy queue
  // refuses for a moment, so it is sent again until it takes it.
  void queue(int object, int source_pos = -1, int button = -1) {
    Qe_event ev;
    std::memset(&ev, 0xff, sizeof ev);
    ev.object = object;
    ev.source_pos = source_pos;
    ev.button = button;
    ev.from = getpid();
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &ev) >= 0; }));
  }
  // The editor handles its events in order: once the path switch shows the
  // new state, everything sent before has been handled.
  void settle() {
    int grid = ask(kStat, kPathSwitch) & 1;
    for (int round = 0; round < 15; ++round) {
      queue(kPathSwitch);
      if (qe::test::poll_for([&] { return (ask(kStat, kPathSwitch) & 1) != grid; }, std::chrono::seconds(2))) return;
      grid = ask(kStat, kPathSwitch) & 1;
    }
    FAIL() << "the editor reads no events";
  }
  static void xdo(const std::vector<std::string>& words) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), words.begin(), words.end());
    qe::test::run_output(argv);
  }
  static std::string dot(Question axis, int i) { return std::to_string(ask(axis, i)); }
  qe::test::TempDir dir_;
  pid_t editor_ = -1;
};

// The ends hold the animation's first and last step: dragged up, either
// takes a new value and keeps its step.
TEST_F(VecEditChartX, DraggingAnEndChangesItsValueOnly) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(points(), (std::vector<Point>{{0, 10}, {100, 40}})) << dump(points());
  for (const int end : {0, 1}) {
    SCOPED_TRACE(end == 0 ? "first point" : "last point");
    // The editor reads the pointer and its buttons once it takes the press:
    // the button is released and the pointer moves on only when the pressed
    // point's row shows the selection, so the other end is pressed first to
    // take the selection away.
    const int other = 1 - end;
    xdo({"mousemove", dot(kDotX, other), dot(kDotY, other)});
    xdo({"mousedown", "1"});
    ASSERT_TRUE(qe::test::poll_for([&] { return ask(kSelected) == other; })) << ask(kSelected);
    xdo({"mouseup", "1"});
    settle();
    const std::vector<Point> before = points();
    const int x = ask(kDotX, end), y = ask(kDotY, end);
    xdo({"mousemove", std::to_string(x), std::to_string(y)});
    xdo({"mousedown", "1"});
    ASSERT_TRUE(qe::test::poll_for([&] { return ask(kSelected) == end; })) << ask(kSelected);
    // Sideways and up: the step stays, the value follows the pointer.
    xdo({"mousemove", std::to_string(x + (end == 0 ? 15 : -15)), std::to_string(y - 20)});
    ASSERT_TRUE(qe::test::poll_for([&] { return points().size() == 2 && points()[size_t(end)].value != before[size_t(end)].value; }))
        << dump(points()) << qe::test::slurp(dir_.file("log.txt"));
    xdo({"mouseup", "1"});
    settle();
    const std::vector<Point> after = points();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[size_t(end)].step, before[size_t(end)].step);
    EXPECT_GT(after[size_t(end)].value, before[size_t(end)].value) << "up on the chart is more";
    EXPECT_EQ(after[size_t(1 - end)], before[size_t(1 - end)]) << "the other end untouched";
  }
  EXPECT_EQ(ask(kHandle, kUndoItem) & 1, 1) << "a drag can be undone";
}

// A press on a dot that never moves leaves the point and the undo list alone.
TEST_F(VecEditChartX, APressWithoutMovementChangesNothing) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(ask(kHandle, kUndoItem) & 1, 0) << "nothing to undo after opening";
  const std::vector<Point> before = points();
  ASSERT_EQ(ask(kSelected), 0);
  xdo({"mousemove", dot(kDotX, 1), dot(kDotY, 1)});
  xdo({"mousedown", "1"});
  // The editor works the press until the button is up: it shows by the last
  // point's row taking the selection.
  ASSERT_TRUE(qe::test::poll_for([] { return ask(kSelected) == 1; })) << qe::test::slurp(dir_.file("log.txt"));
  xdo({"mouseup", "1"});
  settle();
  EXPECT_EQ(points(), before) << dump(points());
  EXPECT_EQ(ask(kHandle, kUndoItem) & 1, 0) << "no undo entry for a press";
}

// The right button on the curve between the two points: "Einfügen" adds a
// point there, on the line between its neighbours.
TEST_F(VecEditChartX, InsertFromTheMenuAddsAPointOnTheCurve) {
  open();
  if (IsSkipped() || HasFatalFailure()) return;
  const int x = (ask(kDotX, 0) + ask(kDotX, 1)) / 2, y = (ask(kDotY, 0) + ask(kDotY, 1)) / 2;
  xdo({"mousemove", std::to_string(x), std::to_string(y)});
  xdo({"click", "3"});
  ASSERT_TRUE(qe::test::poll_for([] { return ask(kPopup) == 1; })) << qe::test::slurp(dir_.file("log.txt"));
  // The menu opens at the pointer: its first entry lies just below it.
  xdo({"mousemove", std::to_string(x + 20), std::to_string(y + 8)});
  xdo({"click", "1"});
  ASSERT_TRUE(qe::test::poll_for([] { return points().size() == 3; })) << dump(points());
  const std::vector<Point> l = points();
  EXPECT_EQ(l[0], (Point{0, 10}));
  EXPECT_EQ(l[2], (Point{100, 40}));
  EXPECT_NEAR(l[1].step, 50, 5);
  // On the line from (0, 10) to (100, 40), to within a pixel's worth.
  EXPECT_NEAR(l[1].value, 10 + 30 * l[1].step / 100, 2);
  EXPECT_TRUE(qe::test::poll_for([] { return ask(kDots) == 3; })) << "the chart shows the new dot";
}

// A press on a selector's drawing reaches the editor as the selector's event:
// the property's chart and table come up, and the arrow the press turned
// round is turned back.
TEST_F(VecEditChartX, APressOnASelectorShowsItsPropertyAndTurnsItsArrowBack) {
  open(true);
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(points(), (std::vector<Point>{{0, 10}, {100, 40}})) << dump(points());
  EXPECT_TRUE(qe::test::poll_for([] { return ask(kDirection, kThicknessSelector) == 0; }))
      << ask(kDirection, kThicknessSelector);
}

// A horizontal animation "Slide" (number 5: values 0..100 across canvas x
// 100..300) dragged on the canvas in the test mode: the server reports the
// new value (-89) and the animation's row shows it in its slider and text.
// The slide follows the pointer's place: x 260 is 80 % of the way.
TEST_F(VecEditChartX, ASlideOnTheCanvasMovesItsRow) {
  start_editor({el(kAnimationReference, halves(0, 100), 0, 0, 0x02, 5),
                el(kName, payload_text("Slide"), halves(100, 300)), el(kAnimateMode, halves(0, 100), halves(101, 0), 3),
                el(kPos, 150, -100), el(kRect, 250, -200, 3)},
               0);
  if (IsSkipped() || HasFatalFailure()) return;
  queue(kTestMode);
  ASSERT_TRUE(qe::test::poll_for([] { return ask(kShown, kRowSlider) == 1; })) << qe::test::slurp(dir_.file("log.txt"));
  // The test mode sends the list with its definitions: the canvas then holds
  // the value the press moves. (settle() would send it again without them.)
  ASSERT_TRUE(qe::test::poll_for([] { return ask(kSlide) == 0; })) << ask(kSlide);
  ASSERT_EQ(ask(kSliderAt, kRowSlider), 0);
  // The screen points are asked before the press: a held drag serves no client.
  const std::string y = std::to_string(ask(kCanvasY, -150));
  const std::string from = std::to_string(ask(kCanvasX, 160)), to = std::to_string(ask(kCanvasX, 260));
  xdo({"mousemove", from, y});
  xdo({"mousedown", "1"});
  xdo({"mousemove", to, y});
  xdo({"mouseup", "1"});
  EXPECT_TRUE(qe::test::poll_for([] { return ask(kSliderAt, kRowSlider) == 80; }))
      << ask(kSliderAt, kRowSlider) << ", the canvas's slide at " << ask(kSlide) << ", box flags " << std::hex
      << ask(kBoxFlags, 0) << ", canvas handle " << ask(kHandle, 0) << std::dec << "\n" << qe::test::slurp(dir_.file("log.txt"));
  EXPECT_TRUE(qe::test::poll_for([] { return ask(kNumber, kRowValue) == 80; })) << ask(kNumber, kRowValue);
}

}  // namespace
