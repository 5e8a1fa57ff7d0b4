// What a screen backend does for the shared window model: it owns the real
// windows (or the framebuffer), presents backing stores and reports what
// happens on its side. The model keeps geometry, stacking, update regions and
// palettes, the same for every backend.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace qe::platform {

class WindowModel;

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;

  // Called once, before any other call, with the model that owns the backend.
  virtual void attach(WindowModel* model) { model_ = model; }

  virtual const std::string& name() const = 0;
  virtual bool in_memory() const = 0;
  virtual ScreenInfo screen() const = 0;
  virtual uint16_t keyboard_language() const { return 0x0409; }
  // The pixel format of backing stores (Xrgb8888, or Index8 on a palette display).
  virtual PixelFormat store_format() const { return PixelFormat::Xrgb8888; }

  // A descriptor that polls readable while `pending` was last set true, or
  // while the backend has input of its own.
  virtual int fd() const = 0;
  virtual void set_pending(bool pending) = 0;

  // A new real window for the client area; its id or kNoWindow.
  virtual WindowId create(const Rect& client, WindowKind kind, const WindowStyle& style) = 0;
  // The window is already out of the model; `was_visible` says whether it showed.
  virtual void destroy(WindowId w, const Rect& client, bool was_visible) = 0;
  virtual void map(WindowId w, bool shown, const Rect& client) = 0;
  virtual void configure(WindowId w, const Rect& old_client, const Rect& client) = 0;
  virtual void set_title(WindowId w, std::u16string_view title) = 0;
  virtual void set_class_name(WindowId w, std::string_view name) {}
  virtual void set_icon(WindowId w, const Surface* icon) {}

  // The manager's side. A backend with a window manager passes wishes on;
  // without one the model's decisions are simply carried out.
  virtual void set_decoration(WindowId w, const Decoration& d) {}
  virtual void set_size_limits(WindowId w, const Rect& client, Size min, Size max) {}
  virtual void set_enabled(WindowId w, bool enabled) {}
  virtual void set_opacity(WindowId w, uint8_t alpha) {}
  virtual void set_shape(WindowId w, const Region* shape) {}
  // A per-pixel alpha window's pixels with alpha changed (`shown`, client
  // coordinates; null: none yet): a backend that cannot blend cuts the window to them.
  virtual void set_layered_shape(WindowId w, const Region* shown) {}
  // Where the window takes pointer input (client coordinates); null: everywhere.
  virtual void set_input_shape(WindowId w, const Region* area) {}
  // _NET_WM_STATE: modal, topmost, bottom, maximized.
  virtual void set_wm_state(WindowId w, const WindowStyle& style, bool maximized) {}
  virtual void set_minimized(WindowId w, bool minimized, const Rect& client) {}
  virtual FrameExtents frame_extents(WindowId w) const { return {}; }
  // Our windows' new order, bottom first; `moved` is the one asked to move.
  virtual void restack(const std::vector<WindowId>& order, WindowId moved) {}
  virtual void focus(WindowId w) {}
  // The screen's top-level windows, top first, as {id, area}; false when
  // only our own windows are on the screen.
  virtual bool screen_stack(std::vector<std::pair<uint32_t, Rect>>* top_first) const { return false; }
  // Starts following the pointer for an interactive move or resize: false
  // when no button is held. `start` gets the pointer's screen position.
  virtual bool begin_pointer_follow(WindowId w, Point* start) { return false; }
  virtual void end_pointer_follow() {}

  // The pointer. The defaults serve the display in memory, whose pointer is
  // the model's.
  virtual bool grab_pointer(WindowId w) { return true; }
  virtual void ungrab_pointer() {}
  // The buttons over the whole screen, see Display::grab_buttons.
  virtual void grab_buttons(bool on) {}
  virtual void confine(const Rect* screen) {}
  virtual void warp(Point screen);
  virtual Point pointer_position() const;
  virtual uint32_t pointer_buttons() const;
  virtual bool buttons_swapped() const { return false; }
  virtual std::string layout_language() const { return "en"; }
  // The input method: the memory display's is injected and always there.
  virtual bool ime_available() const { return true; }
  // On: the window's keys go through the method (it is enabled and open).
  virtual void ime_enable(WindowId w, bool on) {}
  virtual void ime_set_spot(WindowId w, Point client) {}
  virtual void ime_reset(WindowId w) {}

  // Shows `area` (client coordinates) of the window's backing store.
  virtual void present(WindowId w, const Rect& client, const Surface& store, const Region& area) = 0;
  // Shows `area` (strip coordinates) of the strip of a window's menu bar at
  // `strip` on the screen; a null store: the strip went.
  virtual void present_strip(WindowId w, const Rect& strip, const Surface* store, const Region& area) {}
  // A menu is open on the window: the pointer and the keys are the menu's.
  virtual void grab_menu(WindowId w, bool on) {}
  // Called after a round of presents, so a backend can push its output.
  virtual void presented() {}
  // The system palette changed (8-bit display).
  virtual void palette_changed() {}

  virtual std::unique_ptr<Surface> read_screen(const Rect& area) = 0;

  // The clipboard's text and the notification area (see Display). Presses
  // on an icon go to the model's on_tray_click.
  virtual bool clipboard_set_text(std::u16string_view text) = 0;
  virtual std::optional<std::u16string> clipboard_text(int timeout_ms) = 0;
  virtual bool clipboard_has_text() = 0;
  virtual bool tray_set(uint32_t slot, const Surface* icon, std::optional<std::u16string_view> tip) = 0;
  virtual void tray_remove(uint32_t slot) = 0;
  virtual std::optional<std::u16string> tray_tip(uint32_t slot) const = 0;

  // Takes what arrived on the backend's side and reports it to the model.
  virtual void poll_input() = 0;

  // --- Pointer shapes, screen outlines and screen changes ---
  // A handle of the backend's own for a shape, 0 when it cannot be made;
  // free_cursor gives it back. show_cursor puts it on every window, and on
  // windows made later; 0 shows the arrow.
  virtual uint64_t make_cursor(const PointerShape& shape) { return ++cursor_handles_; }
  virtual void free_cursor(uint64_t handle) {}
  virtual void show_cursor(uint64_t handle) {}
  virtual int cursor_size() const { return kCursorSide; }
  // Inverts the dotted pixels of each ring's one-pixel border (x + y even).
  virtual void xor_outline(const std::vector<Rect>& rings) = 0;
  // The display in memory's new monitors and cursor size: true when something
  // changed.
  virtual bool reconfigure(const MemoryConfig& config) { return false; }

 protected:
  WindowModel* model_ = nullptr;

 private:
  uint64_t cursor_handles_ = 0;
};

std::unique_ptr<DisplayBackend> make_memory_backend(const MemoryConfig& config);
// Null when no X server answers.
std::unique_ptr<DisplayBackend> make_x11_backend(const char* name);

}  // namespace qe::platform
