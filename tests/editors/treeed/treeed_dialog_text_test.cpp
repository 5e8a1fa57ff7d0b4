// The dialog-text editor. The button order and the line split are plain
// functions; the preview and the editing steps run in a driver on the display
// in memory over a resource of message dialogs, with a stand-in QeWrite first
// on PATH; the whole run is a real QeTreeEd started "-typ=2" by this test's
// child registered as the designer QeResEd.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "editors/treeed/dialog_text_editor.h"
#include "editors/treeed/treeed_wait.h"
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/objects/dialogs.h"
#include "library/objects/texts.h"
#include "library/vectors/graphic.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/editors/treeed/x_designer.h"
#include "tests/support/child.h"
#include "tests/support/poll.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using namespace qe::treeed::test;
using qe::Object;

namespace {

constexpr int32_t kCancel = 9, kOk = 14, kContinue = 17, kYes = 18, kNo = 19;
constexpr int kTextType = 1, kListType = 6, kIconType = 20, kGroupBoxType = 24;

// ---- Button order, line split and the symbol shown ----

TEST(DialogButtons, OrderedAndClosedUp) {
  struct Case {
    std::array<int32_t, 3> in, out;
    int count;
  } const cases[] = {
      {{kOk, kCancel, -1}, {kCancel, kOk, -1}, 2},
      {{-1, kContinue, kCancel}, {kCancel, kContinue, -1}, 2},
      {{kYes, kNo, -1}, {kNo, kYes, -1}, 2},
      {{kYes, kCancel, kNo}, {kNo, kCancel, kYes}, 3},
      {{kContinue, kYes, kNo}, {kNo, kContinue, kYes}, 3},
      // A lone button takes the first slot, not the second.
      {{-1, -1, kOk}, {kOk, -1, -1}, 1},
      {{-1, kYes, -1}, {kYes, -1, -1}, 1},
      {{kOk, kYes, -1}, {kOk, kYes, -1}, 2},
      {{kOk, -1, kYes}, {kOk, kYes, -1}, 2},
      {{kYes, kOk, kCancel}, {kYes, kOk, kCancel}, 3},
      {{-1, -1, -1}, {-1, -1, -1}, 0},
  };
  for (const Case& c : cases) {
    std::array<int32_t, 3> b = c.in;
    EXPECT_EQ(order_dialog_buttons(&b[0], &b[1], &b[2]), c.count) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    EXPECT_EQ(b, c.out) << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
}

TEST(DialogLines, BrokenAtLineEndsWithoutControlCharacters) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  } const cases[] = {
      {u"a\nb\rc", {u"a", u"b", u"c"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"x\ty\x01z", {u"xyz"}},
      {u"one\n", {u"one"}},
      {u"\n\nend", {u"", u"", u"end"}},
      {u"\t\x02\x1f", {}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_dialog_lines(c.text), c.lines) << c.lines.size();
}

TEST(DialogLines, SymbolOfEachType) {
  const std::pair<int32_t, int32_t> cases[] = {{-1, -1},        {0x8000, 0x8000}, {0, 0x8000},     {1, 0x8001},
                                               {0x8002, 0x8002}, {0x0B, 0x800B},  {0x800C, 0x800C}, {0x8005, 0x8001},
                                               {0x27, 0x8001}};
  for (auto [type, symbol] : cases) EXPECT_EQ(dialog_symbol(type), symbol) << std::hex << type;
}

TEST(DialogMenu, EntriesEnabledByTheObjectUnderThePointer) {
  using Row = std::array<bool, 9>;
  constexpr int kIconObject = 4;
  struct Case {
    int object, type;
    Row enabled;
  } const cases[] = {
      {-1, -1, {true, false, false, false, false, false, false, false, true}},
      {-3, kOk, {true, false, false, false, true, false, false, false, true}},
      {kIconObject, kIconType, {true, false, false, false, true, false, false, false, true}},
      {7, kTextType, {true, false, true, false, false, false, false, false, true}},
      {8, kListType, {true, false, true, false, false, false, false, false, true}},
      {9, kGroupBoxType, {true, false, true, false, false, false, false, false, true}},
      {10, 0, {true, false, true, false, false, false, false, false, true}},
      // Another type than the icon's is neither text nor removable.
      {11, 2, {true, false, false, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(dialog_menu_state(c.object, c.type, kIconObject), c.enabled) << c.object;
}

// ---- The editor in a driver ----

constexpr int kAsk = 3, kDone = 4, kBare = 5, kLong = 6;

std::u16string lines_text(int n) {
  std::u16string t;
  for (int i = 0; i < n; ++i) t += u"line " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\n";
  return t;
}

// The designer's message dialogs, as the form compiler writes them.
int add_dialog(int rsc, int number, const char* name, int position, std::vector<int32_t> buttons,
               const std::u16string* text) {
  qe__rs_change(rsc);
  const int t = qe_obj_insert(-1, 13, 0, number, reinterpret_cast<intptr_t>(name), -1, -1);
  if (t < 0) return -1;
  Object w = desc(t, -1);
  w.structur = 2, w.position = static_cast<int8_t>(position), w.width = 300, w.height = 120;
  qe_set_obj_desc(t, -1, &w);
  // Standard buttons go in by their event codes, as the compiler numbers them.
  const std::pair<int32_t, int> codes[] = {{kCancel, -2}, {kOk, -3}, {kContinue, -4}, {kYes, -5}, {kNo, -6}};
  for (int32_t b : buttons)
    for (auto [type, code] : codes)
      if (type == b) qe_obj_insert(t, code, 0, -1, 0, -1, -1);
  if (text) qe_set_dialog_text(rsc, t, text->c_str());
  return t;
}

int make_dialogs(const char* name) {
  const int rsc = qe_rs_creatA(name);
  const std::u16string ask = u"Save changes?", done = u"Done.", long_text(30000, u'w');
  if (rsc < 0 || add_dialog(rsc, kAsk, "ASK", 1, {kYes, kNo}, &ask) != kAsk ||
      add_dialog(rsc, kDone, "DONE", 0, {kOk}, &done) != kDone ||
      add_dialog(rsc, kBare, "BARE", -1, {}, nullptr) != kBare ||
      add_dialog(rsc, kLong, "LONG", 0, {kOk}, &long_text) != kLong)
    return -1;
  return rsc;
}

// A fresh work resource with the dialog's copy, as the editor's start makes it.
DialogValues open_dialog(int rsc, int tree) {
  Editor& ed = editor();
  if (ed.work >= 0) qe_rs_free(ed.work);
  ed.work = qe_rs_creatA("hilfs_rsc");
  ed.tree = tree;
  ed.changed = false;
  dialog_preview() = DialogPreview{};
  {
    QuietErrors quiet;
    const int copied = qe_obj_copy(rsc, tree, -1, ed.work, -1, 1);
    if (copied < 0) return {};
  }
  return start_dialog_text(tree, rsc);
}

void close_preview() {
  qe__rs_change(editor().work);
  if (dialog_preview().form > 0) qe_form_redraw(dialog_preview().form);
  dialog_preview().form = -1;
}

std::vector<Object> preview_objects() {
  qe__rs_change(editor().work);
  std::vector<Object> all = objects_of(dialog_preview().tree);
  std::erase_if(all, [](const Object& o) { return o.typ == 13 || o.typ == 12; });
  return all;
}

std::vector<Object> of_type(const std::vector<Object>& all, int type) {
  std::vector<Object> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [type](const Object& o) { return o.typ == type; });
  return out;
}

std::vector<int32_t> button_types(const std::vector<Object>& all) {
  std::vector<int32_t> out;
  for (const Object& o : all)
    if (o.typ == kCancel || o.typ == kOk || o.typ == kContinue || o.typ == kYes || o.typ == kNo) out.push_back(o.typ);
  return out;
}

Qe_event on_preview(int object) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = object, ev.tree = dialog_preview().tree, ev.rsc = editor().work;
  ev.flags = 0, ev.doubleclick = 0, ev.mouse_x = 100, ev.mouse_y = 100;
  ev.from = qe_getpid();
  return ev;
}

// One event through the editor's wait and its step.
DialogStep step_event(DialogValues& v, const Qe_event& ev, int* question) {
  qe_send_task_event_ext(qe_getpid(), &ev);
  const int code = treeed_wait_event();
  return dialog_text_event(v, code, question);
}
DialogStep click(DialogValues& v, int object) {
  int q = 0;
  return step_event(v, on_preview(object), &q);
}
// A palette entry dropped by the designer; `answer` answers a message it brings.
DialogStep palette(DialogValues& v, int code, int answer = 0) {
  int q = 0;
  qe_send_event(qe_getpid(), code);
  if (answer != 0) qe_send_task_event(qe_getpid(), answer);
  return dialog_text_event(v, treeed_wait_event(), &q);
}

// The window record and the layout the server gives for the same values.
QE_CHILD(dialog_preview_driver) {
  if (!start_driver("dialog_preview_driver")) return 100;
  if (!open_editor("dlgwork")) return 101;
  const int rsc = make_dialogs("dialogs");
  CHECK_OR(rsc >= 0, 102);

  // Read from the designer's resource: text, symbol and buttons.
  DialogValues v = open_dialog(rsc, kAsk);
  CHECK_OR(v.text == u"Save changes?" && v.type == 0x8001, 1);
  CHECK_OR(v.buttons[0] == kNo && v.buttons[1] == kYes && v.buttons[2] == -1, 2);
  CHECK_OR(dialog_preview().tree == kAsk && dialog_preview().form > 0, 3);
  const Object w = desc(dialog_preview().tree, -1);
  int32_t layout[27] = {};
  qe_calculate_dialogbox(u"Save changes?", 0x8001, 2, layout);
  CHECK_OR(w.position == 1 && w.structur == 2 && (w.handle & 0x200) && (w.attr & 0x22) == 0x22, 4);
  // The drawn window may grow to take its caption.
  CHECK_OR(w.elements == 18 && w.design == 2 && w.width >= layout[2] && w.height == layout[3], 5);
  qe_wchar caption[300] = {};
  qe_get_captionW(dialog_preview().tree, -1, caption);
  CHECK_OR(std::u16string(caption) == u"Dialogeditor ASK", 6);
  // Buttons at the layout's places, in their order.
  std::vector<Object> all = preview_objects();
  CHECK_OR(button_types(all) == (std::vector<int32_t>{kNo, kYes}), 7);
  // At the layout's places, moved right with a window grown for its caption.
  const int32_t grown = w.width - layout[2];
  for (const Object& o : all) {
    if (o.typ == kNo) CHECK_OR(o.x == layout[13] + grown && o.y == layout[16], 8);
    if (o.typ == kYes) CHECK_OR(o.x == layout[14] + grown && o.y == layout[16], 9);
  }
  // The symbol shown: 0x8001 for an unknown type, zoom bytes 1 and 1.
  std::vector<Object> icons = of_type(all, kIconType);
  CHECK_OR(icons.size() == 1 && icons[0].x == layout[4] && icons[0].y == layout[5], 10);
  CHECK_OR((uint32_t(icons[0].v_pos) >> 16) == 0x0101, 11);
  close_preview();

  struct Lines {
    int count, texts, lists, frames;
  } const line_cases[] = {{1, 1, 0, -1}, {20, 20, 0, 1}, {21, 0, 1, 0}};
  int row = 20;
  for (const Lines& c : line_cases) {
    v = open_dialog(rsc, kDone);
    v.text = lines_text(c.count);
    v.type = 0x8005;
    dialog_preview().form = build_dialog_preview(dialog_preview().form, v);
    all = preview_objects();
    std::vector<Object> texts = of_type(all, kTextType), lists = of_type(all, kListType);
    CHECK_OR(int(texts.size()) == c.texts && int(lists.size()) == c.lists, row);
    if (c.frames >= 0) CHECK_OR(int(of_type(all, kGroupBoxType).size()) == c.frames, row + 1);
    if (c.frames == 1) CHECK_OR(of_type(all, kGroupBoxType)[0].design == 210, row + 2);
    // One line height apart, the same for every line.
    for (size_t i = 2; i < texts.size(); ++i)
      CHECK_OR(texts[i - 1].y - texts[i].y == texts[0].y - texts[1].y && texts[0].y > texts[1].y, row + 3);
    if (c.lists == 1) {
      CHECK_OR(lists[0].design == 8 && (lists[0].handle & 0x1), row + 4);
      int count = 0;
      qe_wchar** got = qe_get_textlistW(dialog_preview().tree, lists[0].name, &count);
      CHECK_OR(count == 21, row + 5);
      qe_free_list(got, count);
    }
    // 0x8005 shows the icon 0x8001, and the type is kept as a symbol.
    icons = of_type(all, kIconType);
    CHECK_OR(icons.size() == 1 && v.type == 0x8005, row + 6);
    std::vector<uint8_t> shown(766), want(766);
    qe_get_icon(dialog_preview().tree, icons[0].name, shown.data());
    qe_get_icon(-3, 0x8001, want.data());
    CHECK_OR(shown == want, row + 7);
    close_preview();
    row += 10;
  }

  // No type: no icon; no dialog text: "TEXT" and nothing else; control characters only: no line.
  v = open_dialog(rsc, kBare);
  CHECK_OR(v.text == u"TEXT" && v.type == -1 && v.buttons[0] == -1 && v.buttons[2] == -1, 50);
  all = preview_objects();
  CHECK_OR(of_type(all, kIconType).empty() && button_types(all).empty() && of_type(all, kTextType).size() == 1, 51);
  v.text = u"\t\x01\x02";
  dialog_preview().form = build_dialog_preview(dialog_preview().form, v);
  CHECK_OR(of_type(preview_objects(), kTextType).empty(), 52);
  close_preview();

  // A text longer than the buffer is cut with its terminator.
  v = open_dialog(rsc, kLong);
  CHECK_OR(v.text.size() == size_t(kDialogTextUnits - 1), 60);
  close_preview();
  qe_deinit_appl();
  return 0;
}

// Clicks, palette drops and the chooser's refusals.
QE_CHILD(dialog_steps_driver) {
  if (!start_driver("dialog_steps_driver")) return 100;
  if (!open_editor("dlgwork")) return 101;
  const int rsc = make_dialogs("dialogs");
  CHECK_OR(rsc >= 0, 102);
  DialogValues v = open_dialog(rsc, kAsk);
  CHECK_OR(!dialog_preview().changed, 1);
  // Palette drops: OK becomes the third button; without bit 0x200 or out of range nothing.
  for (int code : {40000, 39999, 50509, 40256}) CHECK_OR(palette(v, code) == DialogStep::kGoOn, 2);
  CHECK_OR(!dialog_preview().changed && button_types(preview_objects()).size() == 2, 3);
  palette(v, 40509);
  CHECK_OR(button_types(preview_objects()) == (std::vector<int32_t>{kNo, kYes, kOk}), 4);
  CHECK_OR(dialog_preview().changed, 5);
  // A button present and a fourth one are refused with a message, answered here.
  palette(v, 40530, QE_OK_BOX);
  palette(v, 40521, QE_OK_BOX);
  CHECK_OR(button_types(preview_objects()) == (std::vector<int32_t>{kNo, kYes, kOk}), 6);
  // A click on NO: the others close up.
  click(v, -6);
  CHECK_OR(button_types(preview_objects()) == (std::vector<int32_t>{kYes, kOk}), 7);
  CHECK_OR(v.buttons[0] == kYes && v.buttons[1] == kOk && v.buttons[2] == -1, 8);
  // A click on the symbol removes it.
  click(v, dialog_preview().icon);
  CHECK_OR(v.type == -1 && dialog_preview().icon == -1 && of_type(preview_objects(), kIconType).empty(), 9);
  close_preview();

  // Only the symbol removed: changed, so the end asks (answered No: nothing saved).
  v = open_dialog(rsc, kAsk);
  click(v, dialog_preview().icon);
  CHECK_OR(dialog_preview().changed, 20);
  qe_send_task_event(qe_getpid(), QE_NO_BOX);
  CHECK_OR(end_dialog_text(v, kAsk, rsc, 0) == QE_NO, 21);
  int32_t type = 0, b1 = 0, b2 = 0, b3 = 0, extra = 0;
  qe_wchar* text = qe_get_dialog_info(rsc, kAsk, &type, &b1, &b2, &b3, &extra);
  CHECK_OR(text && type == 1 && b1 == kYes && b2 == kNo, 22);
  qe_free(text);
  // Unchanged: -6 without a question.
  close_preview();
  v = open_dialog(rsc, kAsk);
  CHECK_OR(end_dialog_text(v, kAsk, rsc, 0) == QE_NO, 23);
  close_preview();

  // The ends and the designer's requests.
  struct End {
    int code;
    DialogStep step;
    int question;
  } const ends[] = {{-8, DialogStep::kEnd, 0}, {-34, DialogStep::kEnd, 0}, {30001, DialogStep::kQuit, 0},
                    {30002, DialogStep::kEnd, 15}};
  int row = 30;
  for (const End& e : ends) {
    v = open_dialog(rsc, kAsk);
    int question = 0;
    Qe_event ev = on_preview(-1);
    ev.object = e.code, ev.tree = -1;
    CHECK_OR(step_event(v, ev, &question) == e.step && question == e.question, row);
    close_preview();
    ++row;
  }
  qe_deinit_appl();
  return 0;
}

// The save question: Cancel goes on, No leaves the resource, Yes writes
// the preview back with the text.
QE_CHILD(dialog_save_driver) {
  if (!start_driver("dialog_save_driver")) return 100;
  if (!open_editor("dlgwork")) return 101;
  const int rsc = make_dialogs("dialogs");
  CHECK_OR(rsc >= 0, 102);
  DialogValues v = open_dialog(rsc, kDone);
  palette(v, 40521);  // CANCEL beside OK
  CHECK_OR(v.buttons[0] == kCancel && v.buttons[1] == kOk, 1);
  qe_send_task_event(qe_getpid(), QE_CANCEL_BOX);
  CHECK_OR(end_dialog_text(v, kDone, rsc, 0) == 0, 2);
  qe_send_task_event(qe_getpid(), QE_YES_BOX);
  CHECK_OR(end_dialog_text(v, kDone, rsc, 0) == QE_YES, 3);
  int32_t type = 0, b1 = 0, b2 = 0, b3 = 0, extra = 0;
  qe_wchar* text = qe_get_dialog_info(rsc, kDone, &type, &b1, &b2, &b3, &extra);
  CHECK_OR(text && std::u16string(text) == u"Done.", 4);
  qe_free(text);
  CHECK_OR(type == 0 && b1 == kCancel && b2 == kOk && b3 == -1, 5);
  qe__rs_change(rsc);
  for (const Object& o : objects_of(kDone)) CHECK_OR(o.typ != kTextType && o.typ != kIconType, 6);
  char name[64] = {};
  qe_get_name(kDone, -1, name);
  CHECK_OR(std::string(name) == "DONE", 7);
  close_preview();
  qe_deinit_appl();
  return 0;
}

// ---- The text through QeWrite ----

long module_size(const char* name) {
  char full[QE_MODULE_NAME_MAX + 1];
  qe_make_modul_name(name, full, nullptr);
  int32_t count = 0;
  qe_module_record* dir = qe_get_modul_dir(&count);
  for (int32_t i = 0; dir && i < QE_MAX_MODULES; ++i)
    if (strcasecmp(dir[i].name, full) == 0) return dir[i].size;
  return 0;
}

// The text editor: writes the length it was given, then by its mode puts
// two new lines into the module or leaves it.
QE_CHILD(qewrite) {
  std::string module;
  for (int i = 0; i < argc; ++i)
    if (std::string(argv[i]).starts_with("-dm=")) module = std::string(argv[i]).substr(4);
  if (!start_driver("QeWrite") || module.empty()) return 2;
  auto* units = static_cast<char16_t*>(qe_shared_memory_open(module.c_str()));
  const long size = module_size(module.c_str()) / 2;
  if (!units || size <= 1) return 3;
  long n = 1;
  while (n < size && units[n]) ++n;
  const std::string dir = std::getenv("QE_TEST_WRITE_DIR");
  std::ofstream(dir + "/given") << n - 1 << " " << size;
  if (qe::test::read_lines(dir + "/mode") == std::vector<std::string>{"lines"}) {
    const std::u16string edited = u"first\nsecond";
    std::copy(edited.begin(), edited.end(), units + 1);
    units[edited.size() + 1] = 0;
  }
  qe_shared_memory_close(module.c_str());
  qe_deinit_appl();
  return 0;
}

QE_CHILD(dialog_write_driver) {
  const std::string dir = argv[argc - 1];
  if (!start_driver("dialog_write_driver")) return 100;
  if (!open_editor("dlgwork")) return 101;
  const int rsc = make_dialogs("dialogs");
  CHECK_OR(rsc >= 0, 102);
  auto mode = [&](const char* m) { return qe::test::write_file(dir + "/mode", std::string(m)); };
  auto given = [&] {
    const std::vector<std::string> l = qe::test::read_lines(dir + "/given");
    return l.empty() ? std::string() : l[0];
  };
  auto first_line = [] {
    std::vector<Object> texts = of_type(preview_objects(), kTextType);
    return texts.empty() ? -1 : texts[0].name;
  };
  // Unchanged by the editor: the flag stays as it was.
  DialogValues v = open_dialog(rsc, kAsk);
  CHECK_OR(mode("same"), 1);
  click(v, first_line());
  CHECK_OR(given().starts_with("13 ") && !dialog_preview().changed && v.text == u"Save changes?", 2);
  // Edited: the new lines are the preview's.
  CHECK_OR(mode("lines"), 3);
  click(v, first_line());
  CHECK_OR(dialog_preview().changed && v.text == u"first\nsecond", 4);
  std::vector<Object> texts = of_type(preview_objects(), kTextType);
  CHECK_OR(texts.size() == 2, 5);
  qe_wchar line[64] = {};
  qe_get_textW(dialog_preview().tree, texts[1].name, line, 0);
  CHECK_OR(std::u16string(line) == u"second", 6);
  close_preview();
  // A text of 12,000 units goes over whole; the editor's room is the buffer's.
  v = open_dialog(rsc, kAsk);
  v.text = std::u16string(12000, u'q');
  dialog_preview().form = build_dialog_preview(dialog_preview().form, v);
  CHECK_OR(mode("same"), 10);
  click(v, first_line());
  CHECK_OR(given() == "12000 " + std::to_string(kDialogTextUnits + 1), 11);
  CHECK_OR(v.text.size() == 12000, 12);
  close_preview();
  qe_deinit_appl();
  return 0;
}

class DialogTextDrivers : public ::testing::TestWithParam<const char*> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(DialogTextDrivers, DriverHolds) {
  const std::string bin = dir_.file("bin");
  mkdir(bin.c_str(), 0700);
  ASSERT_TRUE(qe::test::write_file(bin + "/QeWrite",
                                   "#!/bin/sh\nexec '" + qe::test::self_exe() + "' --qe-child=qewrite \"$@\"\n"));
  chmod((bin + "/QeWrite").c_str(), 0700);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  setenv("QE_TEST_WRITE_DIR", dir_.path().c_str(), 1);
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam(), {dir_.path()}), 0) << GetParam();
  setenv("PATH", path.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(DialogText, DialogTextDrivers,
                         ::testing::Values("dialog_preview_driver", "dialog_steps_driver", "dialog_save_driver",
                                           "dialog_write_driver"),
                         [](const auto& info) { return std::string(info.param); });

// ---- A real QeTreeEd "-typ=2" and its designer ----

constexpr int kSafetyMs = 30000;  // a net only: every step waits for the one before

// The editor's window of `tree` on the server's stack (front last), -1 when not shown.
int stack_place(pid_t task, int tree) {
  int count = 0;
  qe_window_stack_ext_rec* stack = qe_get_window_stack_ext(0, &count);
  int place = -1;
  const int index = qe_is_task(task);
  for (int i = 0; stack && i < count; ++i)
    if (stack[i].word[8] == index && stack[i].word[5] == tree) place = i;
  qe_free(stack);
  return place;
}

// Whether the editor's window of `tree` shows object `object`.
bool shows(pid_t ed, int tree, int object) {
  return shown(shown_objects(shown_window(ed, tree)), object) != nullptr;
}

// The designer's own window, drawn over the editor's preview.
constexpr int kDesignerWindow = 9;

// argv: result folder, the run ("save", "discard", "unchanged", "quit",
// "close", "missing"). Writes "notice report exit type b1 b2 b3 text asked
// raised": `asked` is the question seen in front of every other window (-1:
// none), `raised` whether the preview then stood above the designer's window.
QE_CHILD(dialog_designer) {
  static char name[] = "QeResEd";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const int rsc = qe_rs_creat_sharedA("designer_dialogs");
  const std::u16string done = u"Done.";
  if (add_dialog(rsc, kDone, "DONE", 0, {kOk}, &done) != kDone) return 41;
  if (add_dialog(rsc, kDesignerWindow, "MINE", -1, {}, nullptr) != kDesignerWindow) return 43;
  qe_rs_creat_sharedA("gui_clipboard");
  qe_rs_creat_sharedA("CutandPaste");
  qe__rs_change(rsc);
  const std::string run = argv[1];
  // "missing": a tree the resource does not hold; the editor's message is answered OK.
  const int asked = run == "missing" ? 77 : kDone;
  const pid_t ed = start_editor({"-pfad=" + std::to_string(rsc), "-b=" + std::to_string(asked), "-d=-99", "-typ=2",
                                 "-p=" + std::to_string(qe_getpid()), "-l=0"});
  if (ed <= 0) return 42;
  int notice = -1, report = -1, status = 0, idle = 0, question = -1;
  bool raised = false;
  bool ended = false;
  auto answer_syncs = [&] {
    Qe_event ev{};
    for (int code; (code = qe_read_event(&ev)) != -1;) {
      if (code == QE_TASK_MESSAGE && ev.object == 50000) qe_send_event(ed, 50000);
      if (code >= 10000 && code < 30000) report = code - asked;
    }
  };
  // The question in front: the close question (15) names the window, the
  // save question (0) the dialog. Raised: the preview above the designer's window.
  auto see_question = [&] {
    const std::pair<int, std::u16string> questions[] = {{15, u"Window DONE was changed"},
                                                        {0, u"Dialog DONE was changed"}};
    qe::test::poll_for(
        [&] {
          answer_syncs();
          int task = -1;
          const std::u16string texts = texts_of(front_window(&task));
          for (const auto& [tree, words] : questions)
            if (task == qe_is_task(ed) && texts.find(words) != std::u16string::npos) question = tree;
          return question != -1;
        },
        std::chrono::seconds(30));
    const int mine = stack_place(qe_getpid(), kDesignerWindow);
    raised = mine >= 0 && stack_place(ed, kDone) > mine;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSafetyMs);
  while (!ended && std::chrono::steady_clock::now() < until) {
    Qe_event ev{};
    const int code = qe_read_event(&ev);
    if (code == -1) {
      ended = waitpid(ed, &status, WNOHANG) == ed;
      if (!ended && run == "missing" && ++idle % 20 == 0 && qe_is_task(ed) != -1) send_event(ed, QE_OK_BOX);
      if (!ended) qe::test::poll_pause();
      continue;
    }
    if (code == QE_TASK_MESSAGE && ev.object == 50000) {
      qe_send_event(ed, 50000);
    } else if (code == QE_TASK_MESSAGE && ev.object >= 30000 && ev.object < 30010) {
      notice = ev.object;
      // CANCEL dropped from the palette; the next step waits until the preview shows it.
      if (run != "unchanged") {
        qe_send_event(ed, 40521);
        qe::test::poll_for(
            [&] {
              answer_syncs();
              return shows(ed, kDone, -2);
            },
            std::chrono::seconds(30));
      }
      if (run == "quit") {
        send_event(ed, 30001);
        continue;
      }
      if (run == "close") {
        // The designer's window over the preview; the designer's request raises the editor.
        qe__rs_change(rsc);
        qe_form_draw(kDesignerWindow);
        send_event(ed, 30002);
        see_question();
        send_event(ed, QE_NO_BOX);
        continue;
      }
      send_event(ed, -8);
      if (run != "unchanged") see_question();
      if (run == "save") send_event(ed, QE_YES_BOX);
      if (run == "discard") send_event(ed, QE_NO_BOX);
    } else if (code >= 10000 && code < 30000) {
      report = code - asked;
    }
  }
  if (!ended) {
    kill(ed, SIGKILL);
    waitpid(ed, &status, 0);
  }
  for (int code; (code = qe_check_event()) != -1;)
    if (code >= 10000 && code < 30000) report = code - asked;
  int32_t type = 0, b1 = 0, b2 = 0, b3 = 0, extra = 0;
  qe_wchar* text = qe_get_dialog_info(rsc, kDone, &type, &b1, &b2, &b3, &extra);
  std::string narrow;
  for (const qe_wchar* c = text; c && *c; ++c) narrow += char(*c);
  qe_free(text);
  qe::test::write_file(std::string(argv[0]) + "/result",
                       std::to_string(notice) + " " + std::to_string(report) + " " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1000) + " " +
                           std::to_string(type) + " " + std::to_string(b1) + " " + std::to_string(b2) + " " +
                           std::to_string(b3) + " " + narrow + " " + std::to_string(question) + " " +
                           std::to_string(raised));
  qe_deinit_appl();
  return 0;
}

class DialogTextRun : public testing::Test {
 protected:
  void SetUp() override {
    display_ = "dlgtext" + std::to_string(getpid());
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", "", 1);
    setenv("SARVINT9", QE_BINARY_DIR, 1);
  }
  void TearDown() override {
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
  }
  std::string run(const std::string& kind) {
    const pid_t child = qe::test::spawn_child("dialog_designer", {dir_.path(), kind});
    EXPECT_GT(child, 0);
    EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(child, 60000)), 0);
    const std::vector<std::string> l = qe::test::read_lines(dir_.file("result"));
    return l.empty() ? std::string() : l[0];
  }
  std::string display_;
  qe::test::TempDir dir_;
};

TEST_F(DialogTextRun, TheEndsAsTheDesignerSeesThem) {
  // notice, report, exit, the dialog as the designer reads it afterwards,
  // then the question seen in front.
  const std::string ok = std::to_string(kOk), cancel = std::to_string(kCancel);
  struct Case {
    const char* run;
    std::string seen;
  } const cases[] = {
      {"save", "30002 20000 1 0 " + cancel + " " + ok + " -1 Done. 0 0"},
      {"discard", "30002 10000 1 0 " + ok + " -1 -1 Done. 0 0"},
      {"unchanged", "30002 10000 1 0 " + ok + " -1 -1 Done. -1 0"},
      // The designer's end after a change: no question, nothing saved, no report.
      {"quit", "30002 -1 1 0 " + ok + " -1 -1 Done. -1 0"},
      // The designer's close after a change: the editor raised, the close question, No.
      {"close", "30002 10000 1 0 " + ok + " -1 -1 Done. 15 1"},
      // Never opened: reported as discarded, the resource as it was.
      {"missing", "-1 10000 1 0 " + ok + " -1 -1 Done. -1 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.run), c.seen) << c.run;
}

}  // namespace
