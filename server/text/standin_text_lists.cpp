// Stand-in until text lists come: the start of a cluster is one unit back,
// over combining marks.
#include "server/text/standin_text_lists.h"

#include "server/text/scripts.h"

namespace qe {

int32_t cluster_start(const qe_wchar* text, int32_t position) {
  if (!text || position <= 0) return 0;
  while (position > 0 && is_combining_char(text[position])) --position;
  return position;
}

}  // namespace qe
