// One window as the model keeps it; shared by the model's source files.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/display/window_model.h"

namespace qe::platform {

struct WindowModel::Window {
  WindowId id = kNoWindow;
  WindowKind kind = WindowKind::Normal;
  WindowStyle style;
  Rect client;
  Rect normal;  // the client area to restore to while maximized
  bool shown = false;
  bool minimized = false;
  bool maximized = false;
  bool enabled = true;
  bool redraw_on_resize = false;
  bool ime_enabled = true;
  bool ime_open = true;
  uint8_t opacity = 255;
  std::optional<Region> shape;  // client coordinates
  std::optional<Region> layered;  // a layered window's pixels with alpha, client coordinates
  // Per-pixel alpha windows (set_layered): the premultiplied content the
  // screen composes; nothing shows before the first update.
  bool alpha_mode = false;
  bool alpha_shown = false;
  std::unique_ptr<Surface> premul;
  Size min_size{1, 1};
  Size max_size{kMaxSide, kMaxSide};
  int32_t word = 0;
  PaletteId palette = 0;
  std::string class_name;
  std::u16string title;
  std::optional<Size> icon_size;
  std::unique_ptr<Surface> store;
  std::unique_ptr<Canvas> canvas;
  Region update;           // client coordinates
  bool paint_due = false;  // the update region grew since its last Paint
};

}  // namespace qe::platform
