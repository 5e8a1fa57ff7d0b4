// Values, edit texts, parameter entries, names, help texts and re-texting on
// the object model in this process: the typed entries and the handlers with
// arguments in task 1's area, as a client sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/objects/text_queries.h"
#include "server/objects/text_setters.h"
#include "server/objects/values/param_objects.h"
#include "server/objects/values/retext.h"
#include "server/objects/values/value_setters.h"
#include "server/render/object_redraw.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kSlider = 0, kSpin, kSelection, kRegister, kPBox, kEdit, kCombo, kLabel, kHelped };

class Values : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("values"), 0);
    tree_ = make_tree({QE_SLIDER_BOX, QE_SPIN_CONTROL, QE_SELECTION_BOX, QE_REGISTER, QE_P_BOX, QE_ETEXT,
                       QE_COMBO_BOX, QE_TEXT, QE_TEXT});
  }
  obj_rec* obj(int32_t n, int32_t tree = -2) { return find_obj(tree == -2 ? tree_ : tree, n); }

  // Arguments in task 1's area from byte `at` on.
  int32_t put(const void* data, size_t bytes, size_t at) {
    char* p = server_area().arguments(1) + at;
    std::memcpy(p, data, bytes);
    return QE_PSEUDO_BASE + int32_t(p - server_area().base());
  }
  int32_t wide(const std::u16string& t, size_t at) { return put(t.c_str(), (t.size() + 1) * 2, at); }
  int32_t narrow(const std::string& t, size_t at) { return put(t.c_str(), t.size() + 1, at); }
  int32_t run(int32_t (*h)(Call&), std::vector<int32_t> args) {
    Call c;
    c.task = 1;
    c.count = int32_t(args.size());
    for (size_t i = 0; i < args.size(); ++i) c.arg[i] = args[i];
    error_word = -1;
    return h(c);
  }

  int32_t entries(int32_t n, std::vector<std::u16string> texts, std::vector<int32_t> values = {},
                  int32_t current = 0) {
    std::vector<const char16_t*> p;
    for (const auto& t : texts) p.push_back(t.c_str());
    if (values.empty()) values.assign(texts.size(), 0);
    error_word = -1;
    return set_para_obj(obj(n), p.data(), values.data(), int32_t(texts.size()), current, 0);
  }
  std::vector<std::u16string> texts_of(int32_t n) {
    const state_desc& d = rsc().state_descs[obj(n)->structur];
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < d.count; ++i) out.emplace_back(rsc().entry_texts[d.first + i]);
    return out;
  }
  std::u16string etext(int32_t n, int k) {
    const char16_t* t = k == 0 ? etext_value(obj(n)) : k == 1 ? etext_template(obj(n)) : etext_class_mask(obj(n));
    return t ? t : u"(null)";
  }

  int32_t tree_ = -1;
};

TEST_F(Values, SlidersSpinControlsAndEntryValues) {
  obj_rec* s = obj(kSlider);
  s->v_length = 100;
  s->v_pos = 7;
  EXPECT_EQ(set_slider(s, -1, 5), 0);  // 5 lies outside the range asked for
  EXPECT_EQ(s->v_length, 100);
  EXPECT_EQ(s->v_pos, 7);
  EXPECT_EQ(set_slider(s, 10, 5), 0);
  EXPECT_EQ(s->v_length, 10);
  EXPECT_EQ(s->v_pos, 5);
  EXPECT_EQ(set_slider(s, 0, 11), 0);
  EXPECT_EQ(s->v_pos, 5);
  EXPECT_EQ(set_slider(obj(kLabel), 10, 5), -1);
  EXPECT_EQ(error_word, kErrWrongObjectType);

  EXPECT_EQ(run(handlers::set_spin_control, {tree_, kSpin, 20, 3, wide(u"%d kg", 64)}), 0);
  auto* spin = static_cast<spin_rec*>(obj(kSpin)->ext_rec);
  EXPECT_EQ(spin->value[0], 20);
  EXPECT_EQ(spin->value[1], 3);
  EXPECT_EQ(std::u16string(spin->format), u"%d kg");
  EXPECT_EQ(run(handlers::set_spin_control, {tree_, kSpin, 30, 4, -1}), 0);
  EXPECT_EQ(std::u16string(spin->format), u"%d kg");
  EXPECT_EQ(spin->value[0], 30);
  EXPECT_EQ(run(handlers::set_spin_control, {tree_, kSlider, 30, 4, -1}), -1);
  EXPECT_EQ(error_word, kErrWrongObjectType);

  ASSERT_EQ(entries(kSelection, {u"a", u"b", u"c"}, {1, 2, 3}, 1), 0);
  struct Case {
    int32_t object, entry, value, answer, error, read_at;
  } cases[] = {
      {kSelection, 2, 30, 0, -1, 2},
      {kSelection, -1, 20, 0, -1, 1},  // the current entry
      {kSelection, 3, 9, -1, kErrPvalueEntry, 2},
      {kSelection, -2, 9, -1, kErrPvalueEntry, 2},
      {kRegister, 0, 9, -1, kErrPvalueType, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(run(handlers::set_pvalue, {tree_, c.object, c.entry, c.value}), c.answer);
    EXPECT_EQ(error_word, c.error);
  }
  EXPECT_EQ(*get_state_entry(obj(kSelection), 2), 30);
  EXPECT_EQ(*get_state_entry(obj(kSelection), 1), 20);
  EXPECT_EQ(*get_state_entry(obj(kSelection), 0), 1);
}

TEST_F(Values, EventModesOfTheTopmostWindow) {
  EXPECT_EQ(run(handlers::set_event_mode, {-1, 2}), 0);  // no window yet
  const int32_t second = make_tree({QE_ETEXT}, 50);
  window_stack().push_back({});
  window_stack().push_back({.tree = rsc().trees[tree_], .active_input = nullptr, .resource = 0, .task = 1});
  window_stack().push_back({.tree = rsc().trees[second], .active_input = nullptr, .resource = 0, .task = 1});
  window_stack().push_back({.tree = rsc().trees[tree_], .active_input = nullptr, .resource = 0, .task = 2});
  EXPECT_EQ(run(handlers::set_event_mode, {-1, 2}), second);
  EXPECT_EQ(rsc().trees[second]->event_mode, 2);
  EXPECT_EQ(rsc().trees[second]->flag_d & kFlagDEventModeSet, kFlagDEventModeSet);
  EXPECT_EQ(rsc().trees[tree_]->event_mode, 0);
  // Edit fields catch every key in mode 1 only.
  obj_rec* edit = find_obj(second, 50);
  EXPECT_EQ(set_event_mode(edit, 1), 50);
  EXPECT_EQ(edit->handle & kHandleCatchAllKeys, kHandleCatchAllKeys);
  EXPECT_EQ(set_event_mode(edit, 2), 50);
  EXPECT_EQ(edit->handle & kHandleCatchAllKeys, 0u);
  EXPECT_EQ(edit->event_mode, 0);
}

TEST_F(Values, EditTexts) {
  const std::u16string wide_template(20, u'_'), mask(20, u'X');
  struct Case {
    const char* what;
    std::u16string value, templ;
    int32_t answer;
    int32_t error_number;  // low byte of the error word, -1 none
    std::u16string stored;
  } cases[] = {
      {"repetition", u"#5#*", wide_template, 0, -1, u"*****"},
      {"repetition past the bound", u"#9999999999999999#x", wide_template, -1, 9, u"*****"},
      {"cut to the template", u"abcdefgh", u"____", 0, -1, u"abcd"},
      {"tabs become 12", u"a\tb", wide_template, 0, -1, u"a\fb"},
      {"not a repetition", u"#5#**", wide_template, 0, -1, u"#5#**"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    error_word = -1;
    const int32_t answer = run(handlers::set_etext, {tree_, kEdit, wide(c.value, 16), wide(c.templ, 128),
                                                     wide(mask, 256)});
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(c.error_number < 0 ? -1 : error_word & 0xFF, c.error_number);
    EXPECT_EQ(etext(kEdit, 0), c.stored);
  }
  EXPECT_EQ(etext(kEdit, 2), mask);
  EXPECT_EQ(obj(kEdit)->stat & 0x80, 0x80);
  // Combo boxes keep theirs in the descriptor's edit text.
  EXPECT_EQ(set_etext(obj(kCombo), u"v", u"___", u"999"), 0);
  EXPECT_EQ(etext(kCombo, 0), u"v");
  EXPECT_EQ(etext(kCombo, 1), u"___");
  EXPECT_EQ(run(handlers::set_etext, {tree_, kLabel, wide(u"v", 16), wide(u"_", 64), wide(u"X", 96)}), -1);
  EXPECT_EQ(error_word, kErrEtextType);
  EXPECT_EQ(run(handlers::set_etext, {tree_, kEdit, 0, wide(u"_", 64), wide(u"X", 96)}), -1);
  EXPECT_EQ(error_word, kErrEtextAddress);
}

TEST_F(Values, CharacterClasses) {
  auto chars = [&](char16_t first) {
    std::vector<char16_t> set(256, 0);
    for (int i = 1; i < 11; ++i) set[size_t(i)] = char16_t(first + i);
    return set;
  };
  auto entry_of = [&](char16_t cls) -> const char16_t* {
    for (int32_t i = 0; i < rsc().char_class_count; ++i)
      if (rsc().char_classes[size_t(i) * 256] == cls) return rsc().char_classes + size_t(i) * 256;
    return nullptr;
  };
  std::vector<char16_t> a = chars(u'a'), b = chars(u'A');
  EXPECT_EQ(run(handlers::set_etext_valid, {'3', put(a.data(), 512, 16)}), 0);
  const int32_t count = rsc().char_class_count;
  ASSERT_NE(entry_of(u'3'), nullptr);
  EXPECT_EQ(entry_of(u'3')[1], u'b');
  EXPECT_EQ(run(handlers::set_etext_valid, {'3', put(b.data(), 512, 16)}), 0);
  EXPECT_EQ(rsc().char_class_count, count);  // overwritten, not appended
  EXPECT_EQ(entry_of(u'3')[1], u'B');
  EXPECT_EQ(run(handlers::set_etext_valid, {'3', 0}), 0);
  EXPECT_EQ(entry_of(u'3'), nullptr);
  EXPECT_EQ(rsc().char_class_count, count - 1);
  EXPECT_EQ(run(handlers::set_etext_valid, {'3', 0}), 0);  // absent: nothing to do
  for (int32_t cls : {int32_t(':'), int32_t('9'), int32_t('/')}) {
    EXPECT_EQ(run(handlers::set_etext_valid, {cls, put(a.data(), 512, 16)}), -1) << cls;
    EXPECT_EQ(error_word, kErrEtextClass) << cls;
  }
}

TEST_F(Values, ParameterEntries) {
  ASSERT_EQ(entries(kSelection, {u"a", u"b"}), 0);
  ASSERT_EQ(entries(kPBox, {u"p", u"q"}), 0);
  // An earlier object's entries replaced by more leave a later object's whole.
  ASSERT_EQ(entries(kSelection, {u"1", u"2", u"3", u"4"}), 0);
  EXPECT_EQ(texts_of(kSelection), (std::vector<std::u16string>{u"1", u"2", u"3", u"4"}));
  EXPECT_EQ(texts_of(kPBox), (std::vector<std::u16string>{u"p", u"q"}));
  EXPECT_EQ(rsc().state_entry_count, 6);

  struct Case {
    const char* what;
    int32_t object, count, current;
    bool texts, values;
    uint32_t flags;
    int32_t error;
  } cases[] = {
      {"current = count", kSelection, 2, 2, true, true, 0, kErrParaCurrent},
      {"current below -1", kSelection, 2, -2, true, true, 0, kErrParaCurrent},
      {"partial change", kSelection, 4, 0, false, true, 0, kErrParaPartial},
      {"a slider", kSlider, 1, 0, true, true, 0, kErrParaType},
  };
  std::vector<const char16_t*> t(4, u"x");
  std::vector<int32_t> v(4, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    error_word = -1;
    EXPECT_EQ(set_para_obj(obj(c.object), c.texts ? t.data() : nullptr, c.values ? v.data() : nullptr, c.count,
                           c.current, c.flags),
              -1);
    EXPECT_EQ(error_word, c.error);
    EXPECT_EQ(texts_of(kSelection).size(), 4u);
  }
  // Clearing: all of the descriptor but a combo box's edit field.
  EXPECT_EQ(set_para_obj(obj(kSelection), nullptr, nullptr, -1, -1, 0), 0);
  EXPECT_EQ(rsc().state_descs[obj(kSelection)->structur].count, -1);
  EXPECT_EQ(texts_of(kPBox), (std::vector<std::u16string>{u"p", u"q"}));
  EXPECT_EQ(rsc().state_entry_count, 2);
}

TEST_F(Values, ARegisterKeepsWhatItIsNotGiven) {
  ASSERT_EQ(entries(kRegister, {u"One", u"Two"}, {0x1001, 0x2}), 0);
  EXPECT_EQ(obj(kRegister)->handle & kHandleRegisterValues, 0u);
  const int32_t words[2] = {0x00050001, 0x00000002};
  // Value bits without texts: the page count must stay.
  error_word = -1;
  EXPECT_EQ(set_para_obj(obj(kRegister), nullptr, words, 3, 0, kParaValueBitsGiven), -1);
  EXPECT_EQ(error_word, kErrParaPageCount);
  EXPECT_EQ(set_para_obj(obj(kRegister), nullptr, words, 2, 0, kParaValueBitsGiven), 0);
  EXPECT_EQ(texts_of(kRegister), (std::vector<std::u16string>{u"One", u"Two"}));
  EXPECT_EQ(*get_state_entry(obj(kRegister), 0), 0x00051001);  // page and kind kept, value taken
  EXPECT_EQ(obj(kRegister)->handle & kHandleRegisterValues, kHandleRegisterValues);
}

TEST_F(Values, AnUnchangedCurrentTextDrawsNothing) {
  ASSERT_EQ(entries(kSelection, {u"a", u"b", u"c"}, {}, 1), 0);
  redraw_requests().clear();
  ASSERT_EQ(entries(kSelection, {u"x", u"b", u"y", u"z"}, {}, 1), 0);
  EXPECT_TRUE(redraw_requests().empty());
  ASSERT_EQ(entries(kSelection, {u"x", u"B"}, {}, 1), 0);
  EXPECT_EQ(redraw_requests(), std::vector<int32_t>{kSelection});
}

TEST_F(Values, EntryTotalsBeyondSixteenBitsAreRefusedBeforeAnyChange) {
  ASSERT_EQ(entries(kPBox, {u"p"}), 0);
  std::vector<std::u16string> many(32767, u"m");
  error_word = -1;
  EXPECT_EQ(entries(kSelection, many), -1);
  EXPECT_EQ(error_word & 0xFF, 9);
  EXPECT_EQ(rsc().state_entry_count, 1);
  EXPECT_EQ(texts_of(kPBox), std::vector<std::u16string>{u"p"});
}

TEST_F(Values, ServerArraysFromAClientAreAWrongAddress) {
  ASSERT_EQ(entries(kSelection, {u"a"}), 0);
  // The words would be server pointers: nothing is read through them.
  EXPECT_EQ(run(handlers::set_para_obj, {tree_, kSelection, 0x1000, 0x2000, 0, 0, 1, 0}), -1);
  EXPECT_EQ(error_word & 0xFF, 1);
  EXPECT_EQ(texts_of(kSelection), std::vector<std::u16string>{u"a"});
}

TEST_F(Values, Names) {
  ASSERT_TRUE(ensure_name_tables());
  const int32_t slots = rsc().object_name_slots();
  // A number the table was not sized for, as in a resource loaded so.
  const int32_t beyond = make_tree({QE_TEXT}, 60);
  find_obj(beyond, 60)->name = int16_t(slots + 300);
  struct Case {
    const char* what;
    int32_t tree, object;
    std::string name;
    int32_t answer, error;
    std::string stored;  // empty: not read
  } cases[] = {
      {"empty name", tree_, kLabel, "", 0, -1, "NAME_7"},
      {"given name", tree_, kHelped, "HELPED", 0, -1, "HELPED"},
      {"negative number", tree_, -5, "X", -1, kErrNameNumber, ""},
      {"beyond the table", beyond, slots + 300, "FAR", 0, -1, "FAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(handlers::set_name, {c.tree, c.object, narrow(c.name, 16)}), c.answer);
    EXPECT_EQ(error_word, c.error);
    if (!c.stored.empty()) {
      EXPECT_EQ(std::string(rsc().object_names[c.object]), c.stored);
    }
  }
  EXPECT_GT(rsc().object_name_slots(), slots);
  EXPECT_EQ(run(handlers::set_name, {tree_, kLabel, 0x10}), -1);  // no address of the task
  EXPECT_EQ(error_word, kErrNameAddress);
  // A window's name goes to the tree names.
  EXPECT_EQ(run(handlers::set_name, {tree_, -1, narrow("MAIN", 16)}), 0);
  EXPECT_EQ(std::string(rsc().tree_names[tree_]), "MAIN");
  // Pool names keep 23 characters.
  ASSERT_GE(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 4, "P", -1, -1), 0);
  EXPECT_EQ(run(handlers::set_name, {QE_TEXT_POOL, 4, narrow(std::string(30, 'n'), 16)}), 0);
  EXPECT_EQ(std::string(find_pool_item(QE_TEXT_POOL, 4)->name), std::string(23, 'n'));
}

TEST_F(Values, HelpTexts) {
  auto help = [&](int32_t n, const std::u16string& t) { return run(handlers::set_obj_help, {tree_, n, wide(t, 16)}); };
  EXPECT_EQ(help(kLabel, u"first"), 1);
  EXPECT_EQ(help(kHelped, u"second"), 1);
  EXPECT_EQ(help(kEdit, u"third"), 1);
  EXPECT_EQ(rsc().help_count, 3);
  EXPECT_EQ(help(kLabel, u""), 0);  // removed; the higher ones move down
  EXPECT_EQ(obj(kLabel)->help, -1);
  EXPECT_EQ(rsc().help_count, 2);
  EXPECT_EQ(std::u16string(rsc().help_texts[obj(kHelped)->help]), u"second");
  EXPECT_EQ(std::u16string(rsc().help_texts[obj(kEdit)->help]), u"third");
  EXPECT_EQ(obj(kHelped)->help, 0);
  EXPECT_EQ(help(kHelped, u"again"), 1);
  EXPECT_EQ(rsc().help_count, 2);
  EXPECT_EQ(help(-1, u"window"), 0);  // windows take none
  EXPECT_EQ(rsc().trees[tree_]->help, -1);
  EXPECT_EQ(rsc().help_count, 2);
}

TEST_F(Values, TextsFromPoolsAndOtherResources) {
  const int32_t here = current_rsc();
  ASSERT_GE(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 4, "GREETING", -1, -1), 0);
  find_pool_item(QE_TEXT_POOL, 4)->data = mem_wcsdup(u"Hello");
  set_obj_text(obj(kLabel), u"own");
  const int32_t texts = rsc().text_count;
  // Within one resource the label refers to the pool and gives up its own text.
  EXPECT_EQ(run(handlers::set_text_from, {tree_, kLabel, -1, QE_TEXT_POOL, 4}), 0);
  EXPECT_EQ(obj(kLabel)->attr & kAttrTextFromPool, kAttrTextFromPool);
  EXPECT_EQ(obj(kLabel)->text, 4);
  EXPECT_EQ(rsc().text_count, texts - 1);
  EXPECT_EQ(std::u16string(get_obj_text_ptr(obj(kLabel))), u"Hello");
  // From another resource: a copy.
  const int32_t other = make_rsc("other");
  ASSERT_GE(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 9, "FAR", -1, -1), 0);
  find_pool_item(QE_TEXT_POOL, 9)->data = mem_wcsdup(u"Far away");
  save_rsc_globals();
  rs_change(here);
  EXPECT_EQ(run(handlers::set_text_from, {tree_, kHelped, other, QE_TEXT_POOL, 9}), 0);
  EXPECT_EQ(obj(kHelped)->attr & kAttrTextFromPool, 0u);
  EXPECT_EQ(std::u16string(get_obj_text_ptr(obj(kHelped))), u"Far away");
  // Edit field to edit field takes all three parts.
  ASSERT_EQ(set_etext(obj(kEdit), u"12", u"____", u"9999"), 0);
  EXPECT_EQ(run(handlers::set_text_from, {tree_, kCombo, -1, tree_, kEdit}), 0);
  EXPECT_EQ(etext(kCombo, 0), u"12");
  EXPECT_EQ(etext(kCombo, 2), u"9999");
  EXPECT_EQ(run(handlers::set_text_from, {tree_, kLabel, -1, QE_TEXT_POOL, 77}), -1);
}


// One form in two languages: labels, a client-set label, a label whose type
// differs between them, entries, a help text and a pool text.
class Retexting : public ObjectModel {
 protected:
  struct Language {
    int16_t id;
    const char16_t *label, *set, *other, *entry0, *entry1, *help, *pool;
    uint8_t hotkey;
    int16_t other_type;
  };
  int32_t build(const char* name, const Language& l) {
    const int32_t n = make_rsc(name);
    const int32_t t = make_tree({QE_TEXT, QE_TEXT, l.other_type, QE_SELECTION_BOX});
    set_obj_text(find_obj(t, 0), l.label);
    find_obj(t, 0)->hotkey = l.hotkey;
    set_obj_text(find_obj(t, 1), l.set);
    set_obj_text(find_obj(t, 2), l.other);
    const char16_t* e[2] = {l.entry0, l.entry1};
    EXPECT_EQ(set_para_obj(find_obj(t, 3), e, nullptr, 2, 0, 0), 0);
    find_obj(t, 3)->flag_b = 0;  // as loaded
    set_obj_help_text(find_obj(t, 0), l.help);
    EXPECT_GE(obj_insert(QE_TEXT_POOL, QE_TEXT_POOL, 0, 4, "YES", -1, -1), 0);
    find_pool_item(QE_TEXT_POOL, 4)->data = mem_wcsdup(l.pool);
    save_rsc_globals();
    rsc_slot(n)->language = l.id;
    return n;
  }
  void SetUp() override {
    ObjectModel::SetUp();
    de_ = build("form", {49, u"Hallo", u"Gesetzt", u"Anders", u"Eins", u"Zwei", u"Hilfe", u"Ja", 'H', QE_TEXT});
    en_ = build("form_en", {44, u"Hello", u"Set", u"Other", u"One", u"Two", u"Help", u"Yes", 'E', QE_BTEXT});
    rs_change(de_);
    find_obj(0, 1)->flag_b |= kFlagBTextSet;  // a client set this one
  }
  std::u16string text(int32_t n) { return get_obj_text_ptr(find_obj(0, n)); }
  std::u16string entry(int32_t i) { return *get_entry_text(find_obj(0, 3), i); }
  int32_t de_ = -1, en_ = -1;
};

TEST_F(Retexting, TakesTheOtherLanguagesTextsExceptRunTimeOnes) {
  error_word = 0x10000101;
  EXPECT_EQ(retext_resource(de_, en_), 0);
  EXPECT_EQ(error_word, -1);
  EXPECT_EQ(current_rsc(), de_);
  EXPECT_EQ(rsc_slot(de_)->language, 44);
  EXPECT_EQ(text(0), u"Hello");
  EXPECT_EQ(find_obj(0, 0)->hotkey, 'E');
  EXPECT_EQ(text(1), u"Gesetzt");  // set at run time
  EXPECT_EQ(text(2), u"Anders");   // another type there
  EXPECT_EQ(entry(0), u"One");
  EXPECT_EQ(entry(1), u"Two");
  EXPECT_EQ(std::u16string(rsc().help_texts[find_obj(0, 0)->help]), u"Help");
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(find_pool_item(QE_TEXT_POOL, 4)->data)), u"Yes");
  // Re-texting changed no mark: a second language goes through again.
  EXPECT_EQ(find_obj(0, 0)->flag_b & (kFlagBTextSet | kFlagBHelpSet), 0);
}

TEST_F(Retexting, EqualLanguagesAndUnknownResources) {
  rsc_slot(en_)->language = 49;
  EXPECT_EQ(retext_resource(de_, en_), 0);
  EXPECT_EQ(text(0), u"Hallo");
  EXPECT_EQ(retext_resource(de_, de_), 0);
  EXPECT_EQ(retext_resource(de_, 17), -1);
  EXPECT_EQ(error_word, kErrNoResource);
  EXPECT_EQ(text(0), u"Hallo");
}

}  // namespace
}  // namespace qe::test
