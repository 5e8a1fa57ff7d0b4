// Touch gestures: the pointer trail of a press classified as a swipe, a
// double tap, a long press or a pinch, and the gesture performed on the
// object under the press (scrolling with coasting, zooming lists and views).
#pragma once
#include <cstdint>

#include "server/core/pointer_trail.h"

namespace qe {

struct obj_rec;

enum : int32_t {
  kGestureNone = 0, kGestureHorizontal = 1, kGestureVertical = 2, kGestureDiagonal = 3,
  kGestureDoubleClick = 4, kGestureTouchRight = 5, kGestureZoom = 6,
};
// The name the trace prints for a gesture; null for codes without one.
const char* gesture_name(int32_t code);

// Zoom kinds with a remembered default each.
enum ZoomKind : int32_t { kZoomTextList = 0, kZoomLargeIcons = 1, kZoomSmallIcons = 2, kZoomIconKind3 = 3 };

// Positions of the two contacts of a pinch.
struct TwoContacts {
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct GestureState {
  int32_t long_press_ms = 750;
  int32_t double_click_ms = 400;
  int32_t touch_contacts = 0;  // contacts down, kept by the window procedure
  int32_t pinch_ratio = 0;     // 1/10000, 0 none
  bool two_contacts_on = false;
  TwoContacts two;
  int32_t in_progress = 0;  // the gesture being performed; cleared once no contact is down
  int32_t cached = 0;       // a long press whose right-click report is being queued
  uint32_t last_end = 0;    // tick at which the last swipe ended
  bool button_shown_pressed = false;
  int32_t frame_interval = 0;  // ms between coasting frames the web display is told; 0 outside
  int32_t zoom_default[4] = {};
  int32_t browsers = 0;        // browsers connected to the web display
  int32_t unacknowledged = 0;  // display commands they have not acknowledged
};
GestureState& gesture_state();

// Forgets the gesture performed last once no contact and no button is down;
// the main loop's step, also taken before a new press looks for a gesture.
void clear_finished_gesture();
// Forgets the gesture being performed, so that it holds back no new one.
void reset_gesture();
// The gesture the current trail shows (0 none).
int32_t classify_gesture();
// Whether the trail is a long press when any hold counts as long.
bool is_touch_right();
// Every sample after the first carries a button, except that the last may be
// a release where the one before it was.
bool trail_all_pressed();
// The object lies directly in a register that swipes.
bool in_swipe_register(const obj_rec* object);

// The zoom of a list or icon list, taken from the default of its kind while
// its own is 0; other objects answer their zoom word.
int32_t get_obj_zoom(obj_rec* object);
// Stores a zoom and makes it the default of the object's kind (negative: nothing).
void store_obj_zoom(obj_rec* object, int32_t zoom);
// The kind whose zoom default an object follows; -1 for other types.
int32_t zoom_kind(const obj_rec* object);

// Offset of a coasting scroll after `elapsed` of `duration` ms at `speed`
// px/s: rises like a sine to 0.7 x speed, never beyond.
int32_t kinetic_offset(int32_t duration, int32_t elapsed, int32_t speed);
// Pixels per second between two samples along x (axis 0) or y (axis 1); 0
// when their times are equal.
int32_t sample_speed(const trail_sample& a, const trail_sample& b, int32_t axis);

// The record of a graphic box being touched: the object, then the press, the
// latest position and the release.
struct touch_contact {
  obj_rec* object;
  trail_sample press, latest, release;
};
// The record as reached through the server's pointer; null while a caller has
// switched recording off.
touch_contact*& touch_contact_record();
touch_contact& touch_contact_storage();
// Kind 1 press, 2 pointer change, 3 release.
void touch_track(obj_rec* object, int32_t kind);

// Waits briefly for a gesture on the object hit by a press and performs it;
// the gesture, or 0 when the press is to be handled as a press.
int32_t WaitForGesture(obj_rec* object, int32_t x, int32_t y);
// Performs the classified gesture on the object; the gesture done, 0 none.
int32_t DoGestureEvent(obj_rec* object);
// Copies the object's zoom and view along axis 0x100 or 0x800 to the chain of
// objects linked to it.
void sync_linked_zoom(obj_rec* object, int32_t axis);

}  // namespace qe
