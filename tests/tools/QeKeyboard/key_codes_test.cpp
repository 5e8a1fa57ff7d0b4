#include "tools/QeKeyboard/key_codes.h"

#include <gtest/gtest.h>

#include "tools/QeKeyboard/key_tables.h"

namespace qe {
namespace {

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false};
constexpr KeyModifiers kAlt{false, false, true, false};

// One click: a character key showing `text`, or a special key `object`.
struct Click {
  std::u16string text;
  int object = 0;
  KeyModifiers mods{};
};

Click key(std::u16string t, KeyModifiers m = kNone) { return {std::move(t), 0, m}; }
Click special(int object, KeyModifiers m = kNone) { return {u"", object, m}; }

// Every dead character the captions of a layout show is known to the sender.
KeySender sender_with_dead_keys() {
  KeySender s;
  for (char16_t c : u"^`~\u00a8\u00b4") s.add_dead_char(c);
  return s;
}

TEST(KeyCodes, ClicksSendTheseCodes) {
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"dead then base composes", {key(u"^"), key(u"a")}, {0x00E2}},
      {"grave on Cyrillic izhitsa", {key(u"`"), key(u"\u0474")}, {0x0476}},
      {"same dead key twice", {key(u"^"), key(u"^")}, {'^', '^'}},
      {"dead key without a pair", {key(u"^"), key(u"q")}, {'^', 'q'}},
      {"other dead key replaces the pending one", {key(u"^"), key(u"`"), key(u"e")}, {0x00E8}},
      {"Ctrl letter", {key(u"a", kCtrl)}, {1}},
      {"Ctrl capital letter", {key(u"Z", kCtrl)}, {26}},
      {"Ctrl digit sends nothing", {key(u"1", kCtrl)}, {}},
      {"Alt letter", {key(u"a", kAlt)}, {0x10061}},
      {"Shift is in the table already", {key(u"A", kShift)}, {'A'}},
      {"Shift Tab", {special(52, kShift)}, {0x1d}},
      {"Shift arrow", {special(91, kShift)}, {0x80000b | kKeyShift}},
      {"Alt Space", {special(62, kAlt)}, {0x10020}},
      {"Alt Tab", {special(52, kAlt)}, {0x10009}},
      {"Alt on other keys", {special(16, kAlt)}, {8}},
      {"Ctrl Backspace", {special(16, kCtrl)}, {8 | kKeyCtrl}},
      {"pending dead key goes before a special key", {key(u"^"), special(62, kShift)}, {'^', 0x20 | kKeyShift}},
      {"numeric block", {special(100), special(105), special(114), special(113)}, {'/', '9', '0', 13}},
      {"Bengali conjunct", {key(u"\u099C\u09CD\u09B0")}, {0x099C, 0x09CD, 0x09B0}},
      {"Hindi conjunct", {key(u"\u094D\u0930")}, {0x094D, 0x0930}},
      {"keys without a code", {special(125), special(1)}, {}},
  };
  for (const Case& c : cases) {
    KeySender s = sender_with_dead_keys();
    std::vector<uint32_t> got;
    for (const Click& k : c.clicks) {
      const auto codes = k.object ? s.special(k.object, k.mods) : s.character(k.text, k.mods);
      got.insert(got.end(), codes.begin(), codes.end());
    }
    EXPECT_EQ(got, c.codes) << c.what;
  }
}

TEST(KeyCodes, DecimalKeySendsItsText) {
  KeySender s;
  EXPECT_EQ(s.special(115, kShift, u","), std::vector<uint32_t>{','});
}

TEST(KeyCodes, GraveKeyOfThe106Type) {
  KeySender s;
  EXPECT_EQ(s.character(u"x", kNone, true), std::vector<uint32_t>{0x800029});
  EXPECT_EQ(s.character(u"x", kAlt, true), std::vector<uint32_t>{0x810029});
}

TEST(KeyCodes, KanaKeyCyclesThreeModes) {
  KeySender s;
  const struct {
    uint32_t code;
    int mode, caption;
  } steps[] = {{0x800070, 1, 24}, {0x840070, 2, 25}, {0x800070, 0, 26}};
  for (const auto& st : steps) {
    EXPECT_EQ(s.next_kana(), st.code);
    EXPECT_EQ(s.kana_mode(), st.mode);
    EXPECT_EQ(kana_caption_text(s.kana_mode()), st.caption);
  }
}

TEST(KeyCodes, LeftShiftStaysOnlyAfterNavigationKeys) {
  for (int o : {84, 85, 87, 89, 91, 94, 95, 97}) EXPECT_TRUE(keeps_left_shift(o)) << o;
  for (int o : {3, 16, 52, 62, 83, 86, 93, 113}) EXPECT_FALSE(keeps_left_shift(o)) << o;
}

TEST(KeyCodes, CharacterKeysAreTheLetterBlock) {
  for (int o : {2, 3, 15, 17, 41, 54, 56, 57}) EXPECT_TRUE(is_character_key(o)) << o;
  for (int o : {0, 1, 16, 27, 40, 52, 53, 55, 58, 62, 100}) EXPECT_FALSE(is_character_key(o)) << o;
}

}  // namespace
}  // namespace qe
