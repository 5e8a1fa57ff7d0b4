// Stand-ins, and the records the server keeps only for its tests, note
// nothing in the server: only while a test turns recording on do they note
// what they were called with.
#include <gtest/gtest.h>

#include <functional>

#include "server/core/standin_recording.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_pressing.h"
#include "server/objects/object.h"
#include "server/render/object_redraw.h"
#include "server/render/mark_frames.h"
#include "server/render/standin_object_draw.h"

namespace qe {
namespace {

struct Recorder {
  const char* name;
  std::function<void(obj_rec*)> call;
  std::function<size_t()> noted;
};

const Recorder kRecorders[] = {
    {"form opening", [](obj_rec*) { show_window(platform::WindowId(1), platform::ShowCommand::Show); },
     [] { return form_open_calls().size(); }},
    {"form opening, from elsewhere", [](obj_rec*) { note_form_open_call("refocus", {}); },
     [] { return form_open_calls().size(); }},
    {"pressing", [](obj_rec* o) { (void)TextListEventProc(o, 1, 2, 3); }, [] { return pressing_calls().size(); }},
    {"pressing, from elsewhere", [](obj_rec* o) { note_pressing_call("EditEventProc", o, {1, 2, 3}); },
     [] { return pressing_calls().size(); }},
    {"object drawing", [](obj_rec* o) { draw_mark_frame(o); }, [] { return object_draw_calls().size(); }},
    {"object redraws",
     [](obj_rec* o) {
       obj_rec item = *o;
       item.typ = QE_SUB_MENU;  // asked for, and left undrawn: no window is needed
       (void)redraw_obj(&item);
     },
     [] { return redraw_requests().size(); }},
};

class StandinRecording : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override {
    standin_recording() = false;
    clear();
  }
  static void clear() {
    form_open_calls().clear();
    reset_pressing_standins();
    object_draw_calls().clear();
    redraw_requests().clear();
  }
};

TEST_F(StandinRecording, NothingIsNotedUnlessATestRecords) {
  obj_rec menu{};
  menu.name = 7;
  for (const Recorder& r : kRecorders) {
    SCOPED_TRACE(r.name);
    clear();
    standin_recording() = false;
    r.call(&menu);
    EXPECT_EQ(r.noted(), 0u) << "noted in the server";
    standin_recording() = true;
    r.call(&menu);
    EXPECT_EQ(r.noted(), 1u) << "not noted while recording";
  }
}

}  // namespace
}  // namespace qe
