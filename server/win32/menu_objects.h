// Menu bars and popups of a form's menu objects: titles (MAIN_MENU) on the
// window's bar, their items (SUB_MENU) in each title's popup. The platform
// lays them out and tracks them; the server measures and draws every item.
#pragma once
#include <cstdint>
#include <string>

#include "platform/menu.h"

namespace qe {

struct obj_rec;
struct window_rec;

// Menu object bits.
inline constexpr uint32_t kMenuHidden = 0x100;             // attr: no item
inline constexpr uint32_t kMenuSeparator = 0x1000000;      // attr
inline constexpr uint32_t kMenuNoMnemonics = 0x20000000;   // window object's handle
inline constexpr uint32_t kWindowNoMenuBar = 0x100;        // window object's attr

// The text as the menu shows it: '&' before the first occurrence of the
// mnemonic. With an object its own text; a mnemonic is chosen first when it
// has none and its window allows it. Empty without text.
std::u16string menu_item_text(obj_rec* obj, const char16_t* text);

// A new bar of the tree's visible titles, each with its popup (the title's
// v_length); kNoMenu when the window has no bar or no title shows. `skip`
// is left out (an object going).
platform::MenuId build_menu_bar(obj_rec* any, const obj_rec* skip = nullptr);
// A new popup of the visible items of title index `title`.
platform::MenuId build_popup_menu(obj_rec* tree, int32_t title, const obj_rec* skip = nullptr);

// OpenWindow's bar, from the tree being opened: true when one was attached.
bool attach_menu_bar(platform::WindowId window);

// An object inserted, shown, removed or changed: the bar follows. 1 done, 0
// ignored (the object's window is not in the stack, or nothing to change).
int32_t insert_menu_item(obj_rec* menu);
int32_t change_menu_item(obj_rec* menu);
int32_t update_menu_bar(obj_rec* menu);

// The title whose bar entry holds the server point; null none.
obj_rec* menu_object_at_point(const window_rec* window, int32_t x, int32_t y);
obj_rec* menu_bar_object_at(const window_rec* window, int32_t x, int32_t y);

// The menu object behind item `id` of the platform window; null none.
obj_rec* menu_object_of(platform::WindowId window, uint32_t id);
// The window record, or for a window still opening its tree.
obj_rec* menu_tree_of(platform::WindowId window);

// The platform's side: the server as the owner of every menu. Installed
// when the first bar or popup is made.
platform::MenuClient& menu_client();
void ensure_menu_client();

// Set while a menu title is dragged (one drag at a time).
bool& menu_drag_running();

// A menu opens (enter) or closes. None opens while a title is dragged; the
// depth counts the menus open.
bool menu_loop(bool enter);
int32_t& menu_loop_depth();

// Forgets a title's popup when it is not its window's: a tree being opened
// may carry one from a file or an earlier bar.
void reset_menu_state(obj_rec* menu);

// The chosen item of a form window's bar: its object number goes to the
// window's task as event code. 1 posted.
int32_t menu_command(const platform::Event& e);

}  // namespace qe
