#include "editors/treeed/dialogs/menu_items.h"

#include <algorithm>
#include <cstdio>

#include "library/objects/texts.h"

namespace qe::treeed {
namespace {

constexpr int kCheckMark = 0x8023, kSetSymbol = 0x800D, kClearSymbol = 0x800E;
constexpr int kMenuType = 16;

std::u16string icon_text(int resource, int pool, int icon) {
  char16_t b[16] = {};
  const int n = qe_make_text_iconW(b, resource, pool, icon);
  return std::u16string(b, n > 0 ? static_cast<size_t>(n) : 0);
}

std::u16string colour_text(int colour) {
  char16_t b[8] = {};
  const int n = qe_make_text_ctrlW(b, -1, -1, colour, -1);
  return std::u16string(b, n > 0 ? static_cast<size_t>(n) : 0);
}

std::u16string wide(const std::string& s) {
  std::u16string out;
  for (char c : s) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

}  // namespace

menu_item_entry entry_of_item(const Object& o) {
  menu_item_entry e;
  e.object = o.name;
  e.position = o.position;
  e.handle = o.handle & 0x9;
  e.attr = o.attr & (kItemHidden | kItemPoolText | kItemSeparator);
  e.state = o.stat & 0x2;
  e.text_entry = (o.attr & kItemPoolText) ? o.text : -1;
  e.icon_entry = (o.attr & 0x100000) ? o.structur : -1;
  e.present = true;
  return e;
}

MenuTable collect_menu_items(const std::vector<Object>& records, int menu_position) {
  MenuTable t;
  for (const Object& o : records) {
    if (o.typ != kMenuType || o.group != menu_position || o.position < 0 || o.position >= kMaxMenuItems) continue;
    const auto at = static_cast<size_t>(o.position);
    if (t.size() <= at) t.resize(at + 1);
    if (!t[at].present) t[at] = entry_of_item(o);
  }
  for (size_t i = 0; i < t.size(); ++i) t[i].position = static_cast<int32_t>(i);
  return t;
}

std::u16string menu_item_line(const menu_item_entry& e, int work_rsc, int designer_rsc) {
  std::u16string line;
  char number[32];
  std::snprintf(number, sizeof number, "%d", e.object);
  if (e.attr & kItemSeparator) {
    line += u'\t';
    line += colour_text(254);
    line += std::u16string(39, char16_t(0x0F));
    line += u"\t" + wide(e.name) + u"\t" + wide(number) + u"\t";
  } else {
    if (e.state & 0x2) line += icon_text(designer_rsc, -1, kCheckMark);
    else if (e.icon_entry >= 0 && (e.icon_entry & 0x8000)) line += icon_text(designer_rsc, -1, e.icon_entry);
    else if (e.icon_entry >= 0) line += icon_text(work_rsc, -3, e.icon_entry);
    else line += char16_t(0x10);
    if (!(e.handle & 0x1)) line += colour_text(8);
    std::u16string text = e.text;
    std::replace(text.begin(), text.end(), u'\t', u' ');
    line += u"\t" + text + u"\t" + wide(e.name) + u"\t" + wide(number) + u"\t";
  }
  const bool flags[4] = {(e.handle & 0x1) != 0, (e.handle & 0x8) != 0, !(e.attr & kItemHidden), (e.state & 0x2) != 0};
  for (int k = 0; k < 4; ++k) {
    if (k) line += u'\t';
    line += icon_text(designer_rsc, -1, flags[k] ? kSetSymbol : kClearSymbol);
  }
  if (line.size() > kMaxItemLine) line.resize(kMaxItemLine);
  return line;
}

bool move_menu_item(MenuTable& t, int from, int to) {
  const int n = static_cast<int>(t.size());
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return false;
  menu_item_entry moved = std::move(t[static_cast<size_t>(from)]);
  t.erase(t.begin() + from);
  t.insert(t.begin() + to, std::move(moved));
  for (int i = 0; i < n; ++i) t[static_cast<size_t>(i)].position = i;
  return true;
}

bool delete_menu_item(MenuTable& t, int i) {
  if (i < 0 || i >= static_cast<int>(t.size())) return false;
  t.erase(t.begin() + i);
  for (size_t k = 0; k < t.size(); ++k) t[k].position = static_cast<int32_t>(k);
  return true;
}

bool name_in_menu(const MenuTable& t, int index, const std::string& name) {
  if (name.empty()) return false;
  for (int i = 0; i < static_cast<int>(t.size()); ++i)
    if (i != index && t[static_cast<size_t>(i)].name == name) return true;
  return false;
}

int matching_entry(const MenuTable& opening, const std::string& name) {
  if (name.empty()) return -1;
  for (int i = 0; i < static_cast<int>(opening.size()); ++i)
    if (opening[static_cast<size_t>(i)].present && opening[static_cast<size_t>(i)].name == name) return i;
  return -1;
}

}  // namespace qe::treeed
