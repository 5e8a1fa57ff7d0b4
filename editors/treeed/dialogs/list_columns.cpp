#include "editors/treeed/dialogs/list_columns.h"

#include <algorithm>
#include <cstdio>

#include "library/core/heap.h"
#include "library/objects/lists.h"
#include "library/objects/texts.h"
#include "library/text/text.h"

namespace qe::treeed {
namespace {

constexpr int32_t kEditable = 0x1, kTemplateCells = 0x1000001;
constexpr int kSelectorShift = 24;

std::u16string widen(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

std::string to_8bit(const std::u16string& text) {
  std::string out(text.size() * 3 + 1, '\0');
  wcs_to_ansi(text.c_str(), out.data());
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// The column list shows a table in a cell as the tab that ends it.
std::u16string without_tabs(const std::u16string& text) {
  std::u16string out = text;
  std::replace(out.begin(), out.end(), u'\t', u' ');
  return out;
}

std::u16string inline_icon(int resource, int icon) {
  char16_t buffer[16] = {};
  const int n = qe_make_text_iconW(buffer, resource, -3, icon);
  return std::u16string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

std::u16string tab_field(const std::u16string& text, int i) {
  if (i < 0) return {};
  size_t start = 0;
  for (int k = 0; k < i; ++k) {
    const size_t tab = text.find(u'\t', start);
    if (tab == std::u16string::npos) return {};
    start = tab + 1;
  }
  const size_t end = text.find(u'\t', start);
  return text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

std::u16string replace_tab_field(const std::u16string& text, int i, const std::optional<std::u16string>& field) {
  if (i < 0) return text.substr(0, kMaxColumnText);
  std::vector<std::u16string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = text.find(u'\t', start);
    fields.push_back(text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start));
    if (tab == std::u16string::npos) break;
    start = tab + 1;
  }
  if (field) {
    if (static_cast<int>(fields.size()) <= i) fields.resize(static_cast<size_t>(i) + 1);
    fields[static_cast<size_t>(i)] = *field;
  } else if (i < static_cast<int>(fields.size())) {
    fields.erase(fields.begin() + i);
  }
  std::u16string out;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k) out += u'\t';
    out += fields[k];
    if (out.size() >= kMaxColumnText) break;
  }
  if (out.size() > kMaxColumnText) out.resize(kMaxColumnText);
  return out;
}

bool uniform_values(const int32_t* values, int n, int32_t value) {
  for (int i = 0; i < n; ++i)
    if (values[i] != value && values[i] != -1) return false;
  return true;
}

void split_caption(list_column_model& m, const std::u16string& caption) {
  for (auto& t : m.titles) t.clear();
  size_t start = 0;
  for (int i = 0; i < kMaxColumns; ++i) {
    const size_t tab = caption.find(u'\t', start);
    m.titles[static_cast<size_t>(i)] =
        caption.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
    if (tab == std::u16string::npos) break;
    start = tab + 1;
  }
}

std::u16string join_titles(const list_column_model& m) {
  int last = -1;
  for (int i = 0; i < m.count; ++i)
    if (!m.titles[static_cast<size_t>(i)].empty()) last = i;
  std::u16string out;
  for (int i = 0; i <= last; ++i) {
    out += m.titles[static_cast<size_t>(i)];
    if (i < last) out += u'\t';
  }
  return out;
}

void set_column_count(list_column_model& m, int n) {
  n = std::clamp(n, 0, kMaxColumns);
  // Titles past the count are empty but for the caption's fields: those
  // come back with their columns.
  for (int i = n; i < m.count; ++i) m.titles[static_cast<size_t>(i)].clear();
  for (int i = m.count; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    m.widths[k] = kNewColumnWidth;
    m.kinds[k] = 0, m.cells[k] = 0, m.colours[k] = -1, m.styles[k] = -1;
  }
  m.count = n;
}

void delete_column(list_column_model& m, int i) {
  if (i < 0 || i >= m.count) return;
  const auto from = static_cast<size_t>(i);
  auto shift = [&](auto& table) {
    std::move(table.begin() + from + 1, table.begin() + m.count, table.begin() + from);
  };
  shift(m.widths), shift(m.kinds), shift(m.cells), shift(m.colours), shift(m.styles), shift(m.titles);
  m.titles[static_cast<size_t>(m.count - 1)].clear();
  m.templates = replace_tab_field(m.templates, i, std::nullopt);
  m.valid = replace_tab_field(m.valid, i, std::nullopt);
  --m.count;
}

bool swap_columns(list_column_model& m, int i, int d) {
  const int j = i + d;
  if (i < 0 || j < 0 || i >= m.count || j >= m.count || i == j) return false;
  const auto a = static_cast<size_t>(i), b = static_cast<size_t>(j);
  std::swap(m.widths[a], m.widths[b]);
  std::swap(m.kinds[a], m.kinds[b]);
  std::swap(m.cells[a], m.cells[b]);
  std::swap(m.colours[a], m.colours[b]);
  std::swap(m.styles[a], m.styles[b]);
  std::swap(m.titles[a], m.titles[b]);
  for (std::u16string* text : {&m.templates, &m.valid}) {
    const std::u16string first = tab_field(*text, i), second = tab_field(*text, j);
    const bool any = !first.empty() || !second.empty();
    if (!any) continue;
    *text = replace_tab_field(replace_tab_field(*text, i, second), j, first);
  }
  return true;
}

int32_t column_width(const list_column_model& m, int i) {
  const int32_t w = m.widths[static_cast<size_t>(i)];
  return w == -1 && i != m.count - 1 ? kNewColumnWidth : w;
}

bool has_template(const list_column_model& m, int i) { return m.cells[static_cast<size_t>(i)] == kTemplateCells; }

int32_t object_text_style(uint32_t attr) { return (attr & 0x800000) ? 2 : (attr & 0x400000) ? 3 : 0; }

ColumnTables column_tables(const list_column_model& m, uint32_t attr, uint32_t handle, int32_t colour,
                           int event_mode, int n) {
  n = std::clamp(n, 0, m.count);
  ColumnTables t;
  for (int i = 0; i < n; ++i) t.tabs.push_back(column_width(m, i));
  auto values = [n](const std::array<int32_t, kMaxColumns>& table) {
    return std::vector<int32_t>(table.begin(), table.begin() + n);
  };
  bool any_kind = false, any_template = false;
  for (int i = 0; i < n; ++i) {
    any_kind |= m.kinds[static_cast<size_t>(i)] != 0 && m.kinds[static_cast<size_t>(i)] != -1;
    any_template |= has_template(m, i);
  }
  if (any_kind) t.kinds = values(m.kinds);
  if (event_mode == 3 && !uniform_values(m.cells.data(), n, static_cast<int32_t>(handle & kEditable)))
    t.cells = values(m.cells);
  if (!uniform_values(m.colours.data(), n, colour)) t.colours = values(m.colours);
  if (!uniform_values(m.styles.data(), n, object_text_style(attr))) t.styles = values(m.styles);
  if (event_mode == 3 && any_template) {
    t.templates = to_8bit(m.templates.substr(0, kMaxColumnText));
    t.valid = to_8bit(m.valid.substr(0, kMaxColumnText));
  }
  return t;
}

void write_columns(int tree, int object, uint32_t attr, uint32_t handle, int32_t colour, int event_mode, int n,
                   const list_column_model& m) {
  const ColumnTables t = column_tables(m, attr, handle, colour, event_mode, n);
  const int columns = static_cast<int>(t.tabs.size());
  qe_set_tabs(tree, object, 0, columns, t.tabs.data());
  // Without columns the server holds no tables to drop.
  if (columns == 0) return;
  // A table whose condition fails is written empty, so the server drops it.
  auto numbers = [&](int kind, const std::optional<std::vector<int32_t>>& v) {
    if (v) qe_set_tab_ext(tree, object, kind, v->data(), 1, columns);
    else qe_set_tab_ext(tree, object, kind, nullptr, 0, 0);
  };
  numbers(QE_TAB_ATTR, t.kinds);
  numbers(QE_TAB_HANDLE, t.cells);
  numbers(QE_TAB_COLOR, t.colours);
  numbers(QE_TAB_TYP, t.styles);
  auto text = [&](int kind, const std::optional<std::string>& v) {
    if (!v) {
      qe_set_tab_ext(tree, object, kind, nullptr, 0, 0);
      return;
    }
    const char* line = v->c_str();
    qe_set_tab_ext(tree, object, kind, &line, 1, columns);
  };
  text(QE_TAB_TEMPLATE, t.templates);
  text(QE_TAB_VALIDITY, t.valid);
}

int read_columns(int tree, int object, list_column_model& m) {
  int32_t first = 0;
  int32_t* tabs = nullptr;
  const int n = std::min(qe_get_tabs(tree, object, &first, &tabs), kMaxColumns);
  m.count = 0;
  if (n <= 0 || !tabs) {
    if (tabs) qe_free(tabs);
    return 0;
  }
  set_column_count(m, n);
  std::copy(tabs, tabs + n, m.widths.begin());
  qe_free(tabs);
  // The server answers selector k with the table of kind 9 + k.
  std::array<int32_t, kMaxColumns>* tables[] = {&m.colours, &m.styles, &m.kinds, &m.cells};
  for (int sel = 1; sel <= 4; ++sel) {
    int32_t* values = nullptr;
    const int got = std::min(qe_get_tabs(tree, object | (sel << kSelectorShift), &first, &values), n);
    auto& table = *tables[sel - 1];
    for (int i = 0; values && i < got; ++i) table[static_cast<size_t>(i)] = values[i];
    if (values) qe_free(values);
  }
  // A missing colour or style table reads as zeros: the object's own then.
  for (auto* table : {&m.colours, &m.styles})
    if (std::all_of(table->begin(), table->begin() + n, [](int32_t v) { return v == 0; }))
      std::fill(table->begin(), table->begin() + n, -1);
  for (int sel = 5; sel <= 6; ++sel) {
    int32_t* words = nullptr;
    const int got = qe_get_tabs(tree, object | (sel << kSelectorShift), &first, &words);
    std::u16string text;
    if (words && got > 0) {
      const auto* units = reinterpret_cast<const char16_t*>(words);
      const size_t room = static_cast<size_t>(got) * 2;
      size_t len = 0;
      while (len < room && units[len]) ++len;
      text.assign(units, std::min(len, kMaxColumnText));
    }
    if (words) qe_free(words);
    (sel == 5 ? m.templates : m.valid) = text;
  }
  return n;
}

std::u16string column_line(const list_column_model& m, int i, int editor_rsc, int designer_rsc) {
  char head[64];
  std::snprintf(head, sizeof head, "%d\t", i);
  std::u16string line = widen(head) + without_tabs(m.titles[static_cast<size_t>(i)]);
  std::snprintf(head, sizeof head, "\t%d\t", column_width(m, i));
  line += widen(head);
  const int32_t kind = m.kinds[static_cast<size_t>(i)];
  line += inline_icon(editor_rsc, (kind & 0x2) ? 16 : (kind & 0x1) ? 15 : 2);
  line += inline_icon(editor_rsc, (m.cells[static_cast<size_t>(i)] & kEditable) ? 13 : 17);
  line += has_template(m, i) ? inline_icon(designer_rsc, 64) : inline_icon(editor_rsc, 18);
  line += u'\t';
  return line;
}

std::vector<std::u16string> sample_lines(int columns) {
  std::vector<std::u16string> lines;
  char buffer[32];
  for (int k = 1; k <= 100; ++k) {
    std::snprintf(buffer, sizeof buffer, columns > 0 ? "%d" : "line %d", k);
    std::u16string line = widen(buffer);
    for (int c = 1; c < columns; ++c) {
      std::snprintf(buffer, sizeof buffer, "\tcolumn %d", c);
      line += widen(buffer);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace qe::treeed
