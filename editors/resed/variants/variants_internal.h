// What the variants' files share: the type list of a resource and its
// windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe::resed {

// Every record of the current resource: type and number, each window's
// record first (type 13, or above 98 for dialogs and pool trees) and its
// end record (type 12) last.
struct TypeList {
  std::vector<int16_t> types, numbers;
  // The index of window `tree`'s record, -1 without it.
  int head_of(int tree) const;
  // The index of (type, number) between the record at `head` and its end
  // record, -1 without it.
  int find_in(int head, int type, int number) const;
};
constexpr int16_t kWindowRecord = 13, kEndRecord = 12;
inline bool is_window_record(int16_t type) { return type == kWindowRecord || type > 98; }

TypeList type_list_read();
// The tree names of the current resource, by tree number.
std::vector<std::string> tree_names_read();

}  // namespace qe::resed
