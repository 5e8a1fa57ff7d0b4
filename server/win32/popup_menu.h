// Popup menus of free entries, for clients (command 138) and the server's
// own context menus: built from a copy of the entries, tracked by the
// platform, and gone again before the choice is returned.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/menu.h"

namespace qe {

struct obj_rec;

// Entry state bits.
inline constexpr int32_t kPopupEnabled = 0x1, kPopupChecked = 0x2, kPopupHidden = 0x100,
                         kPopupSeparator = 0x1000000;
// Mode bit: build now, show later (a negative mode shows what was built and
// posts the choice as event -56).
inline constexpr int32_t kPopupAsync = 0x800000;
// The mode the request loop shows an asynchronous popup with.
inline constexpr int32_t kPopupShowBuilt = int32_t(0x80800000u);
// A client's entry: seven 32-bit words (text, two, state, value, two).
inline constexpr size_t kClientPopupEntryBytes = 28;

// One entry as the server's callers fill it: text, symbol, state and the
// value a choice returns.
struct popup_entry {
  const char16_t* text;
  uint32_t symbol;
  int32_t state;
  int32_t value;
};

// The chosen entry's value, or -1: none chosen, count <= 0, or a popup is
// already held. A mode with kPopupAsync that is >= 0 only builds (1).
int32_t popup_menu(popup_entry* entries, int32_t count, int32_t x, int32_t y, int32_t index, int32_t mode);

// What the server keeps of an entry while its popup is open.
struct PopupCopy {
  std::u16string text;
  int32_t state = 0;
  int32_t value = -1;
};

// The popup built and not yet taken down; kNoMenu none.
platform::MenuId held_popup();
// A MenuCommand while a popup is tracked: the chosen entry's value becomes
// the result. False when no popup is tracked.
bool popup_command(uint32_t id);

// Measuring and drawing an item of the held popup: a SUB_MENU object made up
// from its copy, its text readable through get_obj_text_ptr while this lives.
class PopupItemObject {
 public:
  PopupItemObject(platform::MenuId menu, uint32_t id);
  ~PopupItemObject();
  PopupItemObject(const PopupItemObject&) = delete;
  PopupItemObject& operator=(const PopupItemObject&) = delete;
  obj_rec* get() const { return object_; }

 private:
  obj_rec* object_ = nullptr;
  char16_t** saved_texts_ = nullptr;
  int32_t saved_count_ = 0;
};

// In-process tests have nobody to click: with `track` set it replaces the
// platform's tracking and answers the value chosen.
struct PopupHooks {
  std::function<int32_t(const std::vector<PopupCopy>& items)> track;
};
PopupHooks& popup_hooks();

}  // namespace qe
