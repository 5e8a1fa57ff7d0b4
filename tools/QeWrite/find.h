// Finding a text in the editor's line table, and bracket matching.
#ifndef QE_TOOLS_QEWRITE_FIND_H
#define QE_TOOLS_QEWRITE_FIND_H

#include "tools/QeWrite/line_table.h"

namespace qe::write {

// Searches `text` from `at` (direction 1 forward, -1 backward). With `nesting`
// the occurrences of `opening` are counted and the partner whose count matches
// is taken; an opening bracket also skips comments and literals going forward.
// Found: 1 and `at` just behind the match. Not found: 0 and `at` at column 0 of
// line count (forward) or 0 (backward).
int find_in_table(const LineTable& t, Position& at, TextView opening, TextView text, bool nesting, int direction,
                  bool case_sensitive);

// Characters below 0xFF lower-cased the way the search compares them.
[[nodiscard]] Text search_lower(TextView text);

}  // namespace qe::write

#endif
