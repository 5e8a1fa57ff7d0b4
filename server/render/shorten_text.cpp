// Shortening with "...": the middle of paths and dotted names, else the end,
// never inside an inline code or a character cluster.
#include "server/render/shorten_text.h"

#include <cstring>
#include <string>
#include <vector>

#include "library/files/dirs.h"
#include "server/objects/lookup.h"
#include "server/text/font_cache.h"
#include "server/text/scripts.h"
#include "server/text/lists/list_model.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr int kFlagAlwaysEllipsis = 101;

// What the scan of a text found.
struct TextScan {
  int32_t length = 0;  // up to a code cut off by the end
  std::vector<int32_t> slashes;  // positions of path separators
  std::vector<int32_t> stops;    // positions of full stops
  int dot_dots = 0, quotes = 0, tabs = 0;
  // Per unit: the units to step back over a code ending just before it; and
  // for units inside a code, where the code starts (-1 elsewhere).
  std::vector<uint8_t> skip;
  std::vector<int32_t> code_start;
};

TextScan scan(const qe_wchar* text) {
  TextScan s;
  int32_t i = 0;
  auto mark_code = [&](int32_t at, int32_t units) {
    if (s.skip.empty()) {
      s.skip.assign(size_t(at + units + 1), 0);
      s.code_start.assign(size_t(at + units + 1), -1);
    }
    if (s.skip.size() < size_t(at + units + 1)) {
      s.skip.resize(size_t(at + units + 1), 0);
      s.code_start.resize(size_t(at + units + 1), -1);
    }
    s.skip[size_t(at + units)] = uint8_t(units);
    for (int32_t k = at + 1; k < at + units; ++k) s.code_start[size_t(k)] = at;
  };
  while (text[i]) {
    const qe_wchar c = text[i];
    if (c == 0xFFFF || c == 4) {
      const int32_t units = c == 0xFFFF ? 4 : 8;
      int32_t n = 1;
      while (n < units && text[i + n]) ++n;
      if (n < units) break;  // a code cut off by the end ends the text
      mark_code(i, units);
      i += units;
      continue;
    }
    if (c == u'/') {
      if (text[i + 1] == u'.' && text[i + 2] == u'.')
        ++s.dot_dots;
      else if (i == 0 || (text[i - 1] > u' ' && text[i + 1] > u' '))
        s.slashes.push_back(i);
    } else if (c == u'.') {
      if (i == 0 || text[i - 1] == u'.' || text[i + 1] == u'.' || text[i + 1] == u':')
        ++s.dot_dots;
      else
        s.stops.push_back(i);
    } else if (c == u'"') {
      ++s.quotes;
    } else if (c == u'\t') {
      ++s.tabs;
    }
    const int len = cluster_length(text + i, nullptr);
    i += len > 0 ? len : 1;
  }
  s.length = i;
  if (!s.skip.empty()) {
    s.skip.resize(size_t(i + 1), 0);
    s.code_start.resize(size_t(i + 1), -1);
  }
  return s;
}

int32_t width_of(const std::u16string& t) { return text_width(reinterpret_cast<const qe_wchar*>(t.c_str())); }

// Head + "..." + the rest from each later separator; the first that fits.
bool shorten_middle(qe_wchar* text, const TextScan& s, int32_t width) {
  const std::vector<int32_t>& seps = s.slashes.size() > 1 ? s.slashes : s.stops;
  const std::u16string whole(reinterpret_cast<const char16_t*>(text), size_t(s.length));
  const std::u16string head = whole.substr(0, size_t(seps.front()) + 1);
  for (size_t k = 1; k < seps.size(); ++k) {
    const std::u16string candidate = head + u"..." + whole.substr(size_t(seps[k]));
    // Written in place: a candidate longer than the text has no room.
    if (candidate.size() > whole.size()) continue;
    if (width_of(candidate) <= width) {
      std::memcpy(text, candidate.c_str(), (candidate.size() + 1) * sizeof(qe_wchar));
      return true;
    }
  }
  return false;
}

// The last prefix length found too wide by a binary search over the length.
int32_t fast_cut(qe_wchar* text, int32_t length, int32_t width) {
  int32_t step = qe_calculate_binary_search_size(length) / 2;
  int32_t at = step, cut = length;
  while (step > 0) {
    const int32_t n = std::min(at, length);
    const qe_wchar kept = text[n];
    text[n] = 0;
    const int32_t w = text_width(text);
    text[n] = kept;
    step /= 2;
    if (w > width) {
      cut = n;
      at = n - step;
    } else {
      at = n + step;
    }
  }
  return cut;
}

}  // namespace

int32_t shorten_text(qe_wchar* text, int32_t width) {
  if (!text || text_width(text) <= width) return 0;
  const TextScan s = scan(text);
  text[s.length] = 0;
  if ((s.slashes.size() > 1 || !s.stops.empty()) && !s.tabs && !s.dot_dots && !s.quotes &&
      shorten_middle(text, s, width))
    return 0;
  const std::u16string original(reinterpret_cast<const char16_t*>(text), size_t(s.length));
  int32_t p = s.length;
  if (text_width(text) > width + 10 * font_state().line_height) p = fast_cut(text, s.length, width);
  const bool always = test_state_flag(kFlagAlwaysEllipsis);
  for (;;) {
    if (!s.code_start.empty() && s.code_start[size_t(p)] >= 0) p = s.code_start[size_t(p)];
    while (!s.skip.empty() && p > 0 && s.skip[size_t(p)]) p -= s.skip[size_t(p)];
    if (p <= 0) {
      text[0] = 0;
      return 0;
    }
    text[p] = 0;
    if (s.length - p >= 3) {
      const bool more = original.find_first_not_of(u" ", size_t(p)) != std::u16string::npos;
      if (always || more) std::memcpy(text + p, u"...", 4 * sizeof(qe_wchar));
    }
    if (text_width(text) <= width) return 0;
    // The units after p are no longer the text's; the original ones steer the step.
    std::memcpy(text, original.c_str(), size_t(p) * sizeof(qe_wchar));
    p = cluster_start(reinterpret_cast<const qe_wchar*>(original.c_str()), p - 1);
  }
}

}  // namespace qe
