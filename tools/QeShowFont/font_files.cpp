// Font names, lists and character sets.
#include "tools/QeShowFont/font_files.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "fontfile/qef_charsets.h"
#include "library/Sarvint9.h"

namespace qe::showfont {
namespace {

bool ends_with_qef(const std::string& s) {
  if (s.size() < 4) return false;
  const std::string tail = s.substr(s.size() - 4);
  return tail == ".qef" || tail == ".QEF";
}

std::string place(const std::string& install, std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.find('/') == std::string::npos) name = install + "/FONTS/" + name;
  return name;
}

struct Range {
  uint16_t first, last;
};

bool in_ranges(uint16_t c, const std::vector<Range>& ranges) {
  for (const Range& r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

const std::vector<Range>& ranges_of(int position) {
  static const std::map<int, std::vector<Range>> kSets{
      {2,
       {{0x060C, 0x060C}, {0x061B, 0x061B}, {0x061F, 0x061F}, {0x0621, 0x063A}, {0x0640, 0x0655},
        {0x0660, 0x066D}, {0x0670, 0x06FE}, {0x2018, 0x2019}, {0xFB50, 0xFDFB}, {0xFE70, 0xFEFC}}},
      {5, {{0x0400, 0x045F}, {0x0490, 0x0491}}},
      {6,
       {{0x0000, 0x017F}, {0x2030, 0x2030}, {0x20AC, 0x20AC}, {0x2116, 0x2116}, {0x2122, 0x2122},
        {0x2190, 0x2199}}},
      {7, {{0x0370, 0x03FF}}},
  };
  static const std::vector<Range> kNone;
  const auto it = kSets.find(position);
  return it == kSets.end() ? kNone : it->second;
}

const char* table_of(int position) {
  switch (position) {
    case 3: return "jis";
    case 4: return "big5";
    case 8: return "gb2312";
    case 9: return "ksx1001";
    default: return nullptr;
  }
}

}  // namespace

std::string font_path(const std::string& install, std::string name, int32_t height, int32_t style) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!ends_with_qef(name)) {
    if (style & kQefStyleBold) name += 'B';
    if (style & kQefStyleItalic) name += 'I';
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02ld.qef", static_cast<long>(height));
    name += digits;
  }
  return place(install, name);
}

std::string save_path(const std::string& install, std::string name) {
  name = place(install, name);
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > slash && name.size() - dot == 4;
  return has_extension ? name : name + ".qef";
}

int32_t path_height(const std::string& path) {
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return qef_name_height(base.c_str());
}

std::string FontFamily::label() const {
  std::string s = face;
  if (style & kQefStyleBold) s += " Bold";
  if (style & kQefStyleItalic) s += " Italic";
  return s;
}

std::vector<FontFamily> font_families(const std::vector<std::string>& names) {
  std::map<std::pair<std::string, int32_t>, std::set<int>> found;
  for (const std::string& file : names) {
    if (file.size() < 7 || !ends_with_qef(file)) continue;
    std::string base = file.substr(0, file.size() - 4);
    size_t digits = 0;
    while (digits < base.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(base[base.size() - 1 - digits])))
      ++digits;
    if (digits == 0) continue;
    const int height = std::stoi(base.substr(base.size() - digits));
    if (height > 255) continue;
    base.resize(base.size() - digits);
    int32_t style = 0;
    if (base.size() > 2 && base.compare(base.size() - 2, 2, "BI") == 0) {
      style = kQefStyleBold | kQefStyleItalic;
      base.resize(base.size() - 2);
    } else if (base.size() > 1 && base.back() == 'B') {
      style = kQefStyleBold;
      base.pop_back();
    } else if (base.size() > 1 && base.back() == 'I') {
      style = kQefStyleItalic;
      base.pop_back();
    }
    found[{base, style}].insert(height);
  }
  std::vector<FontFamily> out;
  for (const auto& [key, heights] : found) out.push_back({key.first, key.second, {heights.begin(), heights.end()}});
  return out;
}

std::vector<std::string> qef_files(const std::string& dir) {
  std::vector<std::string> out;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return out;
  while (const dirent* e = readdir(d.get())) {
    const std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qef") == 0) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int preselect_height(const FontFamily& family, int shown) {
  if (family.heights.empty()) return 0;
  int best = family.heights.front();
  for (int h : family.heights)
    if (h <= shown) best = h;
  return best;
}

std::function<bool(uint16_t)> charset_filter(int position, const std::string& codetable_dir) {
  if (const char* name = table_of(position)) {
    const std::string path = codetable_dir + "/" + name + ".tbl";
    std::shared_ptr<code_table> table(qe_load_codetable(path.c_str()), qe_free_codetable);
    if (!table) return nullptr;
    return [table](uint16_t c) { return qef_code_mapped(qe_unicode_to_local(table.get(), c)); };
  }
  const std::vector<Range>& ranges = ranges_of(position);
  if (ranges.empty()) return nullptr;
  return [&ranges](uint16_t c) { return in_ranges(c, ranges); };
}

int reduce_to_charset(FontTable* font, int position, const std::string& codetable_dir) {
  const auto keep = charset_filter(position, codetable_dir);
  if (!keep) return 0;
  const size_t before = font->codes.size();
  font->keep_only(keep);
  return static_cast<int>(before - font->codes.size());
}

}  // namespace qe::showfont
