// Edit-field values under templates: display, typed keys, numeric kinds, caret.
#include "server/text/edit/edit_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/resources.h"
#include "server/objects/trees.h"
#include "server/render/fields/edit_field_geometry.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr int32_t kBackspace = 8, kDelete = 127;
constexpr int32_t kPos1 = 0x800001, kPos2 = 0x800002, kLeft = 0x800008, kRight = 0x80000C;
constexpr uint32_t kRightAligned = 0x1, kPassword = 0x400;

TEST(EditTemplate, ValuesShowThroughTheirTemplate) {
  struct Case {
    const char16_t *templ, *classes, *value;
    uint32_t attr;
    const char16_t* shown;
  } cases[] = {
      {u"__.__", u"ddddd", u"1234", 0, u"12.34"},
      {u"__.__", u"ddddd", u"005", 0, u"0.05"},  // decimal fields line up at the end
      {u"___-__", u"xxxxxx", u"1234", 0, u"123-4"},
      {u"___-__", u"xxxxxx", u"1234", kRightAligned, u"12-34"},
      {u"___-__", u"xxxxxx", u"42", 0, u"42"},
      {u"___-__", u"xxxxxx", u"42", kRightAligned, u"-42"},
      {u"______", u"xxxxxx", u"secret", kPassword, u"******"},
      {u"(__)", u"xxxx", u"", 0, u"("},
  };
  for (const Case& c : cases) {
    const uint32_t flags = c.attr | (etext_is_decimal(c.templ, c.classes) ? kRightAligned : 0);
    EXPECT_EQ(etext_merge_template(c.value, c.templ, flags), c.shown);
  }
}

TEST(EditTemplate, DecimalValuesKeepTheirDigitsAtTheTemplatesEnd) {
  struct Case {
    const char16_t *templ, *value;
    int32_t cursor;
    const char16_t* stored;
    int32_t moved_to;
  } cases[] = {
      {u"__.__", u"5", 1, u"005", 3},
      {u"__.__", u"1234", 4, u"1234", 4},
      {u"__.__", u"", 0, u"000", 3},
      {u"__.__", u"12345", 5, u"2345", 4},  // the first digit falls out
      {u"__.__", u"0051", 4, u"051", 3},
      {u"_.___,__", u"7", 1, u"000007", 6},
  };
  for (const Case& c : cases) {
    std::u16string value = c.value;
    int32_t cursor = c.cursor;
    (void)etext_normalize_decimal(c.templ, value, &cursor);
    EXPECT_EQ(value, c.stored);
    EXPECT_EQ(cursor, c.moved_to);
  }
}

// A field in no window: keys change its stored value without drawing.
class FieldKeys : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    tree_ = layout_tree(300, 120, {{QE_ETEXT, 10, -40, 200, 24, 0, 0x1}});
  }
  obj_rec* field() { return piece(tree_, 0); }
  void set_field(const std::u16string& value, const std::u16string& templ, const std::u16string& classes,
                 uint32_t attr = 0) {
    const int32_t i = obj_etext_index(field());
    ASSERT_GE(i, 0);
    char16_t** tables[3] = {rsc().etext_values, rsc().etext_templates, rsc().etext_classes};
    const std::u16string* texts[3] = {&value, &templ, &classes};
    for (int k = 0; k < 3; ++k) {
      checked_free(tables[k][i]);
      tables[k][i] = mem_wcsdup(texts[k]->c_str());
    }
    field()->attr = attr;
    field()->stat = 0;
    field()->v_pos = int32_t(value.size());
    etext_template_pos(field());
  }
  std::u16string stored() { return etext_value(field()) ? etext_value(field()) : u"<none>"; }
  // Applies the keys as the editing loop does; the last key's result.
  int32_t keys(const std::vector<int32_t>& list, bool insert = false) {
    int32_t result = 0;
    for (int32_t key : list) {
      std::u16string value = stored();
      etext_key_rec k{etext_class_mask(field()), key, insert ? 1 : 0, field()};
      result = etext_apply_key(etext_template(field()), value, k);
    }
    return result;
  }
  std::vector<int32_t> typed(const std::string& text) { return {text.begin(), text.end()}; }

  int32_t tree_ = -1;
};

TEST_F(FieldKeys, TypingIntoADecimalFieldKeepsTheValueDigitsOnly) {
  set_field(u"1234", u"__.__", u"ddddd");
  EXPECT_EQ(keys(typed("5a.")), 0);
  EXPECT_EQ(stored(), u"2345");
  EXPECT_EQ(etext_merge_template(etext_value(field()), etext_template(field()), etext_merge_flags(field())),
            u"23.45");
  set_field(u"", u"__.__", u"ddddd");
  (void)keys(typed("7"));
  EXPECT_EQ(stored(), u"007");
  (void)keys({kBackspace, kBackspace});
  EXPECT_EQ(stored(), u"000");
}

TEST_F(FieldKeys, KeysAtTheEdgesAreHandedBackOrChangeNothing) {
  struct Case {
    int32_t cursor, key, handed_back;
    const char16_t* after;
  } cases[] = {
      {0, kLeft, kLeft, u"abc"},
      {3, kRight, kRight, u"abc"},
      {3, kDelete, 0, u"abc"},
      {0, kBackspace, 0, u"abc"},  // nothing before the start to take
      {0, 13, 13, u"abc"},
      {1, 0x80000B, 0x80000B, u"abc"},
      {1, kDelete, 0, u"ac"},
      {1, kBackspace, 0, u"bc"},
      {1, kPos2, 0, u"abc"},
  };
  for (const Case& c : cases) {
    set_field(u"abc", u"_____", u"xxxxx");
    field()->v_pos = c.cursor;
    EXPECT_EQ(keys({c.key}), c.handed_back) << c.key;
    EXPECT_EQ(stored(), c.after) << c.key;
  }
}

TEST_F(FieldKeys, ClassesDecideWhatATypedCharacterBecomes) {
  struct Case {
    const char16_t* classes;
    char typed;
    const char16_t* after;
  } cases[] = {
      {u"NNN", 'q', u"Q"}, {u"999", ',', u"."}, {u"ddd", 'a', u""}, {u"nnn", 'Q', u"q"},
      {u"AAA", 'a', u""},  {u"vvv", 'N', u"N"}, {u"zzz", 'a', u""},
  };
  for (const Case& c : cases) {
    set_field(u"", u"___", c.classes);
    (void)keys(typed(std::string(1, c.typed)));
    EXPECT_EQ(stored(), c.after) << char(c.classes[0]) << c.typed;
  }
}

TEST_F(FieldKeys, AResourceClassTableAdmitsAndReplaces) {
  // Class '3' takes 'a' as '1' and nothing else.
  std::vector<char16_t> table(256, 0);
  table[0] = u'3';
  table['a'] = u'1';
  RscGlobals& g = rsc();
  char16_t* saved = g.char_classes;
  const int32_t saved_count = g.char_class_count;
  g.char_classes = table.data();
  g.char_class_count = 1;
  set_field(u"", u"___", u"333");
  (void)keys(typed("ab"));
  EXPECT_EQ(stored(), u"1");
  EXPECT_TRUE(etext_is_numeric(field())) << "a table of codes 42..57 only";
  table['b'] = u'x';
  EXPECT_FALSE(etext_is_numeric(field()));
  g.char_classes = saved;
  g.char_class_count = saved_count;
}

TEST_F(FieldKeys, NumericFieldsTakeDigitsOnly) {
  struct Case {
    const char16_t* classes;
    bool numeric;
  } cases[] = {{u"ddd", true}, {u"9d9", true}, {u"ddx", false}, {u"", false}};
  for (const Case& c : cases) {
    set_field(u"", u"___", c.classes);
    EXPECT_EQ(etext_is_numeric(field()), c.numeric);
  }
}

TEST_F(FieldKeys, TheFirstKeyOfAnEnteredFieldReplacesTheValue) {
  set_field(u"987", u"_____", u"ddddd");
  field()->stat |= 0x80;
  (void)keys(typed("5"));
  EXPECT_EQ(stored(), u"5");
  EXPECT_FALSE(field()->stat & 0x80);

  set_field(u"987", u"_____", u"ddddd");
  field()->stat |= 0x80;
  field()->v_pos = 1;
  (void)keys({kPos1});  // moving keeps the value
  (void)keys(typed("5"));
  EXPECT_EQ(stored(), u"587");

  set_field(u"123", u"__.__", u"ddddd");
  field()->stat |= 0x80;
  (void)keys(typed("4"));  // a decimal field takes it as one more digit
  EXPECT_EQ(stored(), u"1234");
}

TEST_F(FieldKeys, InsertModeShiftsAndOverwriteReplaces) {
  set_field(u"abc", u"____", u"xxxx");
  field()->v_pos = 1;
  (void)keys(typed("X"), true);
  EXPECT_EQ(stored(), u"aXbc");
  (void)keys(typed("Y"), true);  // the template has no room left
  EXPECT_EQ(stored(), u"aXbc");
  field()->v_pos = 0;
  (void)keys(typed("Z"));
  EXPECT_EQ(stored(), u"ZXbc");
  EXPECT_EQ(field()->v_pos, 1);
}

TEST_F(FieldKeys, RightAlignedCursorCountsFromWhereTheValueStarts) {
  set_field(u"42", u"___-__", u"xxxxxx", kRightAligned);  // shows "-42"
  field()->v_pos = 0;
  EXPECT_EQ(etext_display_pos(field(), 0, 1), 1);
  EXPECT_EQ(etext_display_pos(field(), 2, 1), 3);
  EXPECT_EQ(etext_display_pos(field(), 2, 0), 1);
}

TEST_F(FieldKeys, CursorStepsStayInsideTheValueAndTheTemplate) {
  set_field(u"abcdef", u"____", u"xxxx");  // a value longer than its template
  struct Case {
    int32_t from, n, to;
  } cases[] = {{2, 1, 3}, {4, 1, 4}, {2, 0, 1}, {0, 0, 0}, {2, 1000, 0}, {0, 1001, 4}, {2, ~1, 3}, {2, ~0, 1}};
  for (const Case& c : cases) {
    field()->v_pos = c.from;
    EXPECT_EQ(etext_step_cursor(field(), c.n), c.to) << c.from << ' ' << c.n;
    EXPECT_EQ(field()->v_length, etext_display_pos(field(), c.to, 1));
  }
}

TEST_F(FieldKeys, TheInputMethodIsForFreeTextAtTheCursor) {
  set_field(u"ab", u"__-__", u"xxddx");
  field()->v_pos = 0;
  etext_template_pos(field());
  EXPECT_TRUE(field_wants_ime(field()));
  field()->v_pos = 2;  // template position 3, class 'd'
  etext_template_pos(field());
  EXPECT_FALSE(field_wants_ime(field()));
  field()->v_pos = 0;
  etext_template_pos(field());
  field()->attr = kPassword;
  EXPECT_FALSE(field_wants_ime(field()));
}

TEST_F(FieldKeys, AFailedCopyKeepsTheOldValue) {
  set_field(u"12", u"_____", u"ddddd");
  error_word = 0;
  mem_inject_failures(1);
  (void)keys(typed("3"));
  mem_inject_failures(0);
  EXPECT_EQ(stored(), u"12");
  EXPECT_EQ(field()->v_pos, 2);
  EXPECT_EQ(error_word, kAllocErrorWord);
}

TEST_F(FieldKeys, ALongValueStaysInsideTheWorkBlock) {
  // More units than the editor's block holds: the key works on a bounded
  // copy, and the display never reads past the value.
  set_field(std::u16string(15000, u'7'), std::u16string(15000, u'_'), u"");
  std::u16string value = stored();
  etext_key_rec k{nullptr, '8', 0, field()};
  EXPECT_EQ(etext_apply_key(etext_template(field()), value, k), 0);
  EXPECT_LE(stored().size(), 5000u);
  std::u16string shown;
  etext_visible_text(&shown, field());
  EXPECT_LE(shown.size(), stored().size());
  const std::u16string display = etext_build_display(field());
  EXPECT_EQ(display.size(), size_t(field()->h_length));
}

}  // namespace

namespace {

TEST_F(FieldKeys, TheCaretStandsBehindTheTextBeforeTheCursor) {
  set_field(u"abcd", u"________", u"xxxxxxxx");
  const int32_t id = open(tree_);
  ASSERT_GT(id, 0);
  obj_rec* f = field();
  f->handle |= 0x400;
  f->h_pos = 0;
  std::vector<int32_t> xs;
  for (int32_t cursor : {0, 2, 4}) {
    f->v_pos = cursor;
    etext_redraw(f);
    EXPECT_EQ(f->v_step, f->y);
    xs.push_back(f->h_step);
  }
  EXPECT_EQ(xs[0], edit_field_place(f).x);
  EXPECT_LT(xs[0], xs[1]);
  EXPECT_LT(xs[1], xs[2]);
  // A cursor more than 8,999 places into the display has no place in the
  // editor's block: the caret goes to the text's start.
  set_field(u"ab", std::u16string(12000, u'-') + u"____", u"");
  f->h_pos = 0;
  etext_redraw(f);
  EXPECT_EQ(f->h_step, edit_field_place(f).x);
  etext_hide_caret(f);
  EXPECT_EQ(f->h_step, -1);
  EXPECT_EQ(f->v_step, -1);
}

}  // namespace
