// Wildcard compare of names against file-list patterns.
#include <cstring>
#include <string>

#include "library/text/text_internal.h"

namespace {

constexpr int kMatch = 0;
constexpr int kNoMatch = -1;

bool is_wild(qe_wchar u) { return u == '*' || u == '?'; }

bool equal_units(const qe_wchar* a, const qe_wchar* b, int n) {
  return std::memcmp(a, b, sizeof(qe_wchar) * static_cast<size_t>(n)) == 0;
}

}  // namespace

extern "C" {

QE_API int _cmpnamW(const qe_wchar* name, const qe_wchar* pattern, int count) {
  if (!name || !pattern || count <= 0 || unicode_len(pattern) < count) return kNoMatch;
  const int name_len = unicode_len(name);
  if (name_len < count) {
    int wild = 0;
    for (const qe_wchar* p = pattern; *p; ++p) wild += is_wild(*p);
    if (name_len < count - wild) return kNoMatch;
  }
  int i = 0, j = 0;
  while (i < count) {
    if (pattern[i] != '*') {
      // A literal or "?" takes one character; an empty name has none to give.
      if (j >= name_len || (pattern[i] != '?' && pattern[i] != name[j])) return kNoMatch;
      ++i;
      ++j;
      if (j == name_len) return kMatch;  // whatever pattern remains
      continue;
    }
    // "*": following wildcards fold into it, "?" included.
    while (i < count && is_wild(pattern[i])) ++i;
    if (i == count) return kMatch;
    int run_end = i;
    while (run_end < count && !is_wild(pattern[run_end])) ++run_end;
    const int run = run_end - i;
    if (run_end == count) {
      // The last run must end the name.
      return name_len >= run && equal_units(name + name_len - run, pattern + i, run) ? kMatch : kNoMatch;
    }
    int at = j;
    while (at + run <= name_len && !equal_units(name + at, pattern + i, run)) ++at;
    if (at + run > name_len) return kNoMatch;
    j = at + run;  // behind the first occurrence, without backtracking
    if (j == name_len) return kMatch;
    i = run_end;
  }
  return kNoMatch;  // pattern used up while the name goes on
}

QE_API int _cmpnam(const char* name, const char* pattern, int count) {
  if (!name || !pattern) return kNoMatch;
  std::u16string wide_name(std::strlen(name) + 1, u'\0');
  std::u16string wide_pattern(std::strlen(pattern) + 1, u'\0');
  ansi_to_unicode(name, wide_name.data());
  ansi_to_unicode(pattern, wide_pattern.data());
  return _cmpnamW(wide_name.c_str(), wide_pattern.c_str(), count);
}

}  // extern "C"
