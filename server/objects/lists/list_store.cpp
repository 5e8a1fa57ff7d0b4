// Bulk text into list lines: lines split at LF, CR or CR LF, a line cut by the
// end of a chunk joined with the start of the next.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/objects/lists/lists.h"
#include "server/objects/lookup.h"
#include "server/objects/task_registration.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

class LineSplitter {
 public:
  LineSplitter(char16_t** lines, int32_t* index, int32_t n, int32_t* widest)
      : lines_(lines), index_(index), n_(n), widest_(widest) {}

  void feed(const char16_t* p, size_t units) {
    size_t start = 0;
    for (size_t i = 0; i < units; ++i) {
      const char16_t c = p[i];
      if (after_cr_ && c == u'\n') {
        after_cr_ = false;
        start = i + 1;
        continue;
      }
      after_cr_ = false;
      if (c != u'\n' && c != u'\r') continue;
      carry_.append(p + start, i - start);
      emit();
      after_cr_ = c == u'\r';
      start = i + 1;
    }
    carry_.append(p + start, units - start);
  }
  // The text has ended: a last line without its end still counts.
  void finish() {
    if (!carry_.empty()) emit();
  }

 private:
  void emit() {
    if (*index_ < n_) {
      char16_t* line = mem_wcsdup(carry_.c_str());
      if (line) {
        checked_free(lines_[*index_]);
        lines_[(*index_)++] = line;
        measure(line);
      }
    }
    carry_.clear();
  }
  // Only a line longer than any before can be the widest: tabs count four.
  void measure(const char16_t* line) {
    int32_t estimate = 0;
    for (const char16_t* s = line; *s; ++s) estimate += *s == u'\t' ? 4 : 1;
    if (estimate <= longest_estimate_) return;
    longest_estimate_ = estimate;
    if (widest_) *widest_ = std::max(*widest_, text_width(line));
  }

  char16_t** lines_;
  int32_t* index_;
  int32_t n_;
  int32_t* widest_;
  int32_t longest_estimate_ = 0;
  std::u16string carry_;
  bool after_cr_ = false;
};

}  // namespace

bool store_list_texts(char16_t** lines, int32_t* index, int32_t n, const char16_t* text, int32_t* widest) {
  const int32_t first = *index;
  LineSplitter split(lines, index, n, widest);
  bool ok = true;
  if (text) {
    split.feed(text, wlen(text));
  } else {
    std::vector<char16_t> units;
    ok = receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
      if (items < 0 || size_t(items) * 2 > room) return false;
      units.resize(size_t(items));
      if (items > 0) std::memcpy(units.data(), chunk, size_t(items) * 2);  // an empty chunk may come without data
      // A terminator inside the chunk ends its text.
      size_t used = 0;
      while (used < units.size() && units[used]) ++used;
      split.feed(units.data(), used);
      return true;
    });
  }
  split.finish();
  if (*index == first && first < n) {
    checked_free(lines[first]);
    lines[first] = nullptr;
  }
  return ok;
}

}  // namespace qe
