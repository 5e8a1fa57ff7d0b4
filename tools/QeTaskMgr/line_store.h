// The decoded lines: three columns of 16-bit texts (time, server, clients)
// carved from large blocks, so a long recording costs no allocation per line.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace qe::taskmgr {

class LineStore {
 public:
  static constexpr size_t kArrayStep = 65536;
  static constexpr size_t kBlockUnits = 10000;

  // Appends one line; the cells are copied (each zero-ended).
  void add(std::u16string_view time, std::u16string_view server, std::u16string_view clients);
  void clear();

  size_t count() const { return count_; }
  const char16_t* time(size_t line) const { return time_[line]; }
  const char16_t* server(size_t line) const { return server_[line]; }
  const char16_t* clients(size_t line) const { return clients_[line]; }
  // The columns as arrays of line pointers, for handing to the lists.
  const char16_t* const* time_column() const { return time_.data(); }
  const char16_t* const* server_column() const { return server_.data(); }
  const char16_t* const* client_column() const { return clients_.data(); }
  size_t block_count() const { return blocks_.size(); }

 private:
  const char16_t* carve(std::u16string_view text);

  std::vector<const char16_t*> time_, server_, clients_;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  size_t block_used_ = kBlockUnits;
  size_t block_size_ = kBlockUnits;
  size_t count_ = 0;
};

}  // namespace qe::taskmgr
