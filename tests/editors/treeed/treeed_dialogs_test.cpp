// The property-dialog modules on a real server on the display in memory: a
// driver process opens the fixture dialog (tree 40 of RSC/tests/DialogFixture,
// the editor's form with fixture windows) and runs the blocks, swatches, font
// block, API page and dialog life over it; "QeManual" is a stand-in first on
// PATH that records its arguments; the installed-family module crosses
// processes.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editors/shared/font_families.h"
#include "editors/treeed/dialogs/api_names.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_runner.h"
#include "editors/treeed/dialogs/font_block.h"
#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/dialogs/shared_ops.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"
#include "editors/treeed/treeed_workarea.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/events/events.h"
#include "library/images/bitmap.h"
#include "library/objects/choices.h"
#include "library/objects/colors.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tests/support/bmp_copy.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"
#include "tests/support/poll.h"

using namespace qe::test;
using namespace qe::treeed;
using qe::Object;

namespace {

constexpr int kDialog = 40, kPages = 4100, kNameAnchor = 4101, kGeometryAnchor = 4102, kHelpAnchor = 4103,
              kColourAnchor = 4104, kFontAnchor = 4105;
constexpr int kEdited = 12;

// The editor's state as its start leaves it, over the fixture forms.
bool open_editor_state(const char* work_name) {
  Editor& ed = editor();
  ed.opt.no_exchange = true;
  ed.editor_forms = qe_rs_loadA(QE_BINARY_DIR "/RSC/tests/DialogFixture");
  ed.designer_forms = qe_rs_loadA(QE_BINARY_DIR "/RSC/QeResEd");
  if (ed.editor_forms < 0 || ed.designer_forms < 0) return false;
  qe__rs_change(ed.editor_forms);
  qe_get_textW(QE_TEXT_POOL, 97, ed.default_word, 0);
  ed.work = qe_rs_creatA(work_name);
  ed.tree = ed.work >= 0 ? qe_obj_insert(-1, 13, 0, -1, 0, -1, -1) : -1;
  if (ed.tree < 0) return false;
  const int n = qe_obj_insert(ed.tree, 1, 0, kEdited, reinterpret_cast<intptr_t>("NAME_7"), -1, -1);
  load_control_templates();
  return n == kEdited;
}

void add_pool_font(int id, const char* name, const char16_t* text) {
  qe_obj_insert(QE_FONT_POOL, QE_FONT_POOL, 0, id, reinterpret_cast<intptr_t>(name), -1, -1);
  qe_set_text_unformatedW(QE_FONT_POOL, id, text, -1);
}

std::u16string text_of(int tree, int object) {
  std::vector<char16_t> b(1 << 17, 0);
  qe_get_textW(tree, object, b.data(), -1);
  return b.data();
}

std::string help_of(int tree, int object) {
  char b[2048] = {};
  qe_get_obj_helpA(tree, object, b);
  return b;
}

Object desc(int tree, int object) {
  Object o{};
  qe_get_obj_desc(tree, object, &o);
  return o;
}

// A click of the task on itself, taken by the editor's wait.
int click(int rsc, int tree, int object, int doubleclick = 0) {
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.rsc = rsc, ev.tree = tree, ev.object = object, ev.doubleclick = doubleclick, ev.flags = 0;
  ev.from = qe_getpid();
  qe_send_task_event_ext(qe_getpid(), &ev);
  return treeed_wait_event();
}

using Copy = qe::test::BmpCopy;

uint32_t rgb_of(int palette) {
  int r = 0, g = 0, b = 0;
  qe_get_color_nr(palette, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

std::string dir_of(char** argv) { return argv[0]; }

// Plays the user of the colour dialog: sends the row's code to the driver
// until told to stop (the dialog takes the first that arrives while it shows).
QE_CHILD(colour_answerer) {
  static char name[] = "colour_answerer";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const std::string dir = argv[0];
  const int driver = std::atoi(argv[1]), row = std::atoi(argv[2]);
  Qe_event ev;
  std::memset(&ev, 0xff, sizeof ev);
  ev.object = row;
  // The click goes again now and then until the driver says it was answered.
  auto last = std::chrono::steady_clock::time_point{};
  poll_for([&] {
    if (!read_lines(dir + "/answered").empty()) return true;
    if (std::chrono::steady_clock::now() - last >= std::chrono::milliseconds(100)) {
      qe_send_task_event_ext(driver, &ev);
      last = std::chrono::steady_clock::now();
    }
    return false;
  }, std::chrono::seconds(60));
  qe_deinit_appl();
  return 0;
}

// A click on a swatch, answered with a row of the colour dialog; the code
// the editor's wait gave. Answers that came late are taken out again.
int choose_colour_by(const std::string& dir, int row, int copy, int swatch) {
  std::remove((dir + "/answered").c_str());
  const pid_t answerer = spawn_child("colour_answerer", {dir, std::to_string(qe_getpid()), std::to_string(row)});
  const int code = click(copy, kDialog, swatch);
  write_file(dir + "/answered", "1\n");
  wait_child(answerer, 60000);
  while (qe_check_event() != -1) {
  }
  return code;
}

// Exit codes name the step that went wrong; 0 when all held.
QE_CHILD(blocks_driver) {
  static char name[] = "blocks_driver";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (!open_editor_state("work")) return 41;
  Editor& ed = editor();
  qe__rs_change(ed.work);
  add_pool_font(256, "FONT_ALPHA", u"Alpha");
  Object w = desc(ed.tree, -1);
  w.x = 130;
  qe_set_obj_desc(ed.tree, -1, &w);

  const int copy = copy_dialog_form(kDialog);
  if (copy < 0) return 42;
  qe__rs_change(copy);
  int32_t info[25] = {};
  qe_get_rsc_info(-1, info);
  if (info[23] < 1 || text_of(QE_FONT_POOL, 256) != u"Alpha") return 43;

  // Name and number: a default name shows the object's own number.
  DialogControls& dc = dialog_controls();
  add_name_block(kDialog, kNameAnchor, kPages, 0, ed.tree, kEdited);
  qe__rs_change(copy);
  if (dc.name_field < 0 || text_of(kDialog, dc.name_field) != u"NAME_12") return 44;
  if (text_of(kDialog, dc.number_field) != u"12") return 45;
  const Object name_anchor = desc(kDialog, kNameAnchor), name_field = desc(kDialog, dc.name_field);
  if (name_field.refer_to_obj != kPages || name_field.y >= name_anchor.y) return 46;  // under its anchor

  // Geometry of the window: x less the origin of its work area.
  add_geometry_block(kDialog, kGeometryAnchor, kPages, 0, ed.tree, -1);
  int32_t ox = 0, oy = 0;
  work_area_origin(w, &ox, &oy);
  qe__rs_change(copy);
  const std::string x_text = std::to_string(130 - ox);
  if (text_of(kDialog, dc.x_field) != std::u16string(x_text.begin(), x_text.end())) return 47;
  add_help_block(kDialog, kHelpAnchor, kPages, 0, ed.tree, kEdited);

  // Swatches: a colour, transparent and the default.
  const Object colours = desc(kDialog, kColourAnchor);
  const int x0 = colours.x + 100;
  add_colour_swatch(Swatch::kText, kDialog, kPages, 0, x0, colours.y, 100);
  add_colour_swatch(Swatch::kFourth, kDialog, kPages, 0, x0 + 80, colours.y, 121);
  add_colour_swatch(Swatch::kBackground, kDialog, kPages, 0, x0 + 160, colours.y, 254);
  add_colour_swatch(Swatch::kActive, kDialog, kPages, 0, x0 + 240, colours.y, -1);
  qe__rs_change(copy);
  if (text_of(kDialog, dc.swatch[1]) != u"transparent") return 48;
  if (text_of(kDialog, dc.swatch[2]) != std::u16string(ed.default_word)) return 49;
  if (help_of(kDialog, dc.swatch[0]) != "qe_set_obj_desc(obj->font_fcolor = QE_YELLOWGREEN_40)") return 50;
  if (help_of(kDialog, dc.swatch[3]) != "") return 51;

  const Object edited = [&] {
    qe__rs_change(ed.work);
    return desc(ed.tree, kEdited);
  }();
  set_dialog_caption(kDialog, &edited);
  qe__rs_change(copy);
  if (dc.api_list < 0 || qe_get_length(kDialog, dc.api_list) != 9) return 52;

  // The screen copy: both colour swatches filled, 80 pixels apart on one row.
  const int form = qe_form_draw(kDialog);
  if (form <= 0) return 53;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  qe_get_size_of(kDialog, &wx, &wy, &ww, &wh);
  const std::string picture = dir_of(argv) + "/dialog.bmp";
  if (qe_hardcopyA(wx, wy, ww, wh, 24, picture.c_str()) != 0) return 54;
  const Copy shot = Copy::read(picture);
  const auto first = shot.box_of(rgb_of(100)), second = shot.box_of(rgb_of(121));
  if (first[0] < 0 || second[0] < 0) return 55;
  if (second[0] - first[0] != 80 || second[1] != first[1]) return 56;
  if (first[2] - first[0] < 20 || first[3] - first[1] < 4) return 57;  // a filled swatch, not a dot
  // Left of the swatch lies the anchor's row, nothing of its colour.
  if (first[0] < 100) return 90;

  // The wait: 255 from the colour dialog is the default, 254 transparent.
  qe__rs_change(copy);
  constexpr int kDefaultRow = 686, kNoneRow = 0;
  if (choose_colour_by(dir_of(argv), kDefaultRow, copy, dc.swatch[0]) != 9000 || dc.colour[0] != -1) return 58;
  if (help_of(kDialog, dc.swatch[0]) != "qe_set_obj_desc(obj->font_fcolor = QE_DEFAULT_COLOR)") return 59;
  dc.colour[1] = 3;
  if (choose_colour_by(dir_of(argv), kNoneRow, copy, dc.swatch[1]) != 9001 || dc.colour[1] != 254) return 60;
  if (help_of(kDialog, dc.swatch[1]) != "qe_set_color(QE_TRANSPARENT_COLOR)") return 61;

  // Placement: "horizontal 2" on a word with 0x4000.
  add_placement_block(kDialog, kPages, 0, x0, colours.y - 30, 0x4000 | 0x8000);
  qe__rs_change(copy);
  if (qe_get_switch(kDialog, dc.placement[2]) != 1 || qe_get_switch(kDialog, dc.placement[6]) != 1) return 62;
  if (click(copy, kDialog, dc.placement[1]) != -1 || dc.placement_word != (0x40000u | 0x8000u)) return 63;

  // The font block on page 1: Helvetica bold.
  const Object font_anchor = desc(kDialog, kFontAnchor);
  add_font_block(kDialog, kPages, 1, font_anchor.x + 100, font_anchor.y, 16 | 2, 13);
  qe__rs_change(copy);
  const auto& families = current_family_table();
  if (families.size() != 8 || std::u16string(families[1].name) != u"Alpha") return 64;
  if (qe_get_pos(kDialog, dc.font[0]) != 4 || qe_get_switch(kDialog, dc.font[2]) != 1 ||
      qe_get_switch(kDialog, dc.font[3]) != 0)
    return 65;
  if (click(copy, kDialog, dc.font[0]) != 9002) return 66;
  // 13 in "Fixed" (8, 10, 12, 16, 20 only) becomes 12.
  qe_set_pos(kDialog, dc.font[0], 3);
  qe_set_text_unformatedA(kDialog, dc.font[1], "13", -1);
  int32_t word = 0, height = 0;
  read_font_block(word, height, kDialog, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  if (word != 2 || height != 12 || text_of(kDialog, dc.font[1]) != u"12") return 67;
  // The default family (sizes up to 80) keeps 13.
  qe_set_pos(kDialog, dc.font[0], 0);
  qe_set_switch(kDialog, dc.font[2], 0);
  qe_set_text_unformatedA(kDialog, dc.font[1], "13", -1);
  read_font_block(word, height, kDialog, dc.font[0], dc.font[1], dc.font[2], dc.font[3]);
  if (word != -1 || height != 13) return 68;
  // A family without sizes: the standard ones.
  const int n = int(families.size());
  qe_set_pos(kDialog, dc.font[0], 1);
  if (fill_font_size_combo(kDialog, dc.font[1], dc.font[0], families.data(), n, 15) != 6) return 69;
  if (text_of(kDialog, dc.font[1]) != u"15" || qe_get_pos(kDialog, dc.font[0]) != 1) return 70;
  if (fill_font_size_combo(kDialog, dc.font[1], dc.font[0], families.data(), n, 3) != 0) return 71;
  // The whole word, not the three places a size needs.
  if (text_of(kDialog, dc.font[1]) != std::u16string(ed.default_word)) return 72;
  fill_font_size_combo(kDialog, dc.font[1], dc.font[0], families.data(), n, -1);
  if (text_of(kDialog, dc.font[1]) != u"Def") return 73;

  // The API page ends the register, also after a language change.
  auto pages = [&](std::u16string* last, int* value, int* pos) {
    qe__rs_change(copy);
    qe_wchar** texts = nullptr;
    int32_t* values = nullptr;
    int count = 0, p = -1;
    qe_get_registerW(kDialog, kPages, &texts, &values, nullptr, nullptr, &count, &p);
    if (count > 0 && last) *last = texts[count - 1];
    if (count > 0 && value) *value = values[count - 1];
    if (pos) *pos = p;
    qe_free_list(texts, count);
    qe_free(values);
    return count;
  };
  std::u16string last;
  int value = -1, pos = -1;
  if (pages(&last, &value, &pos) != 3 || last != u"Functions" || value != kApiPage) return 74;
  qe_set_pos(kDialog, kPages, 1);
  treeed_language_refresh(nullptr, 0, nullptr, 0);
  if (pages(&last, &value, &pos) != 3 || last != u"Functions" || value != kApiPage || pos != 1) return 75;

  // The library manual for a double click on a line of the API list.
  const auto names = api_names(1);
  const auto at = std::find(names.begin(), names.end(), "qe_set_text()");
  if (at == names.end()) return 76;
  qe__rs_change(copy);
  qe_set_pos(kDialog, dc.api_list, int(at - names.begin()));
  if (click(copy, kDialog, dc.api_list, 1) != dc.api_list) return 77;

  // Manual sections.
  open_manual_section(565, 14);
  open_manual_section(565, 2);
  open_manual_section(569, 7);

  // No API list: nothing listed.
  const int list = dc.api_list;
  dc.api_list = -1;
  if (fill_api_list(kDialog, 5) != 0) return 78;
  dc.api_list = list;

  // A pool text of 5000 characters: its first 1000.
  qe__rs_change(ed.work);
  qe_obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 5, reinterpret_cast<intptr_t>("TXT_LONG"), -1, -1);
  const std::u16string long_text(5000, u'a');
  qe_set_text_unformatedW(QE_TEXT_POOL, 5, long_text.c_str(), -1);
  qe__rs_change(copy);
  show_pool_text(kDialog, kHelpAnchor, ed.tree, kEdited, 5);
  const std::u16string shown = text_of(kDialog, kHelpAnchor);
  if (shown != std::u16string(1000, u'a')) return 79;
  qe__rs_change(ed.work);
  if (text_of(ed.tree, kEdited) != std::u16string(1000, u'a')) return 80;

  // A template tree 29 lacks.
  if (control_template(9999) || place_template_control(9999, kDialog, 0, -40, kPages, 0) != -1) return 81;

  // Forgotten: a language change touches no register (a rebuilt one would
  // end with "Functions" and 10 again).
  add_api_page(0, 0, 0);
  qe__rs_change(copy);
  const qe_wchar* three[] = {u"A", u"B", u"C"};
  int32_t marks[] = {0, 1, 11};
  qe_set_registerW(kDialog, kPages, three, marks, nullptr, nullptr, 3, 0);
  treeed_language_refresh(nullptr, 0, nullptr, 0);
  if (pages(&last, &value, nullptr) != 3 || last != u"C" || value != 11) return 82;

  qe__rs_change(copy);
  qe_form_redraw(form);
  reset_dialog_controls();
  if (dc.tree != -1 || dc.resource != -1 || dc.swatch[0] != -1 || dc.font[0] != -1) return 83;
  qe_rs_free(copy);
  qe_deinit_appl();
  return 0;
}

// The display of a test of its own, freed at the end.
class DialogSession : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = "treeeddlg" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    setenv("QEDISPLAY", display_.c_str(), 1);
    setenv("DISPLAY", "", 1);
  }
  void TearDown() override {
    qe_set_displayname(display_.c_str());
    qe_free_shared_memory("qeapi");
  }
  std::string display_;
  TempDir dir_;
};

std::vector<std::vector<std::string>> manual_calls(const std::string& file) {
  std::vector<std::vector<std::string>> calls;
  for (const std::string& line : read_lines(file)) {
    if (line == "--") calls.emplace_back();
    else if (!calls.empty()) calls.back().push_back(line);
  }
  return calls;
}

TEST_F(DialogSession, BlocksSwatchesFontsAndTheApiPageOfAFixtureDialog) {
  const std::string bin = dir_.file("bin"), record = dir_.file("manual");
  PathFront path(bin);
  const std::string script = "#!/bin/sh\n{ echo --; for a in \"$@\"; do echo \"$a\"; done; } >> '" + record + "'\n";
  ASSERT_TRUE(write_file(bin + "/QeManual", script));
  ASSERT_EQ(chmod((bin + "/QeManual").c_str(), 0700), 0);
  const pid_t child = spawn_child("blocks_driver", {dir_.path()});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 120000)), 0);
  // The viewer is started without a wait: its lines may come late.
  EXPECT_TRUE(poll_for([&] { return manual_calls(record).size() >= 4; }, std::chrono::seconds(30)));
  const std::vector<std::vector<std::string>> expected = {{"Sarvint9", "-s=qe_set_text()"},
                                                          {"QeResEd", "-s=4.2.5"},
                                                          {"QeResEd", "-s=4.2.4."},
                                                          {"QeResEd", "-s=6."}};
  auto calls = manual_calls(record);
  std::sort(calls.begin(), calls.end());
  auto want = expected;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(calls, want);
}

// The life of a dialog: previews undone by Cancel; 30002 closes it and
// comes back to the own task.
QE_CHILD(runner_driver) {
  static char name[] = "runner_driver";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (!open_editor_state("work")) return 41;
  Editor& ed = editor();
  qe__rs_change(ed.work);
  const Object before = desc(ed.tree, kEdited);
  int previews = 0;
  DialogSteps steps;
  steps.form_tree = kDialog;
  steps.fill = [](DialogRun& run) {
    add_name_block(run.dialog_tree, kNameAnchor, kPages, 0, run.tree, run.object);
    set_dialog_caption(run.dialog_tree, &run.record);
  };
  steps.on_event = [&](DialogRun& run, int code) {
    if (code < 7000) return;
    const int was = qe__rs_change(editor().work);
    Object o = desc(run.tree, run.object);
    o.x += 7, o.color = uint8_t(code & 0xFF), o.font_height = uint8_t(20 + previews);
    qe_set_obj_desc(run.tree, run.object, &o);
    qe__rs_change(was);
    ++previews;
  };
  const int self = qe_getpid();
  for (int code : {7001, 7002, 7003, -2}) qe_send_task_event(self, code);
  if (run_property_dialog(ed.tree, kEdited, steps) != 0 || previews != 3) return 42;
  qe__rs_change(ed.work);
  const Object after = desc(ed.tree, kEdited);
  if (std::memcmp(&before, &after, sizeof before) != 0) return 43;
  if (dialog_controls().tree != -1 || dialog_controls().api_list != -1) return 44;

  qe_send_task_event(self, 30002);
  if (run_property_dialog(ed.tree, kEdited, steps) != 0) return 45;
  int code = -1;
  for (int k = 0; k < 100 && (code = qe_event()) != 30002; ++k) {
  }
  if (code != 30002) return 46;
  qe_deinit_appl();
  return 0;
}

TEST_F(DialogSession, CancelUndoesThePreviewsAndTheDesignersCloseComesBack) {
  const pid_t child = spawn_child("runner_driver", {dir_.path()});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 120000)), 0);
}

// The families of font blocks: the standard seven, pool fonts sorted in.
QE_CHILD(family_table) {
  static char name[] = "family_table";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const int plain = qe_rs_creatA("plain");
  const auto seven = qe::editors::build_family_table(plain, u"default");
  const std::vector<std::u16string> order = {u"default", u"Courier", u"Fixed", u"Helvetica",
                                             u"Sans Serif", u"Serif", u"Times New Roman"};
  const std::vector<int32_t> ids = {248, 32, 0, 16, 56, 48, 8};
  if (seven.size() != 7) return 41;
  for (size_t i = 0; i < 7; ++i) {
    if (seven[i].name != order[i] || seven[i].id != ids[i]) return 42;
    int sizes = 0;
    for (int s = 0; s < 256; ++s) sizes += qe::editors::has_size(seven[i], s);
    if (sizes != (i == 2 ? 5 : 20)) return 43;
  }
  const int pooled = qe_rs_creatA("pooled");
  qe__rs_change(pooled);
  add_pool_font(512, "FONT_ZETA", u"Zeta");
  add_pool_font(256, "FONT_ALPHA", u"Alpha");
  qe__rs_change(plain);
  const auto nine = qe::editors::build_family_table(pooled, u"default");
  std::vector<std::u16string> got;
  for (const auto& f : nine) got.push_back(f.name);
  const std::vector<std::u16string> want = {u"default", u"Alpha", u"Courier", u"Fixed", u"Helvetica",
                                            u"Sans Serif", u"Serif", u"Times New Roman", u"Zeta"};
  if (got != want || nine[1].id != 256 || nine[8].id != 512) return 44;
  if (qe::editors::has_size(nine[1], 12)) return 45;
  if (qe_rs_name() != plain) return 46;  // the caller's resource again
  qe_deinit_appl();
  return 0;
}

TEST_F(DialogSession, TheFamilyTableOfAResource) {
  const pid_t child = spawn_child("family_table");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
}

// Publishes the installed families and writes their count.
QE_CHILD(families_publisher) {
  static char name[] = "families_publisher";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  qe::editors::font_families_handle* h = qe::editors::open_font_families(1);
  if (!h || !h->shared) return 41;
  write_file(std::string(argv[0]) + "/count", std::to_string(h->count));
  qe::editors::close_font_families(h);
  qe_deinit_appl();
  return 0;
}

// Reads the module after its publisher ended, then hand-written ones.
QE_CHILD(families_reader) {
  static char name[] = "families_reader";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  using namespace qe::editors;
  const int32_t count = std::atoi(argv[1]);
  const auto* view = static_cast<const unsigned char*>(qe_shared_memory_open(kFontFamiliesModule));
  if (!view) return 41;
  if (qe::display_module_size(kFontFamiliesModule) != size_t(count) * 168 + 4) return 42;
  int32_t stored = -1;
  std::memcpy(&stored, view, 4);
  if (stored != count) return 43;
  const auto own_list = read_installed_families();
  if (int32_t(own_list.size()) != count) return 44;
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char* r = view + 4 + size_t(i) * 168;
    if (std::strcmp(reinterpret_cast<const char*>(r + 64), own_list[size_t(i)].name) != 0) return 45;
    const size_t name_end = 64 + std::strlen(reinterpret_cast<const char*>(r + 64));
    for (size_t b = 0; b < 168; ++b)
      if ((b < 64 || b > name_end) && r[b] != 0) return 46;
  }
  qe_shared_memory_close(kFontFamiliesModule);
  font_families_handle* h = open_font_families(0);
  if (!h || !h->shared || h->count != count) return 47;
  close_font_families(h);

  // Two records written by hand.
  qe_shared_memory_delete(kFontFamiliesModule);
  auto* two = static_cast<unsigned char*>(qe_shared_memory_create(kFontFamiliesModule, 2 * 168 + 4, 0));
  if (!two) return 48;
  const int32_t n2 = 2;
  std::memcpy(two, &n2, 4);
  std::strcpy(reinterpret_cast<char*>(two + 4 + 64), "One");
  std::strcpy(reinterpret_cast<char*>(two + 4 + 168 + 64), "Two");
  h = open_font_families(0);
  if (!h || !h->shared || h->count != 2 || std::strcmp(h->first[1].name, "Two") != 0) return 49;
  close_font_families(h);
  // A count its size cannot hold: read privately instead.
  const int32_t too_many = 1000;
  std::memcpy(two, &too_many, 4);
  h = open_font_families(0);
  if (!h || h->shared || h->count != count) return 50;
  close_font_families(h);
  qe_shared_memory_close(kFontFamiliesModule);
  qe_shared_memory_delete(kFontFamiliesModule);
  qe_deinit_appl();
  return 0;
}

// Keeps the display's server running between the other processes.
QE_CHILD(server_holder) {
  static char name[] = "server_holder";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  const std::string dir = argv[0];
  write_file(dir + "/holding", "1");
  const bool told = poll_for([&] { return !read_lines(dir + "/stop").empty(); }, std::chrono::seconds(120));
  qe_deinit_appl();
  return told ? 0 : 41;
}

TEST_F(DialogSession, InstalledFamiliesAreSharedBetweenProcesses) {
  const pid_t holder = spawn_child("server_holder", {dir_.path()});
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(poll_for([&] { return !read_lines(dir_.file("holding")).empty(); }, std::chrono::seconds(30)));
  pid_t child = spawn_child("families_publisher", {dir_.path()});
  ASSERT_GT(child, 0);
  ASSERT_EQ(exit_code(wait_child(child, 60000)), 0);
  const auto lines = read_lines(dir_.file("count"));
  ASSERT_EQ(lines.size(), 1u);
  child = spawn_child("families_reader", {dir_.path(), lines[0]});
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
  write_file(dir_.file("stop"), "1\n");
  EXPECT_EQ(exit_code(wait_child(holder, 60000)), 0);
}

// The help lines of trees 3 and 9 and the selector lines of the fixture.
QE_CHILD(help_lines_driver) {
  static char name[] = "help_lines_driver";
  char* own[] = {name, nullptr};
  if (qe_init_appl(1, own) < 1) return 40;
  if (!open_editor_state("work")) return 41;
  qe__rs_change(editor().editor_forms);
  // A spin line of 150 units is cut to 99.
  const std::u16string spin(150, u'%');
  show_spin_help(spin.c_str(), 3, 1);
  const std::string head = "qe_set_spin_control(...,length=3,pos=1,str=";
  const std::string want = head + std::string(99 - head.size(), '%');
  for (int field : {378, 412, 514, 515, 517})
    if (help_of(3, field) != want) return 42;
  // Selector lines, by the selector's position (the list dialog's event-mode
  // selector has four entries; its text style selector three).
  qe_set_pos(9, 475, 2);
  show_placement_help(9, 475);
  if (help_of(9, 475) != "qe_set_attr(QE_PLACEMENT_BOTTOM = TRUE)") return 43;
  show_key_handling_help(9, 475);
  if (help_of(9, 475) != "qe_set_handling(QE_SIGNAL_AFTER_CHANGES = TRUE, QE_CATCH_ALL_KEYS = FALSE)") return 44;
  qe_set_pos(9, 228, 2);
  show_text_style_help(9, 48);
  if (help_of(9, 48) != "qe_set_attr(QE_TEXT_LOWERED = TRUE, QE_TEXT_RAISE = FALSE)") return 45;
  // The grid has no line for position 3: the old one stays.
  qe_set_pos(9, 475, 3);
  show_grid_help(9, 475);
  if (help_of(9, 475) != "qe_set_handling(QE_SIGNAL_AFTER_CHANGES = TRUE, QE_CATCH_ALL_KEYS = FALSE)") return 46;
  show_design_help(9, 48, 91, 0x23);
  if (help_of(9, 48) != "qe_set_obj_desc(obj->design=0x23)" || help_of(9, 91) != help_of(9, 48)) return 47;
  show_design_help(9, 48, 91, 4);
  if (help_of(9, 91) != "qe_set_obj_desc(obj->design=QE_GROUPBOX_DESIGN)") return 48;
  // Slider lines of a list box follow its switches.
  qe_set_switch(9, 48, 1);
  qe_set_switch(9, 92, 1);
  show_slider_help(6);
  if (help_of(9, 48) != "qe_set_attr(QE_NO_FRAME = TRUE)") return 49;
  if (help_of(9, 91) != "qe_set_attr(QE_NO_AUTO_SLIDER = TRUE)") return 50;
  if (help_of(9, 92) != "qe_set_attr(QE_NO_AUTO_SLIDER = TRUE), qe_set_elements(QE_HSLIDE|QE_LEFT_ARROW|QE_RIGHT_ARROW = TRUE)")
    return 51;
  show_slider_help(26);
  if (help_of(9, 97) != "qe_set_attr(QE_HORIZONTAL_SLIDER = FALSE)") return 52;
  qe_deinit_appl();
  return 0;
}

TEST_F(DialogSession, HelpLinesOfSelectorsSpinAndSliderControls) {
  const pid_t child = spawn_child("help_lines_driver");
  ASSERT_GT(child, 0);
  EXPECT_EQ(exit_code(wait_child(child, 60000)), 0);
}

}  // namespace
