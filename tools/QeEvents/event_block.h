// One reported event as the rows the monitor appends to its list.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "event_names.h"
#include "transport/api_area.h"

namespace qe {

constexpr int kRowUnits = 100;  // longer rows are cut

// What a block needs from outside: the task table and the server's names.
struct BlockContext {
  const task_entry* tasks = nullptr;
  int task_count = 0;
  std::function<uint32_t(const Qe_event&, int rsc, int tree, int value, char* name)> name =
      event_code_name;
  std::function<std::u16string(int rsc)> rsc_file;      // "" when unknown
  std::function<int(int task)> icon_number;             // -1 for none
  std::function<std::u16string(int icon)> icon_inline;  // the inline icon sequence
  std::u16string control;                               // the inline control sequence
};

// The rows for `event`, received by task `task` (an index of the table); the
// last row is empty.
std::vector<std::u16string> build_block(const Qe_event& event, int task, bool all_fields,
                                        const BlockContext& context);

// A task's name or icon name, read within its entry (at most 64 units).
std::u16string entry_text(const task_entry& entry, int unit_offset);

}  // namespace qe
