// Menus the platform lays out and tracks itself: bars as a strip of a
// window's frame above its client area, and popups as Popup windows. The
// owner draws and measures every item through its MenuClient; the platform
// decides where items go, which one is hot, and when a choice is made.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/display.h"

namespace qe::platform {

using MenuId = uint32_t;
inline constexpr MenuId kNoMenu = 0;

// Item flags, with MF_ numbers.
namespace menu_flag {
inline constexpr uint32_t kGrayed = 0x1, kChecked = 0x8, kPopup = 0x10, kOwnerDraw = 0x100,
                          kSeparator = 0x800;
}  // namespace menu_flag

// The states draw_item gets, with ODS_ numbers.
namespace item_state {
inline constexpr uint32_t kSelected = 0x1, kGrayed = 0x2, kChecked = 0x8, kHotLight = 0x40,
                          kNoAccel = 0x100;
}  // namespace item_state

struct MenuItem {
  uint32_t flags = 0;
  uint32_t id = 0;           // what a choice delivers, or the owner's number for a title
  MenuId submenu = kNoMenu;  // with kPopup
};

// WM_MENUCHAR's answers: Execute and Select name an item by position.
enum class MenuCharAction : uint8_t { Ignore, Close, Execute, Select };
struct MenuCharAnswer {
  MenuCharAction action = MenuCharAction::Ignore;
  uint32_t index = 0;
};

// The owner's side, called on the thread that drives the display.
class MenuClient {
 public:
  virtual ~MenuClient() = default;
  virtual Size measure_item(WindowId w, MenuId menu, uint32_t id, bool bar_title) = 0;
  // `canvas` is clipped to `item` (device coordinates of the strip or popup).
  virtual void draw_item(WindowId w, MenuId menu, uint32_t id, Canvas& canvas, const Rect& item,
                         uint32_t states) = 0;
  virtual MenuCharAnswer menu_char(WindowId w, MenuId menu, char16_t c) = 0;
  // enter false: the menu does not open.
  virtual bool menu_loop(WindowId w, bool enter, bool popup) = 0;
};

class WindowModel;

class MenuHost {
 public:
  explicit MenuHost(WindowModel& model);
  ~MenuHost();
  MenuHost(const MenuHost&) = delete;
  MenuHost& operator=(const MenuHost&) = delete;

  // Without a client nothing opens and items measure 0 x 0.
  void set_client(MenuClient* client);

  MenuId create_bar();
  MenuId create_popup();
  // With its submenus; a bar attached to a window is detached first.
  bool destroy(MenuId m);
  bool append(MenuId m, const MenuItem& item);
  bool insert(MenuId m, uint32_t position, const MenuItem& item);  // position <= count
  bool modify(MenuId m, uint32_t position, const MenuItem& item);
  bool remove_by_id(MenuId m, uint32_t id);
  bool remove_at(MenuId m, uint32_t position);
  std::optional<uint32_t> count(MenuId m) const;

  // The bar above the window's client area; kNoMenu detaches. The client area
  // stays where it is on the screen and the outer rectangle grows (SetMenu
  // would keep the outer one and move the client).
  bool attach_bar(WindowId w, MenuId bar);
  MenuId bar_of(WindowId w) const;
  std::optional<Rect> bar_item_rect(WindowId w, uint32_t position) const;  // screen
  bool redraw_bar(WindowId w);
  // Off: left presses on the bar arrive as pointer events of the area MenuBar.
  bool set_bar_tracking(WindowId w, bool on);

  // TrackPopupMenu: modal, every event meanwhile goes to `sink` (port
  // messages too). True when an item was chosen; its id comes to `owner` as
  // a MenuCommand event.
  bool track_popup(MenuId popup, Point screen, WindowId owner, EventSink& sink);
  bool tracking() const;

 private:
  friend class WindowModel;
  // The window model's side: the strip's size and store, input taken while
  // a menu is open (true: consumed), and windows going or changing.
  int32_t strip_height(WindowId w) const;
  const Surface* strip_store(WindowId w) const;
  bool intercept_pointer(Point screen, int what, MouseButton b);  // what: 0 move, 1 down, 2 up
  bool intercept_key(uint32_t virtual_key, bool down);
  bool intercept_text(std::u16string_view text, bool alt);
  void window_destroyed(WindowId w);
  void window_configured(WindowId w);
  void pointer_left(WindowId w);
  void session_ended();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qe::platform
