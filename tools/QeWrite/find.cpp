#include "tools/QeWrite/find.h"

#include <algorithm>

namespace qe::write {
namespace {

constexpr size_t npos = TextView::npos;

bool at_text(TextView line, size_t i, TextView text) { return line.compare(i, text.size(), text) == 0; }

bool skips_literals(TextView opening) {
  return !opening.empty() && TextView(u"{[(}])").find(opening[0]) != npos;
}

// The scan of one line for a counted partner; `in_comment` carries a "/*"
// across lines.
struct PartnerScan {
  TextView opening, text;
  bool nesting, skip;
  int openings = 0, matches = 0;
  bool in_comment = false;

  size_t forward(TextView line, size_t i) {
    if (in_comment) {
      const size_t end = line.find(u"*/", i);
      if (end == npos) return npos;
      in_comment = false;
      i = end + 2;
    }
    while (i < line.size()) {
      if (skip && at_text(line, i, u"/*")) {
        const size_t end = line.find(u"*/", i + 2);
        if (end == npos) {
          in_comment = true;
          return npos;
        }
        i = end + 2;
      } else if (skip && line[i] == u'"') {
        i = string_end(line, i);
      } else if (skip && line[i] == u'\'' && i + 2 < line.size() && line[i + 2] == u'\'') {
        i += 3;
      } else if (nesting && !opening.empty() && at_text(line, i, opening)) {
        ++openings;
        i += opening.size();
      } else if (at_text(line, i, text)) {
        if (!nesting || ++matches == openings) return i;
        i += text.size();
      } else {
        ++i;
      }
    }
    return npos;
  }

  // Backward from `i` down to 0; no skipping.
  size_t backward(TextView line, size_t i) {
    for (size_t k = i + 1; k-- > 0;) {
      if (nesting && !opening.empty() && at_text(line, k, opening)) {
        ++openings;
      } else if (at_text(line, k, text)) {
        if (!nesting || ++matches == openings) return k;
      }
    }
    return npos;
  }

  static size_t string_end(TextView line, size_t open) {
    for (size_t k = open + 1; k < line.size(); ++k)
      if (line[k] == u'"' && line[k - 1] != u'\\') return k + 1;
    return line.size();
  }
};

}  // namespace

Text search_lower(TextView text) {
  Text out(text);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

int find_in_table(const LineTable& t, Position& at, TextView opening, TextView text, bool nesting, int direction,
                  bool case_sensitive) {
  const bool back = direction < 0;
  const Text lowered_text = case_sensitive ? Text(text) : search_lower(text);
  const Text lowered_opening = case_sensitive ? Text(opening) : search_lower(opening);
  PartnerScan scan{lowered_opening, lowered_text, nesting && !opening.empty(), !back && skips_literals(opening)};
  if (!text.empty() && at.line >= 0) {
    for (int32_t l = at.line; l >= 0 && l < t.count; l += back ? -1 : 1) {
      const Text line = case_sensitive ? Text(line_at(t, l)) : search_lower(line_at(t, l));
      size_t hit = npos;
      if (!back) {
        const size_t from = l == at.line ? size_t(std::max(at.column, 0)) : 0;
        if (from <= line.size()) hit = scan.forward(line, from);
      } else if (l != at.line) {
        if (!line.empty()) hit = scan.backward(line, line.size() - 1);
      } else if (int64_t from = int64_t(at.column) - int64_t(text.size()) - 1; from >= 0 && !line.empty()) {
        hit = scan.backward(line, size_t(std::min<int64_t>(from, int64_t(line.size()) - 1)));
      }
      if (hit != npos) {
        at = {l, int32_t(hit + text.size())};
        return 1;
      }
    }
  }
  at = {back ? 0 : t.count, 0};
  return 0;
}

}  // namespace qe::write
