// Reading and looking up unidata.txt.
#include "tools/QeShowFont/unicode_names.h"

#include <algorithm>
#include <cctype>

namespace qe::showfont {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

void UnicodeNames::parse(std::string_view text) {
  entries_.clear();
  abbreviations_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    if (line.size() >= 3 && line[2] == ':') {
      if (abbreviations_.size() >= kMaxAbbreviations) continue;
      std::string expansion(line.size() > 4 ? line.substr(4) : std::string_view{});
      if (!expansion.empty() && expansion.back() == '"') expansion.pop_back();
      abbreviations_.push_back({std::string(line.substr(0, 2)), std::move(expansion)});
      continue;
    }
    if (entries_.size() >= kMaxEntries || line.size() < 4) continue;
    int code = 0;
    for (int i = 0; i < 4 && code >= 0; ++i) {
      const int d = hex_digit(line[static_cast<size_t>(i)]);
      code = d < 0 ? -1 : code * 16 + d;
    }
    // The lookup is a binary search: a line out of order or unreadable is left out.
    if (code < 0 || (!entries_.empty() && entries_.back().code >= code)) continue;
    std::string_view name = line.substr(4);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    entries_.push_back({static_cast<uint16_t>(code), std::string(name)});
  }
}

std::string UnicodeNames::name(uint32_t code) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), code,
                                   [](const Entry& e, uint32_t c) { return e.code < c; });
  if (it == entries_.end() || it->code != code) return {};
  std::string out;
  const std::string& raw = it->name;
  for (size_t i = 0; i < raw.size();) {
    const Abbreviation* hit = nullptr;
    if (i + 1 < raw.size())
      for (const Abbreviation& a : abbreviations_)
        if (raw.compare(i, 2, a.key) == 0) {
          hit = &a;
          break;
        }
    if (hit) {
      out += hit->expansion;
      i += 2;
    } else {
      out += raw[i++];
    }
  }
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

}  // namespace qe::showfont
