#include "link/frames/answered_commands.h"

namespace qe::link {
namespace {

constexpr uint8_t kAnswered[] = {
    1,   2,   3,   4,   11,  13,  14,  16,  18,  20,  22,  23,  25,  26,  27,  29,  30,  33,  43,  45,  49,
    58,  60,  62,  63,  65,  66,  68,  69,  70,  72,  75,  81,  82,  87,  88,  89,  90,  91,  95,  96,  100,
    101, 103, 105, 107, 109, 111, 115, 118, 125, 127, 129, 131, 133, 136, 137, 138, 140, 143, 147, 148, 149,
    160, 164, 169, 174, 175, 176, 180, 181, 182, 184, 187, 192, 195, 196, 203, 204, 205, 207, 211, 214, 219,
    220, 222, 223, 224, 225, 226, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 249, 251, 253, 254};
static_assert(sizeof kAnswered == 105);

constexpr std::array<uint8_t, 32> make_set() {
  std::array<uint8_t, 32> set{};
  for (uint8_t n : kAnswered) set[n / 8] |= uint8_t(1u << (n % 8));
  return set;
}

}  // namespace

const std::array<uint8_t, 32> answered_command_set = make_set();

int linkc_command_awaits_answer(int32_t n) {
  if (n < 0 || n > 255) return 0;
  return (answered_command_set[size_t(n) / 8] >> (n % 8)) & 1;
}

}  // namespace qe::link
