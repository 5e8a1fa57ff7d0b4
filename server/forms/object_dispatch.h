// The steps of one object event dispatch, shared by the files that hold
// them: choosing the object and completing the press (object_event.cpp),
// the focus and the procedures by object type (object_event_types.cpp).
#pragma once
#include <cstdint>

#include "library/core/heap.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/event_queue.h"
#include "server/forms/draw_env.h"
#include "server/forms/object_event.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"

namespace qe {

struct window_rec;

namespace dispatch_detail {

constexpr uint32_t kHandleSelectable = 0x1, kHandleReports = 0x8, kHandleRepeat = 0x100, kHandleFocus = 0x400;
constexpr uint32_t kHandleRadio = 0x800, kHandleToggle = 0x1000, kHandlePointerEvents = 0x40000;
constexpr uint32_t kHandleNoPointerInput = 0x2000000, kHandleReportLine = 0x4000000;
constexpr uint32_t kHandleFocusEvents = 0x8000000, kHandleConfine = 0x40000000;
constexpr uint32_t kAttrBoxFirst = 0x800;
constexpr uint8_t kStatMarked = 0x10, kStatChecked = 0x2;
constexpr int32_t kEventFocusChanged = -46, kEventSize = -10, kEventCloseRegisterPage = -87;
constexpr int32_t kEventWindowInside = -17, kEventMarkedObj = -22;
constexpr int32_t kNoChoice = -12345678;
constexpr int kFlagListPress = 7, kFlagArrowIcons = 26, kFlagSpinDraw = 22, kFlagLineGroup = 233;
constexpr int kFlagNoConfine = 78;
// A page switch waits for the release, but never for ever: a lost button-up
// must not stall every client.
constexpr int32_t kTabReleaseLimitMs = 5000;

inline bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }
inline bool is_line(const obj_rec* o) { return o->typ == QE_H_LINE || o->typ == QE_V_LINE; }
inline bool own_pointer_types(int16_t t) { return t == QE_L_BOX || t == QE_BITMAP || t == QE_G_BOX || t == QE_I_BOX; }
inline bool is_space_char(int32_t k) { return k == 0x20 || k == 0xA0 || k == 0x3000 || k == 0x303F; }
inline bool left_down() { return pointer_button_word() & kButtonLeft; }

inline int32_t tree_number(const obj_rec* tree) { return tree->name; }

// One dispatch: the state of the steps from admission to completion.
class Dispatch {
 public:
  Dispatch(obj_rec* tree, int32_t x, int32_t y, int32_t key) : tree_(tree), x_(x), y_(y), key_(key) {}
  int32_t run();

 private:
  bool choose();
  bool search();
  bool band_hit(const obj_rec* line) const;
  bool ends_search(obj_rec* o);
  int32_t touch_gesture(obj_rec*& o);
  bool before_dispatch();
  int32_t drop_press();
  void focus();
  int32_t normal_dispatch();
  int32_t button_press();
  int32_t icon_button(const void* image, const char16_t* text);
  int32_t drop_down();
  int32_t text_list();
  int32_t register_press();
  int32_t complete(int32_t result);
  void refresh();
  bool is_window() const { return obj_ == tree_; }
  // The hit tests of objects measure from the pointer in the objects' own
  // (window) coordinates.
  template <typename F>
  int32_t in_window_coordinates(F test) const {
    const PointerPosition screen = pointer_position();
    pointer_position() = {wx_, wy_};
    const int32_t r = test();
    pointer_position() = screen;
    return r;
  }
  QeRect screen_rect(const obj_rec* o) const {
    return {o->x + origin_x_, o->y + origin_y_, o->width, o->height};
  }

  obj_rec* tree_;
  int32_t x_, y_, key_;
  int32_t wx_ = 0, wy_ = 0;  // the press in window coordinates
  int32_t origin_x_ = 0, origin_y_ = 0;
  draw_env* env_ = nullptr;
  int32_t rsc_ = -1;
  int32_t tree_no_ = -1;
  window_rec* w_ = nullptr;
  obj_rec* obj_ = nullptr;  // the chosen object; the end record when none
  int32_t hit_ = 0;
  int32_t side_ = 0;
  int32_t area_ = -1;
  int32_t effective_type_ = 0;
  int32_t candidate_ = -1;  // a box to mark in editing modes, by number
  bool owed_release_ = false;
  bool gesture_done_ = false;
  obj_rec* lent_focus_ = nullptr;
  obj_rec* took_focus_ = nullptr;
  area_rec* scratch_ = nullptr;
};

}  // namespace dispatch_detail
}  // namespace qe
