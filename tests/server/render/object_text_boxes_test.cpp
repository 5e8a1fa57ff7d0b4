// Hotkey marking and sub-menu column widths as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/objects/object.h"
#include "server/render/object_text_boxes.h"
#include "server/text/font_cache.h"

using namespace qe;

namespace {

std::u16string as_text(const qe_wchar* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }
const qe_wchar* w(const std::u16string& s) { return reinterpret_cast<const qe_wchar*>(s.c_str()); }

// The underline codes around one letter at font type 0.
std::u16string underlined(char16_t c) {
  return std::u16string{0xFFFF, u'1', 0x2F, 0x2F, c, 0xFFFF, u'0', 0x2F, 0x2F};
}

TEST(MarkHotkey, TheFirstMatchWithoutCaseIsWrapped) {
  font_state().type = 0;
  const std::u16string esc{0xFFFF, u's', u's', u's'};  // an inline code made of the letter itself
  struct Case {
    std::u16string text;
    int32_t hotkey;
    std::u16string expected;
  } cases[] = {
      {u"Files", 's', u"File" + underlined(u's')},
      {u"Save", 's', underlined(u'S') + u"ave"},
      {u"Sass", 'S', underlined(u'S') + u"ass"},
      {esc + u"as", 's', esc + u"a" + underlined(u's')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    qe_wchar buffer[kHotkeyBufferUnits];
    EXPECT_EQ(as_text(mark_hotkey(w(c.text), c.hotkey, buffer)), c.expected);
  }
}

TEST(MarkHotkey, NothingToMarkGivesTheTextItself) {
  const std::u16string text = u"Files";
  qe_wchar buffer[kHotkeyBufferUnits];
  EXPECT_EQ(mark_hotkey(nullptr, 's', buffer), nullptr);
  EXPECT_EQ(mark_hotkey(w(text), 's', nullptr), w(text));
  for (int32_t key : {0, 256, 0x1F600, -5, int32_t('z')}) EXPECT_EQ(mark_hotkey(w(text), key, buffer), w(text)) << key;
  // A text that would not fit the buffer with its codes stays unmarked.
  const std::u16string long_text(kHotkeyBufferUnits - 4, u'x');
  EXPECT_EQ(mark_hotkey(w(long_text), 'x', buffer), w(long_text));
}

TEST(MarkHotkey, TheFontTypeGoesIntoTheCodes) {
  font_state().type = 4;
  const std::u16string text = u"Go";
  qe_wchar buffer[kHotkeyBufferUnits];
  EXPECT_EQ(as_text(mark_hotkey(w(text), 'g', buffer)),
            (std::u16string{0xFFFF, u'5', 0x2F, 0x2F, u'G', 0xFFFF, u'4', 0x2F, 0x2F, u'o'}));
  font_state().type = 0;
}

// A tree: window record, main-menu entry at position 1, its items, end.
struct Item {
  uint32_t attr;
  uint8_t stat;
  int8_t group;
};
std::vector<obj_rec> menu_tree(const std::vector<Item>& items) {
  std::vector<obj_rec> t(items.size() + 3);
  t[0].typ = QE_FIRSTOBJECT;
  t[1].typ = QE_MAIN_MENU;
  t[1].position = 1;
  for (size_t i = 0; i < items.size(); ++i) {
    obj_rec& o = t[i + 2];
    o.typ = QE_SUB_MENU;
    o.attr = items[i].attr, o.stat = items[i].stat, o.group = items[i].group;
    o.text = 0;
    o.structur = 0;
  }
  t.back().typ = QE_END_OF_TREE;
  return t;
}

TEST(MenuMetrics, IconItemsWidenTheColumnsAsATable) {
  constexpr uint32_t kIcon = 0x100000, kHidden = 0x1000000;
  struct Case {
    const char* name;
    std::vector<Item> items;
    menu_metrics expected;
  } cases[] = {
      {"no icons", {{0, 0, 1}, {0, 2, 1}}, {20, 18, 8}},
      {"a checked icon item", {{kIcon, 2, 1}, {kIcon, 0, 1}}, {36, 18, 8}},
      {"only unchecked icon items", {{kIcon, 0, 1}, {0, 0, 1}}, {20, 4, 8}},
      {"icons of another menu", {{0, 0, 1}, {kIcon, 2, 2}}, {20, 18, 8}},
      {"hidden icon items", {{kIcon | kHidden, 2, 1}, {0, 0, 1}}, {20, 18, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<obj_rec> tree = menu_tree(c.items);
    for (const obj_rec* asked : {&tree[1], &tree[2]}) {  // the entry or one of its items
      menu_metrics m;
      ASSERT_EQ(calc_menu_metrics(asked, &m), 0);
      EXPECT_EQ(m.left, c.expected.left);
      EXPECT_EQ(m.right, c.expected.right);
      EXPECT_EQ(m.gap, c.expected.gap);
    }
  }
  std::vector<obj_rec> tree = menu_tree({{kIcon, 2, 1}});
  menu_metrics m;
  EXPECT_EQ(calc_menu_metrics(&tree.back(), &m), 0);  // the end record: the starting widths
  EXPECT_EQ(m.left, 20);
}

}  // namespace
