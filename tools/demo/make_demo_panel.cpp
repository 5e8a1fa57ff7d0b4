// Writes the demonstration panel's resource at build time: a client of a
// server of its own (on the display in memory) builds the window with the
// object calls and saves it with the server's resource writer, as a resource
// designer would. Usage: make_demo_panel <path without .rsc>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Sarvint9.h"
#include "demo_panel.h"
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/transport/transport.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "private_session.h"

namespace {

using namespace qe::demo;

constexpr uint32_t kSelectable = 0x1;    // takes input
constexpr uint32_t kReported = 0x8;      // its activation becomes an event
constexpr uint32_t kReportsChanges = 0x800;  // an edit field tells its changes
constexpr uint32_t kAttrTransparent = 0x1000;
constexpr uint8_t kSunkenFrame = 12;     // text frame style: a lowered box
constexpr uint8_t kNoFrame = 1;
constexpr uint8_t kFontBitmap = 0, kFontTimes = 8, kFontArial = 16, kFontInterface = 48, kFontBold = 2;
constexpr uint8_t kWhite = 15, kPanelGrey = 35, kDarkBlue = 70;
constexpr int16_t kWindowTitle = 0x10, kWindowClose = 0x2;  // window object: a caption bar with a close box

int g_failures = 0;

void check(int result, const char* what) {
  if (result >= 0) return;
  std::fprintf(stderr, "make_demo_panel: %s failed (%d)\n", what, result);
  ++g_failures;
}

// Errors of queued requests come back through the callback.
int note_error(qe_error_record* r) {
  std::fprintf(stderr, "make_demo_panel: command %d failed, error word 0x%08x\n", r->command, unsigned(r->error));
  ++g_failures;
  return 0;
}

// Client-area box to the object's place: y grows upwards from the window's top.
void place(qe::Object& d, const PanelBox& b) {
  d.x = b.x;
  d.y = -(b.top + b.height);
  d.width = b.width;
  d.height = b.height;
}

struct Look {
  uint32_t handle = 0;
  uint8_t design = kNoFrame;
  uint8_t font_type = kFontInterface;
  uint8_t font_height = 13;
  int color = -1;  // -1: as inserted
  int text_color = -1;
};

void describe(int object, const PanelBox& box, const Look& look) {
  qe::Object d{};
  check(qe_get_obj_desc(kPanelTree, object, &d), "qe_get_obj_desc");
  place(d, box);
  d.handle |= look.handle;
  d.design = look.design;
  d.font_type = look.font_type;
  d.font_height = look.font_height;
  if (look.text_color >= 0) d.font_fcolor = uint8_t(look.text_color);
  if (look.color >= 0) {
    // A colour of its own: the object's box is filled, not seen through.
    d.color = uint8_t(look.color);
    d.attr &= ~kAttrTransparent;
  }
  check(qe_set_obj_desc(kPanelTree, object, &d), "qe_set_obj_desc");
}

void add(int type, int object, const PanelBox& box, const Look& look, const char* text) {
  check(qe_obj_insert(kPanelTree, type, 0, object, 0, -1, -1) == object ? 0 : -1, "qe_obj_insert");
  describe(object, box, look);
  if (text) check(qe_set_text_unformatedA(kPanelTree, object, text, -1), "qe_set_text_unformatedA");
}

void build_window() {
  check(qe_obj_insert(-1, 13, 0, -1, 0, -1, -1) == kPanelTree ? 0 : -1, "the window");
  qe::Object w{};
  check(qe_get_obj_desc(kPanelTree, -1, &w), "qe_get_obj_desc of the window");
  w.x = 40;  // the program centres the window on its screen
  w.y = 40;
  w.width = kPanelWidth;
  w.height = kPanelHeight;
  w.elements = kWindowTitle | kWindowClose;
  w.color = kPanelGrey;
  check(qe_set_obj_desc(kPanelTree, -1, &w), "qe_set_obj_desc of the window");
  check(qe_set_captionA(kPanelTree, -1, kCaption), "qe_set_captionA");
}

void build_objects() {
  constexpr int kText = 1, kButtonType = 2, kEdit = 3, kSwitchType = 5;
  add(kText, kTitle, kTitleBox, {0, kNoFrame, uint8_t(kFontArial | kFontBold), 18, kDarkBlue, kWhite}, kBandText);
  add(kText, kHint, kHintBox, {0, kNoFrame, kFontInterface, 13, -1, kDarkBlue},
      "Press the button, flip the switch, enter a set point.");
  add(kButtonType, kButton, kButtonBox, {kSelectable | kReported, 0, kFontInterface, 14}, "Start pump");
  add(kSwitchType, kSwitch, kSwitchBox, {kSelectable | kReported, kNoFrame, kFontInterface, 14}, "Valve open");
  add(kText, kFieldLabel, kFieldLabelBox, {0, kNoFrame, kFontTimes, 16}, "Set point:");
  add(kText, kFieldWell, {kFieldBox.x - 2, kFieldBox.top - 2, kFieldBox.width + 4, kFieldBox.height + 4},
      {0, kSunkenFrame, kFontInterface, 13, kWhite}, "");
  add(kEdit, kField, kFieldBox, {kSelectable | kReported | kReportsChanges, 0, kFontInterface, 14, kWhite},
      nullptr);
  const std::string blanks(kFieldChars, '_'), classes(kFieldChars, 'x');
  check(qe_set_etextA(kPanelTree, kField, kInitialValue, blanks.c_str(), classes.c_str()), "qe_set_etextA");
  add(kText, kStatus, kStatusBox, {0, kSunkenFrame, kFontInterface, 14, kWhite}, kReadyText);
  add(kText, kFooter, kFooterBox, {0, kNoFrame, kFontBitmap, 12}, "Close the window or press Ctrl-C to end.");
}

int make(qe::demo::PrivateSession& session, const char* path) {
  // The writer needs no screen: the server stays off any X display.
  if (!session.start_server({"-noinfo", "-vga=640x480"})) {
    std::fprintf(stderr, "make_demo_panel: can't start the server\n");
    return 1;
  }
  char name[] = "make_demo_panel";
  char* argv[] = {name, nullptr};
  if (qe_init_appl(1, argv) < 1) {
    std::fprintf(stderr, "make_demo_panel: can't connect to the server\n");
    return 1;
  }
  qe_error_action(QE_ERROR_CALLBACK, note_error);
  check(qe_rs_creatA(kPanelName), "qe_rs_creatA");
  build_window();
  build_objects();
  qe_flush();
  if (g_failures == 0) check(qe_rs_saveA(path), "qe_rs_saveA");
  qe_deinit_appl();
  return g_failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_panel <path without .rsc>\n");
    return 2;
  }
  unsetenv("QEDISPLAY");
  unsetenv("DISPLAY");
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("panel");
  InitAppl();
  const int rc = make(session, argv[1]);
  DeinitAppl();
  session.end();
  return rc;
}

