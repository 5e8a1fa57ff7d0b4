// Task icons put once into icon pool -3: tasks of one name with equal icons
// share a pool entry; the entry's icon field tells when a task's icon changed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "transport/api_area.h"

namespace qe {

class IconCache {
 public:
  // The pool number of task `index`'s icon, -1 when it has none.
  int number(const task_entry& entry, int index);

 private:
  struct Entry {
    std::u16string name;  // the whole task name
    std::vector<uint8_t> image;
    int32_t key;          // the entry's icon field when fetched
    int pool;
  };
  std::vector<Entry> entries_;
};

}  // namespace qe
