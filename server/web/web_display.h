// Display events of the server's drawing code, turned into the display
// commands that browsers rebuild the screen from.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

struct obj_rec;
struct QeRect;

// One event prepared for its command.
struct display_event {
  int16_t code = 0;
  int16_t index = 0;   // stacking index, or the cursor form
  int32_t window = 0;  // window number
  intptr_t argument = 0;
  int16_t picture = 0;  // picture id, 0 none; for 51 the setting number
  int16_t parent = -1;
  int16_t x = 0, y = 0, w = 0, h = 0;  // browser coordinates, y from the top
  int16_t clip_x = 0, clip_y = 0, clip_w = 0, clip_h = 0;
  bool from_resize = false;  // a refresh at the end of an interactive resize
  bool template_owner = false;   // redirected to the owner of an open edit template
  bool fragment_of_other = false;  // a fragment whose recorded owner is not the event's object
};

// The argument of event 9 at the end of an interactive resize.
inline constexpr intptr_t kRefreshAfterResize = 128;

// Reports a display event; `target` is a window number, cursor number or
// setting number, or an object record.
int httpd_msg(intptr_t target, int32_t code, intptr_t argument);

// The marker of a command about no object.
inline constexpr int32_t kNoObject = -1;
// Formats and sends one command; the text's length. The command number
// grows on every call.
long httpd_send_command(const display_event& e, const obj_rec* object, long window, int32_t marker,
                        long object_number, std::string* text);
// The F attribute of an object ("F=\"%ld\" ") or the empty text.
std::string httpd_object_flags(const obj_rec* object, long low_bits);
// The F value itself.
long httpd_object_flag_value(const obj_rec* object, long low_bits);
// The R attribute, or W, H and FI with the tiles of the last picture.
std::string httpd_geometry(long x, long y, long w, long h, bool tiles);
// The knob of a slider or register: the object of its tree whose parent it
// is on its current entry; null when none.
const obj_rec* slider_knob(const obj_rec* slider);
// Tells the browsers to move the knob (event 24 with value << 16 | position);
// flags bit 0 renders the knob first so that its picture is current.
void httpd_register_slider_msg(const obj_rec* slider, int32_t value, int32_t position, int32_t flags);
// The scroll of a graphic box that the area commands carry while it runs:
// the part that stays (source x, y, w, h and destination x, y, box
// coordinates from the top) and the wait between frames.
struct WebScroll {
  bool on = false;
  long kept[6] = {};
  long wait = 0;
  // The scroll of another object, in its window's coordinates (from the
  // window's top left): it goes with the window's next part and is dropped
  // when the window or the object goes whole.
  int32_t held_window = 0;  // 0: none held
  const obj_rec* held_object = nullptr;
  long held[6] = {};
};
WebScroll& web_scroll();
// Reports the scroll of `o`'s area (x, y from the top left of its inner
// area) by dx (content to the right) and dy (content down). A graphic box's
// uncovered stripes go as area refreshes that carry the kept part; for other
// objects the kept part is held for the next part of their window. The
// commands sent.
int httpd_scroll_area(const obj_rec* o, const QeRect& area, int32_t dx, int32_t dy);
// Reports the changed regions of `o` (x, y from the top left of its inner
// area) as one area refresh (37 or 38) whose picture packs them as tiles.
int httpd_msg_tiles(const obj_rec* o, int32_t code, const QeRect* regions, int32_t count);
// The part of a graphic box that shows when its view is smaller than its
// picture: x, y (from the top) in the picture's pixels and the visible size.
// False when it shows whole or is no graphic box.
bool httpd_scroll_offset(const obj_rec* o, QeRect* visible);
// A region of an object's inner area (x, y from its top left) on the screen;
// false when nothing of it lies inside.
bool object_region_on_screen(const obj_rec* o, const QeRect& region, QeRect* out);
// What the drawing code redrew of an object last: the object and the part,
// x and y from its top left. The object's next refresh goes as that part
// alone; a whole drawing of the object forgets it.
struct FragmentRecord {
  const obj_rec* owner = nullptr;
  int32_t x = 0, y = 0, w = 0, h = 0;
};
FragmentRecord& fragment_record();
// Notes the part of `o` just redrawn (x, y from its top left).
void note_fragment(const obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h);
// Forgets the part noted for `o`.
void forget_fragment(const obj_rec* o);
// The objects (window number, object number) whose place the browsers have
// from a command of their own; parts of others go whole. A greeted browser
// knows none.
void forget_placed_objects(int32_t window = -1);
bool object_placed(int32_t window, int32_t object);
// Objects the pointer moves live (those beside a dragged splitter), each
// with its place on the screen when noted: a redraw of one that stayed is
// not sent, one that only moved goes as a move, one that changed size goes
// whole. Kept until forgotten.
void note_moving_object(const obj_rec* o);
void forget_moving_objects();
// Holds the drawing reports back while it lives (greetings, pings and exits
// still go): a drawing whose result goes out as one part afterwards.
class WebReportsHeld {
 public:
  explicit WebReportsHeld(bool hold = true);
  ~WebReportsHeld();
  WebReportsHeld(const WebReportsHeld&) = delete;
  WebReportsHeld& operator=(const WebReportsHeld&) = delete;

 private:
  bool hold_;
};
// A text list scrolled by less than its work area (`client`, server
// coordinates) moves the rows the browsers have (dx content to the right, dy
// down; one of them 0): the kept part is held for the list's next part.
// False when the scroll goes the ordinary way.
bool httpd_scroll_list(const obj_rec* o, const QeRect& client, int32_t dx, int32_t dy);
// Sends the part of `o` that the scroll above uncovered, then its scroll
// bars that changed (vertical, horizontal), each as a part of its own.
void httpd_scroll_list_done(const obj_rec* o, const QeRect& client, int32_t dx, int32_t dy, bool v_bar, bool h_bar);
// The number the next command gets.
long& display_command_number();

}  // namespace qe
