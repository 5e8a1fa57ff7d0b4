#include "tools/QeTaskMgr/line_store.h"

#include <algorithm>
#include <cstring>

namespace qe::taskmgr {

const char16_t* LineStore::carve(std::u16string_view text) {
  size_t need = text.size() + 1;
  if (block_size_ - block_used_ < need) {
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.size() + 1000);
    block_size_ = std::max(kBlockUnits, need);
    blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(block_size_));
    block_used_ = 0;
  }
  char16_t* out = blocks_.back().get() + block_used_;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  block_used_ += need;
  return out;
}

void LineStore::add(std::u16string_view time, std::u16string_view server, std::u16string_view clients) {
  if (count_ % kArrayStep == 0) {
    time_.reserve(count_ + kArrayStep);
    server_.reserve(count_ + kArrayStep);
    clients_.reserve(count_ + kArrayStep);
  }
  time_.push_back(carve(time));
  server_.push_back(carve(server));
  clients_.push_back(carve(clients));
  ++count_;
}

void LineStore::clear() {
  std::vector<const char16_t*>().swap(time_);
  std::vector<const char16_t*>().swap(server_);
  std::vector<const char16_t*>().swap(clients_);
  std::vector<std::unique_ptr<char16_t[]>>().swap(blocks_);
  block_used_ = block_size_ = kBlockUnits;
  count_ = 0;
}

}  // namespace qe::taskmgr
