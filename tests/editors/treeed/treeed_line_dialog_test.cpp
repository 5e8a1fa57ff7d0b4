// The line dialog: the codes it reads and writes as plain functions, then
// the dialog over the editor's own form on the display in memory, its
// events queued to the driver's own task in the order a user gives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/shared/hmi/hmi_heap.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/line_dialog.h"
#include "editors/treeed/line_junctions.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using qe::Object;
using namespace qe::treeed::test;

namespace {

TEST(LineShapes, RadiosByCodeAndGroup) {
  struct Case {
    int code, first, second;
  } cases[] = {{0, 827, 835}, {1, 829, 837}, {4, 858, 860}, {5, 834, 842}, {6, 830, 838},
               {7, 831, 839}, {8, 832, 840}, {9, 833, 841},
               // Codes the dialog does not offer show as none.
               {2, 827, 835}, {11, 827, 835}, {12, 827, 835}, {200, 827, 835}, {255, 827, 835}};
  for (const Case& c : cases) {
    EXPECT_EQ(line_shape_radio(c.code, true), c.first) << c.code;
    EXPECT_EQ(line_shape_radio(c.code, false), c.second) << c.code;
    if (c.code == 2 || c.code > 9) continue;  // not offered
    bool first = false;
    EXPECT_EQ(line_shape_of_radio(c.first, &first), c.code);
    EXPECT_TRUE(first);
    EXPECT_EQ(line_shape_of_radio(c.second, &first), c.code);
    EXPECT_FALSE(first);
  }
  EXPECT_EQ(line_shape_of_radio(143, nullptr), -1);
  EXPECT_TRUE(first_group_is_start(23));
  EXPECT_FALSE(first_group_is_start(25));
}

TEST(LineStyleRecord, SimpleAndStyledLinesStoreDifferently) {
  LineStyle style{};
  style[8] = 3;
  style[9] = 12, style[10] = 40, style[11] = style[12] = 6, style[19] = 127, style[15] = 0xDF, style[17] = 7,
  style[18] = 3;
  const uint32_t shape_at_start = 5u << 20;
  std::memcpy(style.data() + 4, &shape_at_start, 4);

  Object styled{};
  std::memset(&styled.color, 0x55, 24);
  store_line_style(styled, 3, 7, 9, style);
  // The record a user makes by hand: colour, end-code word with the in-use
  // bit, the rest as set.
  LineStyle want = style;
  want[0] = 9;
  const uint32_t word = shape_at_start | 0x100;
  std::memcpy(want.data() + 4, &word, 4);
  EXPECT_EQ(read_line_style(styled), want);
  EXPECT_EQ(styled.design, 0x30);

  Object simple{};
  std::memset(&simple.color, 0x55, 24);
  store_line_style(simple, 2, 2, 4, style);
  EXPECT_EQ(simple.design, 0x22);
  EXPECT_EQ(simple.color, 4);
  EXPECT_EQ(simple.font_height, 0x55) << "a simple line keeps the other bytes";

  struct Colour {
    int32_t swatch, stored;
  } colours[] = {{0, 0}, {149, 149}, {150, -1}, {253, -1}, {254, 254}, {255, -1}, {-1, -1}};
  for (const Colour& c : colours) EXPECT_EQ(line_colour(c.swatch), c.stored) << c.swatch;
}

// ---- On a server ----

constexpr int kEdited = 12;

// A line of the given type and design with a style record whose ends carry
// `start` and `end`.
Object line_of(int type, uint8_t design, int start, int end) {
  qe__rs_change(editor().work);
  for (const Object& o : objects_of(editor().tree))
    if (o.name == kEdited) qe_obj_delete(editor().tree, kEdited);
  qe_obj_insert(editor().tree, type, 0, kEdited, 0, -1, -1);
  Object o = get(kEdited);
  o.design = design;
  o.x = 20, o.y = 20;
  (type == 23 ? o.width : o.height) = 100;
  (type == 23 ? o.height : o.width) = 0;
  o.color = 4;
  set_line_start_code(o, start);
  set_line_end_code(o, end);
  put(kEdited, o);
  return get(kEdited);
}

QE_CHILD(line_dialog_driver) {
  if (!start_driver("line_dialog_driver")) return 100;
  if (!open_editor("lines")) return 101;
  const int tree = editor().tree;

  // The kind selector as the design opens it; choosing a kind sets width 2.
  struct KindCase {
    uint8_t design, after;
  } const kinds[] = {{0x13, 0x30}, {0x35, 0x30}, {0x14, 0x12}, {0x12, 0x12}, {0x24, 0x22}, {0x22, 0x22}};
  int row = 0;
  for (const KindCase& k : kinds) {
    ++row;
    line_of(23, k.design, 0, 0);
    queue({143, -3});
    CHECK_OR(line_properties_dialog(tree, kEdited) == 1, row * 10 + 1);
    CHECK_OR(get(kEdited).design == k.after, row * 10 + 2);
  }

  // An end shape goes to the start or the end by the line's direction.
  struct ShapeCase {
    int type, radio, start, end;
  } const shapes[] = {{23, 834, 5, 0}, {23, 842, 0, 5}, {25, 834, 0, 5}, {25, 842, 5, 0}, {23, 860, 0, 4}};
  row = 0;
  for (const ShapeCase& s : shapes) {
    ++row;
    line_of(s.type, 0x30, 0, 0);
    queue({s.radio, -3});
    CHECK_OR(line_properties_dialog(tree, kEdited) == 1, 100 + row * 10);
    const Object o = get(kEdited);
    CHECK_OR(line_start_code(o) == s.start && line_end_code(o) == s.end, 101 + row * 10);
    CHECK_OR(line_end_word(o) & 0x100, 102 + row * 10);
  }

  // Unknown codes open as none; Cancel leaves the line as it was.
  const Object odd = line_of(23, 0x30, 200, 255);
  queue({855, 863, -2});
  CHECK_OR(line_properties_dialog(tree, kEdited) == 0, 200);
  const Object back = get(kEdited);
  CHECK_OR(std::memcmp(&odd, &back, sizeof odd) == 0, 201);

  // Handling bits other than 0x1 and 0x8 are dropped; 527 hides.
  Object h = line_of(23, 0x30, 0, 0);
  h.handle = 0x1 | 0x8 | 0x40, h.attr |= 0x100 | 0x2000000;
  put(kEdited, h);
  queue({-3});
  CHECK_OR(line_properties_dialog(tree, kEdited) == 1, 210);
  const Object kept = get(kEdited);
  CHECK_OR(kept.handle == 0x9 && (kept.attr & 0x100) && !(kept.attr & 0x2000000), 211);
  qe_deinit_appl();
  return 0;
}

// What the open dialog shows, read by a callback. A timer brings it round
// until the dialog is filled (its opacity text has left the form's "100%");
// then the test's steps follow from the callback, in order.
struct Shown {
  std::string opacity;
  bool first_label_grey = false, second_label_grey = false;
  bool first_radios_active = false, second_radios_active = false;
  bool any_first_active = false;
};
std::vector<Shown> g_shown;
int g_probes = 0;

constexpr int kFirstRadios[] = {827, 829, 858, 834, 830, 831, 832, 833};
constexpr int kSecondRadios[] = {835, 837, 860, 842, 838, 839, 840, 841};

int probe(Qe_event*, intptr_t, void*, int32_t) {
  constexpr int kT = kLineDialogTree;
  const int before = qe_rs_name();
  const int copy = dialog_controls().resource;
  char text[256] = {};
  if (copy >= 0) {
    qe__rs_change(copy);
    qe_get_textA(kT, 864, text, -1);
  }
  if (copy < 0 || std::string(text) == "100%") {
    // Not filled yet; a bound keeps a broken dialog from holding the run.
    if (++g_probes < 3000) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), -2);
    if (before >= 0) qe__rs_change(before);
    return 0;
  }
  Shown s;
  s.opacity = text;
  s.first_label_grey = (desc(kT, 417).stat & 0x8) != 0;
  s.second_label_grey = (desc(kT, 418).stat & 0x8) != 0;
  s.first_radios_active = s.second_radios_active = true;
  for (int r : kFirstRadios) {
    const bool on = (qe_get_handling(kT, r) & 0x1) != 0;
    s.first_radios_active = s.first_radios_active && on;
    s.any_first_active = s.any_first_active || on;
  }
  for (int r : kSecondRadios) s.second_radios_active = s.second_radios_active && (qe_get_handling(kT, r) & 0x1) != 0;
  g_shown.push_back(s);
  // The slider where a user leaves it: 128 of 255, then OK.
  qe_set_slider(kT, 863, 255, 128);
  qe_send_task_event(qe_getpid(), 863);
  qe_send_task_event(qe_getpid(), -3);
  if (before >= 0) qe__rs_change(before);
  return 0;
}

// A junction end greys its label and takes its radios out of play; the
// opacity shows as a share of 255.
QE_CHILD(line_look_driver) {
  if (!start_driver("line_look_driver")) return 100;
  if (!open_editor("lines")) return 101;
  const int tree = editor().tree;
  CHECK_OR(qe_define_callback(1, 255, 255, QE_TIMER_MSG, probe, 0, nullptr, 0) >= 0, 102);
  struct Case {
    int type, start, end;
    uint8_t transparency;
    const char* shown;
    bool first_grey, second_grey;
  } const cases[] = {
      // A horizontal line's start is the first group, a vertical line's end.
      {23, 11, 0, 127, "50%", true, false},  {23, 0, 12, 191, "25%", false, true},
      {25, 12, 0, 255, "0%", false, true},   {25, 0, 11, 127, "50%", true, false},
      {23, 5, 9, 127, "50%", false, false},  {23, 11, 12, 127, "50%", true, true},
      // A share of 255, cut: 250 of 255 is 98, not 97.
      {23, 0, 0, 5, "98%", false, false},
  };
  int row = 0;
  for (const Case& c : cases) {
    ++row;
    g_shown.clear();
    g_probes = 0;
    Object o = line_of(c.type, 0x30, c.start, c.end);
    reinterpret_cast<uint8_t*>(&o.color)[19] = c.transparency;
    put(kEdited, o);
    qe_timer(-1, 100, 0);
    CHECK_OR(line_properties_dialog(tree, kEdited) == 1, row * 10);
    CHECK_OR(g_shown.size() == 1, row * 10 + 1);
    const Shown& s = g_shown[0];
    CHECK_OR(s.opacity == c.shown, row * 10 + 2);
    CHECK_OR(s.first_label_grey == c.first_grey && s.second_label_grey == c.second_grey, row * 10 + 3);
    CHECK_OR(s.first_radios_active == !c.first_grey && s.any_first_active == !c.first_grey, row * 10 + 4);
    CHECK_OR(s.second_radios_active == !c.second_grey, row * 10 + 5);
    const Object after = get(kEdited);
    CHECK_OR(read_line_style(after)[19] == 127, row * 10 + 6);
    // The junction codes stay as they were.
    CHECK_OR(line_start_code(after) == c.start && line_end_code(after) == c.end, row * 10 + 7);
  }
  qe_deinit_appl();
  return 0;
}

// With a project: OK prunes the line's actions to its COLOR link, or to
// none when the link is off.
QE_CHILD(line_links_driver) {
  if (!start_driver("line_links_driver")) return 100;
  if (!open_editor("Plant")) return 101;
  const int tree = editor().tree;
  qe::hmied::HmiEditorState& s = qe::hmied::hmi_editor();
  s.forms = editor().designer_forms;
  s.resource = editor().work;
  const std::string path = qe::test::fixture("editors/shared/fixtures/Plant.xml");
  s.path.assign(path.begin(), path.end());
  qe::hmied::hmi_editor_replace_project(nullptr);
  hmi_project* p = qe::hmied::hmi_editor_project();
  CHECK_OR(p, 102);
  line_of(23, 0x30, 0, 0);
  auto add = [&](int32_t code) {
    data_node* a = qe::hmied::hmi_bind_variable(p, s.resource, tree, kEdited, nullptr, "Plant.Pump", nullptr);
    if (a) a->code = code;
    return a != nullptr;
  };
  auto count = [&] {
    hmi_object* o = XML_FindObject(qe::hmied::hmi_editor_project(), s.resource, tree, kEdited);
    return o ? o->reference_count : 0;
  };
  CHECK_OR(add(HMI_TEXT) && add(HMI_COLOR) && count() == 2, 1);
  // Cancel puts the actions back as they were.
  queue({-2});
  CHECK_OR(line_properties_dialog(tree, kEdited) == 0 && count() == 2, 2);
  // The COLOR link is on: it stays alone.
  queue({-3});
  CHECK_OR(line_properties_dialog(tree, kEdited) == 1 && count() == 1, 3);
  hmi_object* o = XML_FindObject(qe::hmied::hmi_editor_project(), s.resource, tree, kEdited);
  CHECK_OR((o->references[0].code & HMI_CODE_MASK) == HMI_COLOR, 4);
  // Only a TEXT action: 868 is off and OK removes every action.
  o->references[0].code = HMI_TEXT;
  queue({-3});
  CHECK_OR(line_properties_dialog(tree, kEdited) == 1 && count() == 0, 5);
  qe_deinit_appl();
  return 0;
}

class LineDialog : public ::testing::TestWithParam<const char*> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(LineDialog, DriverHolds) {
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam(), {dir_.path()}), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Lines, LineDialog,
                         ::testing::Values("line_dialog_driver", "line_look_driver", "line_links_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
