// The lines of one of the monitor's lists, read from its resource.
#pragma once

#include <string>
#include <vector>

#include "library/Sarvint9.h"

namespace qe::test {

inline std::vector<std::u16string> monitor_list_lines(int resource, int list) {
  const int own = qe_rs_name();
  qe__rs_change(resource);
  std::vector<std::u16string> lines;
  int count = 0;
  qe_wchar** texts = qe_get_textlistW(0, list, &count);
  for (int i = 0; texts && i < count; ++i) lines.emplace_back(texts[i] ? texts[i] : u"");
  if (texts) qe_free_list(texts, count);
  qe__rs_change(own);
  return lines;
}

}  // namespace qe::test
