// The line style word of wide lines: join style in bits 8..11, the end at the last point
// in bits 12..19 and the end at the first point in bits 20..27 (one digit each).
#pragma once
#include <cstdint>

namespace qe {

inline constexpr uint32_t kJoinMask = 0xf00, kJoinRound = 0x100, kJoinMitreLimited = 0x300, kJoinMitre = 0;
inline constexpr uint32_t kLastEndMask = 0xff000, kFirstEndMask = 0xff00000;

// End digits.
inline constexpr int kEndPlain = 2, kEndRound = 1, kEndSquare = 4, kEndCircle = 5, kEndArrow = 6,
                     kEndNotched = 7, kEndOpenArrow = 8, kEndDiamond = 9;

// Side bits of an end or join step: the left or the right half; an end built for its side only.
inline constexpr uint32_t kSideLeft = 0x4, kSideRight = 0x8, kSideOnly = 0x200;

inline int last_end(uint32_t style) { return int((style & kLastEndMask) >> 12); }
inline int first_end(uint32_t style) { return int((style & kFirstEndMask) >> 20); }

// 1 when either end is an arrow (6, 7 or 8).
inline int is_arrow_end(uint32_t style) {
  auto arrow = [](int e) { return e >= kEndArrow && e <= kEndOpenArrow; };
  return arrow(last_end(style)) || arrow(first_end(style)) ? 1 : 0;
}

}  // namespace qe
