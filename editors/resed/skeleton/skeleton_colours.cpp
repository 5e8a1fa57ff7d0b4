// The grid colours a generated set_ function can name: the colour numbers of
// tree 12's palette and their constants.
#include <array>
#include <string_view>

#include "editors/resed/skeleton/skeleton_templates.h"

namespace qe::resed::skeleton {
namespace {

// Names by colour number; "" where the API has no constant.
constexpr std::array<std::string_view, 125> kNames = {
    "BLACK", "RED_40", "GREEN_40", "YELLOW_40", "BLUE_40", "MAGENTA_40", "CYAN_40", "GREY_50", "",
    "RED_60", "GREEN_60", "YELLOW_70", "BLUE_50", "MAGENTA_60", "CYAN_60", "WHITE",
    "RED_20", "GREEN_20", "YELLOW_20", "BLUE_20", "MAGENTA_20", "CYAN_20",
    "RED_80", "GREEN_80", "YELLOW_80", "BLUE_80", "MAGENTA_80", "CYAN_80",
    "ORANGE_50", "ORANGE_80", "ORANGE_40", "ORANGE_20", "GREY_90", "GREY_30", "GREY_95", "",
    "RED_95", "GREEN_95", "YELLOW_95", "BLUE_95", "MAGENTA_95", "CYAN_95", "ORANGE_95",
    "RED_90", "GREEN_90", "YELLOW_90", "BLUE_90", "MAGENTA_90", "CYAN_90",
    "RED_70", "GREEN_70", "YELLOW_50", "BLUE_70", "MAGENTA_70", "CYAN_70",
    "RED_30", "GREEN_30", "YELLOW_30", "BLUE_30", "MAGENTA_30", "CYAN_30",
    "GREY_20", "GREY_40", "GREY_60", "GREY_70", "GREY_80", "ORANGE_30", "ORANGE_70", "ORANGE_90",
    "SKYBLUE_20", "SKYBLUE_30", "SKYBLUE_40", "SKYBLUE_50", "SKYBLUE_60", "SKYBLUE_70", "SKYBLUE_80",
    "SKYBLUE_90", "", "", "", "",
    "RED_50", "GREEN_50", "YELLOW_60", "BLUE_60", "MAGENTA_50", "CYAN_50", "ORANGE_60", "SKYBLUE_95",
    "SPRINGGREEN_20", "SPRINGGREEN_30", "SPRINGGREEN_40", "SPRINGGREEN_50", "SPRINGGREEN_60",
    "SPRINGGREEN_70", "SPRINGGREEN_80", "SPRINGGREEN_90", "SPRINGGREEN_95",
    "YELLOWGREEN_20", "YELLOWGREEN_30", "YELLOWGREEN_40", "YELLOWGREEN_50", "YELLOWGREEN_60",
    "YELLOWGREEN_70", "YELLOWGREEN_80", "YELLOWGREEN_90", "YELLOWGREEN_95",
    "VIOLETRED_20", "VIOLETRED_30", "VIOLETRED_40", "VIOLETRED_50", "VIOLETRED_60", "VIOLETRED_70",
    "VIOLETRED_80", "VIOLETRED_90", "VIOLETRED_95",
    "VIOLETBLUE_20", "VIOLETBLUE_30", "VIOLETBLUE_40", "VIOLETBLUE_50", "VIOLETBLUE_60",
    "VIOLETBLUE_70", "VIOLETBLUE_80", "VIOLETBLUE_90", "VIOLETBLUE_95",
};

}  // namespace

const int kGridPalette[32] = {20, 5, 13, 26, 21, 6, 14, 27, 31, 30, 28, 29, 0, 7, 8, 15,
                              16, 1, 9, 22, 17, 2, 10, 23, 18, 3, 11, 24, 19, 4, 12, 25};

std::string colour_constant(int colour) {
  if (colour < 0 || colour >= int(kNames.size()) || kNames[size_t(colour)].empty()) return {};
  return "QE_" + std::string(kNames[size_t(colour)]);
}

}  // namespace qe::resed::skeleton
