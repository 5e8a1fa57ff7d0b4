// The window stack: one record per window the server shows, bottom (index 0)
// to top, and the lookups over it.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

// Window flags.
inline constexpr uint32_t kWindowCycling = 0x02;   // Ctrl+Tab cycling; end of an attached chain
inline constexpr uint32_t kWindowModal = 0x04;
inline constexpr uint32_t kWindowAttached = 0x10;  // follows its parent
inline constexpr uint32_t kWindowNoRefocus = 0x40;
inline constexpr uint32_t kWindowPopup = 0x80;     // closes on a press outside it
inline constexpr uint32_t kWindowTaskTop = 0x100;
inline constexpr uint32_t kWindowDialog = 0x800;
inline constexpr uint32_t kWindowScaled = 0x10000000;  // drawn scaled from its design size
// Set by the visible-piece computation while windows above cover part of it.
inline constexpr uint32_t kWindowPartlyCovered = 0x8000;

// Kinds of desktop icon records, kept apart from the tree pointer.
inline constexpr int32_t kPrivateIcon = 3;
inline constexpr int32_t kPublicIcon = 4;

// An embedded window kept on a placeholder object of this window's tree.
struct ChildWindow {
  int32_t window = -1;  // -1 until the embedded window exists
  int32_t object = 0;   // the placeholder's object number
  int32_t flags = 0;    // bits 24-30 of the opening's flags
};
// An entry of a window's attachment list; `owned` is freed with the record.
struct WindowAttachment {
  int32_t word[4] = {};
  void* owned = nullptr;
};

struct image_cache_entry;

// One window of the stack. In process memory only, so its pointers are 64
// bits wide and the record is larger than the original's.
// A window's last pointer-confinement request (its mode byte sits in the
// record's flags, bits 16..23), kept so that activation can apply it again.
struct ClipRequest {
  int32_t tree = -1, object = -1;
  int32_t x = 0, y = 0, w = 0, h = 0;
  uint8_t flag = 0;
};

struct window_rec {
  int32_t x = 0, y = 0, w = 0, h = 0;  // the window's rectangle
  int32_t normal_x = 0, normal_y = 0, normal_w = 0, normal_h = 0;  // restored after maximising
  obj_rec* tree = nullptr;          // the type-13 record; validated before every use
  obj_rec* active_input = nullptr;  // the object with the input focus
  int32_t focus_state = 0;          // 1 focused, 0 not, 2 minimised, 3 drawn while modal, -99 passed over
  int32_t display_state = 0;        // 0 normal, 2 minimised or an icon, 7 always shown
  int32_t resource = -1;
  int32_t task = -1;
  int32_t window = 0;               // the platform window id, the id clients see
  int32_t parent = 0;               // the window this one is attached to, 0 none
  int32_t icon_kind = 0;            // kPrivateIcon or kPublicIcon for a desktop icon record, else 0
  int32_t icon_event = 0;           // an icon record's event: -(icon number + 100)
  int32_t previous_x = 0, previous_y = 0;
  void* area_record = nullptr;
  int32_t recreation = 0;
  uint32_t flags = 0;
  void* buffer_surface = nullptr;
  void* gradient = nullptr;
  obj_rec* marked_bitmap = nullptr;
  QeRect frame{};           // the window's own rectangle as its areas were computed
  int32_t tree_number = -1;
  void* members[3] = {};    // further allocated members, freed with the record
  std::vector<ChildWindow> children{};
  std::vector<WindowAttachment> attachments{};
  void* shadow = nullptr;   // a shadow_handle while the window draws off-screen
  image_cache_entry* image_cache = nullptr;  // converted images, room for 20 once the first is stored
  int32_t image_cache_count = 0;
  // A desktop icon's image and texts (checked heap), freed by free_icon.
  uint8_t* icon_image = nullptr;
  char16_t* icon_title = nullptr;
  char16_t* icon_text = nullptr;
  ClipRequest clip_request{};
};

// The stack, with room for 10 records from the start.
std::vector<window_rec>& window_stack();

// The topmost record above the bottom one that `match` accepts; null for none.
template <class Match>
window_rec* topmost_window(Match match) {
  std::vector<window_rec>& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;)
    if (match(stack[i])) return &stack[i];
  return nullptr;
}

// The record whose tree holds the object; null when the object is invalid
// or no window shows its tree.
window_rec* find_window_of_obj(const obj_rec* rec);
// The record with that window id, searched from the top; null for 0, -1 or none.
window_rec* find_window_by_handle(int32_t window);
// The first record from index 1 up with a valid tree attached to `w`.
window_rec* find_child_window(const window_rec* w);
// The focused window (focus state 1) of the task being served, from its last window.
window_rec* find_task_focus_window();
// *first: the index of the lowest record from 1 up with a valid tree, minus 1;
// *second: the lowest record from there up that is modal, or the count.
void find_modal_window(int32_t* first, int32_t* second);
// 1 when an exclusive window is noted or any record is modal.
int32_t any_modal_window();
// The modal window or tooltip the form code noted when it opened it; 0 none.
int32_t& exclusive_window();
// 1 when the record is a valid object that is shown and has event mode 0.
int32_t obj_is_live(const obj_rec* rec);

}  // namespace qe
