// The menu host's state, shared by its two source files: the menus and the
// bar strips (menus.cpp) and the tracking of an open menu (menu_tracking.cpp).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/window_model.h"
#include "platform/menu.h"

namespace qe::platform {

struct MenuHost::Impl {
  explicit Impl(WindowModel& m) : model(m) {}

  struct Menu {
    bool bar = false;
    std::vector<MenuItem> items;
  };
  // A bar on a window: its strip's store and the titles laid out in it.
  struct Strip {
    MenuId bar = kNoMenu;
    bool track_left = true;
    int32_t height = 0;
    std::vector<Rect> titles;  // strip coordinates
    std::unique_ptr<Surface> store;
    std::unique_ptr<Canvas> canvas;
  };
  // One open popup.
  struct Level {
    MenuId menu = kNoMenu;
    WindowId window = kNoWindow;
    Rect area;                 // screen
    std::vector<Rect> rects;   // popup coordinates
    int hot = -1;
  };
  struct Track {
    WindowId owner = kNoWindow;
    MenuId bar = kNoMenu;  // none for track_popup
    int title = -1;
    std::vector<Level> levels;
    bool cues = false;  // mnemonics shown: opened or steered by the keyboard
  };

  WindowModel& model;
  MenuClient* client = nullptr;
  std::map<MenuId, Menu> menus;
  MenuId next_id = 1;
  std::map<WindowId, Strip> strips;
  std::optional<Track> track;
  bool swallow_release = false;  // the press that opened a menu had its release coming
  bool alt_alone = false;        // Alt went down and nothing else since
  // The bar title under the pointer while no menu is open (HotLight).
  WindowId hot_window = kNoWindow;
  int hot_title = -1;
  std::vector<uint32_t> menu_keys;  // held keys whose presses the menu took
  // A modal track_popup: its result once the tracking ends.
  bool modal = false;
  bool modal_chosen = false;

  Menu* find(MenuId m) {
    auto it = menus.find(m);
    return it == menus.end() ? nullptr : &it->second;
  }
  Strip* strip(WindowId w) {
    auto it = strips.find(w);
    return it == strips.end() ? nullptr : &it->second;
  }
  Size measure(WindowId w, MenuId m, const MenuItem& it, bool title) {
    return client ? client->measure_item(w, m, it.id, title) : Size{0, 0};
  }
  void draw(WindowId w, MenuId m, const MenuItem& it, Canvas& c, const Rect& r, uint32_t states);

  // menus.cpp
  bool valid_item(MenuId m, const MenuItem& item);
  Rect strip_rect(WindowId w, const Strip& s) const;
  void lay_out(WindowId w, Strip& s);
  void paint_strip(WindowId w, Strip& s);
  void relayout(WindowId w, Strip& s);
  void set_hover(WindowId w, int title);
  void detach(WindowId w);

  // menu_tracking.cpp
  bool start(WindowId w, int title, bool open, bool keyboard);
  void show_cues();
  void select_title(int title, bool open);
  bool open_level(MenuId m, const Rect& anchor, bool beside);
  void close_from(size_t level);
  void paint_level(Level& l);
  void set_hot(Level& l, int hot);
  void activate_item(size_t level, int index);
  void finish(std::optional<uint32_t> chosen);
  bool on_pointer(Point p, int what, MouseButton b);
  bool on_key(uint32_t key, bool down);
  bool on_text(std::u16string_view text, bool alt);
  void on_destroyed(WindowId w);
};

}  // namespace qe::platform
