#include "editors/resed/object_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "editors/resed/languages.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/tree_codes.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/lists.h"

namespace qe::resed {
namespace {

enum : int16_t { kBox = 0, kText = 1, kButton = 2, kEdit = 3, kSwitch = 5, kList = 6, kPopup = 7, kSelection = 8,
                 kCancelBox = 9, kIconButton = 10, kWindow = 13, kOkBox = 14, kMainMenu = 15, kSubMenu = 16,
                 kContinueBox = 17, kYesBox = 18, kNoBox = 19, kIcon = 20, kGraphic = 21, kSwitchBox = 22,
                 kHLine = 23, kGroupBox = 24, kVLine = 25, kSlider = 26, kArrowFirst = 27, kArrowLast = 30,
                 kIBox = 32, kBitmap = 33, kCombo = 34, kRegister = 35, kSpin = 36 };

constexpr int kPageIcon = 48, kCurrentPageIcon = 50, kMenuEntryIcon = 28, kSeparatorIcon = 45;
constexpr int kPageLabel = 30;
constexpr uint32_t kSeparator = 0x1000000;
// Registers inside pages of registers: deeper than this is not followed.
constexpr int kMostNesting = 32;

// What a preview shows of an object.
enum class Preview { none, text, caption, image_text, pages, group_text, tabbed_caption };

struct TypeLook {
  int icon;  // -1 none; kSymbol + n a built-in symbol
  Preview preview;
};

TypeLook look_of(const Object& o) {
  switch (o.typ) {
    case kBox: return {-1, Preview::text};
    case kText: return {8, Preview::text};
    case kButton: return {10, Preview::text};
    case kEdit: return {18, Preview::none};
    case kSwitch: case kSwitchBox:
      return {(o.handle & 0x1800) == 0x1800 ? 9 : 41, o.typ == kSwitch ? Preview::text : Preview::none};
    case kList: return {15, Preview::tabbed_caption};
    case kPopup: return {43, Preview::text};
    case kSelection: return {12, Preview::text};
    case kCancelBox: return {kSymbol + 0x0E, Preview::image_text};
    case kIconButton: return {40, Preview::image_text};
    case kOkBox: return {kSymbol + 0x0D, Preview::image_text};
    case kMainMenu: return {11, Preview::text};
    case kContinueBox: return {kSymbol + 0x10, Preview::image_text};
    case kYesBox: return {kSymbol + 0x12, Preview::image_text};
    case kNoBox: return {kSymbol + 0x0F, Preview::image_text};
    case kIcon: return {-1, Preview::none};
    case kGraphic: return {16, Preview::caption};
    case kHLine: return {(o.handle & 2) ? 59 : 13, Preview::none};
    case kGroupBox: return {14, Preview::group_text};
    case kVLine: return {(o.handle & 2) ? 60 : 42, Preview::none};
    case kSlider: return {17, Preview::none};
    case kIBox: return {32, Preview::caption};
    case kBitmap: return {27, Preview::none};
    case kCombo: return {30, Preview::text};
    case kRegister: return {29, Preview::pages};
    case kSpin: return {58, Preview::none};
    default:
      if (o.typ >= kArrowFirst && o.typ <= kArrowLast) return {10, Preview::none};
      return {-1, Preview::none};
  }
}

// A preview stays on its line: line ends become blanks.
std::u16string one_line(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\r' || c == u'\n') c = u' ';
  return text;
}

std::u16string object_text(int tree, const ListedObject& o) {
  if (o.has_text) return one_line(o.text);
  std::vector<char16_t> buffer(1 << 16, 0);
  qe_get_textW(tree, o.desc.name, buffer.data(), -1);
  buffer.back() = 0;
  return one_line(buffer.data());
}

std::u16string caption_of(int tree, int object) {
  std::vector<char16_t> buffer(1 << 16, 0);
  qe_get_captionW(tree, object, buffer.data());
  buffer.back() = 0;
  return one_line(buffer.data());
}

struct Pages {
  std::vector<std::u16string> texts;
  int current = -1;
};

Pages pages_of(int tree, int object) {
  Pages p;
  qe_wchar** texts = nullptr;
  int count = 0, pos = -1;
  qe_get_registerW(tree, object, &texts, nullptr, nullptr, nullptr, &count, &pos);
  for (int i = 0; texts && i < count; ++i) p.texts.push_back(texts[i] ? one_line(texts[i]) : u"");
  if (texts) qe_free_list(texts, count);
  p.current = pos;
  return p;
}

int list_icon(int tree, const Object& o) {
  int32_t first = 0;
  int32_t* tabs = nullptr;
  const int n = qe_get_tabs(tree, o.name, &first, &tabs);
  if (tabs) qe_free(tabs);
  if (n > 0) return 31;
  return o.event_mode == 3 ? 64 : 15;
}

bool contains(const Object& v, const Object& u) {
  const int64_t vx = v.x, vy = v.y, ux = u.x, uy = u.y;
  return vx <= ux && vy <= uy && ux + u.width <= vx + int64_t(v.width) && uy + u.height <= vy + int64_t(v.height);
}

std::u16string number_text(long n) {
  char b[24];
  std::snprintf(b, sizeof b, "%ld", n);
  return widen(b);
}

// Builds the lines of one window, or of one page of a register in it.
class LineMaker {
 public:
  LineMaker(std::vector<std::u16string>& out, int tree, const std::vector<std::string>& names, bool last_window,
            std::vector<ListedObject>& objects, const std::vector<int>& order)
      : out_(out), tree_(tree), names_(names), last_window_(last_window), objects_(objects), order_(order) {
    for (const ListedObject& o : objects_) menus_.push_back(o.desc.typ == kMainMenu ? menu_count_++ : -1);
  }

  // The objects lying on (reg, page); reg -1 the window itself. `base`: codes
  // in front of the depth codes.
  void lines(int reg, int page, size_t base, int nesting) {
    for (int i : order_) {
      const Object& o = objects_[size_t(i)].desc;
      if (i == 0 || o.typ == kSubMenu || o.typ == kWindow) continue;
      if (o.refer_to_obj != reg || (reg != -1 && o.refer_to_nr != page)) continue;
      std::u16string line;
      line += kVertical;
      line += last_window_ ? kBlank : kVertical;
      line.append(base - 2 + size_t(std::max(objects_[size_t(i)].depth - 1, 0)), kBlank);
      const size_t glyph_at = line.size();
      line += glyph_of(i);
      line += object_row(tree_, objects_[size_t(i)], names_);
      out_.push_back(line);
      if (o.typ == kRegister && is_open(line[glyph_at]) && nesting < kMostNesting) register_pages(i, line, glyph_at, nesting);
      if (o.typ == kMainMenu && is_open(line[glyph_at])) menu_entries(i, glyph_at);
    }
  }

 private:
  std::string name_of(int i) const { return object_name(objects_[size_t(i)].desc.name, names_); }

  std::vector<int> entries_of(int i) const {
    std::vector<int> entries;
    for (size_t k = 0; k < objects_.size(); ++k)
      if (objects_[k].desc.typ == kSubMenu && objects_[k].desc.group == menus_[size_t(i)]) entries.push_back(int(k));
    return entries;
  }

  char16_t glyph_of(int i) const {
    const Object& o = objects_[size_t(i)].desc;
    if (o.typ == kRegister) return expanded_page_known(name_of(i)) ? kExpanded : kCollapsed;
    if (o.typ == kMainMenu && !entries_of(i).empty()) return expanded_page_known(name_of(i)) ? kExpanded : kCollapsed;
    return kBlank;
  }

  void register_pages(int i, const std::u16string& reg_line, size_t glyph_at, int nesting) {
    const Object& o = objects_[size_t(i)].desc;
    const Pages pages = pages_of(tree_, o.name);
    const std::string name = name_of(i);
    const std::u16string label = label_text(kPageLabel);
    for (size_t k = 0; k < pages.texts.size(); ++k) {
      const long number = long(k) + 1;
      std::u16string line = reg_line.substr(0, glyph_at + 1);
      const size_t page_glyph = line.size();
      char16_t glyph = kBlank;
      if (objects_on_page(objects_, o.name, int(k)))
        glyph = expanded_page_known(name + std::to_string(number)) ? kExpanded : kCollapsed;
      line += glyph;
      line += form_icon(int(k) == pages.current ? kCurrentPageIcon : kPageIcon);
      line += kBlank;
      line += label + u" " + number_text(number) + u"\t" + pages.texts[k];
      out_.push_back(line);
      if (is_open(glyph)) lines(o.name, int(k), page_glyph + 1, nesting + 1);
    }
  }

  void menu_entries(int i, size_t glyph_at) {
    const std::vector<int> entries = entries_of(i);
    for (size_t k = 0; k < entries.size(); ++k) {
      const ListedObject& e = objects_[size_t(entries[k])];
      std::u16string line(glyph_at + 1, kBlank);
      line[0] = kVertical;
      line[1] = last_window_ ? kBlank : kVertical;
      line += k + 1 == entries.size() ? kLastLeaf : kLeaf;
      line += form_icon(kMenuEntryIcon);
      line += kBlank;
      line += widen(object_name(e.desc.name, names_));
      line += u'\t';
      if (e.desc.stat & 0x4) line += form_icon(kSymbol + 0x0D);
      if (e.desc.attr & kSeparator) line += form_icon(kSeparatorIcon);
      else line += object_text(tree_, e);
      out_.push_back(line);
    }
  }

  std::vector<std::u16string>& out_;
  int tree_;
  const std::vector<std::string>& names_;
  bool last_window_;
  std::vector<ListedObject>& objects_;
  const std::vector<int>& order_;
  std::vector<int> menus_;
  int menu_count_ = 0;
};

}  // namespace

std::vector<std::string>& expanded_pages() {
  static std::vector<std::string> names;
  return names;
}

bool expanded_page_known(const std::string& name) {
  const std::vector<std::string>& names = expanded_pages();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string object_name(int number, const std::vector<std::string>& names) {
  static const char* const kButtons[] = {"QE_CANCEL", "QE_OK", "QE_CONTINUE", "QE_YES", "QE_NO"};
  if (number <= -2 && number >= -6) return kButtons[-number - 2];
  if (number >= 0 && size_t(number) < names.size()) return names[size_t(number)];
  return "";
}

int objects_on_page(const std::vector<ListedObject>& objects, int reg, int page) {
  for (const ListedObject& o : objects)
    if (o.desc.refer_to_obj == reg && o.desc.refer_to_nr == page) return 1;
  return 0;
}

std::vector<int> order_objects(std::vector<ListedObject>& objects) {
  const int n = int(objects.size());
  for (ListedObject& o : objects)
    if (o.desc.typ == kMainMenu) o.desc.x = o.desc.position * 10, o.desc.y = 0, o.desc.width = 10, o.desc.height = 1;
  std::vector<std::vector<int>> children(size_t(std::max(n, 1)));
  for (int u = n - 1; u >= 1; --u) {
    ListedObject& o = objects[size_t(u)];
    o.parent = 0;
    for (int v = u - 1; v >= 1; --v) {
      const Object& p = objects[size_t(v)].desc;
      // Menu entries and the window's records hold nothing.
      if (p.typ == kSubMenu || p.typ == kWindow) continue;
      if (p.refer_to_obj != o.desc.refer_to_obj || p.refer_to_nr != o.desc.refer_to_nr) continue;
      if (contains(p, o.desc)) {
        o.parent = v;
        break;
      }
    }
  }
  for (int u = 1; u < n; ++u) {
    objects[size_t(u)].depth = objects[size_t(objects[size_t(u)].parent)].depth + 1;
    children[size_t(objects[size_t(u)].parent)].push_back(u);
  }
  std::vector<int> order;
  if (n == 0) return order;
  order.reserve(size_t(n));
  // Depth first without recursion: containment may nest thousands deep.
  std::vector<std::pair<int, size_t>> stack{{0, 0}};
  order.push_back(0);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next >= children[size_t(node)].size()) {
      stack.pop_back();
      continue;
    }
    const int child = children[size_t(node)][next++];
    order.push_back(child);
    stack.emplace_back(child, 0);
  }
  return order;
}

std::u16string object_row(int tree, const ListedObject& object, const std::vector<std::string>& names) {
  const Object& o = object.desc;
  const TypeLook look = look_of(o);
  const int rsc = designer().edited_rsc;
  std::u16string row;
  int icon = look.icon;
  if (o.typ == kList) icon = list_icon(tree, o);
  std::u16string preview;
  switch (look.preview) {
    case Preview::none: break;
    case Preview::text:
      if ((o.typ != kPopup && o.typ != kSelection) || qe_get_length(tree, o.name) > 0) preview = object_text(tree, object);
      break;
    case Preview::caption: preview = caption_of(tree, o.name); break;
    case Preview::tabbed_caption:
      preview = caption_of(tree, o.name);
      std::replace(preview.begin(), preview.end(), u'\t', char16_t(12));
      break;
    case Preview::image_text: preview = object_icon(rsc, tree, o.name) + u" " + object_text(tree, object); break;
    case Preview::group_text: {
      const std::u16string text = object_text(tree, object);
      if (text.empty()) icon = 47;
      else preview = bold_control() + text;
      break;
    }
    case Preview::pages:
      for (const std::u16string& page : pages_of(tree, o.name).texts) preview += page + u"/";
      break;
  }
  if (o.typ == kIcon) row += object_icon(rsc, tree, o.name);
  else if (icon >= 0) row += form_icon(icon);
  // Without an icon a blank stands in its place: code 16 there would read
  // as one more level of the tree.
  row += row.empty() ? u' ' : kBlank;
  row += widen(object_name(o.name, names));
  row += u'\t';
  row += preview;
  return row;
}

int object_lines(std::vector<std::u16string>& out, int tree, const std::vector<std::string>& names,
                 bool last_window) {
  if (!designer().show_windows) return 0;
  const std::vector<int16_t>& types = object_type_list();
  const std::vector<int16_t>& numbers = object_number_list();
  if (tree_head_index(tree, types.data(), numbers.data(), int(std::min(types.size(), numbers.size()))) < 0) return 0;
  int text_count = 0;
  qe_wchar** texts = qe_get_textlistW(-4096, tree, &text_count);
  int count = 0;
  auto* descs = static_cast<Object*>(qe_get_obj_desc_in(tree, &count));
  std::vector<ListedObject> objects(size_t(descs ? std::max(count, 0) : 0));
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i].desc = descs[i];
    if (text_count == count && texts) {
      objects[i].text = texts[i] ? texts[i] : u"";
      objects[i].has_text = true;
    }
  }
  if (descs) qe_free(descs);
  if (texts) qe_free_list(texts, text_count);
  if (objects.empty()) return 0;
  const std::vector<int> order = order_objects(objects);
  const size_t before = out.size();
  LineMaker(out, tree, names, last_window, objects, order).lines(-1, -1, 2, 0);
  return int(out.size() - before);
}

}  // namespace qe::resed
