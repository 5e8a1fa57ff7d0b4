// Commands 99, 164, 184 and 160 from a real client through the request
// transport: dialogue texts kept and read back, a box's layout, and a message
// box window built from it and re-used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/dialog_text.h"
#include "server/core/window_stack.h"
#include "server/core/api_area_server.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/server/server_support.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/connection/error_report.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
constexpr int32_t kSetDialogText = 99, kDrawDialogbox = 160, kGetDialogInfo = 164, kCalculate = 184;
enum ProbeQuestion : int32_t {
  kStackSize = 0,
  kObjectCount,  // objects of type arg[2] in the tree of window arg[1]
  kObjectWord,   // word arg[3] (0 x, 1 y, 2 width, 3 height) of the first object of type arg[2]
  kRecordCount,  // window records of window arg[1]
  kWindowFlags,
  kIconNumber,   // the icon number of the box's icon object, -1 none
  kParent,       // the window the box's record is attached to
  kLanguage,     // the language of the resource the window shows
  kSetLanguage,  // the asking task's language bytes become arg[1] (high 0xff)
};

qe::window_rec* window_of(int32_t handle) { return qe::find_window_by_handle(handle); }

int32_t probe(qe::Call& call) {
  using namespace qe;
  if (call.arg[0] == kStackSize) return int32_t(window_stack().size());
  if (call.arg[0] == kSetLanguage) {
    auto* e = reinterpret_cast<uint8_t*>(server_area().entry(call.task));
    if (!e) return -1;
    e[350] = 0xff, e[351] = uint8_t(call.arg[1]);
    return 0;
  }
  if (call.arg[0] == kRecordCount) {
    int32_t n = 0;
    for (const window_rec& w : window_stack()) n += w.window == call.arg[1];
    return n;
  }
  window_rec* w = window_of(call.arg[1]);
  if (!w || !w->tree) return -1;
  const obj_rec* head = w->tree;
  switch (call.arg[0]) {
    case kObjectCount: {
      int32_t n = 0;
      for (const obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o) n += o->typ == call.arg[2];
      return n;
    }
    case kObjectWord: {
      const obj_rec* o = head + 1;
      while (o->typ != QE_END_OF_TREE && o->typ != call.arg[2]) ++o;
      if (o->typ == QE_END_OF_TREE) return -9999;
      const int32_t words[4] = {o->x, o->y, o->width, o->height};
      return words[call.arg[3] & 3];
    }
    case kWindowFlags:
      return int32_t(w->flags);
    case kParent:
      return w->parent;
    case kLanguage: {
      const rsc_rec* r = rsc_slot(w->resource);
      return r ? r->language : -2;
    }
    case kIconNumber:
      for (const obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o)
        if (o->typ == QE_ICON) return o->structur;
      return -1;
  }
  return -1;
}

void build_fixture() { qe::set_command_handler(kProbe, probe); }

QE_CHILD(dialog_command_server) {
  run_fixture_server(build_fixture);
  return 0;
}

class DialogCommandsClient : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("dlg", "dialog_command_server", "dlgclient"));
    for (int k = 0; k < 200 && ask(kStackSize) < 0; ++k) usleep(10000);
    ASSERT_GE(qe_rs_creatA("dialogs"), 0);
    errors().clear();
  }
  void TearDown() override { stop_session(); }
  static int32_t ask(int32_t question, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    return _qe_set_fkt(kProbe, 4, intptr_t(question), intptr_t(a), intptr_t(b), intptr_t(c));
  }
  // The layout of a box for `text` with n buttons, through command 184.
  static std::vector<int32_t> layout(const qe_wchar* text, int32_t n) {
    constexpr int kAt = 200;
    _qe_set_fkt(kCalculate, 6, intptr_t(text), intptr_t{-1}, intptr_t(n), intptr_t{_qe_server_data(kAt)},
                intptr_t{0}, intptr_t{0});
    std::vector<int32_t> w(27);
    for (int i = 0; i < 27; ++i) w[size_t(i)] = _qe_get_return_data(kAt + i);
    return w;
  }
  static int32_t draw_box(const qe_wchar* text, int32_t b1, int32_t b2, int32_t reuse, int32_t icon = -1) {
    return _qe_set_fkt(kDrawDialogbox, 10, intptr_t(text), intptr_t(icon), intptr_t(b1), intptr_t(b2), intptr_t{-1},
                       intptr_t{0}, intptr_t{0}, intptr_t{0}, intptr_t{0}, intptr_t(reuse));
  }
};

const qe_wchar kQuestion[] = u"Save the changes?\nThey are lost otherwise.";

TEST_F(DialogCommandsClient, AYesNoBoxStandsWhereItsLayoutSays) {
  const std::vector<int32_t> w = layout(kQuestion, 2);
  ASSERT_GT(w[2], 0);
  EXPECT_EQ(w[21], 2);  // two lines
  const int32_t box = draw_box(kQuestion, qe::kButtonYes, qe::kButtonNo, 0);
  ASSERT_GT(box, 0) << (errors().empty() ? 0 : errors().back().error);
  EXPECT_EQ(ask(kObjectCount, box, qe::kButtonYes), 1);
  EXPECT_EQ(ask(kObjectCount, box, qe::kButtonNo), 1);
  EXPECT_EQ(ask(kObjectCount, box, qe::QE_TEXT), 2);
  EXPECT_NE(ask(kWindowFlags, box) & 0x800, 0);
  // NO before YES, at the rectangles of the layout.
  const int32_t expected[2][4] = {{w[13], w[16], w[17], w[18]}, {w[14], w[16], w[17], w[18]}};
  const int32_t types[2] = {qe::kButtonNo, qe::kButtonYes};
  for (int b = 0; b < 2; ++b)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ask(kObjectWord, box, types[b], k), expected[b][k]) << b << "," << k;
  // Drawn again with its handle: the same window, rebuilt for the new text.
  EXPECT_EQ(draw_box(u"Done.", qe::kButtonOk, -1, box), box);
  EXPECT_EQ(ask(kRecordCount, box), 1);
  EXPECT_EQ(ask(kObjectCount, box, qe::kButtonYes), 0);
  EXPECT_EQ(ask(kObjectCount, box, qe::kButtonOk), 1);
  EXPECT_EQ(ask(kObjectCount, box, qe::QE_TEXT), 1);
  // An unknown handle to re-use is refused.
  errors().clear();
  EXPECT_EQ(draw_box(u"x", qe::kButtonOk, -1, 0x7abc), -1);
  EXPECT_EQ(errors().size(), 1u);
}

// A box opens over the last window its task opened, in a resource of the
// task's language; without a window of the task it has no parent.
TEST_F(DialogCommandsClient, ABoxOpensOverItsTasksLastWindowInTheTasksLanguage) {
  ASSERT_EQ(ask(kSetLanguage, 3), 0);
  const int32_t alone = draw_box(u"Alone", qe::kButtonOk, -1, 0);
  ASSERT_GT(alone, 0);
  EXPECT_EQ(ask(kParent, alone), 0);
  EXPECT_EQ(ask(kLanguage, alone), 3);
  EXPECT_EQ(qe_form_redraw(alone), 0);
  constexpr int32_t kWindowTree = 13;
  int32_t windows[2] = {};
  for (int32_t& w : windows) {
    const int32_t tree = qe_obj_insert(-1, kWindowTree, 0, -1, 0, -1, -1);
    ASSERT_GE(tree, 0);
    w = qe_form_draw(tree);
    ASSERT_GT(w, 0);
  }
  ASSERT_EQ(ask(kSetLanguage, 5), 0);
  const int32_t box = draw_box(kQuestion, qe::kButtonYes, qe::kButtonNo, 0);
  ASSERT_GT(box, 0);
  EXPECT_EQ(ask(kParent, box), windows[1]);
  EXPECT_EQ(ask(kLanguage, box), 5);
}

TEST_F(DialogCommandsClient, AnUnknownOwnerLeavesTheBoxToTheAskingTask) {
  for (int32_t owner : {999, -4, 63}) {
    const int32_t box = _qe_set_fkt(kDrawDialogbox, 10, intptr_t(u"Hello"), intptr_t{-1}, intptr_t{qe::kButtonOk},
                                    intptr_t{-1}, intptr_t{-1}, intptr_t{0}, intptr_t(owner), intptr_t{0}, intptr_t{0},
                                    intptr_t{0});
    EXPECT_GT(box, 0) << owner;
    EXPECT_EQ(ask(kRecordCount, box), 1);
  }
}

TEST_F(DialogCommandsClient, ManyLinesMakeOneList) {
  std::u16string text;
  for (int i = 0; i < 25; ++i) text += u"line " + std::u16string(1, char16_t(u'a' + i)) + u"\n";
  const int32_t box = draw_box(reinterpret_cast<const qe_wchar*>(text.c_str()), qe::kButtonOk, -1, 0);
  ASSERT_GT(box, 0);
  EXPECT_EQ(ask(kObjectCount, box, qe::QE_L_BOX), 1);
  EXPECT_EQ(ask(kObjectCount, box, qe::QE_TEXT), 0);
}

TEST_F(DialogCommandsClient, IconsOutsideTheTableBecomeIcon11) {
  struct Case {
    int32_t asked, shown;
  } cases[] = {{3, 3}, {0x8005, 5}, {77, 11}, {-5, 11}, {0x100000 | 39, 39}};
  for (const Case& c : cases) {
    const int32_t box = draw_box(u"Note", qe::kButtonOk, -1, 0, c.asked);
    ASSERT_GT(box, 0);
    EXPECT_EQ(ask(kIconNumber, box), c.shown) << c.asked;
  }
  EXPECT_EQ(ask(kIconNumber, draw_box(u"Plain", qe::kButtonOk, -1, 0, -1)), -1);
}

TEST_F(DialogCommandsClient, SetTextsAreReadBackThroughTheDialogInfo) {
  const int32_t tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_GE(tree, 0);
  const qe_wchar text[] = u"Really delete?";
  EXPECT_EQ(_qe_set_fkt(kSetDialogText, 4, intptr_t{-1}, intptr_t(tree), intptr_t(text), intptr_t{0}), 0);
  constexpr int kBuffer = 300, kOut = 20;
  const int32_t n = _qe_set_fkt(kGetDialogInfo, 9, intptr_t{-1}, intptr_t(tree), intptr_t{_qe_server_data(kBuffer)},
                                intptr_t{64}, intptr_t{_qe_server_data(kOut)}, intptr_t{_qe_server_data(kOut + 1)},
                                intptr_t{_qe_server_data(kOut + 2)}, intptr_t{_qe_server_data(kOut + 3)},
                                intptr_t{_qe_server_data(kOut + 4)});
  EXPECT_EQ(n, 14);
  const auto* back = static_cast<const char16_t*>(_qe_return_data_ptr(kBuffer));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::u16string(back), u"Really delete?");
  EXPECT_EQ(_qe_get_return_data(kOut + 1), -1);  // no standard buttons
  // A missing tree is an error.
  errors().clear();
  EXPECT_EQ(_qe_set_fkt(kGetDialogInfo, 9, intptr_t{-1}, intptr_t{tree + 50}, intptr_t{0}, intptr_t{0}, intptr_t{0},
                        intptr_t{0}, intptr_t{0}, intptr_t{0}, intptr_t{0}),
            -1);
  EXPECT_EQ(errors().size(), 1u);
}

}  // namespace
