#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "editors/treeed/dialogs/help_lines.h"

namespace qe::treeed {
namespace {

struct Named {
  int number;
  const char* name;
};

// The palette's names; 136 keeps its established spelling "VISLETBLUE_10",
// which help lines already shown to users carry.
constexpr Named kNames[] = {
    {0, "BLACK"}, {1, "RED_40"}, {2, "GREEN_40"}, {3, "YELLOW_40"}, {4, "BLUE_40"}, {5, "MAGENTA_40"},
    {6, "CYAN_40"}, {7, "GREY_50"}, {9, "RED_60"}, {10, "GREEN_60"}, {11, "YELLOW_70"}, {12, "BLUE_50"},
    {13, "MAGENTA_60"}, {14, "CYAN_60"}, {15, "WHITE"}, {16, "RED_20"}, {17, "GREEN_20"}, {18, "YELLOW_20"},
    {19, "BLUE_20"}, {20, "MAGENTA_20"}, {21, "CYAN_20"}, {22, "RED_80"}, {23, "GREEN_80"}, {24, "YELLOW_80"},
    {25, "BLUE_80"}, {26, "MAGENTA_80"}, {27, "CYAN_80"}, {28, "ORANGE_50"}, {29, "ORANGE_80"},
    {30, "ORANGE_40"}, {31, "ORANGE_20"}, {32, "GREY_90"}, {33, "GREY_30"}, {34, "GREY_95"}, {36, "RED_95"},
    {37, "GREEN_95"}, {38, "YELLOW_95"}, {39, "BLUE_95"}, {40, "MAGENTA_95"}, {41, "CYAN_95"},
    {42, "ORANGE_95"}, {43, "RED_90"}, {44, "GREEN_90"}, {45, "YELLOW_90"}, {46, "BLUE_90"},
    {47, "MAGENTA_90"}, {48, "CYAN_90"}, {49, "RED_70"}, {50, "GREEN_70"}, {51, "YELLOW_50"}, {52, "BLUE_70"},
    {53, "MAGENTA_70"}, {54, "CYAN_70"}, {55, "RED_30"}, {56, "GREEN_30"}, {57, "YELLOW_30"}, {58, "BLUE_30"},
    {59, "MAGENTA_30"}, {60, "CYAN_30"}, {61, "GREY_20"}, {62, "GREY_40"}, {63, "GREY_60"}, {64, "GREY_70"},
    {65, "GREY_80"}, {66, "ORANGE_30"}, {67, "ORANGE_70"}, {68, "ORANGE_90"}, {69, "SKYBLUE_20"},
    {70, "SKYBLUE_30"}, {71, "SKYBLUE_40"}, {72, "SKYBLUE_50"}, {73, "SKYBLUE_60"}, {74, "SKYBLUE_70"},
    {75, "SKYBLUE_80"}, {76, "SKYBLUE_90"}, {81, "RED_50"}, {82, "GREEN_50"}, {83, "YELLOW_60"},
    {84, "BLUE_60"}, {85, "MAGENTA_50"}, {86, "CYAN_50"}, {87, "ORANGE_60"}, {88, "SKYBLUE_95"},
    {89, "SPRINGGREEN_20"}, {90, "SPRINGGREEN_30"}, {91, "SPRINGGREEN_40"}, {92, "SPRINGGREEN_50"},
    {93, "SPRINGGREEN_60"}, {94, "SPRINGGREEN_70"}, {95, "SPRINGGREEN_80"}, {96, "SPRINGGREEN_90"},
    {97, "SPRINGGREEN_95"}, {98, "YELLOWGREEN_20"}, {99, "YELLOWGREEN_30"}, {100, "YELLOWGREEN_40"},
    {101, "YELLOWGREEN_50"}, {102, "YELLOWGREEN_60"}, {103, "YELLOWGREEN_70"}, {104, "YELLOWGREEN_80"},
    {105, "YELLOWGREEN_90"}, {106, "YELLOWGREEN_95"}, {107, "VIOLETRED_20"}, {108, "VIOLETRED_30"},
    {109, "VIOLETRED_40"}, {110, "VIOLETRED_50"}, {111, "VIOLETRED_60"}, {112, "VIOLETRED_70"},
    {113, "VIOLETRED_80"}, {114, "VIOLETRED_90"}, {115, "VIOLETRED_95"}, {116, "VIOLETBLUE_20"},
    {117, "VIOLETBLUE_30"}, {118, "VIOLETBLUE_40"}, {119, "VIOLETBLUE_50"}, {120, "VIOLETBLUE_60"},
    {121, "VIOLETBLUE_70"}, {122, "VIOLETBLUE_80"}, {123, "VIOLETBLUE_90"}, {124, "VIOLETBLUE_95"},
    {125, "RED_10"}, {126, "GREEN_10"}, {127, "BLUE_10"}, {128, "SKYBLUE_10"}, {129, "CYAN_10"},
    {130, "MAGENTA_10"}, {131, "ORANGE_10"}, {132, "YELLOW_10"}, {133, "SPRINGGREEN_10"},
    {134, "YELLOWGREEN_10"}, {135, "VIOLETRED_10"}, {136, "VISLETBLUE_10"}, {137, "GREY_10"},
    {254, "TRANSPARENT_COLOR"}, {255, "DEFAULT_COLOR"}};

constexpr std::array<const char*, 256> by_number() {
  std::array<const char*, 256> t{};
  for (const Named& n : kNames) t[static_cast<size_t>(n.number)] = n.name;
  return t;
}
constexpr auto kByNumber = by_number();

}  // namespace

const char* colour_name(int32_t colour) {
  static char buffer[40];
  const char* name = kByNumber[static_cast<size_t>(colour & 0xFF)];
  if (name) std::snprintf(buffer, sizeof buffer, "QE_%s", name);
  else buffer[0] = 0;
  return buffer;
}

}  // namespace qe::treeed
