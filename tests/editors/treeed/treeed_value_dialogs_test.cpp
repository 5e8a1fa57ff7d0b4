// The spin-control, edit-text and slider dialogs with the entry lists. The
// codes they compute are checked as plain functions; the dialogs run in a
// driver process on the display in memory over the editor's own forms. A
// timer brings round the scripted steps while the dialog waits: each does
// what a user would (types into a field, switches a control) and then hands
// the dialog the control's event.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/entry_lists.h"
#include "editors/treeed/dialogs/etext_dialog.h"
#include "editors/treeed/dialogs/slider_dialog.h"
#include "editors/treeed/dialogs/slider_styles.h"
#include "editors/treeed/dialogs/spin_dialog.h"
#include "editors/treeed/dialogs/spin_text.h"
#include "editors/treeed/dialogs/variable_links.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "library/objects/choices.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "tests/editors/treeed/driver_support.h"
#include "tests/support/fixtures.h"

using namespace qe::treeed;
using namespace qe::treeed::test;
using qe::Object;

namespace {

// ---- The spin text ----

TEST(SpinText, SplitsFormatAndNumbers) {
  const std::string ones(100, '1');
  struct Case {
    std::u16string text, format;
    double first, second;
  } cases[] = {
      {u"", u"%.0f", 0, 1},                    // no text at all
      {u";5;0.5", u"", 5, 0.5},                // the format left empty
      {u"%.2f;-3;7", u"%.2f", -3, 7},
      {u"%g", u"%g", 0, 1},                    // no ';': both numbers empty
      {u"%g;;", u"%g", 0, 1},
      {u"%g;abc;x7", u"%g", 0, 0},             // no numbers: the C library's 0
      {u"%g;\u0132\u0135;2", u"%g", 25, 2},    // the low bytes: "25"
      {u"%g;" + std::u16string(ones.begin(), ones.end()) + u";2", u"%g", 1.1111111111111111e78, 2},
  };
  for (const Case& c : cases) {
    std::u16string format;
    double first = -99, second = -99;
    parse_spin_text(c.text.c_str(), &format, &first, &second);
    EXPECT_EQ(format, c.format);
    EXPECT_DOUBLE_EQ(first, c.first) << std::string(c.text.begin(), c.text.end());
    EXPECT_DOUBLE_EQ(second, c.second);
  }
  std::u16string format;
  parse_spin_text(nullptr, &format, nullptr, nullptr);
  EXPECT_EQ(format, u"%.0f");
  // A field of 500 characters reads as its first 79.
  const std::u16string nines = u"%g;" + std::u16string(500, u'9');
  double first = 0;
  parse_spin_text(nines.c_str(), nullptr, &first, nullptr);
  EXPECT_DOUBLE_EQ(first, std::stod(std::string(79, '9')));
  EXPECT_EQ(shown_spin_format(u""), u"%g");
  EXPECT_EQ(spin_number_text(0.5), u"0.5");
}

TEST(SpinText, TakesOnlyOneFloatingConversionAsFormat) {
  struct Case {
    const char16_t* format;
    bool ok;
  } cases[] = {
      {u"%g", true},         {u"%.2f %%", true},  {u"%-+#08.2G", true}, {u"x = %5.3e m", true},
      {u"%%%f", true},       {u"%s", false},      {u"%n", false},       {u"%f%f", false},
      {u"%%", false},        {u"", false},        {u"%", false},        {u"%lf", false},
      {u"%100f", false},     {u"%.100f", false},  {u"%f;", false},      {u"%*f", false},
      {u"text", false},      {u"%d", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spin_format_ok(c.format), c.ok) << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
}

// ---- Slider styles ----

// The object as qe_set_slider_ext leaves it for a record.
Object slider_from(const slider_ext_rec& r) {
  Object o{};
  o.width = 200, o.height = 30;
  o.design = static_cast<uint8_t>(r.field[kSliderKind]);
  const int32_t* f = r.field;
  o.h_pos = static_cast<int16_t>((f[kSliderMarks] & 0x6) | f[kSliderStyle] | (f[kSliderScale] & 0x600) |
                                 f[kSliderTrack] | f[kSliderPoolKnob]);
  o.attr = static_cast<uint32_t>(f[kSliderScale]) & 0xC00000;
  return o;
}

TEST(SliderStyles, KnobStylesWriteTheirBitsAndReadBack) {
  struct Case {
    int knob, kind;
    int32_t style, pool;
  } cases[] = {
      {0, 1, 0x120, 0x800},  // simple: the old bits stay
      {1, 6, 0, 0},         {2, 6, 0x100, 0},   {3, 6, 0x8, 0x800}, {4, 6, 0x10, 0x800},
      {5, 6, 0x20, 0x800},  {6, 6, 0x40, 0},    {7, 6, 0x140, 0},
      {8, 6, 0x180, 0x800},  // the picture keeps the old 0x100 and pool bits
  };
  for (const Case& c : cases) {
    slider_ext_rec r{};
    r.field[kSliderStyle] = 0x120, r.field[kSliderPoolKnob] = 0x800;
    EXPECT_EQ(slider_styles_to_record(c.knob, 0, 1, &r), c.kind) << c.knob;
    EXPECT_EQ(r.field[kSliderStyle], c.style) << c.knob;
    EXPECT_EQ(r.field[kSliderPoolKnob], c.pool) << c.knob;
    EXPECT_EQ(knob_style_of(slider_from(r)), c.knob) << c.knob;
  }
}

TEST(SliderStyles, TrackAndScaleReadBack) {
  for (int track = 0; track < kTrackStyles; ++track) {
    slider_ext_rec r{};
    slider_styles_to_record(1, 0, track, &r);
    EXPECT_EQ(track_style_of(slider_from(r)), track) << track;
  }
  const int32_t scale_bits[5] = {0, 0x400200, 0x400400, 0x800200, 0x800400};
  for (int s = 0; s < 5; ++s) {
    slider_ext_rec r{};
    slider_styles_to_record(1, s, 1, &r);
    EXPECT_EQ(r.field[kSliderScale], scale_bits[s]);
    EXPECT_EQ(scale_position_of(slider_from(r)), s);
  }
}

TEST(SliderStyles, SelectorsAndStrips) {
  EXPECT_EQ(selector_position(-1), 0);
  EXPECT_EQ(selector_position(3), 4);
  EXPECT_EQ(selector_value(0), -1);
  EXPECT_EQ(selector_value(4), 3);
  EXPECT_EQ(strip_first_visible(0, 8, kKnobStyles), 4);
  EXPECT_EQ(strip_first_visible(4, 1, kKnobStyles), 1);
  EXPECT_EQ(strip_first_visible(9, 11, kTrackStyles), 7);
  // Scrolling right with the selection at the left edge takes it along.
  int first = 0, selected = 0;
  scroll_strip(&first, &selected, 1, kKnobStyles);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(selected, 1);
  first = 4, selected = 8;
  scroll_strip(&first, &selected, 1, kKnobStyles);  // at the end: no move
  EXPECT_EQ(first, 4);
  EXPECT_EQ(selected, 8);
  scroll_strip(&first, &selected, -1, kKnobStyles);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(selected, 7);
  Object tall{};
  tall.width = 20, tall.height = 200;
  EXPECT_FALSE(horizontal_slider(tall));
  EXPECT_EQ(knob_icons(false)[0], 27);
  EXPECT_EQ(track_icons(true)[0], 59);
}

// ---- Entries ----

TEST(EntryTable, PacksRegisterPagesAndMovesEntries) {
  const int32_t packed = pack_register_page(5, 1, 'A');
  EXPECT_EQ(packed, 5 + 0x1000 + ('A' << 16));
  EXPECT_EQ(page_value(packed), 5);
  EXPECT_EQ(page_kind(packed), 1);
  EXPECT_EQ(page_hotkey(packed), uint32_t('A'));
  EXPECT_EQ(entry_line(EntryKind::kRegister, 2, u"Pumps", packed), u"2\tPumps\t5");
  EXPECT_EQ(entry_line(EntryKind::kPlain, 0, u"On", -7), u"0\tOn\t-7");
  EXPECT_EQ(entry_line(EntryKind::kCombo, 3, u"Off", 9), u"Off");

  EntryTable t;
  for (int i = 0; i < 3; ++i) append_entry(t, std::u16string(1, char16_t(u'a' + i)), i);
  ASSERT_TRUE(move_entry(t, 0, 2));
  EXPECT_EQ(t.values, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(t.texts[2], u"a");
  EXPECT_FALSE(move_entry(t, 0, 3));
  EXPECT_FALSE(move_entry(t, -1, 0));
  EXPECT_FALSE(delete_entry(t, 3));
  // Texts are kept to 1024 characters, the table to its room.
  t.room = 4;
  EXPECT_TRUE(append_entry(t, std::u16string(2000, u'x'), 3));
  EXPECT_EQ(t.texts.back().size(), 1024u);
  EXPECT_FALSE(append_entry(t, u"five", 4));
}

// ---- On a server ----

constexpr int kEdited = 12;

// The scripted steps, run one at a time by a timer while the dialog waits.
struct Step {
  int code;                   // the event the dialog then gets (0: none)
  std::function<void()> act;  // what the user does before it
  bool raw = false;           // sent right behind the step before (answers to message boxes)
  std::function<bool()> ready = nullptr;  // what must be there first (a dialog the dialog opened)
};
std::deque<Step> g_steps;
int g_failed = 0;  // the first probe that failed
int g_rounds = 0;

// The library hands a timer to a program's wait only when no event is
// queued, and to a wait for a server answer only when one is: so a step
// runs only once the dialog is open and every event sent before was taken,
// never while the dialog still fills its form or handles the last event.
int run_step(Qe_event*, intptr_t, void*, int32_t) {
  if (g_steps.empty()) return 0;
  const Step& next = g_steps.front();
  if (dialog_controls().resource < 0 || qe_test_event(-1) || (next.ready && !next.ready())) {
    // A bound keeps a broken dialog from holding the run.
    if (++g_rounds < 3000) qe_timer(-1, 100, 0);
    else qe_send_task_event(qe_getpid(), -2);
    return 0;
  }
  Step s = std::move(g_steps.front());
  g_steps.pop_front();
  // Probes read the work resource: the dialog's own stays current.
  const int before = qe_rs_name();
  if (s.act) s.act();
  if (before >= 0 && qe_rs_name() != before) qe__rs_change(before);
  if (s.code) qe_send_task_event(qe_getpid(), s.code);
  while (!g_steps.empty() && g_steps.front().raw) {
    qe_send_task_event(qe_getpid(), g_steps.front().code);
    g_steps.pop_front();
  }
  if (!g_steps.empty()) qe_timer(-1, 100, 0);
  return 0;
}

// The steps of the next dialog run; the dialog is then opened by the caller.
void script(std::initializer_list<Step> steps) {
  g_steps.assign(steps.begin(), steps.end());
  g_rounds = 0;
  if (!g_steps.empty()) qe_timer(-1, 100, 0);
}

bool start(const char* name) {
  if (!start_driver(name) || !open_editor(name)) return false;
  g_steps.clear();
  return qe_define_callback(1, 255, 255, QE_TIMER_MSG, run_step, 0, nullptr, 0) >= 0;
}

// Runs `f` in the open dialog's resource.
void in_dialog(const std::function<void()>& f) {
  const int before = qe_rs_name();
  qe__rs_change(dialog_controls().resource);
  f();
  qe__rs_change(before);
}

// A step that types into a dialog field and hands over its event.
Step type_into(int tree, int field, const std::u16string& text) {
  return {field, [=] { in_dialog([&] { set_field_text(tree, field, text); }); }};
}
// One of a group of switches, the others off, as a click leaves them.
Step choose(int tree, std::vector<int> group, int control) {
  return {control, [=] {
            in_dialog([&] {
              for (int c : group) set_switch_on(tree, c, c == control);
            });
          }};
}
Step switch_to(int tree, int control, bool on) {
  return {control, [=] { in_dialog([&] { set_switch_on(tree, control, on); }); }};
}
// A probe: records `code` as the failure when the check does not hold.
Step probe(int code, std::function<bool()> check) {
  return {0, [=] {
            if (!g_failed && !check()) g_failed = code;
          }};
}

std::u16string spin_text_of(int tree, int object, int32_t* length) {
  std::vector<char16_t> b(8192, 0);
  qe__rs_change(editor().work);
  qe_get_spin_controlW(tree, object, length, nullptr, b.data());
  return b.data();
}

bool same(const Object& a, const Object& b) {
  Object x = a, y = b;
  x.help = y.help;  // the help text may come back under another index
  return std::memcmp(&x, &y, sizeof x) == 0;
}

QE_CHILD(spin_driver) {
  if (!start("spin_driver")) return 100;
  const int tree = editor().tree;
  constexpr int kT = kSpinDialogTree;
  CHECK_OR(insert(36, kEdited) == kEdited, 101);
  qe__rs_change(editor().work);
  CHECK_OR(qe_set_spin_controlW(tree, kEdited, 10, 3, u";5;0.5") != -1, 102);
  CHECK_OR(qe_set_name(tree, kEdited, "COUNT") >= 0, 103);
  int32_t length = 0;

  // Shown as "%g", 5, 0.5 and 9; any change writes "%g;5;0.5" back.
  script({probe(1, [] {
            bool ok = false;
            in_dialog([&] {
              ok = field_text(kT, 514) == u"%g" && field_text(kT, 517) == u"5" && field_text(kT, 515) == u"0.5" &&
                   field_text(kT, 378) == u"9";
            });
            return ok;
          }),
          {354, nullptr}, {-3, nullptr}});
  CHECK_OR(treeed_spin_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 2);
  CHECK_OR(spin_text_of(tree, kEdited, &length) == u"%g;5;0.5" && length == 10, 3);

  // Length, formats, handling and hotkey.
  script({type_into(kT, 378, u"4"), type_into(kT, 514, u"%s"),
          probe(4, [] {
            bool ok = false;
            in_dialog([&] { ok = field_text(kT, 514) == u"%g"; });
            return ok;
          }),
          type_into(kT, 514, u"%n"), type_into(kT, 514, u"%f%f"), type_into(kT, 517, u"-2.5"),
          switch_to(kT, 610, false), type_into(kT, 608, u"k"), {-3, nullptr}});
  CHECK_OR(treeed_spin_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 5);
  CHECK_OR(spin_text_of(tree, kEdited, &length) == u"%g;-2.5;0.5" && length == 5, 6);
  Object o = get(kEdited);
  CHECK_OR((o.handle & 0x200000) && (o.handle & 0x20000000) && o.hotkey == 'k', 7);
  CHECK_OR(!(o.handle & 0x400000), 8);

  script({type_into(kT, 514, u"%.2f %%"), {-3, nullptr}});
  CHECK_OR(treeed_spin_dialog(tree, kEdited) == 1, 9);
  CHECK_OR(spin_text_of(tree, kEdited, &length) == u"%.2f %%;-2.5;0.5", 10);

  // A number of 100 characters is read as its first 79.
  script({type_into(kT, 515, std::u16string(100, u'1')), {-3, nullptr}});
  CHECK_OR(treeed_spin_dialog(tree, kEdited) == 1, 11);
  CHECK_OR(spin_text_of(tree, kEdited, &length) == u"%.2f %%;-2.5;1.11111e+78", 12);

  // Cancel after changes puts record and spin values back.
  const Object before = get(kEdited);
  const std::u16string text_before = spin_text_of(tree, kEdited, &length);
  script({type_into(kT, 378, u"40"), switch_to(kT, 354, !(before.handle & 0x1)), switch_to(kT, 614, true),
          {-2, nullptr}});
  CHECK_OR(treeed_spin_dialog(tree, kEdited) == 0, 13);
  int32_t length_after = 0;
  CHECK_OR(spin_text_of(tree, kEdited, &length_after) == text_before && length_after == length, 14);
  CHECK_OR(same(before, get(kEdited)), 15);

  // No text at all: "%.0f", 0 and 1.
  qe__rs_change(editor().work);
  qe_set_spin_controlW(tree, kEdited, 3, 0, u"");
  script({{354, nullptr}, {-3, nullptr}});
  CHECK_OR(treeed_spin_dialog(tree, kEdited) == 1, 16);
  CHECK_OR(spin_text_of(tree, kEdited, &length) == u"%.0f;0;1", 17);
  CHECK_OR(qe::hmied::hmi_editor_project() == nullptr, 18);
  qe_deinit_appl();
  return 0;
}

// Registers with pages, texts and hotkeys in the work resource.
bool set_pages(int tree, int object, const std::vector<std::u16string>& texts, std::vector<int32_t> values,
               const std::vector<int32_t>& kinds, const std::u16string& keys, int current) {
  std::vector<const char16_t*> p;
  for (const auto& t : texts) p.push_back(t.c_str());
  qe__rs_change(editor().work);
  return qe_set_registerW(tree, object, p.data(), values.data(), kinds.data(), keys.c_str(),
                          static_cast<int>(texts.size()), current) != -1;
}

struct Pages {
  std::vector<std::u16string> texts;
  std::vector<int32_t> values, kinds;
  std::u16string keys;
  int pos = -1;
};
Pages pages_of(int tree, int object) {
  Pages r;
  qe_wchar** t = nullptr;
  int32_t* v = nullptr;
  int32_t* k = nullptr;
  qe_wchar* c = nullptr;
  int count = 0;
  qe__rs_change(editor().work);
  if (qe_get_registerW(tree, object, &t, &v, &k, &c, &count, &r.pos) == -1) return r;
  for (int i = 0; i < count; ++i) {
    r.texts.push_back(t[i]);
    r.values.push_back(v[i]);
    r.kinds.push_back(k[i]);
    r.keys.push_back(c[i]);
  }
  qe_free_list(t, count);
  qe_free(v);
  qe_free(k);
  qe_free(c);
  return r;
}

Pages entries_of(int tree, int object) {
  Pages r;
  qe_wchar** t = nullptr;
  int32_t* v = nullptr;
  int count = 0;
  qe__rs_change(editor().work);
  if (qe_get_para_objW(tree, object, &t, &v, &count, &r.pos) == -1) return r;
  for (int i = 0; i < count; ++i) {
    r.texts.push_back(t[i]);
    r.values.push_back(v[i]);
  }
  qe_free_list(t, count);
  qe_free(v);
  return r;
}

bool set_entries(int tree, int object, int count, int current) {
  std::vector<std::u16string> texts;
  std::vector<const char16_t*> p;
  std::vector<int32_t> values;
  for (int i = 0; i < count; ++i) texts.push_back(u"Entry " + std::u16string(1, char16_t(u'0' + i % 10)));
  for (int i = 0; i < count; ++i) p.push_back(texts[size_t(i)].c_str()), values.push_back(i * 10);
  qe__rs_change(editor().work);
  return qe_set_para_objW(tree, object, p.data(), values.data(), count, current) != -1;
}

QE_CHILD(entries_driver) {
  if (!start("entries_driver")) return 100;
  const int tree = editor().tree;
  constexpr int kT = kEtextDialogTree, kE = kEntryDialogTree;
  auto in_entry = [](std::function<void()> f) { return Step{-3, f}; };

  // A register with own hotkeys: a page of value 5, kind 1 and hotkey 'A'.
  CHECK_OR(insert(35, kEdited) == kEdited, 101);
  CHECK_OR(set_pages(tree, kEdited, {u"One"}, {1}, {0}, u"x", 0), 102);
  qe_set_handling(tree, kEdited, 0x20000000, 1);
  script({probe(1, [] {
            bool ok = false;
            in_dialog([&] { ok = qe_get_pos(kT, 531) == 2; });
            return ok;
          }),
          {56, nullptr},
          in_entry([] {
            set_field_text(kE, 23, u"Two");
            set_field_text(kE, 24, u"5");
            set_switch_on(kE, 530, true);
            set_field_text(kE, 529, u"A");
          }),
          {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 2);
  Pages p = pages_of(tree, kEdited);
  CHECK_OR(p.texts.size() == 2 && p.texts[1] == u"Two", 3);
  CHECK_OR(p.values[1] == 5 && p.kinds[1] == 1 && p.keys[1] == u'A' && p.keys[0] == u'x', 4);
  CHECK_OR(get(kEdited).handle & 0x20000000, 5);

  // A page value past 12 bits is refused and the entry dialog stays open.
  script({{56, nullptr}, in_entry([] { set_field_text(kE, 24, u"5000"); }), {-2, nullptr}, {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 6);
  CHECK_OR(pages_of(tree, kEdited).texts.size() == 2, 7);

  // 531 at 0 empties every page hotkey at once and keeps 0x20000000.
  script({{531, [] { in_dialog([] { qe_set_pos(kT, 531, 0); }); }},
          probe(8, [tree] {
            Pages q = pages_of(tree, kEdited);
            return q.keys.size() == 2 && q.keys[0] == 0 && q.keys[1] == 0;
          }),
          {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 9);
  CHECK_OR(get(kEdited).handle & 0x20000000, 10);

  // Selection boxes: delete the last of three, then move one down.
  qe__rs_change(editor().work);
  qe_obj_delete(tree, kEdited);
  CHECK_OR(insert(8, kEdited) == kEdited && set_entries(tree, kEdited, 3, 2), 11);
  script({{58, [] { in_dialog([] { qe_set_pos(kT, 358, 2); }); }}, {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 12);
  Pages e = entries_of(tree, kEdited);
  CHECK_OR(e.values == (std::vector<int32_t>{0, 10}) && e.pos == 1, 13);
  script({{360, [] { in_dialog([] { qe_set_pos(kT, 358, 0); }); }}, {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 14);
  CHECK_OR(entries_of(tree, kEdited).values == (std::vector<int32_t>{10, 0}), 15);
  // Entry texts of 2000 characters are kept to 1024 when written back.
  {
    const std::u16string long_text(2000, u'w');
    const char16_t* ptrs[3] = {long_text.c_str(), long_text.c_str(), long_text.c_str()};
    int32_t values[3] = {1, 2, 3};
    qe__rs_change(editor().work);
    CHECK_OR(qe_set_para_objW(tree, kEdited, ptrs, values, 3, 0) != -1, 16);
  }
  script({{360, [] { in_dialog([] { qe_set_pos(kT, 358, 0); }); }}, {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 17);
  Pages big = entries_of(tree, kEdited);
  CHECK_OR(big.values == (std::vector<int32_t>{2, 1, 3}), 18);
  for (const auto& t : big.texts) CHECK_OR(!t.empty() && t.size() <= 1024, 19);

  // Delete on an empty list: message 31, answered; nothing else happens.
  qe__rs_change(editor().work);
  qe_obj_delete(tree, kEdited);
  CHECK_OR(insert(8, kEdited) == kEdited && set_entries(tree, kEdited, 0, 0), 20);
  script({{58, nullptr}, {QE_OK_BOX, nullptr, true}, {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 21);
  CHECK_OR(entries_of(tree, kEdited).values.empty(), 22);

  // A register of 2000 pages keeps them through a move.
  qe__rs_change(editor().work);
  qe_obj_delete(tree, kEdited);
  CHECK_OR(insert(35, kEdited) == kEdited, 23);
  {
    std::vector<std::u16string> texts;
    std::vector<int32_t> values, kinds(2000, 0);
    for (int i = 0; i < 2000; ++i) {
      texts.push_back(u"P" + std::u16string(1, char16_t(u'0' + i % 10)));
      values.push_back(i);
    }
    CHECK_OR(set_pages(tree, kEdited, texts, values, kinds, std::u16string(2000, u'\0'), 0), 24);
  }
  script({{360, [] { in_dialog([] { qe_set_pos(kT, 358, 0); }); }}, {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 25);
  Pages many = pages_of(tree, kEdited);
  CHECK_OR(many.values.size() == 2000 && many.values[0] == 1 && many.values[1] == 0, 26);
  qe_deinit_appl();
  return 0;
}

QE_CHILD(etext_driver) {
  if (!start("etext_driver")) return 100;
  const int tree = editor().tree;
  constexpr int kT = kEtextDialogTree;
  auto transparent = [] { dialog_controls().colour[static_cast<int>(Swatch::kBackground)] = 254; };

  // A selection box made a combo box keeps type 8 until OK, then gets 34
  // and the edit-text strings.
  CHECK_OR(insert(8, kEdited) == kEdited && set_entries(tree, kEdited, 2, 0), 101);
  script({choose(kT, {347, 282, 317}, 317), probe(1, [] { return get(kEdited).typ == 8; }),
          type_into(kT, 167, u"Valve"), type_into(kT, 219, u"_____"), {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 2);
  CHECK_OR(get(kEdited).typ == 34, 3);
  {
    std::vector<char16_t> v(8192, 0), t(8192, 0), c(8192, 0);
    qe__rs_change(editor().work);
    qe_get_etextW(tree, kEdited, v.data(), t.data(), c.data());
    CHECK_OR(std::u16string(v.data()) == u"Valve" && std::u16string(t.data()) == u"_____", 4);
  }
  // A combo box asking for transparency gets none.
  script({{9001, transparent}, {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 5);
  CHECK_OR(get(kEdited).color == 255 && !(get(kEdited).attr & 0x1800), 6);

  // Edit texts: transparent as 255 with 0x1000, plus 0x800 with 746 off;
  // edit mode 355 gives 0x808.
  qe__rs_change(editor().work);
  qe_obj_delete(tree, kEdited);
  CHECK_OR(insert(3, kEdited) == kEdited, 7);
  script({{9001, transparent}, probe(8, [] { return (get(kEdited).attr & 0x1800) == 0x1000; }),
          choose(kT, {258, 259, 260, 355}, 355), {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 9);
  Object o = get(kEdited);
  CHECK_OR(o.color == 255 && (o.attr & 0x1800) == 0x1000, 10);
  CHECK_OR((o.handle & 0x4000808) == 0x808, 11);
  script({switch_to(kT, 746, false), {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 12);
  CHECK_OR(get(kEdited).color == 255 && (get(kEdited).attr & 0x1800) == 0x1800, 13);

  // A selection box with an empty hotkey never gets 0x20000000.
  qe__rs_change(editor().work);
  qe_obj_delete(tree, kEdited);
  CHECK_OR(insert(8, kEdited) == kEdited, 14);
  script({type_into(kT, 356, u""), {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 15);
  CHECK_OR(!(get(kEdited).handle & 0x20000000), 16);

  // Registers: style 603 sets 0x800 at once; bad work-area numbers are 0.
  qe__rs_change(editor().work);
  qe_obj_delete(tree, kEdited);
  CHECK_OR(insert(35, kEdited) == kEdited && set_pages(tree, kEdited, {u"A", u"B"}, {0, 1}, {0, 0}, u"ab", 0), 17);
  script({choose(kT, {312, 329, 602, 603}, 603), probe(18, [] { return (get(kEdited).attr & 0x844) == 0x800; }),
          switch_to(kT, 747, true), type_into(kT, 749, u"wide"),
          probe(19, [] { return !(get(kEdited).attr & 0x800000); }), {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 20);
  o = get(kEdited);
  CHECK_OR((o.attr & 0x844) == 0x800 && o.active_color == 255, 21);
  qe_deinit_appl();
  return 0;
}

slider_ext_rec slider_record(int tree, int object) {
  slider_ext_rec r{};
  qe__rs_change(editor().work);
  qe_get_slider_ext(tree, object, &r);
  return r;
}

QE_CHILD(slider_driver) {
  if (!start("slider_driver")) return 100;
  const int tree = editor().tree;
  constexpr int kT = kSliderDialogTree;
  CHECK_OR(insert(26, kEdited) == kEdited, 101);
  Object o = get(kEdited);
  o.x = 10, o.y = 10, o.width = 200, o.height = 30;
  put(kEdited, o);
  slider_ext_rec r = slider_record(tree, kEdited);
  r.field[kSliderKind] = 6, r.field[kSliderRange] = 100, r.field[kSliderValue] = 20;
  qe__rs_change(editor().work);
  CHECK_OR(qe_set_slider_ext(tree, kEdited, &r) != -1, 102);

  // Scale position 3: attr 0x800000 with scale bits 0x800200; reopens as 3.
  const std::vector<int> knobs{236, 234, 673, 672, 674}, scales{691, 131, 675, 692, 693};
  script({choose(kT, scales, 692), {-3, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 1, 1);
  CHECK_OR((get(kEdited).attr & 0xC00000) == 0x800000, 2);
  CHECK_OR(slider_record(tree, kEdited).field[kSliderScale] == 0x800200, 3);
  script({probe(4, [] {
            bool ok = false;
            in_dialog([&] { ok = switch_on(kT, 692) && !switch_on(kT, 691); });
            return ok;
          }),
          {-2, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 0 && !g_failed, g_failed ? g_failed : 5);

  // Knob style 3 reopens as 3.
  script({choose(kT, knobs, 672), {-3, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 1, 6);
  CHECK_OR(knob_style_of(get(kEdited)) == 3 && get(kEdited).design == 6, 7);
  script({probe(8, [] {
            bool ok = false;
            in_dialog([&] { ok = switch_on(kT, 672); });
            return ok;
          }),
          {-2, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 0 && !g_failed, g_failed ? g_failed : 9);

  // Knob style 0: simple, the styled controls taken away, the labels grey.
  script({choose(kT, knobs, 236),
          probe(10, [] {
            bool ok = false;
            in_dialog([&] {
              ok = !(qe_get_handling(kT, 678) & 0x1) && !(qe_get_handling(kT, 263) & 0x1) &&
                   (qe_get_state(kT, 242) & 0x8) && (qe_get_state(kT, 265) & 0x8);
            });
            return ok && get(kEdited).design == 1;
          }),
          {-3, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 11);

  // Scrolling the knob strip right with the selection at its left edge.
  script({{694, nullptr},
          probe(12, [] {
            bool ok = false;
            in_dialog([&] { ok = switch_on(kT, 236) && (qe_get_handling(kT, 676) & 0x1); });
            return ok && get(kEdited).design == 6 && knob_style_of(get(kEdited)) == 1;
          }),
          {-3, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 13);

  // Cancel after several changes restores record and slider values exactly.
  const Object before = get(kEdited);
  const slider_ext_rec rec_before = slider_record(tree, kEdited);
  script({choose(kT, knobs, 674), choose(kT, scales, 131), type_into(kT, 389, u"7"), switch_to(kT, 712, true),
          {690, [] { in_dialog([] { qe_set_pos(kT, 690, 3); }); }}, {-2, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 0, 14);
  const slider_ext_rec rec_after = slider_record(tree, kEdited);
  CHECK_OR(same(before, get(kEdited)), 15);
  CHECK_OR(std::memcmp(&rec_before, &rec_after, sizeof rec_before) == 0, 16);

  // A slider taller than wide: the vertical sets and text 57 on 712.
  o = get(kEdited);
  o.width = 30, o.height = 200;
  put(kEdited, o);
  script({probe(17, [] {
            std::u16string expected(256, 0), shown;
            {
              const int before_rs = qe_rs_name();
              qe__rs_change(editor().editor_forms);
              qe_get_textW(QE_TEXT_POOL, 57, expected.data(), 0);
              qe__rs_change(before_rs);
            }
            in_dialog([&] { shown = field_text(kT, 712); });
            return shown == std::u16string(expected.c_str());
          }),
          {-2, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 0 && !g_failed, g_failed ? g_failed : 18);

  // A colour chosen as 255 (the selection's default entry, 686) is stored
  // as no colour.
  r = slider_record(tree, kEdited);
  r.field[kSliderColourA] = 7;
  qe__rs_change(editor().work);
  CHECK_OR(qe_set_slider_ext(tree, kEdited, &r) != -1, 19);
  script({{106, nullptr}, {686, nullptr, true}, {-3, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited) == 1, 20);
  CHECK_OR(slider_record(tree, kEdited).field[kSliderColourA] == -1 && get(kEdited).color == 255, 21);
  qe_deinit_appl();
  return 0;
}

// ---- HMI links on a fixture project ----

// A copy of the plant fixture in the test's folder: the dialogs may save it.
bool open_project(const std::string& folder) {
  const std::string path = folder + "/Plant.xml";
  if (!qe::test::write_file(path, qe::test::read_file(qe::test::fixture("editors/shared/fixtures/Plant.xml"))))
    return false;
  editor().opt.has_hmi = true;
  qe::hmied::HmiEditorState& s = qe::hmied::hmi_editor();
  s.forms = editor().designer_forms;
  s.resource = editor().work;
  s.path.assign(path.begin(), path.end());
  qe::hmied::hmi_editor_replace_project(nullptr);
  return qe::hmied::hmi_editor_project() != nullptr;
}

bool bind(int object, int32_t code, const char* variable) {
  hmi_project* p = qe::hmied::hmi_editor_project();
  data_node* a = qe::hmied::hmi_bind_variable(p, editor().work, editor().tree, object, nullptr, variable, nullptr);
  if (!a) return false;
  a->code = code;
  return true;
}

std::vector<int32_t> codes_of(int object) {
  std::vector<int32_t> codes;
  hmi_project* p = qe::hmied::hmi_editor_project();
  const hmi_object* o = p ? XML_FindObject(p, editor().work, editor().tree, object) : nullptr;
  for (int32_t i = 0; o && o->references && i < o->reference_count; ++i)
    codes.push_back(o->references[i].code & HMI_CODE_MASK);
  return codes;
}

// The variable chooser's line of the variable whose name ends so, -1 while
// the chooser is not open or its list not filled.
int chooser_line(const std::string& ending) {
  const Editor& ed = editor();
  const int current = qe_rs_name();
  if (current < 0 || current == ed.work || current == ed.editor_forms || current == ed.designer_forms ||
      current == dialog_controls().resource)
    return -1;
  hmi_project* p = qe::hmied::hmi_editor_project();
  const int lines = p ? qe_get_length(qe::hmied::kChooserTree, 806) : 0;
  for (int l = 0; l < lines; ++l) {
    const data_node* n = qe::hmied::hmi_tree_line_node(p, l);
    const std::string name = n && n->name ? n->name : "";
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      return l;
  }
  return -1;
}

// In the chooser the dialog opened: the variable's line and Enter.
Step pick_variable(const std::string& ending) {
  Step s{0, [ending] {
           qe_set_pos(qe::hmied::kChooserTree, 806, chooser_line(ending));
           Qe_event ev;
           std::memset(&ev, 0xff, sizeof ev);
           ev.rsc = 255, ev.tree = -1, ev.object = -26, ev.button = 13, ev.doubleclick = 0, ev.flags = 0;
           ev.from = qe_getpid();
           qe_send_task_event_ext(qe_getpid(), &ev);
         }};
  s.ready = [ending] { return chooser_line(ending) >= 0; };
  return s;
}

QE_CHILD(links_driver) {
  if (!start("links_driver")) return 100;
  CHECK_OR(argc > 0 && open_project(argv[0]), 101);
  const int tree = editor().tree;
  // Edit text: TEXT (1), code 13 and SAVE_VARIABLE (21) stay with both links on.
  CHECK_OR(insert(3, kEdited) == kEdited, 102);
  CHECK_OR(bind(kEdited, 1, "Plant.Pump") && bind(kEdited, 13, "Plant.Tank.Level") && bind(kEdited, 21, "Plant.Tank.Level"),
           103);
  script({probe(1, [] {
            bool ok = false;
            in_dialog([&] { ok = switch_on(kEtextDialogTree, 932) && switch_on(kEtextDialogTree, 965); });
            return ok;
          }),
          {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1 && !g_failed, g_failed ? g_failed : 2);
  CHECK_OR(codes_of(kEdited) == (std::vector<int32_t>{1, 13, 21}), 3);
  script({switch_to(kEtextDialogTree, 932, false), switch_to(kEtextDialogTree, 965, false), {-3, nullptr}});
  CHECK_OR(treeed_etext_dialog(tree, kEdited) == 1, 4);
  CHECK_OR(codes_of(kEdited) == (std::vector<int32_t>{21}), 5);

  // Spin control: with 927 on only its code-5 link stays.
  CHECK_OR(insert(36, kEdited + 1) == kEdited + 1, 6);
  CHECK_OR(bind(kEdited + 1, 5, "Plant.Tank.Level") && bind(kEdited + 1, 1, "Plant.Pump"), 7);
  script({{-3, nullptr}});
  CHECK_OR(treeed_spin_dialog(tree, kEdited + 1) == 1, 8);
  CHECK_OR(codes_of(kEdited + 1) == (std::vector<int32_t>{5}), 9);

  // Slider: Cancel puts the opening actions back after they were dropped.
  CHECK_OR(insert(26, kEdited + 2) == kEdited + 2, 10);
  CHECK_OR(bind(kEdited + 2, 5, "Plant.Tank.Level") && bind(kEdited + 2, 2, "Plant.Tank.Level"), 11);
  script({{0,
           [] {
             hmi_project* p = qe::hmied::hmi_editor_project();
             prune_object_actions(p, editor().work, editor().tree, kEdited + 2, 0);
           }},
          probe(12, [] { return codes_of(kEdited + 2).empty(); }), {-2, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited + 2) == 0 && !g_failed, g_failed ? g_failed : 13);
  CHECK_OR(codes_of(kEdited + 2) == (std::vector<int32_t>{5, 2}), 14);
  // OK with 819 on keeps only the SLIDER action.
  script({{-3, nullptr}});
  CHECK_OR(treeed_slider_dialog(tree, kEdited + 2) == 1, 15);
  CHECK_OR(codes_of(kEdited + 2) == (std::vector<int32_t>{5}), 16);

  // A slider without actions linked through 819: a SLIDER action on OK,
  // none after Cancel.
  for (const int end : {-2, -3}) {
    const int object = end == -3 ? kEdited + 3 : kEdited + 4;
    CHECK_OR(insert(26, object) == object, 17);
    script({switch_to(kSliderDialogTree, 819, true), pick_variable("Tank.Level"), {end, nullptr}});
    CHECK_OR(treeed_slider_dialog(tree, object) == (end == -3 ? 1 : 0), 18);
    CHECK_OR(codes_of(object) == (end == -3 ? std::vector<int32_t>{5} : std::vector<int32_t>{}), end == -3 ? 19 : 20);
  }
  qe_deinit_appl();
  return 0;
}

class ValueDialogs : public ::testing::TestWithParam<const char*> {
 protected:
  qe::test::TempDir dir_;
};

TEST_P(ValueDialogs, DriverHolds) {
  // The exit code names the step that failed.
  EXPECT_EQ(run_on_memory_display(GetParam(), {dir_.path()}), 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ValueDialogs,
                         ::testing::Values("spin_driver", "entries_driver", "etext_driver", "slider_driver",
                                           "links_driver"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
