#include <sys/utsname.h>

#include "platform/version_profile.h"

namespace qe::platform {

VersionProfile version_profile() { return {}; }

bool flat_menus(int depth) { return depth >= 16; }

bool system_color(int index, Rgb* out) {
  struct Entry {
    int index;
    Rgb rgb;
  };
  // A Windows 10 desktop with its default scheme.
  static constexpr Entry kColors[] = {
      {0, {200, 200, 200}},  {1, {0, 0, 0}},        {2, {153, 180, 209}},  {3, {191, 205, 219}},
      {4, {240, 240, 240}},  {5, {255, 255, 255}},  {7, {0, 0, 0}},        {9, {0, 0, 0}},
      {10, {180, 180, 180}}, {11, {244, 247, 252}}, {13, {0, 120, 215}},   {14, {255, 255, 255}},
      {15, {240, 240, 240}}, {16, {160, 160, 160}}, {19, {0, 0, 0}},       {20, {255, 255, 255}},
      {21, {105, 105, 105}}, {22, {227, 227, 227}}, {23, {0, 0, 0}},       {24, {255, 255, 225}},
      {30, {240, 240, 240}},
  };
  for (const Entry& e : kColors)
    if (e.index == index) {
      if (out) *out = e.rgb;
      return true;
    }
  return false;
}

int system_metric(int index) {
  switch (index) {
    case 4: return 23;   // SM_CYCAPTION
    case 15: return 20;  // SM_CYMENU
    case 32: return 4;   // the sizing frame
    case 9: return 17;   // SM_CYVTHUMB
    case 13: case 14: return 32;  // SM_CXCURSOR, SM_CYCURSOR
    default: return 0;
  }
}

int menu_item_height() { return 19; }

std::string kernel_release() {
  utsname u;
  return uname(&u) == 0 ? std::string(u.release) : std::string();
}

}  // namespace qe::platform
