#include "tools/QeKeyboard/layout_list.h"

#include <algorithm>

namespace qe {

const std::vector<CatalogueRow>& layout_catalogue() {
  static const std::vector<CatalogueRow> rows = {
      {"chs", 25, 1},  {"cht", 26, 2},  {"cs", 4, 3},   {"de", 9, 7},    {"dk", 5, 19},  {"us", 23, 5},
      {"usi", 23, 21}, {"gb", 3, 20},   {"esp", 20, 15}, {"fr", 24, 6},   {"gr", 11, 8},  {"it", 12, 9},
      {"jp", 13, 10},  {"ko", 14, 11},  {"ne", 15, 4},  {"pl", 17, 12},  {"pt", 18, 13}, {"ru", 19, 14},
      {"sv", 21, 16},  {"trq", 22, 28}, {"trf", 22, 17}, {"bn", 46, 29},  {"hi", 47, 30}, {"vi", 48, 31},
      {"th", 49, 32},  {"fi", 50, 33},  {"arabic101", 51, 27},
  };
  return rows;
}

const CatalogueRow& fallback_layout_row() {
  static const CatalogueRow row{"en", 23, 5};
  return row;
}

std::vector<LayoutEntry> list_layouts(const std::string& dir, const std::vector<std::string>& files) {
  std::vector<LayoutEntry> out;
  if (files.empty()) {
    const CatalogueRow& r = fallback_layout_row();
    out.push_back({r.icon, r.text, -1, {}, std::string(r.name) + ".kbd"});
    return out;
  }
  for (const CatalogueRow& r : layout_catalogue()) {
    const std::string file = std::string(r.name) + ".kbd";
    if (std::find(files.begin(), files.end(), file) != files.end())
      out.push_back({r.icon, r.text, -1, {}, dir + "/" + file});
  }
  return out;
}

namespace {
std::u16string_view sort_key(const std::u16string& name) {
  std::u16string_view v = name;
  if (!v.empty() && v[0] == 4) v.remove_prefix(std::min<size_t>(8, v.size()));
  return v;
}
}  // namespace

bool display_name_less(const LayoutEntry& a, const LayoutEntry& b) {
  return sort_key(a.display_name) < sort_key(b.display_name);
}

void sort_layouts(std::vector<LayoutEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), display_name_less);
}

const LayoutEntry* entry_for_file(const std::vector<LayoutEntry>& entries, std::string_view file) {
  const size_t slash = file.find_last_of('/');
  std::string last(slash == std::string_view::npos ? file : file.substr(slash + 1));
  if (last.find(".kbd") == std::string::npos) last += ".kbd";
  for (const LayoutEntry& e : entries)
    if (e.path.find(last) != std::string::npos) return &e;
  return nullptr;
}

}  // namespace qe
