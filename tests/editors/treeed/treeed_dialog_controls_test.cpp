// The window, box, switch-box and text dialogs as a user works their
// controls: a driver on a display in memory runs each dialog over the
// editor's own forms, and steps inside the dialog's wait set a control and
// send its event, then look at the controls it changed and at the object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/dialogs/box_dialog.h"
#include "editors/treeed/dialogs/button_dialog.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/dialog_codes.h"
#include "editors/treeed/dialogs/switch_box_dialog.h"
#include "editors/treeed/dialogs/text_dialog.h"
#include "editors/treeed/dialogs/window_dialog.h"
#include "editors/treeed/treeed_merge.h"
#include "editors/treeed/treeed_state.h"
#include "library/core/heap.h"
#include "library/hmi/hmi.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "tests/editors/treeed/dialog_steps.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using namespace qe::treeed::test;
using qe::Object;
using Step = DialogSteps::Step;
using InDialog = DialogSteps::InDialog;

namespace {

constexpr int kEdited = 12;

// What a step saw, for the driver to check once the dialog returned.
std::vector<int> g_seen;
void see(bool held) { g_seen.push_back(held ? 1 : 0); }
// The first step that saw something wrong (1-based), 0 when all held.
int first_miss() {
  for (size_t i = 0; i < g_seen.size(); ++i)
    if (!g_seen[i]) return static_cast<int>(i) + 1;
  return 0;
}

// Runs `dialog` with the steps; its result. g_seen starts empty.
template <typename Dialog>
int with_steps(std::vector<Step> steps, int end, Dialog dialog) {
  g_seen.clear();
  DialogSteps::run(std::move(steps), end);
  return dialog();
}

bool selectable(int tree, int object) {
  Object o{};
  return qe_get_obj_desc(tree, object, &o) == 1 && (o.handle & 1);
}
bool hidden(int tree, int object) {
  Object o{};
  return qe_get_obj_desc(tree, object, &o) == 1 && (o.attr & 0x100);
}
int32_t slider(int tree, int object) {
  int length = 0, position = 0;
  qe_get_slider(tree, object, &length, &position);
  return position;
}

// ---- Window ----

constexpr int kW = kWindowDialogTree;

// A box turned on brings the title bar; the grid's second distance follows
// the first until it is moved by itself.
QE_CHILD(window_controls_driver) {
  if (!start_driver("window_controls_driver")) return 100;
  if (!open_editor("windowcontrols")) return 101;
  const int tree = editor().tree;
  qe__rs_change(editor().work);
  qe_set_captionA(tree, -1, "Pump");
  Object w = get(-1);
  w.elements = 0;
  w.attr = (w.attr & ~0x800u) | 0x1000;
  w.ext_data[4] = 20, w.ext_data[5] = 1, w.position = 20;
  put(-1, w);
  const Object before = get(-1);

  uint16_t elements = 0;
  int r = with_steps(
      {[] {
         InDialog in;
         see(qe_get_switch(kW, 107) == 1 && selectable(kW, 151));
         qe_set_switch(kW, 151, 1);
         DialogSteps::send(151);
       },
       [&] {
         InDialog in;
         see(qe_get_switch(kW, 107) == 1);
         elements = static_cast<uint16_t>(get(-1).elements);
       }},
      -2, [&] { return window_properties_dialog(tree); });
  CHECK_OR(r == 0, 1);
  CHECK_OR(first_miss() == 0, 2);
  CHECK_OR((elements & (0x4 | 0x10)) == (0x4 | 0x10), 3);
  const Object cancelled = get(-1);
  CHECK_OR(std::memcmp(&before, &cancelled, sizeof before) == 0, 4);  // Cancel: all back

  int32_t followed = -1, kept = -1;
  r = with_steps({[] {
                    InDialog in;
                    see(qe_get_pos(kW, 704) == 1 && slider(kW, 449) == 20 && slider(kW, 589) == 20);
                    qe_set_slider(kW, 449, 255, 40);
                    DialogSteps::send(449);
                  },
                  [&] {
                    InDialog in;
                    followed = slider(kW, 589);
                    qe_set_slider(kW, 589, 255, 60);
                    DialogSteps::send(589);
                  },
                  [] {
                    InDialog in;
                    qe_set_slider(kW, 449, 255, 30);
                    DialogSteps::send(449);
                  },
                  [&] {
                    InDialog in;
                    kept = slider(kW, 589);
                  }},
                 -3, [&] { return window_properties_dialog(tree); });
  CHECK_OR(r != 0, 5);
  CHECK_OR(first_miss() == 0, 6);
  CHECK_OR(followed == 40 && kept == 60, 7);
  const Object a = get(-1);
  CHECK_OR(a.ext_data[4] == 30 && a.position == 60 && (a.ext_data[5] & 3) == 3, 8);
  qe_deinit_appl();
  return 0;
}

hmi_window* project_window(hmi_project* p, int tree) {
  for (int32_t i = 0; p && i < p->window_count; ++i)
    if (p->windows[i].window_id == tree) return &p->windows[i];
  return nullptr;
}

// The loop list of the window in the project file as it is now.
int file_loop_count(const std::string& path, int tree) {
  qe__rs_change(editor().work);
  const std::u16string wide(path.begin(), path.end());
  hmi_project* p = XML_ReadFileW(wide.c_str());
  const hmi_window* w = project_window(p, tree);
  const int n = w ? w->loop_count : -1;
  if (p) XML_FreeStruct(p);
  return n;
}

// With a project: an action deleted from the window's loop list comes back
// with Cancel, also in the file the end writes; with OK it stays deleted.
QE_CHILD(window_lists_driver) {
  if (!start_driver("window_lists_driver")) return 100;
  if (!open_editor("windowlists")) return 101;
  Editor& ed = editor();
  const int tree = ed.tree;
  const std::string path = std::string(argv[0]) + "/Plant.xml";
  const std::string id = std::to_string(tree);
  CHECK_OR(qe::test::write_file(path,
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Sarvint9:HMI name=\"Plant\" version=\"1.000\">\n"
                                "<program>\n<window name=\"Main\">\n<loop>\n<action cmd=\"EXIT\"/>\n"
                                "</loop>\n</window>\n</program>\n<names>\n<window name=\"Main\" id=\"" +
                                    id + "\">\n</window>\n</names>\n</Sarvint9:HMI>\n"),
           102);
  ed.opt.has_xml = true;
  ed.opt.xml = path;
  read_project(ed);
  CHECK_OR(project_window(ed.project, tree) && project_window(ed.project, tree)->loop_count == 1, 103);

  const struct {
    int end, in_dialog, after, in_file;
  } cases[] = {{-2, 0, 1, 1}, {-3, 0, 0, 0}};
  int row = 0;
  for (const auto& c : cases) {
    row += 10;
    reload_project(ed);
    int32_t during = -1;
    with_steps({[] {
                  InDialog in;
                  qe_set_pos(kW, 974, 1);  // the loop list
                  DialogSteps::send(974);
                },
                [] {
                  InDialog in;
                  qe_set_pos(kW, 983, 0);
                  DialogSteps::send(980);
                },
                [&] { during = project_window(ed.project, tree)->loop_count; }},
               c.end, [&] { return window_properties_dialog(tree); });
    const hmi_window* w = project_window(ed.project, tree);
    CHECK_OR(w && during == c.in_dialog, row + 1);
    CHECK_OR(w->loop_count == c.after, row + 2);
    if (c.after == 1) CHECK_OR(w->loop[0].code == HMI_EXIT, row + 3);
    CHECK_OR(merge_into_project_file(ed.project, tree) == 1, row + 4);
    CHECK_OR(file_loop_count(path, tree) == c.in_file, row + 5);
  }
  qe_deinit_appl();
  return 0;
}

// ---- Variable links ----

// Two linked actions of an object; with the second link switched off in its
// dialog, OK keeps the first action only.
struct LinkCase {
  int type, dialog_tree;
  const char *first, *second;
  int first_code, second_code, first_switch, second_switch;
  int (*dialog)(int, int);
};

QE_CHILD(links_driver) {
  if (!start_driver("links_driver")) return 100;
  if (!open_editor("links")) return 101;
  Editor& ed = editor();
  const int tree = ed.tree;
  const LinkCase cases[] = {
      {2, 1, "BUTTON", "COLOR", 3, 9, 814, 815, button_properties_dialog},
      {1, 6, "TEXT", "TEXT_COLOR", 1, 12, 793, 809, treeed_text_dialog},
  };
  int row = 0;
  for (const LinkCase& c : cases) {
    row += 10;
    CHECK_OR(insert(c.type, kEdited) == kEdited, row);
    const std::string path = std::string(argv[0]) + "/Plant.xml";
    CHECK_OR(qe::test::write_file(
                 path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Sarvint9:HMI name=\"Plant\" version=\"1.000\">\n"
                       "<program>\n<window name=\"Main\">\n<object name=\"Pump\">\n"
                       "<action cmd=\"" + std::string(c.first) + "\" variable=\"Plant.Level\"/>\n"
                       "<action cmd=\"" + std::string(c.second) + "\" variable=\"Plant.Level\"/>\n"
                       "</object>\n</window>\n</program>\n"
                       "<names>\n<window name=\"Main\" id=\"" + std::to_string(tree) +
                       "\">\n<define name=\"Pump\" id=\"" + std::to_string(kEdited) + "\"/>\n</window>\n</names>\n"
                       "<model name=\"Variables\" class=\"Local\">\n<data>\n<memory name=\"Plant\">\n"
                       "<variable name=\"Level\" type=\"sint16\" value=\"0\"/>\n"
                       "</memory>\n</data>\n</model>\n</Sarvint9:HMI>\n"),
             row + 1);
    ed.opt.has_xml = true;
    ed.opt.xml = path;
    reload_project(ed);
    auto codes = [&] {
      std::vector<int> found;
      const hmi_object* o = XML_FindObject(ed.project, ed.work, tree, kEdited);
      for (int32_t r = 0; o && o->references && r < o->reference_count; ++r)
        found.push_back(o->references[r].code & HMI_CODE_MASK);
      return found;
    };
    CHECK_OR(codes() == std::vector<int>({c.first_code, c.second_code}), row + 2);
    const int r = with_steps({[&c] {
                                InDialog in;
                                see(qe_get_switch(c.dialog_tree, c.first_switch) == 1 &&
                                    qe_get_switch(c.dialog_tree, c.second_switch) == 1);
                                qe_set_switch(c.dialog_tree, c.second_switch, 0);
                                DialogSteps::send(c.second_switch);
                              }},
                             -3, [&] { return c.dialog(tree, kEdited); });
    CHECK_OR(r == 1, row + 3);
    CHECK_OR(first_miss() == 0, row + 4);
    CHECK_OR(codes() == std::vector<int>({c.first_code}), row + 5);
    qe__rs_change(ed.work);
    qe_obj_delete(tree, kEdited);
  }
  qe_deinit_appl();
  return 0;
}

// ---- Box ----

constexpr int kB = kBoxDialogTree;

bool page_enabled(int tree, int pages, int page) {
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  int count = 0, pos = -1;
  qe_get_registerW(tree, pages, nullptr, &values, &kinds, nullptr, &count, &pos);
  const bool on = kinds && page < count && !(kinds[page] & 1);
  qe_free(values);
  qe_free(kinds);
  return on;
}

// Sets the variant list to the entry whose value is `value`.
void choose_variant(int value) {
  for (int p = 0; p < 9; ++p) {
    qe_set_pos(kB, 493, p);
    if (selected_value(kB, 493) == value) return;
  }
}

// The last kind gives the two-colour style and takes the text page away;
// a variant of 0 takes the active colour away.
QE_CHILD(box_controls_driver) {
  if (!start_driver("box_controls_driver")) return 100;
  if (!open_editor("boxcontrols")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(0, kEdited) == kEdited, 102);
  auto dialog = [&] { return box_properties_dialog(tree, kEdited); };
  auto swatch = [](Swatch s) { return dialog_controls().swatch[static_cast<int>(s)]; };

  int r = with_steps(
      {[&] {
         InDialog in;
         see(page_enabled(kB, 100, 2) && !selectable(kB, 709));
         qe_set_pos(kB, 495, 9);
         DialogSteps::send(495);
       },
       [&] {
         InDialog in;
         const DialogControls& dc = dialog_controls();
         bool font_off = true;
         for (int f : dc.font) font_off = font_off && !selectable(kB, f);
         see(!page_enabled(kB, 100, 2) && font_off && !selectable(kB, swatch(Swatch::kText)));
         see(selectable(kB, 709));
         qe_set_pos(kB, 709, 2);
         DialogSteps::send(709);
       }},
      -3, dialog);
  CHECK_OR(r == 1, 1);
  CHECK_OR(first_miss() == 0, 2);
  int32_t kind = -1, variant = -1;
  decode_design(design_code(get(kEdited)), &kind, &variant);
  CHECK_OR(kind == 11 && get(kEdited).ext_data[3] == 0x31, 3);

  r = with_steps({[] {
                    InDialog in;
                    see(qe_get_pos(kB, 495) == 9 && qe_get_pos(kB, 709) == 2);
                  },
                  [&] {
                    InDialog in;
                    qe_set_pos(kB, 495, 1);
                    DialogSteps::send(495);
                  },
                  [&] {
                    InDialog in;
                    choose_variant(0);
                    DialogSteps::send(493);
                  },
                  [&] {
                    InDialog in;
                    see(!selectable(kB, swatch(Swatch::kActive)));
                    choose_variant(2);
                    DialogSteps::send(493);
                  },
                  [&] {
                    InDialog in;
                    see(selectable(kB, swatch(Swatch::kActive)));
                  }},
                 -2, dialog);
  CHECK_OR(r == 0, 4);
  CHECK_OR(first_miss() == 0, 10 + first_miss());
  qe_deinit_appl();
  return 0;
}

// ---- Switch and arrow boxes ----

constexpr int kS = kSwitchBoxDialogTree;
constexpr int kBehaviour[] = {381, 451, 453, 383};

// One of the behaviour choices on, as a click leaves the group.
void choose(int chosen) {
  for (int c : kBehaviour) qe_set_switch(kS, c, c == chosen ? 1 : 0);
}

QE_CHILD(switch_box_controls_driver) {
  if (!start_driver("switch_box_controls_driver")) return 100;
  if (!open_editor("switchboxcontrols")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(22, kEdited) == kEdited && insert(28, kEdited + 1) == kEdited + 1, 102);

  // A switch box has none of the arrow boxes' controls; an arrow box has them.
  for (int object : {kEdited, kEdited + 1}) {
    const bool arrow = object == kEdited + 1;
    with_steps({[arrow] {
                 InDialog in;
                 for (int c : {595, 596, 597, 598, 599, 600, 601}) see(hidden(kS, c) != arrow);
               }},
               -2, [&] { return treeed_switch_box_dialog(tree, object); });
    CHECK_OR(first_miss() == 0, (arrow ? 10 : 0) + first_miss());
  }

  // 453 turns the initial state off and makes it unselectable; 451 gives it
  // back selectable, still off.
  Object o = get(kEdited + 1);
  o.stat |= 0x2;
  o.handle = 0x1 | 0x800;
  put(kEdited + 1, o);
  with_steps({[] {
                InDialog in;
                see(qe_get_switch(kS, 452) == 1 && selectable(kS, 452));
                choose(453);
                DialogSteps::send(453);
              },
              [] {
                InDialog in;
                see(qe_get_switch(kS, 452) == 0 && !selectable(kS, 452));
                choose(451);
                DialogSteps::send(451);
              },
              [] {
                InDialog in;
                see(qe_get_switch(kS, 452) == 0 && selectable(kS, 452));
                choose(381);
                DialogSteps::send(381);
              }},
             -3, [&] { return treeed_switch_box_dialog(tree, kEdited + 1); });
  CHECK_OR(first_miss() == 0, 20 + first_miss());
  CHECK_OR((get(kEdited + 1).handle & 0x1900) == 0x1800, 30);
  // Reopened, the toggle shows as chosen.
  with_steps({[] {
               InDialog in;
               see(qe_get_switch(kS, 381) == 1 && qe_get_switch(kS, 451) == 0);
             }},
             -2, [&] { return treeed_switch_box_dialog(tree, kEdited + 1); });
  CHECK_OR(first_miss() == 0, 31);
  qe_deinit_appl();
  return 0;
}

// ---- Text objects ----

constexpr int kX = kTextDialogTree;

// Left and top alignment together open at left (621); the frame of
// position 3 reopens at 3.
QE_CHILD(text_controls_driver) {
  if (!start_driver("text_controls_driver")) return 100;
  if (!open_editor("textcontrols")) return 101;
  const int tree = editor().tree;
  CHECK_OR(insert(1, kEdited) == kEdited, 102);
  Object o = get(kEdited);
  o.attr = (o.attr & ~0x1000u) | 0x2 | 0x40;
  o.design = 0;
  put(kEdited, o);
  with_steps({[] {
                InDialog in;
                see(qe_get_switch(kX, 621) == 1 && qe_get_switch(kX, 623) == 0);
                qe_set_pos(kX, 335, 3);
                DialogSteps::send(335);
              }},
             -3, [&] { return treeed_text_dialog(tree, kEdited); });
  CHECK_OR(first_miss() == 0, 1);
  const Object a = get(kEdited);
  CHECK_OR((a.attr & 0x1000) && a.design == 0, 2);
  with_steps({[] {
               InDialog in;
               see(qe_get_pos(kX, 335) == 3);
             }},
             -2, [&] { return treeed_text_dialog(tree, kEdited); });
  CHECK_OR(first_miss() == 0, 3);
  qe_deinit_appl();
  return 0;
}

std::u16string text_of(int tree, int object) {
  std::vector<char16_t> b(1 << 17, 0);
  qe__rs_change(editor().work);
  qe_get_textW(tree, object, b.data(), -1);
  return b.data();
}

// Two text objects share a pool entry: the text edited in the dialog of one
// becomes the entry's at OK, for both; a long entry is not cut by an OK
// that did not edit it; the pool switched on and nothing chosen leaves an
// own text as it was.
QE_CHILD(pool_text_driver) {
  if (!start_driver("pool_text_driver")) return 100;
  if (!open_editor("pooltext")) return 101;
  Editor& ed = editor();
  const int tree = ed.tree;
  CHECK_OR(insert(1, kEdited) == kEdited && insert(1, kEdited + 1) == kEdited + 1, 102);
  CHECK_OR(insert(1, kEdited + 2) == kEdited + 2, 103);
  constexpr int kEntry = 5;
  qe__rs_change(ed.work);
  CHECK_OR(qe_obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, kEntry, reinterpret_cast<intptr_t>("TXT_LEVEL"), -1, -1) >= 0,
           104);
  qe_set_text_unformatedW(QE_TEXT_POOL, kEntry, u"Level", -1);
  for (int object : {kEdited, kEdited + 1}) qe_set_text_from(tree, object, ed.work, QE_TEXT_POOL, kEntry);
  CHECK_OR(text_of(tree, kEdited + 1) == u"Level", 105);

  int r = with_steps({[] {
                        InDialog in;
                        see(qe_get_switch(kX, 291) == 1 && !selectable(kX, 337));
                        qe_set_text_unformatedW(kX, 337, u"Pressure", -1);
                      }},
                     -3, [&] { return treeed_text_dialog(tree, kEdited); });
  CHECK_OR(r == 1 && first_miss() == 0, 1);
  CHECK_OR(text_of(QE_TEXT_POOL, kEntry) == u"Pressure", 2);
  CHECK_OR(text_of(tree, kEdited) == u"Pressure" && text_of(tree, kEdited + 1) == u"Pressure", 3);

  const std::u16string long_text(5000, u'b');
  qe__rs_change(ed.work);
  qe_set_text_unformatedW(QE_TEXT_POOL, kEntry, long_text.c_str(), -1);
  r = with_steps({}, -3, [&] { return treeed_text_dialog(tree, kEdited); });
  CHECK_OR(r == 1, 4);
  CHECK_OR(text_of(QE_TEXT_POOL, kEntry) == long_text, 5);
  CHECK_OR(get(kEdited).attr & 0x200000, 6);

  qe__rs_change(ed.work);
  qe_set_text_unformatedW(tree, kEdited + 2, u"Own", -1);
  r = with_steps({[] {
                    InDialog in;
                    qe_set_switch(kX, 291, 1);
                    DialogSteps::send(291);
                  },
                  [] {
                    InDialog in;
                    see(qe_get_switch(kX, 291) == 0 && selectable(kX, 337));
                  }},
                 -3, [&] { return treeed_text_dialog(tree, kEdited + 2); });
  CHECK_OR(r == 1 && first_miss() == 0, 7);
  CHECK_OR(text_of(tree, kEdited + 2) == u"Own" && !(get(kEdited + 2).attr & 0x200000), 8);
  qe_deinit_appl();
  return 0;
}

class DialogControlsTest : public ::testing::TestWithParam<const char*> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(DialogControlsTest, DriverHolds) {
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam(), {dir_.path()}), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogControlsTest,
                         ::testing::Values("window_controls_driver", "window_lists_driver", "links_driver",
                                           "box_controls_driver",
                                           "switch_box_controls_driver", "text_controls_driver",
                                           "pool_text_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
