// Stand-in of store_list_texts until the text-list contents exist: lines from
// a server text or the request's chunks, without the width tracking.
#include <algorithm>
#include <string>

#include "server/objects/lists/list_store.h"
#include "server/objects/lookup.h"
#include "server/objects/task_registration.h"

namespace qe {
namespace {

class LineSink {
 public:
  LineSink(char16_t** lines, int32_t* index, int32_t n) : lines_(lines), index_(index), end_(*index + n) {}
  void feed(const char16_t* p, size_t units) {
    for (size_t i = 0; i < units; ++i) {
      const char16_t c = p[i];
      if (c == u'\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == u'\r';
      if (c == u'\r' || c == u'\n') {
        store();
        continue;
      }
      line_.push_back(c);
      open_ = true;
    }
  }
  void finish() {
    if (open_) store();
  }

 private:
  void store() {
    if (*index_ < end_) {
      char16_t* copy = mem_wcsdup(line_.c_str());
      checked_free(lines_[*index_]);
      lines_[*index_] = copy;
      ++*index_;
    }
    line_.clear();
    open_ = false;
  }
  char16_t** lines_;
  int32_t* index_;
  int32_t end_;
  std::u16string line_;
  bool open_ = false;
  bool after_cr_ = false;
};

}  // namespace

int32_t store_list_texts(char16_t** lines, int32_t* index, const char16_t* text, int32_t length, int32_t n) {
  LineSink sink(lines, index, n);
  if (text) {
    sink.feed(text, length > 0 ? size_t(length) : 0);
    sink.finish();
    return 1;
  }
  const bool ok = receive_chunked_phase(true, [&](const uint8_t* chunk, int32_t items, size_t room) {
    const size_t units = items > 0 ? std::min(size_t(items), room / 2) : 0;
    std::u16string buffer(units, u'\0');
    for (size_t i = 0; i < units; ++i) buffer[i] = char16_t(chunk[2 * i] | chunk[2 * i + 1] << 8);
    sink.feed(buffer.data(), units);
    return true;
  });
  sink.finish();
  return ok ? 1 : -1;
}

}  // namespace qe
