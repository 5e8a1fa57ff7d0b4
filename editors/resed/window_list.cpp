#include "editors/resed/window_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "editors/resed/languages.h"
#include "editors/resed/object_lines.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/resed_utils.h"
#include "editors/resed/tree_codes.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/shared/pools/pool_tables.h"
#include "library/Sarvint9.h"
#include "library/connection/error_report.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/plain_text.h"
#include "library/transport/transport.h"

namespace qe::resed {
namespace {

constexpr int kList = 57;
constexpr int kFullReading = int(0x80000000u);
constexpr int kEndRecord = 12, kWindowRecord = 13, kMainMenu = 15;
constexpr int kTitleIcon = 37, kInfoIcon = 25, kSectionIcon = 69, kEditedIcon = 70;
constexpr int kInfoLabel = 0, kPoolLabel = 4, kWindowLabel = 10, kDialogLabel = 11, kNoLanguageLabel = 12;
constexpr int kPools[] = {pools::kTextPool, pools::kIconPool, pools::kBitmapPool, pools::kFontPool,
                          pools::kVectorPool};
constexpr int kPoolIcons[] = {3, 23, 27, 63, 76};

struct ListState {
  std::vector<std::u16string> lines;
  std::vector<int16_t> types, numbers;
  bool types_loaded = false;
  std::vector<std::string> names;
  bool names_loaded = false;
  long pool_counts[5] = {};
  int sent = 0;
};

ListState& state() {
  static ListState s;
  return s;
}

// Failing requests on a damaged resource are noted, not shown one by one.
class QuietErrors {
 public:
  QuietErrors() : before_(qe_error_action(QE_ERROR_NOTE, nullptr)) {}
  ~QuietErrors() { qe_error_action(before_, nullptr); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  int before_;
};

std::vector<std::string> take_names(char** list, int n) {
  std::vector<std::string> out;
  for (int i = 0; list && i < n; ++i) out.emplace_back(list[i] ? list[i] : "");
  if (list) qe_free_list(list, n);
  return out;
}

long server_pool_count(int pool) { return std::max(qe_get_obj_typs(pool, nullptr, nullptr, 0x7fff), 0); }

void read_pool_counts(bool full) {
  ListState& s = state();
  for (int i = 0; i < 5; ++i) {
    // The pool editor's tables hold the counts of the resource they were read from.
    const std::vector<pools::PoolEntry>& table = pools::pool_table(kPools[i]);
    const bool known = !full && pools::pool_context().resource == designer().edited_rsc && !table.empty();
    s.pool_counts[i] = known ? long(table.size()) : server_pool_count(kPools[i]);
  }
}

int kind_of(const std::vector<int16_t>& types, size_t head, int* object_count) {
  size_t end = head + 1;
  bool framed = false;
  while (end < types.size() && types[end] != kEndRecord) {
    const int t = types[end];
    if (t == 6 || t == 21 || t == 32) framed = true;
    ++end;
  }
  *object_count = int(end - head - 1);
  switch (types[head]) {
    case kWindowRecord:
      if (head + 1 < types.size() && types[head + 1] == kMainMenu) return 0;
      return framed ? 1 : 2;
    case 100: return 3;
    case 102: return 5;
    case 111: return 6;
    case 112: return 7;
    case 213: return 8;
    default: return 4;
  }
}

int kind_icon(int kind) {
  static constexpr int kIcons[] = {19, 20, 21, kSymbol, kSymbol + 1, kSymbol + 2, kSymbol + 0x0B, 22, 75};
  return kind >= 0 && kind <= 8 ? kIcons[kind] : kSymbol + 1;
}

bool editor_running(int tree) {
  for (const EditorSlot& slot : designer().editors)
    if (slot.key == tree) return true;
  return false;
}

std::vector<WindowEntry> window_entries(const std::vector<std::string>& tree_names) {
  const ListState& s = state();
  // The first window record of every tree number, in one pass.
  std::vector<int> heads(tree_names.size(), -1);
  for (size_t i = 0; i < s.types.size() && i < s.numbers.size(); ++i) {
    const int n = s.numbers[i];
    if ((s.types[i] == kWindowRecord || s.types[i] > 98) && n >= 0 && size_t(n) < heads.size() && heads[size_t(n)] < 0)
      heads[size_t(n)] = int(i);
  }
  std::vector<WindowEntry> entries;
  for (size_t t = 0; t < tree_names.size(); ++t) {
    if (tree_names[t].empty() || heads[t] < 0) continue;
    WindowEntry e;
    e.name = tree_names[t];
    e.tree = int32_t(t);
    e.kind = kind_of(s.types, size_t(heads[t]), &e.object_count);
    e.editor_open = editor_running(int(t));
    entries.push_back(std::move(e));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const WindowEntry& a, const WindowEntry& b) { return window_entry_compare(a, b) < 0; });
  return entries;
}

// Mode 2: open windows and object lines as the current lines show them.
void carry_expansion(std::vector<WindowEntry>& entries) {
  const std::vector<std::u16string>& lines = state().lines;
  std::vector<std::string>& open = expanded_pages();
  std::unordered_map<std::string, WindowEntry*> by_name;
  for (WindowEntry& e : entries) by_name.emplace(e.name, &e);
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t p = prefix_length(lines[i]);
    if (p < 2 || !is_expandable(lines[i][p - 1])) continue;
    std::u16string name;
    const bool tree = tree_row_name(&name, int(i)) == 0;
    const std::string key = narrow(name);
    if (tree && p == 2) {
      const auto e = by_name.find(key);
      if (e != by_name.end()) e->second->expanded = is_open(lines[i][1]);
      continue;
    }
    if (p < 3) continue;
    const auto at = std::find(open.begin(), open.end(), key);
    if (is_open(lines[i][p - 1]) && at == open.end()) open.push_back(key);
    if (!is_open(lines[i][p - 1]) && at != open.end()) open.erase(at);
  }
}

std::u16string number_text(long n) {
  char b[24];
  std::snprintf(b, sizeof b, "%ld", n);
  return widen(b);
}

void info_section(std::vector<std::u16string>& out, long windows) {
  Designer& d = designer();
  if (!d.show_info) {
    out.push_back(tree_header_line(label_text(kInfoLabel), 1, 1, kInfoIcon));
    return;
  }
  int32_t info[25] = {};
  qe_get_rsc_info(d.edited_rsc, info);
  const long format = info[13];
  const char16_t* version = format_version_text(format);
  std::u16string language;
  if (!language_label(info[14], &language)) language = label_text(kNoLanguageLabel);
  const long sum = long(info[0]) + info[17] + info[18] + info[19] + info[23] + info[24];
  const auto item = [](int label) { return u" " + label_text(label) + u": "; };
  out.push_back(tree_header_line(label_text(kInfoLabel), -1, 1, kInfoIcon));
  out.push_back(tree_header_line(item(1) + number_text(format) + u"\t" + version, 0, 1, -1));
  out.push_back(tree_header_line(item(31) + number_text(info[21]), 0, 1, -1));
  out.push_back(tree_header_line(item(2) + language, 0, 1, -1));
  out.push_back(tree_header_line(item(3) + number_text(sum), 0, 1, -1));
  out.push_back(tree_header_line(item(kWindowLabel) + number_text(windows), 0, 1, -1));
  out.push_back(tree_header_line(item(kDialogLabel) + number_text(info[2] - windows), 0, 0, -1));
}

void pool_section(std::vector<std::u16string>& out) {
  const Designer& d = designer();
  out.push_back(tree_header_line(label_text(kPoolLabel), d.show_pools ? -1 : 1, 1, kSectionIcon));
  if (!d.show_pools) return;
  for (int i = 0; i < 5; ++i)
    out.push_back(tree_header_line(u" " + label_text(5 + i), state().pool_counts[i], 1, kPoolIcons[i]));
}

std::vector<std::u16string> tree_captions() {
  int n = 0;
  qe_wchar** list = qe_get_textlistW(-3840, -1, &n);
  std::vector<std::u16string> out;
  for (int i = 0; list && i < n; ++i) out.emplace_back(list[i] ? list[i] : u"");
  if (list) qe_free_list(list, n);
  return out;
}

std::u16string entry_line(const WindowEntry& e, bool window, bool last, const std::vector<std::u16string>& captions) {
  std::u16string line(1, window ? kVertical : kBlank);
  if (window && e.object_count > 0) line += e.expanded ? (last ? kLastExpanded : kExpanded) : (last ? kLastCollapsed : kCollapsed);
  else line += last ? kLastLeaf : kLeaf;
  line += form_icon(e.editor_open ? kEditedIcon : kind_icon(e.kind));
  line += kBlank;
  line += widen(e.name);
  if (window) {
    line += u'\t';
    if (size_t(e.tree) < captions.size()) line += captions[size_t(e.tree)];
  }
  return line;
}

std::vector<std::u16string> new_lines(std::vector<WindowEntry>& entries) {
  Designer& d = designer();
  ListState& s = state();
  std::vector<std::u16string> out;
  {
    CurrentRsc form(d.form_rsc);
    std::vector<char16_t> caption(1 << 16, 0);
    qe_get_captionW(kMainTree, -1, caption.data());
    caption.back() = 0;
    out.push_back(form_icon(kTitleIcon) + bold_control() + caption.data());
  }
  const long windows = long(std::count_if(entries.begin(), entries.end(), [](auto& e) { return e.kind <= 2; }));
  const long dialogs = long(entries.size()) - windows;
  info_section(out, windows);
  pool_section(out);
  out.push_back(tree_header_line(label_text(kWindowLabel), d.show_windows ? -windows : windows, 1, kSectionIcon));
  const std::u16string dialog_header =
      tree_header_line(label_text(kDialogLabel), d.show_dialogs ? -dialogs : dialogs, 0, kSectionIcon);
  const std::vector<std::u16string> captions = windows > 0 && d.show_windows ? tree_captions() : std::vector<std::u16string>{};
  for (size_t i = 0; i < entries.size(); ++i) {
    const WindowEntry& e = entries[i];
    const bool window = e.kind <= 2;
    if (!window && (i == 0 || entries[i - 1].kind <= 2)) out.push_back(dialog_header);
    if (window && !d.show_windows) continue;
    if (!window && !d.show_dialogs) continue;
    const bool last_window = window && long(i) + 1 == windows;
    const bool last = window ? last_window : i + 1 == entries.size();
    out.push_back(entry_line(e, window, last, captions));
    if (window && e.expanded && e.object_count > 0) {
      if (!s.names_loaded) object_names_reload();
      object_lines(out, e.tree, s.names, last_window);
    }
  }
  if (dialogs == 0) out.push_back(tree_header_line(label_text(kDialogLabel), 0, 0, kSectionIcon));
  return out;
}

bool keeps_glyph(int icon) {
  static constexpr int kIcons[] = {-1, 6, 11, 19, 20, 21, 22, 24, 25, 29, 48, 50, 69, 70};
  return std::find(std::begin(kIcons), std::end(kIcons), icon) != std::end(kIcons);
}

void make_tree_codes(std::vector<std::u16string>& lines) {
  std::vector<qe_wchar*> texts;
  texts.reserve(lines.size());
  for (std::u16string& l : lines) texts.push_back(l.data());
  qe_make_tree_structW(texts.data(), int(texts.size()));
  for (size_t i = 1; i < lines.size(); ++i) {
    std::u16string& l = lines[i];
    const size_t p = prefix_length(l);
    if (p == 0 || !is_expandable(l[p - 1]) || keeps_glyph(icon_number_at(l, p))) continue;
    l[p - 1] = l[p - 1] == kCollapsed || l[p - 1] == kExpanded ? kLeaf : kLastLeaf;
  }
}

void set_line(int index, const std::u16string& line) { set_text_as_is(kMainTree, kList, row_display_copy(line), index); }

void change_lines(int kind, const std::vector<std::u16string>& lines, size_t from, size_t to) {
  std::vector<std::u16string> shown;
  for (size_t i = from; i < to; ++i) shown.push_back(row_display_copy(lines[i]));
  std::vector<const qe_wchar*> texts;
  for (const std::u16string& l : shown) texts.push_back(l.c_str());
  qe_change_listW(kMainTree, kList, kind, texts.data(), int(texts.size()), int(from), -1, -1);
}

// Sends the runs of lines that differ from the previous ones; the lines sent.
int send_changes(const std::vector<std::u16string>& before, const std::vector<std::u16string>& now) {
  int sent = 0;
  for (size_t i = 0; i < now.size();) {
    if (i < before.size() && before[i] == now[i]) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < now.size() && !(j < before.size() && before[j] == now[j])) ++j;
    if (j - i == 1) set_line(int(i), now[i]);
    else change_lines(QE_LIST_REPLACE_LINES, now, i, j);
    sent += int(j - i);
    i = j;
  }
  if (now.size() < before.size())
    qe_change_listW(kMainTree, kList, QE_LIST_DEL_LINES, nullptr, int(before.size() - now.size()), int(now.size()), -1,
                    -1);
  return sent;
}

int send_all(const std::vector<std::u16string>& lines, int position) {
  std::vector<std::u16string> shown;
  shown.reserve(lines.size());
  for (const std::u16string& l : lines) shown.push_back(row_display_copy(l));
  std::vector<const qe_wchar*> texts;
  for (const std::u16string& l : shown) texts.push_back(l.c_str());
  if (position < -1 || position >= int(lines.size())) position = 0;
  return qe_set_listW(kMainTree, kList, texts.data(), int(texts.size()), position, nullptr, 1);
}

void set_reacting(std::initializer_list<int> objects, bool on) {
  for (int o : objects) qe_set_handling(kMainTree, o, QE_SELECTABLE, on ? 1 : 0);
}

}  // namespace

std::vector<std::u16string>& tree_list_lines() { return state().lines; }

const std::vector<int16_t>& object_type_list() { return state().types; }
const std::vector<int16_t>& object_number_list() { return state().numbers; }
const std::vector<std::string>& object_name_list() { return state().names; }
bool object_names_loaded() { return state().names_loaded; }

void object_types_reload() {
  ListState& s = state();
  CurrentRsc edited(designer().edited_rsc);
  // Read until the answer falls short: a large resource has more records than any fixed table.
  for (int n = 12000;; n *= 2) {
    s.types.assign(size_t(n), 0);
    s.numbers.assign(size_t(n), 0);
    const int got = std::max(qe_get_obj_typs(0, s.types.data(), s.numbers.data(), n), 0);
    if (got < n || n >= (1 << 22)) {
      s.types.resize(size_t(got));
      s.numbers.resize(size_t(got));
      break;
    }
  }
  s.types_loaded = true;
}

void object_names_reload() {
  ListState& s = state();
  CurrentRsc edited(designer().edited_rsc);
  char** list = nullptr;
  const int n = qe_get_obj_defs(nullptr, nullptr, &list);
  s.names = take_names(list, n);
  s.names_loaded = true;
}

int tree_head_index(int tree, const int16_t* types, const int16_t* names, int n) {
  for (int i = 0; types && names && i < n; ++i)
    if (names[i] == tree && (types[i] == kWindowRecord || types[i] > 98)) return i;
  return -1;
}

int tree_list_build(int mode, int code) {
  Designer& d = designer();
  ListState& s = state();
  QuietErrors quiet;
  CurrentRsc form(d.form_rsc);
  const bool reading = (mode & kFullReading) != 0;
  mode &= ~kFullReading;
  if (mode != 2 && d.edited_rsc_name.empty()) {
    set_reacting({20, 172, 21, 36, 50, 37, 85, 25, 24}, false);
    qe_set_icon_listA(kMainTree, kList, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    return 0;
  }
  if (d.edited_rsc_name.empty() || d.edited_rsc < 0) return 0;
  if (code >= 20000) code -= 20000;
  else if (code >= 10000) code -= 10000;
  const bool full = mode != 2 || reading || code >= 9999;
  std::vector<WindowEntry> entries;
  std::vector<std::u16string> lines;
  {
    CurrentRsc edited(d.edited_rsc);
    char** list = nullptr;
    const int n = qe_get_tree_defs(nullptr, nullptr, &list);
    const std::vector<std::string> tree_names = take_names(list, n);
    if (full || !s.types_loaded) object_types_reload();
    if (full) object_names_reload();
    read_pool_counts(full);
    entries = window_entries(tree_names);
    if (mode == 2) carry_expansion(entries);
    else expanded_pages().clear();
    lines = new_lines(entries);
  }
  make_tree_codes(lines);
  int result = 0;
  if (mode == 2) {
    s.sent = send_changes(s.lines, lines);
  } else {
    result = send_all(lines, code);
    s.sent = int(lines.size());
  }
  const bool any_entry = !entries.empty();
  const bool any_pool = std::any_of(std::begin(s.pool_counts), std::end(s.pool_counts), [](long c) { return c > 0; });
  if (mode != 2) {
    set_reacting({36, 37, 50, 85, 25}, any_entry);
    set_reacting({24}, any_entry || any_pool);
  }
  set_reacting({20, 172, 21}, any_entry || any_pool);
  s.lines = std::move(lines);
  d.tree_list_stale = false;
  // Nothing of the list stays queued behind the switches of resource.
  qe_flush();
  return result;
}

int tree_list_sent_lines() { return state().sent; }

const char16_t* format_version_text(long format) {
  if (format <= 40) return u"Version <= 6.3.xx";
  return format <= 42 ? u"Version >= 6.6.xx" : u"Version >= 7.1.xx";
}

std::u16string tree_header_line(const std::u16string& text, long count, int has_next, int icon) {
  size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == u' ') ++blanks;
  std::u16string line(blanks, kVertical);
  char16_t glyph = count > 0 ? kLastCollapsed : count < 0 ? kLastExpanded : kLastLeaf;
  if (has_next > 0) glyph = char16_t(glyph - 3);
  else if (has_next < 0 && count >= 0) glyph = kBlank;
  line += glyph;
  if (icon != -1) line += form_icon(icon) + u" ";
  if (blanks == 0) line += bold_control();
  line += text.substr(blanks);
  return line;
}

std::u16string row_display_copy(const std::u16string& text) {
  const size_t p = prefix_length(text);
  if (p + kIconUnits > text.size() || text[p] != kIconCode) return text;
  size_t rest = p + kIconUnits;
  while (rest < text.size() && (text[rest] == u' ' || text[rest] == kBlank)) ++rest;
  return text.substr(0, p + kIconUnits) + u" " + text.substr(rest);
}

int tree_row_name_of(const std::u16string& text, std::u16string* out) {
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == kIconCode) i += kIconUnits;
    else if (c == kTextControl) i += kControlUnits;
    else if (c <= 32) ++i;
    else break;
  }
  if (out) {
    out->clear();
    for (size_t k = i; k < text.size() && text[k] != u'\t' && text[k] != kBlank; ++k) *out += text[k];
  }
  if (text.size() < 2 || (text[0] != kBlank && text[0] != kVertical)) return -1;
  if (text[1] == kBlank || text[1] == kVertical) return -1;
  // A dialog of head type 213 (icon 75) is a tree like the others.
  static constexpr int kTreeIcons[] = {0, 1, 2, 6, 11, 19, 20, 21, 22, 69, 70, 75};
  const int icon = icon_number_at(text, 2);
  return std::find(std::begin(kTreeIcons), std::end(kTreeIcons), icon) != std::end(kTreeIcons) ? 0 : -1;
}

int tree_row_name(std::u16string* out, int line) {
  const std::vector<std::u16string>& lines = state().lines;
  if (line == -2) {
    if (!out) return -1;
    const std::u16string text = *out;
    return tree_row_name_of(text, out);
  }
  if (line < 0 || size_t(line) >= lines.size()) {
    if (out) out->clear();
    return -1;
  }
  const std::u16string& text = lines[size_t(line)];
  const int result = tree_row_name_of(text, out);
  const size_t p = prefix_length(text);
  const int icon = p >= 3 ? icon_number_at(text, p) : -1;
  if (!out || (icon != 48 && icon != 50)) return result;
  // A register page: the register's name and the page's number.
  long page = 1;
  int parent = line - 1;
  for (; parent >= 0; --parent) {
    const std::u16string& above = lines[size_t(parent)];
    const size_t q = prefix_length(above);
    if (q < p) break;
    const int i = q == p ? icon_number_at(above, q) : -1;
    if (i == 48 || i == 50) ++page;
  }
  if (parent < 0) return result;
  tree_row_name_of(lines[size_t(parent)], out);
  *out += number_text(page);
  return result;
}

int row_icon_number(int line) {
  const std::vector<std::u16string>& lines = state().lines;
  if (line < 0 || size_t(line) >= lines.size()) return -1;
  return icon_number_at(lines[size_t(line)], 2);
}

void tree_list_reveal(int tree, int object, int line, int count) {
  Object o{};
  if (qe_get_obj_desc(tree, object, &o) < 0 || o.v_length <= 0) return;
  const int shown = o.v_length, first = o.v_pos;
  if (line >= first && line + count < first + shown) return;
  int top = line + count + 1 - shown;
  if (top > line) top = line;
  if (top < 0) top = 0;
  qe_change_listA(tree, object, QE_LIST_CHANGE_POS, nullptr, 0, 0, top, line);
}

void tree_list_toggle(int line, int column) {
  Designer& d = designer();
  ListState& s = state();
  if (line < 0 || size_t(line) >= s.lines.size()) return;
  std::u16string& text = s.lines[size_t(line)];
  const size_t p = prefix_length(text);
  size_t at = size_t(-1);
  if (column < 0) {
    for (size_t i = 0; i < p; ++i)
      if (is_expandable(text[i])) {
        at = i;
        break;
      }
  } else if (size_t(column) < p && is_expandable(text[size_t(column)])) {
    at = size_t(column);
  }
  if (at == size_t(-1)) return;
  QuietErrors quiet;
  CurrentRsc form(d.form_rsc);
  const size_t before = s.lines.size();
  if (tree_row_name(nullptr, line) != 0 && is_glyph(text[0]) && at == 0) {
    // A section header: its flag, then the list anew.
    const char16_t now = swapped_glyph(text[0]);
    text[0] = now;
    int header = 0;
    for (int i = 0; i < line; ++i)
      if (!s.lines[size_t(i)].empty() && is_glyph(s.lines[size_t(i)][0])) ++header;
    const bool open = is_open(now);
    switch (header) {
      case 0: d.show_info = open; break;
      case 1: d.show_pools = open; break;
      case 2: d.show_windows = open; break;
      default: d.show_dialogs = open; break;
    }
    tree_list_build(2, -1);
  } else {
    const char16_t now = swapped_glyph(text[at]);
    text[at] = now;
    set_line(line, text);
    if (is_open(now)) {
      tree_list_build(2, -1);
    } else {
      // The lines below that continue under the glyph's column go.
      size_t end = size_t(line) + 1;
      while (end < s.lines.size() && s.lines[end].size() > at + 1 && prefix_length(s.lines[end]) > at + 1 &&
             (s.lines[end][at] == kBlank || s.lines[end][at] == kVertical))
        ++end;
      const size_t n = end - size_t(line) - 1;
      if (n > 0) {
        s.lines.erase(s.lines.begin() + line + 1, s.lines.begin() + long(end));
        qe_change_listW(kMainTree, kList, QE_LIST_DEL_LINES, nullptr, int(n), line + 1, -1, -1);
      }
    }
  }
  if (s.lines.size() > before) tree_list_reveal(kMainTree, kList, line, int(s.lines.size() - before));
}

}  // namespace qe::resed
