// Desktop icons: small server windows on a grid that show an image and a
// title, installed, shared, changed and freed by the tasks (commands 20 and
// 21), and notification icons installed the same way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "server/render/icon_sources.h"

namespace qe {

inline constexpr int32_t kErrIconParameters = 0x0900a20a;  // wrong parameters
inline constexpr int32_t kErrIconMode = 0x0900ad1a;        // wrong mode
inline constexpr int32_t kErrTrayObject = 0x09006210;
inline constexpr int32_t kErrNoIcon = 0x09026b01;
inline constexpr int32_t kDeleteIconId = -100;

// Kind bits of an install.
inline constexpr int32_t kIconSourceBits = 0x0F;
inline constexpr int32_t kIconChangeBit = 0x10;
inline constexpr int32_t kIconSnapBit = 0x80;
inline constexpr int32_t kTrayMode = 6;

// What an install names as its image, decoded from the request.
struct IconSource {
  std::u16string file;                // kind 0
  const uint8_t* data = nullptr;      // kind 1: data within `size` bytes
  size_t size = 0;
  bool memory_module = false;         // kind 1: the data named "MEMORY"
  int32_t resource = -1, tree = 0, object = 0;  // kind 2
};

struct IconInstall {
  std::optional<std::u16string> name;  // a text, or none when `id` is given
  int32_t id = 0;
  int32_t kind = 0;
  int32_t mode = 0;
  int32_t x = -1, y = -1;
  IconSource source;
  // None: keep (in a change) or no text.
  std::optional<std::u16string> title, second_text;
};

// The icon id, or -1 with the error word set.
int32_t install_icon(IconInstall r);
// id -100 .. -199 (how 0) or a window-stack index (how 1); -950 .. -999 a
// notification icon. 1 for a notification icon, 0 for a desktop icon, -1.
int32_t free_icon(int32_t id, int32_t how);
// Draws the icon of window-stack entry `index`; 0.
int32_t draw_desktop_icon(int32_t index);
// Frees the desktop icons and notification icons of a task that ends.
void free_task_icons(int32_t task);

}  // namespace qe
