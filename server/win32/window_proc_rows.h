// The activation, focus, timer, destruction and palette rows of the window
// procedure: each platform event handled as the window messages it stands
// for (Activate: WM_NCACTIVATE and WM_ACTIVATE; Focus: WM_SETFOCUS and
// WM_KILLFOCUS; PaletteChanged: WM_PALETTECHANGED; an activation on the
// palette display also WM_QUERYNEWPALETTE).
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

void on_activate(const platform::Event& e);
void on_focus(const platform::Event& e);
void on_timer(const platform::Event& e);
void on_destroyed(const platform::Event& e);
void on_palette_changed(const platform::Event& e);
// WM_SETTINGCHANGE and WM_SYSCOLORCHANGE, for the screen's changes: a new
// depth or flat-menu state chooses the theme again; monitors, work area and
// the platform's colours are read again.
void settings_changed();

// The frame's activation changes (`active`); `other` is the window on the
// other side, `by_click` when a press activated it. 0 or 1 as the server
// answers it, kHtDefault (-1) where the platform's own handling stands.
int32_t frame_activation(platform::WindowId window, bool active, platform::WindowId other, bool by_click = false);
// The window is about to take the palette: the server palette realized in
// the foreground; the number of entries that changed (every window above
// the hidden one is then invalidated), 0 while a window is closed, -1 where
// the platform's own handling stands (a modal top window).
int32_t query_new_palette(platform::WindowId window);

}  // namespace qe
