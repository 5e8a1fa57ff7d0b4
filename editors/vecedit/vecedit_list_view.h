// The element list beside the canvas: one indented 16-bit line per element
// with an icon and the element's values, the line numbers that scroll with
// it, and the status line naming the selected figure. Only the lines of
// changed elements are rebuilt and sent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

constexpr int kElementListObject = 847, kLineNumbersObject = 209, kStatusLineObject = 54;

// Pool -3 icon of an element kind.
int element_icon(int kind);
// The status text of a figure kind, empty when it has none.
const std::u16string& kind_text(int kind);
void load_kind_texts();

// What the view keeps between calls.
struct ListViewCache {
  int numbers = 0;                      // line numbers created
  bool listed = false;                  // the list was set whole once
  std::vector<vector_element> shown;    // elements last shown
  std::vector<uint32_t> context;        // the walk state each line was built in
  std::vector<std::u16string> raw;      // lines before the tree codes
  std::vector<std::u16string> lines;    // lines as sent
};
ListViewCache& list_view_cache();
void reset_list_view();

// Updates the cache's lines for the state and gives the indexes of the lines
// whose sent text changed (appended lines included).
std::vector<int> update_list_lines(const vecedit_state& state, ListViewCache& cache);
// The status line of the selection, empty without one; selected gets the index.
std::u16string status_line(const vecedit_state& state, int* selected);

void show_element_list(vecedit_state& state);

}  // namespace qe::vecedit
