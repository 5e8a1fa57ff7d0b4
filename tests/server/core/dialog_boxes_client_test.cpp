// The library's message boxes, resource dialogues and line editor from real
// client processes on a real server (display in memory); this process plays
// the user and queues the answers as task events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "tests/server/objects/fixture_server.h"
#include "tests/support/poll.h"
// The client's API after the server's headers.
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/object_desc.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/text/text_internal.h"
#include "library/transport/transport.h"

using namespace qe::test;

namespace {

constexpr int32_t kProbe = 111;
constexpr int32_t kFormDraw = 13, kDrawDialogbox = 160, kChangeLanguage = 153;
constexpr uint32_t kDialogueBoxFlag = 0x800;
const char kEditorName[] = "line_editor";

enum ProbeQuestion : int32_t {
  kStackSize = 0,
  kBoxOf,        // the dialogue box window of the task with process id arg[1], -1 none
  kDraws,        // boxes drawn so far
  kDrawReuse,    // slot 9 (the window to re-use) of draw arg[1]
  kDrawUnits,    // the text size of draw arg[1] as the bulk transfer measured it
  kLanguageSet,  // the language of the last language change, -1 none
  kEditorRsc,    // the resource slot of a loaded "line_editor", -1 none
  kForms,        // forms drawn so far
  kFormWord,     // of the last form's window as the client described it: width, height, attr, handle, colour
};

struct Recorded {
  std::vector<int32_t> reuse, units;
  int32_t language = -1;
  std::vector<qe::Object> forms;
};
Recorded& recorded() {
  static Recorded r;
  return r;
}

int32_t record_draw(qe::Call& c) {
  recorded().reuse.push_back(c.arg[9]);
  recorded().units.push_back(c.arg[7]);
  return qe::handlers::draw_dialogbox(c);
}

int32_t record_form(qe::Call& c) {
  if (const qe::obj_rec* head = qe::find_obj(c.arg[0], -1)) recorded().forms.push_back(*head);
  return qe::handlers::form_draw(c);
}

int32_t record_language(qe::Call& c) {
  recorded().language = c.arg[0];
  return qe::handlers::change_language(c);
}

int32_t box_of(int32_t pid) {
  const task_entry* table = qe_get_task_table();
  for (const qe::window_rec& w : qe::window_stack()) {
    if (!w.tree || w.task <= 0 || w.task >= qe_get_max_tasks() || table[w.task].pid != pid) continue;
    if (w.flags & kDialogueBoxFlag) return w.window;
  }
  return -1;
}

int32_t probe(qe::Call& call) {
  const Recorded& r = recorded();
  const auto nth = [&](const std::vector<int32_t>& v) {
    return call.arg[1] >= 0 && size_t(call.arg[1]) < v.size() ? v[size_t(call.arg[1])] : -9999;
  };
  switch (call.arg[0]) {
    case kStackSize: return int32_t(qe::window_stack().size());
    case kBoxOf: return box_of(call.arg[1]);
    case kDraws: return int32_t(r.reuse.size());
    case kDrawReuse: return nth(r.reuse);
    case kDrawUnits: return nth(r.units);
    case kLanguageSet: return r.language;
    case kForms: return int32_t(r.forms.size());
    case kFormWord: {
      if (r.forms.empty()) return -9999;
      const qe::Object& f = r.forms.back();
      const int32_t words[5] = {f.width, f.height, int32_t(f.attr), int32_t(f.handle), f.color};
      return words[call.arg[1] % 5];
    }
    case kEditorRsc:
      for (int32_t n = 0; n < qe::rsc_slot_count(); ++n)
        if (const qe::rsc_rec* s = qe::rsc_slot(n); s && s->name && std::strcmp(s->name, kEditorName) == 0) return n;
      return -1;
  }
  return -1;
}

void build_fixture() {
  qe::set_command_handler(kProbe, probe);
  qe::set_command_handler(kDrawDialogbox, record_draw);
  qe::set_command_handler(kChangeLanguage, record_language);
  qe::set_command_handler(kFormDraw, record_form);
}

QE_CHILD(library_dialog_server) {
  run_fixture_server(build_fixture);
  return 0;
}

int32_t ask(int32_t question, int32_t a = 0) { return _qe_set_fkt(kProbe, 2, intptr_t(question), intptr_t(a)); }

bool connect_as(const char* program) {
  static char name[64];
  std::snprintf(name, sizeof name, "%s", program);
  static char* argv[] = {name, nullptr};
  return qe_init_appl(1, argv) >= 1;
}

// Child exit codes besides an answer's number (-answer).
constexpr int kNoConnection = 40, kResourceNotBack = 41, kBoxStillOpen = 42, kWrongText = 43, kEditorLeft = 44;

// A message box with the buttons argv[0..2]; ends with -answer once the box
// has closed and the caller's resource is current again.
QE_CHILD(box_client) {
  if (!connect_as("boxes")) return kNoConnection;
  const int own = qe_rs_creatA("box_owner");
  const int answer = qe_dialogboxW(u"Proceed?", -1, std::atoi(argv[0]), std::atoi(argv[1]), std::atoi(argv[2]));
  int code = -answer;
  if (qe_rs_name() != own) code = kResourceNotBack;
  else if (ask(kBoxOf, qe_getpid()) != -1) code = kBoxStillOpen;
  qe_deinit_appl();
  return code;
}

// Dialogue 0 of a new resource (Yes and No); ends with -answer after drawing
// a plain box, which must not re-use the dialogue's window.
QE_CHILD(dialogue_client) {
  if (!connect_as("dialogues")) return kNoConnection;
  const int own = qe_rs_creatA("dialogue_owner");
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  qe_obj_insert(tree, QE_BOX_YES, 0, -1, 0, -1, -1);
  qe_obj_insert(tree, QE_BOX_NO, 0, -1, 0, -1, -1);
  qe_set_dialog_text(-1, tree, u"Start the pump?");
  const int answer = qe_dialogW(-1, tree);
  int code = -answer;
  if (qe_rs_name() != own) code = kResourceNotBack;
  const int plain = qe_draw_dialogboxW(u"Started.", -1, QE_BOX_OK, -1, -1);
  qe_form_redraw(plain);
  qe_deinit_appl();
  return code;
}

// The line editor on the line argv[0], expecting argv[1] back after OK.
QE_CHILD(editor_client) {
  if (!connect_as("editor")) return kNoConnection;
  const int own = qe_rs_creatA("editor_owner");
  if (argv[2][0]) qe_set_line_editorA(argv[2], "", "");
  char line[300];
  std::snprintf(line, sizeof line, "%s", argv[0]);
  const int answer = qe_line_editorA(line);
  int code = -answer;
  if (qe_rs_name() != own) code = kResourceNotBack;
  else if (ask(kEditorRsc) != -1) code = kEditorLeft;
  else if (std::strcmp(line, answer == QE_OK ? argv[1] : argv[0]) != 0) code = kWrongText;
  qe_deinit_appl();
  return code;
}

class LibraryDialogs : public FixtureClientTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    ASSERT_TRUE(start_session("ldlg", "library_dialog_server", "dlguser"));
    qe::test::poll_for([] { return ask(kStackSize) >= 0; }, std::chrono::seconds(30));
  }
  void TearDown() override { stop_session(); }

  // Waits (seconds at most) until `question` of arg `a` gives a value other than `none`.
  static int32_t wait_for(int32_t question, int32_t a, int32_t none = -1) {
    int32_t v = none;
    qe::test::poll_for([&] { return (v = ask(question, a)) != none; }, std::chrono::seconds(30));
    return v;
  }
  static int send_event(pid_t pid, int32_t code, int32_t button = -1) {
    Qe_event e;
    std::memset(&e, 0xff, sizeof e);
    e.object = code;
    e.button = button;
    e.flags = 0;
    e.from = qe_getpid();
    return qe_send_task_event_ext(pid, &e);
  }
};

TEST_F(LibraryDialogs, KeysAndButtonsAnswerAMessageBox) {
  constexpr int32_t kNone = -1, kReturn = 13;
  struct Step {
    int32_t code, key;
  };
  struct Case {
    const char* what;
    int b1, b2, b3;
    std::vector<Step> steps;
    int exit;
  } cases[] = {
      {"OK alone: Escape is OK", QE_BOX_OK, kNone, kNone, {{QE_KEY, 27}}, 3},
      {"OK and Cancel: Escape cancels", QE_BOX_OK, QE_BOX_CANCEL, kNone, {{QE_KEY, 27}}, 2},
      {"Yes and No: Escape is No", QE_BOX_YES, QE_BOX_NO, kNone, {{QE_KEY, 27}}, 6},
      {"J is Yes without a Yes button", QE_BOX_OK, kNone, kNone, {{QE_KEY, 'J'}}, 5},
      {"o is Yes", QE_BOX_OK, QE_BOX_CANCEL, kNone, {{QE_KEY, 'o'}}, 5},
      {"n is No", QE_BOX_OK, QE_BOX_CANCEL, kNone, {{QE_KEY, 'n'}}, 6},
      // Return reported for another window answers as the box's default
      // button, the last one the server lays out.
      {"Return: OK beside Cancel", QE_BOX_OK, QE_BOX_CANCEL, kNone, {{QE_KEY, kReturn}}, 3},
      {"Return: OK alone", QE_BOX_OK, kNone, kNone, {{QE_KEY, kReturn}}, 3},
      {"Return: Yes beside No", QE_BOX_YES, QE_BOX_NO, kNone, {{QE_KEY, kReturn}}, 5},
      {"Return: Yes of Yes, No and Cancel", QE_BOX_YES, QE_BOX_NO, QE_BOX_CANCEL, {{QE_KEY, kReturn}}, 5},
      {"Return: Continue beside Cancel", QE_BOX_CANCEL, QE_BOX_CONTINUE, kNone, {{QE_KEY, kReturn}}, 4},
      {"other keys change nothing", QE_BOX_OK, QE_BOX_CANCEL, kNone, {{QE_KEY, 'x'}, {QE_KEY, 'y'}}, 5},
      {"Escape without a fitting button is ignored", QE_BOX_OK, QE_BOX_YES, kNone,
       {{QE_KEY, 27}, {QE_OK, -1}}, 3},
      {"the continue button", QE_BOX_CONTINUE, QE_BOX_CANCEL, kNone, {{QE_CONTINUE, -1}}, 4},
      {"a language change outside a dialogue", QE_BOX_OK, kNone, kNone, {{QE_CHANGE_LANGUAGE, 2}, {QE_OK, -1}}, 3},
      // Ended by another task: not a success (257 leaves 1).
      {"killed while the box is open", QE_BOX_OK, kNone, kNone, {{QE_KILL_TASK, -1}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t client =
        spawn_child("box_client", {std::to_string(c.b1), std::to_string(c.b2), std::to_string(c.b3)});
    ASSERT_GT(client, 0);
    ASSERT_GT(wait_for(kBoxOf, client), 0);
    for (const Step& s : c.steps) EXPECT_GE(send_event(client, s.code, s.key), 0);
    EXPECT_EQ(exit_code(wait_child(client, 20000)), c.exit);
  }
}

TEST_F(LibraryDialogs, ALanguageChangeDrawsTheDialogueAgainInTheSameWindow) {
  const pid_t client = spawn_child("dialogue_client");
  ASSERT_GT(client, 0);
  const int32_t box = wait_for(kBoxOf, client);
  ASSERT_GT(box, 0);
  EXPECT_EQ(ask(kDrawReuse, 0), 0);
  // The library's language callback takes the event; the mark it leaves ends the box.
  EXPECT_GE(send_event(client, QE_CHANGE_LANGUAGE, 3), 0);
  ASSERT_EQ(wait_for(kDraws, 0, 1), 2);
  // The second pass hands the server the first box to draw into.
  EXPECT_EQ(ask(kDrawReuse, 1), box);
  EXPECT_EQ(ask(kLanguageSet), 3);
  EXPECT_EQ(ask(kBoxOf, client), box);
  EXPECT_GE(send_event(client, QE_KEY, 'j'), 0);
  EXPECT_EQ(exit_code(wait_child(client, 20000)), 5);
  // No pass runs afterwards: the plain box got a window of its own.
  EXPECT_EQ(ask(kDraws), 3);
  EXPECT_EQ(ask(kDrawReuse, 2), 0);
}

TEST_F(LibraryDialogs, DialogueTextsAreReadWholeAndAMissingOneDrawsNothing) {
  ASSERT_GE(qe_rs_creatA("texts"), 0);
  const int tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  ASSERT_GE(tree, 0);
  ASSERT_GE(qe_obj_insert(tree, QE_BOX_OK, 0, -1, 0, -1, -1), 0);
  ASSERT_GE(qe_obj_insert(tree, QE_BOX_CANCEL, 0, -1, 0, -1, -1), 0);
  // Without a text there is no box.
  EXPECT_EQ(qe_get_dialog_info(-1, tree, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(qe_dialogW(-1, tree), -1);
  EXPECT_EQ(ask(kDraws), 0);
  for (size_t length : {size_t(12), size_t(1850), size_t(1851), size_t(4500)}) {
    SCOPED_TRACE(length);
    std::u16string text;
    for (size_t k = 0; k < length; ++k) text += char16_t(u'a' + k % 23 + (k % 97 == 0 ? 30 : 0));
    ASSERT_EQ(qe_set_dialog_text(-1, tree, reinterpret_cast<const qe_wchar*>(text.c_str())), 0);
    int symbol = 0, b[3] = {0, 0, 0}, extra = 0;
    qe_wchar* back = qe_get_dialog_info(-1, tree, &symbol, &b[0], &b[1], &b[2], &extra);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(std::u16string(back) == text) << std::u16string(back).size();
    EXPECT_EQ(b[0], QE_BOX_OK);
    EXPECT_EQ(b[1], QE_BOX_CANCEL);
    EXPECT_EQ(b[2], -1);
    qe_free(back);
  }
}

TEST_F(LibraryDialogs, AFormattedTextIsShownWholeHoweverLongItGrows) {
  const std::u16string long_arg(6000, u'w');
  struct Case {
    const char16_t* format;
    const char16_t* arg;
    int32_t shown;  // the text's units as the box received it
  } cases[] = {
      {u"%s!", long_arg.c_str(), 6001},
      {u"%s%%%%%%%%", u"x", 4},  // the first run of four '%' keeps three
  };
  qe_set_text_formating(1);
  int32_t draws = 0;
  for (const Case& c : cases) {
    const int box = qe_draw_dialogboxW(reinterpret_cast<const qe_wchar*>(c.format), -1, QE_BOX_OK, -1, -1, c.arg);
    ASSERT_GT(box, 0);
    ++draws;
    EXPECT_EQ(ask(kDrawUnits, draws - 1), c.shown);
    qe_form_redraw(box);
  }
  // An 8-bit format takes 8-bit texts.
  const int box = qe_draw_dialogboxA("%s, %d", -1, QE_BOX_OK, -1, -1, "pump", 7);
  ASSERT_GT(box, 0);
  EXPECT_EQ(ask(kDrawUnits, draws), 7);
  qe_form_redraw(box);
  qe_set_text_formating(0);
}

TEST_F(LibraryDialogs, TheLayoutOfABoxComesBackWhole) {
  int32_t words[28];
  std::fill(std::begin(words), std::end(words), -7);
  EXPECT_GE(qe_calculate_dialogbox(u"Save the changes?\nThey are lost otherwise.", -1, 2, words), 0);
  EXPECT_GT(words[2], 0);   // width
  EXPECT_EQ(words[21], 2);  // lines
  EXPECT_EQ(words[27], -7);  // 108 bytes, no more
}

TEST_F(LibraryDialogs, TheLineEditorBuildsItsFormAndAnswers) {
  struct Case {
    const char* what;
    int32_t answer;
    int exit;
  } cases[] = {{"OK takes the field's text", QE_OK, 3}, {"Cancel leaves the line", QE_CANCEL, 2}};
  int32_t forms = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t client = spawn_child("editor_client", {"pump 7", "pump 8", c.answer == QE_OK ? "Rename" : ""});
    ASSERT_GT(client, 0);
    const int32_t rsc = wait_for(kEditorRsc, 0);
    ASSERT_GE(rsc, 0);
    ASSERT_EQ(wait_for(kForms, 0, forms), forms + 1);
    ++forms;
    EXPECT_EQ(ask(kFormWord, 0), 390);
    EXPECT_EQ(ask(kFormWord, 1), 100);
    EXPECT_EQ(ask(kFormWord, 2) & 0x22, 0x22);
    EXPECT_EQ(ask(kFormWord, 3) & 0x200, 0x200);
    EXPECT_EQ(ask(kFormWord, 4), 255);
    // The field and the buttons, read back from the editor's resource.
    const int own = qe_rs_name();
    ASSERT_GE(qe__rs_change(rsc), 0);
    struct Want {
      int16_t typ;
      int32_t x, y, width, height;
      uint32_t handle_bits;
      int design;  // -1: the server's choice
      uint32_t attr_clear;
    } wants[] = {{3, 20, -44, 350, 24, 0x20001, 12, 0x103},
                 {QE_BOX_CANCEL, 182, -84, 88, 24, 9, -1, 0x100},
                 {QE_BOX_OK, 282, -84, 88, 24, 13, -1, 0x100}};
    int field = -1;
    for (const Want& w : wants) {
      qe::Object d{};
      int object = 0;
      for (; object < 8; ++object)
        if (qe_get_obj_desc(0, object, &d) >= 0 && d.typ == w.typ) break;
      ASSERT_LT(object, 8) << w.typ;
      if (w.typ == 3) field = object;
      EXPECT_EQ(d.x, w.x) << w.typ;
      EXPECT_EQ(d.y, w.y) << w.typ;
      EXPECT_EQ(d.width, w.width) << w.typ;
      EXPECT_EQ(d.height, w.height) << w.typ;
      EXPECT_EQ(d.handle & w.handle_bits, w.handle_bits) << w.typ;
      EXPECT_EQ(d.attr & w.attr_clear, 0u) << w.typ;
      if (w.design != -1) {
        EXPECT_EQ(d.design, w.design) << w.typ;
      }
    }
    // The user types a new line.
    EXPECT_GE(qe_set_textA(0, field, "pump 8", -1), 0);
    qe__rs_change(own);
    EXPECT_GE(send_event(client, c.answer), 0);
    EXPECT_EQ(exit_code(wait_child(client, 20000)), c.exit);
  }
}

}  // namespace
