// The property panels of a running QeVecEdit on an Xvfb of the test's own.
// This process plays the user: it sets a widget's value in the editor's form
// through a probe of the server child, then queues the widget's event to the
// editor, as the server would after the user changed it; the dial is dragged
// through XTEST (xdotool). The probe reads back the page register, the
// named values of the panel drawings and the list the editor sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/main_loop.h"
#include "server/core/poll_input.h"
#include "server/core/server.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/text_setters.h"
#include "server/objects/trees.h"
#include "server/objects/value_queries.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/win32/display_open.h"
#include "tests/server/x_probe_client.h"
// The client's API and the editor after the server's headers.
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_model.h"
#include "library/Sarvint9.h"
#include "library/events/events.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;

namespace {

constexpr int32_t kSetList = 9, kChangeList = 73;
constexpr int kMarker = 42;  // the element that ends the canvas frame
constexpr int kTabs = 1, kPages = 34, kAngleDial = 52, kElementList = 847;
const char* const kNames[] = {"ANIMATE_TAB", "Angle"};

enum Question : int32_t {
  kReady,
  kCount,     // elements of the canvas
  kWord,      // element arg[1]: arg[2] 0 the four bytes, 1 value 1, 2 value 2
  kPosition,  // position of tree 0 object arg[1]
  kSetPos,    // object arg[1] to position arg[2]
  kSetState,  // switch arg[1] on (arg[2] 1) or off
  kSetText,   // text of object arg[1]: the number arg[2]
  kValue,     // named value kNames[arg[2]] of graphic arg[1]
  kScreenX,   // screen x of graphic arg[1]'s client area at arg[2] per mille of its width
  kScreenY,   // screen y of its middle
};

qe::Handler g_handlers[2] = {};
int32_t g_rsc = -1;

int32_t recorded(qe::Call& call) {
  const int slot = call.command == kSetList ? 0 : 1;
  const int32_t answer = g_handlers[slot] ? g_handlers[slot](call) : -1;
  if (call.arg[0] == 0 && call.arg[1] == 0) g_rsc = qe::current_rsc();
  return answer;
}

qe::obj_rec* editor_object(int32_t object) {
  if (g_rsc < 0 || qe::rs_change(g_rsc) < 0) return nullptr;
  return qe::find_obj(0, object);
}

int32_t probe(qe::Call& call) {
  const auto a = [&](int i) { return int32_t(call.arg[i]); };
  qe::RscScope scope;
  switch (a(0)) {
    case kReady: return 0;
    case kCount:
    case kWord: {
      qe::obj_rec* o = editor_object(0);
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
    case kPosition: {
      const qe::obj_rec* o = editor_object(a(1));
      return o ? qe::obj_position(o) : -1;
    }
    case kSetPos: {
      qe::obj_rec* o = editor_object(a(1));
      return o ? qe::set_pos(o, a(2)) : -1;
    }
    case kSetState: {
      qe::obj_rec* o = editor_object(a(1));
      return o ? qe::set_state(o, 1, a(2)) : -1;
    }
    case kSetText: {
      qe::obj_rec* o = editor_object(a(1));
      const std::string n = std::to_string(a(2));
      const std::u16string text(n.begin(), n.end());
      return o ? qe::set_text(o, text.c_str()) : -1;
    }
    case kValue: {
      qe::obj_rec* o = editor_object(a(1));
      qe::gbox_rec* box = o ? qe::gbox_of_object(o) : nullptr;
      const int32_t at = box && a(2) >= 0 && a(2) < 2 ? qe::gbox_find_name(box, kNames[a(2)]) : -1;
      return at >= 0 ? box->entries[at].s.value : -1;
    }
    case kScreenX:
    case kScreenY: {
      qe::obj_rec* o = editor_object(a(1));
      qe::area_rec area;
      if (!o || qe::calc_obj_work_area(o, &area, -1, -1) < 0) return -1;
      const qe::QeRect& w = area.rect[qe::kAreaClient];
      if (a(0) == kScreenX) return w.x + int32_t(int64_t(w.w) * a(2) / 1000);
      return qe::screen_state().height_1 - (w.y + w.h / 2);
    }
  }
  return -1;
}

// A held drag serves no client, so the probe cannot answer then; every input
// step writes the dial's value into a file the test reads meanwhile.
void note_dial() {
  static int32_t noted = -2;
  static const char* path = getenv("VPX_DIAL_FILE");
  if (!path || g_rsc < 0) return;
  int32_t value = -1;
  {
    qe::RscScope scope;
    qe::obj_rec* o = editor_object(kAngleDial);
    qe::gbox_rec* box = o ? qe::gbox_of_object(o) : nullptr;
    const int32_t at = box ? qe::gbox_find_name(box, "Angle") : -1;
    if (at >= 0) value = box->entries[at].s.value;
  }
  if (value == noted) return;
  noted = value;
  const std::string text = std::to_string(value);
  const std::string partial = std::string(path) + ".new";
  if (FILE* f = std::fopen(partial.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename(partial.c_str(), path);
  }
}

QE_CHILD(vecedit_panels_x_server) {
  qe::main_loop_hooks().poll_input = [] {
    static bool installed = false;
    if (!installed) {
      installed = true;
      qe::set_command_handler(qe::test::kProbeCommand, probe);
      g_handlers[0] = qe::set_command_handler(kSetList, recorded);
      g_handlers[1] = qe::set_command_handler(kChangeList, recorded);
    }
    const auto step = qe::poll_input_step();
    note_dial();
    return step;
  };
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

class VecEditPanelsX : public qe::test::XProbeClient {
 protected:
  void SetUp() override {
    setenv("VPX_DIAL_FILE", dir_.file("dial").c_str(), 1);
    start("vpx", "vecedit_panels_x_server", "vecedit_px_tester", "vecedit_px_tester", kReady);
  }
  // The dial's value as the server noted it last.
  int dial() const {
    const std::string t = qe::test::slurp(dir_.file("dial"));
    return t.empty() ? -1 : std::atoi(t.c_str());
  }
  void TearDown() override {
    if (xvfb_ && xvfb_->ok()) (void)qe::test::run_output({"xdotool", "mouseup", "1"});
    if (editor_ > 0) {
      kill(editor_, SIGKILL);
      qe::test::wait_child(editor_, 10000);
    }
    XProbeClient::TearDown();
    unsetenv("VPX_DIAL_FILE");
  }
  // The editor on a fixed canvas holding the list; returns once it shows it.
  // Its left part lies off the 1,024 pixels of the screen, its panels on it.
  void open(const std::vector<vector_element>& list) {
    vector_object* o = new_object_header(400, 300);
    o->flags = kFixedSize;
    o->lists[0].elements = vecedit_alloc_elements(static_cast<int>(list.size()));
    std::memcpy(o->lists[0].elements, list.data(), list.size() * sizeof(vector_element));
    o->lists[0].count = static_cast<int>(list.size());
    const std::string path = dir_.file("panels.qvo");
    const std::u16string name(path.begin(), path.end());
    ASSERT_GT(qe_vector_object_saveW(name.c_str(), o, 0), 0);
    qe_vector_object_free(o);
    mkdir(dir_.file("user").c_str(), 0700);
    editor_ = qe::test::start_process({QE_BINARY_DIR "/bin/QeVecEdit", path, "-x=-480", "-y=0", "-w=1400", "-h=760"},
                                      {{"QEDISPLAY", display_}, {"SARVINT9", QE_BINARY_DIR},
                                       {"USER_PATH", dir_.file("user")}, {"DISPLAY", xvfb_->display()}},
                                      dir_.file("log.txt"));
    ASSERT_GT(editor_, 0);
    ASSERT_TRUE(qe::test::poll_for([&] { return user().size() == list.size(); }))
        << qe::test::slurp(dir_.file("log.txt"));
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
  static std::string dump() {
    std::string out;
    for (const vector_element& e : user())
      out += std::to_string(e.code) + ":" + std::to_string(e.value1) + "," + std::to_string(e.value2) + " ";
    return out;
  }
  // The last element of the kind in the canvas, or one whose byte 0 is 0xff.
  static vector_element last(int kind) {
    vector_element found{uint8_t(0xff), 0, 0, 0, 0, 0};
    for (const vector_element& e : user())
      if ((e.code & 0x3f) == kind) found = e;
    return found;
  }
  static bool has(int kind) { return last(kind).code != 0xff; }
  // An event the editor reads as if the server had sent it: a busy queue
  // refuses for a moment, so it is sent again until it takes it.
  void queue(int object, int source_pos = -1, int button = -1, int dest_name = -1) {
    Qe_event ev;
    std::memset(&ev, 0xff, sizeof ev);
    ev.object = object;
    ev.source_pos = source_pos;
    ev.dest_name = dest_name;
    ev.button = button;
    ev.from = getpid();
    ASSERT_TRUE(qe::test::poll_for([&] { return qe_send_task_event_ext(editor_, &ev) >= 0; }));
  }
  // A panel opened, as the page register and the tab row show it.
  void expect_panel(int opener, int page, int tab) {
    queue(opener);
    EXPECT_TRUE(qe::test::poll_for([&] { return ask(kPosition, kPages) == page; }))
        << "opener " << opener << ": page " << ask(kPosition, kPages);
    EXPECT_TRUE(qe::test::poll_for([&] { return ask(kValue, kTabs, 0) == tab; }))
        << "opener " << opener << ": tab " << ask(kValue, kTabs, 0);
  }
  // Return on the figure's line of the element list selects it and opens
  // the geometry panel.
  void select_box(int shape = kFrect) {
    queue(kElementList, 0, 13);
    ASSERT_TRUE(qe::test::poll_for([shape] { return last(shape).code & kMarked; })) << dump();
    ASSERT_TRUE(qe::test::poll_for([] { return ask(kPosition, kPages) == 0 && ask(kValue, kTabs, 0) == 1; }));
  }
  qe::test::TempDir dir_;
  pid_t editor_ = -1;
};

// A filled box with its attribute elements.
std::vector<vector_element> box_figure() {
  return {el(kPos, 50, -50), el(kLineAttr, 0, 1), el(kWriteMode), el(kFrect, 150, -150, 40, 0x1, 3)};
}

TEST_F(VecEditPanelsX, PanelButtonsSwitchPageAndTab) {
  open(box_figure());
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    int opener, page, tab;
  };
  const Case cases[] = {{17, 2, 3}, {38, 2, 4}, {43, 2, 5}, {94, 3, 6}, {108, 6, 8},
                        {150, 7, 9}, {278, 1, 2}, {50, 9, 11}, {212, 12, 10}, {175, 0, 1}};
  for (const Case& c : cases) expect_panel(c.opener, c.page, c.tab);
  // A line of the element list opens the geometry panel of its figure.
  expect_panel(17, 2, 3);
  select_box();
}

TEST_F(VecEditPanelsX, WidgetEventsEditTheSelectedFigure) {
  open(box_figure());
  if (IsSkipped() || HasFatalFailure()) return;
  select_box();
  if (HasFatalFailure()) return;
  expect_panel(94, 3, 6);
  ASSERT_GE(ask(kSetText, 763, 3), 0);
  queue(763);
  ASSERT_GE(ask(kSetState, 764, 1), 0);
  queue(764);
  EXPECT_TRUE(qe::test::poll_for([] { return uint32_t(last(kLineAttr).value2) == 0x80000003u; }))
      << std::hex << last(kLineAttr).value2;
  ASSERT_GE(ask(kSetState, 690, 1), 0);
  queue(690);
  EXPECT_TRUE(qe::test::poll_for([] { return ((uint32_t(last(kLineAttr).value1) >> 12) & 0xff) == 0x1; }))
      << std::hex << last(kLineAttr).value1;

  // Half the fill transparency blends the box.
  expect_panel(17, 2, 3);
  ASSERT_GE(ask(kSetPos, 460, 50), 0);
  queue(460);
  EXPECT_TRUE(qe::test::poll_for([] { return uint32_t(last(kWriteMode).value1) == 0x80007F04u; }))
      << std::hex << last(kWriteMode).value1;

  // The shadow switch shows "no shadow": turned off, the box gets one.
  expect_panel(108, 6, 8);
  ASSERT_FALSE(has(kShadow));
  ASSERT_GE(ask(kSetState, 620, 0), 0);
  queue(620);
  EXPECT_TRUE(qe::test::poll_for([] { return has(kShadow) && last(kShadow).p2 == 1; }));

  // The rotation slider: 3,600 is a full turn.
  expect_panel(175, 0, 1);
  ASSERT_GE(ask(kSetPos, 715, 900), 0);
  queue(715);
  EXPECT_TRUE(qe::test::poll_for([] { return last(kRotate).value1 == 90000; })) << last(kRotate).value1;
  EXPECT_TRUE(qe::test::poll_for([] { return ask(kValue, kAngleDial, 1) == 90; }))
      << "the dial follows: " << ask(kValue, kAngleDial, 1);
}

TEST_F(VecEditPanelsX, DraggingTheAngleDialTurnsTheFigure) {
  open(box_figure());
  if (IsSkipped() || HasFatalFailure()) return;
  select_box();
  if (HasFatalFailure()) return;
  // Screen points are asked before the press: a held drag serves no client.
  const std::string y = std::to_string(ask(kScreenY, kAngleDial));
  const std::string left = std::to_string(ask(kScreenX, kAngleDial, 20)),
                    middle = std::to_string(ask(kScreenX, kAngleDial, 500));
  ASSERT_GE(ask(kScreenX, kAngleDial, 20), 0);
  qe::test::run_output({"xdotool", "mousemove", left, y, "mousedown", "1"});
  qe::test::run_output({"xdotool", "mousemove", middle, y});
  // Let go only once the server has turned the dial while the button was held.
  const bool turned = qe::test::poll_for([&] { return dial() > 90; });
  qe::test::run_output({"xdotool", "mouseup", "1"});
  ASSERT_TRUE(turned) << "dial " << dial();
  const int angle = ask(kValue, kAngleDial, 1);
  EXPECT_GT(angle, 90);
  EXPECT_LT(angle, 270);
  // The editor turns the box by each value the dial reports, the last one included.
  EXPECT_TRUE(qe::test::poll_for([] { return has(kRotate) && last(kRotate).value1 == ask(kValue, kAngleDial, 1) * 1000; }))
      << "dial " << ask(kValue, kAngleDial, 1) << ", rotation " << last(kRotate).value1;
}

// The sector dial's event names the dragged value: 0 the open angle, 1 the
// start angle; its value is in degrees.
TEST_F(VecEditPanelsX, SectorDialEventsSetTheirAngle) {
  open({el(kPos, 50, -50), el(kLineAttr, 0, 1), el(kEllipseArc, 150, -150, 3), el(kAngle, 0, 90000)});
  if (IsSkipped() || HasFatalFailure()) return;
  select_box(kEllipseArc);
  if (HasFatalFailure()) return;
  constexpr int kSectorDial = 103;
  queue(kSectorDial, 45, -1, 0);
  EXPECT_TRUE(qe::test::poll_for([] { return last(kAngle).value2 == 45000; })) << last(kAngle).value2;
  queue(kSectorDial, 30, -1, 1);
  EXPECT_TRUE(qe::test::poll_for([] { return last(kAngle).value1 == 30000; })) << last(kAngle).value1;
  EXPECT_EQ(last(kAngle).value2, 45000);
}

}  // namespace
