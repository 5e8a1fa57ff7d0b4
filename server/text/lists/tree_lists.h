// Tree lists: lines led by prefix codes, one per level, whose last code shows
// the line's connector and, for a node, its box.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/object.h"

namespace qe {

// Prefix codes.
inline constexpr char16_t kTreeEmpty = 16, kTreeVertical = 17, kTreeBranch = 18, kTreeBranchPlus = 19,
                          kTreeBranchMinus = 20, kTreeLast = 21, kTreeLastPlus = 22, kTreeLastMinus = 23,
                          kTreePlus = 154, kTreeMinus = 155;

int32_t tree_prefix_length(const char16_t* text);
// The prefix length of a collapsed / expanded node, else -1.
int32_t tree_node_collapsed(const char16_t* text);
int32_t tree_node_expanded(const char16_t* text);

// Lines whose prefixes the last normalisation changed, one bit per line.
std::vector<uint8_t>& tree_changed_lines();
// Makes the connectors of all lines agree with their neighbours.
void list_fix_tree_lines(obj_rec* list);
// Opens the collapsed ancestors of a line; the topmost one opened, the line
// itself when none was, -1 for a line outside the list.
int32_t list_expand_to_line(obj_rec* list, int32_t line);

}  // namespace qe
