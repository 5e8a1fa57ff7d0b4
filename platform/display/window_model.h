// The windows of one display as the platform sees them: geometry, stacking,
// visibility, backing stores, update regions and the event queue. Backends
// present and report; everything Windows' USER decides is decided here, so
// exposure and painting behave the same on every backend.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/display/backend.h"
#include "platform/display/palette.h"
#include "platform/menu.h"

namespace qe::platform {

class WindowModel {
 public:
  explicit WindowModel(std::unique_ptr<DisplayBackend> backend);
  ~WindowModel();

  DisplayBackend& backend() { return *backend_; }
  const DisplayBackend& backend() const { return *backend_; }
  bool palette_display() const { return palette_display_; }

  WindowId create(const Rect& client, WindowKind kind, std::u16string_view title,
                  const WindowStyle& style);
  bool destroy(WindowId w);
  bool show(WindowId w, ShowCommand cmd);
  bool set_geometry(WindowId w, const Rect& client);
  bool set_title(WindowId w, std::u16string_view title);
  std::optional<std::u16string> title(WindowId w) const;
  bool set_icon(WindowId w, const Surface* icon);
  std::optional<Size> icon_size(WindowId w) const;
  bool set_class_name(WindowId w, std::string_view name);
  std::optional<std::string> class_name(WindowId w) const;
  bool set_word(WindowId w, int32_t value);
  std::optional<int32_t> word(WindowId w) const;
  std::optional<Rect> client_rect(WindowId w) const;
  bool visible(WindowId w) const;
  std::vector<WindowId> ids() const;
  Canvas* canvas(WindowId w);

  bool set_decoration(WindowId w, const Decoration& d);
  bool set_size_limits(WindowId w, Size min, Size max);
  bool set_enabled(WindowId w, bool enabled);
  bool set_no_activate(WindowId w, bool no_activate);
  bool set_opacity(WindowId w, uint8_t alpha);
  bool set_shape(WindowId w, const Region* shape);
  // The menu host, and the strip of a window's bar above its client area.
  MenuHost& menus() { return *menus_; }
  int32_t strip_height(WindowId w) const;
  std::optional<Rect> strip_rect(WindowId w) const;
  bool set_layered(WindowId w);
  bool layered(WindowId w) const;
  // A per-pixel alpha window's premultiplied content, the size of its store; null otherwise.
  const Surface* layered_pixels(WindowId w) const;
  bool update_layered(WindowId w, const Surface& content, const Rect* dirty = nullptr,
                      const Point* position = nullptr);
  std::optional<FrameExtents> frame_extents(WindowId w) const;
  std::optional<WindowState> state(WindowId w) const;
  bool restack(WindowId w, Restack how, WindowId sibling);
  WindowHit window_at(Point p) const;
  bool activate(WindowId w, bool by_user = false);
  bool set_focus(WindowId w);
  WindowId focus() const { return focus_; }
  WindowId active() const { return active_; }
  bool begin_drag(WindowId w, bool resize, Edge edge);

  // Painting: the update region taken for a paint, and UpdateWindow.
  bool take_update(WindowId w, Region* area);
  bool update_now(WindowId w, EventSink& sink);
  bool set_redraw_on_resize(WindowId w, bool on);

  bool invalidate(WindowId w, const Rect* client);
  bool validate(WindowId w, const Rect* client);
  std::optional<Rect> update_rect(WindowId w) const;

  void flush();
  int deliver_events(EventSink& sink);
  int deliver_paints(EventSink& sink);
  bool events_pending() const;

  // Palettes.
  PaletteId create_palette(std::span<const PaletteEntry> entries);
  bool destroy_palette(PaletteId p);
  bool select_palette(WindowId w, PaletteId p);
  int realize_palette(WindowId w);
  bool animate_palette(PaletteId p, uint32_t first, std::span<const PaletteEntry> entries);
  bool set_system_palette_use(PaletteUse use);
  const SystemPalette& system_palette() const { return palette_; }
  Color palette_color(WindowId w, uint32_t entry) const;
  Rgb nearest_color(Rgb c) const;

  // What backends report.
  void on_expose(WindowId w, const Rect& client_area);
  void on_configure(WindowId w, const Rect& client);
  void on_close_request(WindowId w);
  void on_strip_exposed(WindowId w);  // the strip is shown again in full
  void on_focus_in(WindowId w);              // the window manager focused it
  void on_focus_out_to_foreign(WindowId w);  // the focus went to another client
  // Pointer input at a screen point; `hint` is the window the backend saw
  // it on (kNoWindow: found by hit testing).
  void on_pointer_move(WindowId hint, Point screen);
  void on_pointer_button(WindowId hint, Point screen, MouseButton b, bool down);
  void on_pointer_wheel(WindowId hint, Point screen, int32_t delta);
  void on_pointer_leave(WindowId w);
  void on_capture_broken();
  void on_key(uint32_t virtual_key, uint32_t scan, bool down);
  void on_text(std::u16string_view text);
  bool key_down(uint32_t virtual_key) const;
  // Touch: stage 0 begins a contact, 1 moves it, 2 ends it. False when the
  // contact is unknown or the table is full.
  bool on_touch(uint32_t id, int stage, Point screen);
  void on_preedit(std::u16string_view text, int32_t caret);
  void on_commit(std::u16string_view text);
  void on_preedit_done();  // the method ended the composition without a commit
  bool ime_enable(WindowId w, bool on);
  bool ime_complete(WindowId w);
  bool ime_cancel(WindowId w);
  bool ime_set_open(WindowId w, bool open);
  bool ime_set_spot(WindowId w, Point client);

  // The pointer as the model last saw it.
  Point pointer() const { return pointer_; }
  uint32_t buttons() const { return buttons_; }
  bool capture_pointer(WindowId w);
  bool release_capture();
  WindowId capture() const { return capture_; }
  void grab_buttons(bool on);
  bool buttons_grabbed() const { return grab_buttons_; }
  bool confine_pointer(const Rect* screen);
  const std::optional<Rect>& confinement() const { return confine_; }
  Point clamp_pointer(Point p) const;
  void on_session_end();
  void on_screen_changed();  // monitors, work areas or the cursor size
  void poll_backend();
  // A press on a notification icon; a removed slot's clicks still queued go.
  void on_tray_click(uint32_t slot, MouseButton b, Point screen);
  void drop_tray_clicks(uint32_t slot);

  // For composing backends: a visible window's client area and store, bottom to top.
  struct View {
    Rect client;
    const Surface* store;
    const Region* shape;  // client coordinates; null: the whole client
    uint8_t opacity;      // 255 opaque
    const Surface* premul = nullptr;  // a per-pixel alpha window's content, composed over what lies beneath
  };
  std::vector<View> visible_views() const;

 private:
  struct Window;
  Window* find(WindowId w);
  const Window* find(WindowId w) const;
  // Runs a change of geometry, visibility or stacking and invalidates, in
  // every window, what became visible and was not before.
  void change_layout(const std::function<void()>& change);
  std::vector<Region> visible_regions() const;
  bool mapped(const Window& win) const;
  bool activatable(const Window& win) const;
  int layer(const Window& win, int depth = 0) const;
  size_t index_of(WindowId w) const;
  void normalise_order();
  void apply_order(WindowId moved);
  void raise(Window& win);
  void activate_next(WindowId leaving);
  bool resize_store(Window& win, const Rect& r);
  void move_to(Window& win, const Rect& r, bool by_user, bool report);
  void set_min_max(Window& win, bool minimized, bool maximized);
  void queue_state(const Window& win);
  Rect maximized_rect(const Window& win) const;
  void drag_motion(Point screen);
  void end_drag();
  WindowId pointer_target(WindowId hint, Point p) const;
  Event pointer_event(EventType t, WindowId w, Point p) const;
  bool hit(const Window& win, Point p) const;
  void forget_pointer_window(WindowId w);
  void add_update(Window& win, const Region& area);
  void palette_changed(WindowId cause);
  void queue(const Event& e);
  void update_pending();
  bool over_strip(const Window& win, Point p) const;

  std::unique_ptr<DisplayBackend> backend_;
  std::vector<std::unique_ptr<Window>> windows_;  // bottom to top
  std::deque<Event> events_;
  SystemPalette palette_;
  bool palette_display_ = false;
  bool session_ended_ = false;
  WindowId active_ = kNoWindow;
  WindowId focus_ = kNoWindow;
  struct Drag {
    WindowId window;
    bool resize;
    Edge edge;
    Point start;
    Rect start_client;
  };
  std::optional<Drag> drag_;
  Point pointer_;
  uint32_t buttons_ = 0;
  WindowId implicit_ = kNoWindow;  // the window pressed in, until the buttons are up
  WindowId capture_ = kNoWindow;
  bool grab_buttons_ = false;
  WindowId hover_ = kNoWindow;
  std::optional<Rect> confine_;
  std::vector<uint32_t> keys_down_;  // virtual keys held (scan code for keys without one)
  struct Contact {
    uint32_t id;
    WindowId window;
    bool primary;
  };
  std::vector<Contact> contacts_;
  void queue_touch(const Contact& c, TouchPhase phase, Point p);
  // The focus window's composition.
  WindowId composing_ = kNoWindow;
  std::u16string preedit_;
  void queue_composition(WindowId w, CompositionPhase phase, std::u16string_view text, int32_t caret);
  // The key that closed a menu (Return, Escape) brings its character next: it is the menu's too.
  bool menu_closing_text_ = false;
  // Last: it goes first, while the windows it knows are still here.
  std::unique_ptr<MenuHost> menus_;

 public:
  void queue_event(const Event& e) { queue(e); }
};

// Clamps a client rectangle to X's limits: sides 1..kMaxSide, positions ±kMaxSide.
Rect clamp_client(const Rect& r);

}  // namespace qe::platform
