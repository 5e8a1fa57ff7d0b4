// The Bengali layout's characters for keys whose text arrives as '?'.
#include <cstdint>
#include <iterator>

#include "server/win32/keyboard.h"

namespace qe {
namespace {

struct Entry {
  uint8_t scan;
  uint16_t ch;
};

constexpr Entry kPlain[] = {
    {2, 0x31},   {3, 0x32},   {4, 0x33},   {5, 0x34},   {6, 0x35},   {7, 0x36},   {8, 0x37},   {9, 0x38},
    {10, 0x39},  {11, 0x30},  {12, 0x2D},  {13, 0x9C3}, {16, 0x9CC}, {17, 0x9C8}, {18, 0x9BE}, {19, 0x9C0},
    {20, 0x9C2}, {21, 0x9AC}, {22, 0x9B9}, {23, 0x997}, {24, 0x9A6}, {25, 0x99C}, {26, 0x9A1}, {27, 0x9BC},
    {30, 0x9CB}, {31, 0x9C7}, {32, 0x9CD}, {33, 0x9BF}, {34, 0x9C1}, {35, 0x9AA}, {36, 0x9B0}, {37, 0x995},
    {38, 0x9A4}, {39, 0x99A}, {40, 0x99F}, {41, 0x5C},  {45, 0x982}, {46, 0x9AE}, {47, 0x9A8}, {48, 0x9AC},
    {49, 0x9B2}, {50, 0x9B8}, {51, 0x2C},  {52, 0x2E},  {53, 0x9AF}};
constexpr Entry kShift[] = {
    {10, 0x28},  {11, 0x29},  {12, 0x983}, {13, 0x98B}, {16, 0x994}, {17, 0x990}, {18, 0x986}, {19, 0x988},
    {20, 0x98A}, {21, 0x9AD}, {22, 0x999}, {23, 0x998}, {24, 0x9A7}, {25, 0x99D}, {26, 0x9A2}, {27, 0x99E},
    {30, 0x993}, {31, 0x98F}, {32, 0x985}, {33, 0x987}, {34, 0x989}, {35, 0x9AB}, {37, 0x996}, {38, 0x9A5},
    {39, 0x99B}, {40, 0x9A0}, {45, 0x981}, {46, 0x9A3}, {50, 0x9B6}, {51, 0x9B7}, {52, 0x7B},  {53, 0x9DF}};
constexpr Entry kAltGr[] = {{2, 0x9E7},  {3, 0x9E8},  {4, 0x9E9},  {5, 0x9EA},  {6, 0x9EB},  {7, 0x9EC},  {8, 0x9ED},
                            {9, 0x9EE},  {10, 0x9EF}, {11, 0x9E6}, {13, 0x9E2}, {16, 0x9D7}, {19, 0x9E3}, {26, 0x9DC},
                            {29, 0x9F4}, {30, 0x9F6}, {31, 0x9F8}, {32, 0x9E2}, {35, 0x9F0}};
constexpr Entry kAltGrShift[] = {{13, 0x9E0}, {19, 0x9E1}, {26, 0x9DD}, {30, 0x9F5},
                                 {31, 0x9F7}, {32, 0x9F9}, {33, 0x98C}, {36, 0x9F1}};

// Shifted scan codes 4..9 give a sequence, one character per '?' of the key.
constexpr uint16_t kSequences[6][3] = {{0x9CD, 0x9B0, 0x9B0}, {0x9B0, 0x9CD, 0x9CD}, {0x99C, 0x9CD, 0x9B0},
                                       {0x9A4, 0x9CD, 0x9B7}, {0x995, 0x9CD, 0x9B0}, {0x9B6, 0x9CD, 0x9B0}};

template <size_t N>
int32_t look_up(const Entry (&table)[N], uint32_t scan) {
  for (const Entry& e : table)
    if (e.scan == scan) return e.ch;
  return 0;
}

}  // namespace

int32_t bengali_key_char() {
  const KeyboardState& k = keyboard_state();
  const bool shifted = k.shift != k.capital;
  const uint32_t scan = k.scan;
  if (scan == 0) return 0;
  if (k.right_alt) return shifted ? look_up(kAltGrShift, scan) : look_up(kAltGr, scan);
  if (shifted && scan >= 4 && scan <= 9) {
    const int32_t c = k.question_marks < 2 ? k.question_marks : 2;
    return kSequences[scan - 4][c];
  }
  return shifted ? look_up(kShift, scan) : look_up(kPlain, scan);
}

}  // namespace qe
