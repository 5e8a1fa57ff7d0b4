// What the variants' files share: the type list of a resource and its
// windows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editors/resed/resed_state.h"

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

// Lists and selection boxes (7, 8), combo boxes (34) and registers (35).
bool is_list_type(int type);
// Whether an edit text (3) or combo box (34) has another template or
// character classes in the variant.
bool edit_formats_differ(int master, int variant, int tree, int object, int type);
// The variant's lines when it has as many as the master, else the master's;
// true when their lengths or positions differ.
bool merge_list_contents(int master, int variant, int merged, int tree, int object, int type,
                         uint32_t variant_attr);
// Objects lying on the register take its own place (current resource).
void register_hand_over(int tree, int register_object, const std::vector<int16_t>& objects);

}  // namespace qe::resed
