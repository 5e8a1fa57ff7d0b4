// Joining a piece (a segment's offset points, a curve's offsets or an end shape) onto one
// side chain of a wide line's outline.
#pragma once
#include <cstdint>
#include <vector>

#include "server/vector/path_point.h"

namespace qe {

// Join modes: straight after straight 0, straight after a curve 1, curve after straight 2,
// curve after curve 3; bit 8 marks an end piece.
inline constexpr int kJoinEndPiece = 8;

// Appends the piece with the join of the corner (turn in 1/1000 degree, side kSideLeft or
// kSideRight; 0 for arrow and diamond pieces, which are cut in where they cross the chain).
// Returns the change of the chain's length.
int32_t join_piece(std::vector<path_point>& chain, const path_point* piece, int32_t count, int mode,
                   uint32_t join_style, int32_t turn, uint32_t side, int32_t width);
// Joins the piece where it crosses the chain (mitre where their edge lines meet ahead of
// both), else appends it whole.
void merge_piece(std::vector<path_point>& chain, const path_point* piece, int32_t count, int mode);

}  // namespace qe
