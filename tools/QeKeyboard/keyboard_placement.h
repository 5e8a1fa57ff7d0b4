// Where the soft keyboard goes and how large it is: monitor choice, the place
// beside the input field, following the focus, and the size rules.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qe {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// 0 without overlap, 2 when the intersection is all of b, else 1; negative
// sizes are normalised first.
int rect_overlap(Rect a, Rect b);

// Index of the monitor holding the point strictly inside, or -1.
int monitor_index_at(const std::vector<Rect>& monitors, int px, int py);

// Defaults for screens narrower than 640 pixels, put into the environment
// only where unset.
void put_small_screen_defaults(int monitor_width);

struct AttachedPlace {
  int left = 0, top = 0;
  bool below = false;          // the window's handling gets 0x200
  bool top_of_screen = false;  // a list box with no room below: captioned, at y 0
};

// Beside the input rectangle (x, y, h): above when it fits, else below.
AttachedPlace place_attached(int x, int y, int h, int width, int height, int frame, int screen_w, int screen_h,
                             bool list_box);

struct FollowPlace {
  int left = 0, top = 0;
  bool move = false;  // written only when asked to or when the keyboard covers the field
};

// The keyboard `kb` next to the focused object at screen rectangle `obj`.
FollowPlace follow_focus(Rect kb, Rect obj, int frame, int screen_w, int mode);

// The settings window (size w x h) opens over the keyboard `kb`, its right
// edge on the settings key's and its bottom on that key's bottom; `key` is
// the key's rectangle from the keyboard's top left. Kept on the monitor.
Rect settings_place(Rect kb, Rect key, int w, int h, int screen_w, int screen_h);

// The point whose monitor a focused object's window uses: its centre.
inline void window_centre(Rect area, int& px, int& py) {
  px = area.x + area.w / 2;
  py = area.y + area.h / 2;
}

// A size value: pixels, or per cent of `base` when it ends in '%'.
struct SizeValue {
  long value = 0;
  bool percent = false;
};
std::optional<SizeValue> parse_size_value(const char* text);

struct SizeRequest {
  const char* env_width = nullptr;  // KEYBOARD_WIDTH
  const char* env_height = nullptr;
  const char* opt_width = nullptr;  // "-width="
  const char* opt_height = nullptr;
  long stored_scaling = 0;  // horizontal per cent from the settings, 0 = none
};

struct SizeResult {
  bool resize = false;
  int width = 0, height = 0;
  long stored_scaling = 0;  // per cent to remember (a per-cent width)
  bool env_given = false;   // the settings window gets height 236
};

SizeResult compute_size(const SizeRequest& r, int width, int height, int screen_w, int screen_h);

// Font type number of a name (case-insensitive); -1 for others.
int font_type_from_name(std::string name);

struct FontRequest {
  const char* fh = nullptr;  // "-fh=", always taken
  const char* ft = nullptr;  // "-ft="
  const char* env_height = nullptr;
  const char* env_type = nullptr;
  const char* opt_height = nullptr;  // "-fontheight=", when the variable is unset
  const char* opt_type = nullptr;
};

struct FontChoice {
  bool apply = false;
  int height = -1;  // -1: each object keeps its own
  int type = -1;
};

FontChoice choose_fonts(const FontRequest& r);

// A decimal number with leading blanks and a sign, saturated to the range of
// int32 so that long digit strings stay harmless.
long parse_decimal(const char* text, const char** end = nullptr);

}  // namespace qe
