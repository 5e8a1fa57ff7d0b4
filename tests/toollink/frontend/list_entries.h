// The texts and values of a choice list, read back from the server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "library/Sarvint9.h"
#include "library/core/heap.h"
#include "library/objects/choices.h"

namespace qe::test {

using Entries = std::vector<std::pair<std::string, int32_t>>;

inline Entries list_entries(int tree, int object) {
  Entries out;
  char** texts = nullptr;
  int32_t* values = nullptr;
  int count = 0;
  if (qe_get_para_objA(tree, object, &texts, &values, &count, nullptr) == -1) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(texts[i], values[i]);
  qe_free_list(texts, count);
  qe_free(values);
  return out;
}

}  // namespace qe::test
