#include "tools/QeKeyboard/keyboard_placement.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qe {
namespace {

Rect normal(Rect r) {
  if (r.w < 0) {
    r.x += r.w;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h;
    r.h = -r.h;
  }
  return r;
}

int scaled(long value, long percent) {
  return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) * percent / 100, INT_MIN, INT_MAX));
}

}  // namespace

long parse_decimal(const char* text, const char** end) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = std::min<long long>(v * 10 + (*p++ - '0'), 1LL + INT32_MAX);
  }
  if (end) *end = p;
  v = negative ? -v : v;
  return static_cast<long>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

int rect_overlap(Rect a, Rect b) {
  a = normal(a);
  b = normal(b);
  const long long x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const long long x1 = std::min<long long>(1LL * a.x + a.w, 1LL * b.x + b.w);
  const long long y1 = std::min<long long>(1LL * a.y + a.h, 1LL * b.y + b.h);
  if (x0 >= x1 || y0 >= y1) return 0;
  return x0 == b.x && y0 == b.y && x1 == 1LL * b.x + b.w && y1 == 1LL * b.y + b.h ? 2 : 1;
}

int monitor_index_at(const std::vector<Rect>& monitors, int px, int py) {
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Rect& m = monitors[i];
    if (m.x < px && px < m.x + m.w && m.y < py && py < m.y + m.h) return static_cast<int>(i);
  }
  return -1;
}

void put_small_screen_defaults(int monitor_width) {
  if (monitor_width >= 640) return;
  ::setenv("KEYBOARD_WIDTH", monitor_width < 300 ? "55%" : "70%", 0);
  ::setenv("KEYBOARD_HEIGHT", "70%", 0);
  ::setenv("KEYBOARD_FONTHEIGHT", "10", 0);
}

AttachedPlace place_attached(int x, int y, int h, int width, int height, int frame, int screen_w, int screen_h,
                             bool list_box) {
  AttachedPlace p;
  p.top = y - height - frame;
  p.left = std::max(x, 0);
  if (p.left + width > screen_w) p.left = screen_w - width;
  if (p.top < 0) {
    p.top = y + h + frame;
    p.below = true;
    if (list_box && p.top + height > screen_h) {
      p.top_of_screen = true;
      p.top = 0;
      p.left = x;
      if (p.left + width > screen_w) p.left = screen_w - width;
    }
  }
  return p;
}

FollowPlace follow_focus(Rect kb, Rect obj, int frame, int screen_w, int mode) {
  FollowPlace p;
  p.top = obj.y - frame - kb.h;
  if (p.top < -4) p.top = obj.y + obj.h + frame;
  p.left = obj.x < -4 ? 0 : obj.x;
  if (p.top + kb.h > obj.y) p.top = obj.y + obj.h;
  if (p.left + kb.w > screen_w) p.left = screen_w - kb.w;
  p.move = mode == 1 || rect_overlap(kb, obj) != 0;
  return p;
}

Rect settings_place(Rect kb, Rect key, int w, int h, int screen_w, int screen_h) {
  Rect r{kb.x + key.x + key.w - w, kb.y + key.y + key.h - h, w, h};
  r.x = std::max(r.x, 0);
  r.y = std::max(r.y, 0);
  if (r.x + w > screen_w) r.x = std::max(0, screen_w - w);
  if (r.y + h > screen_h) r.y = std::max(0, screen_h - h);
  return r;
}

std::optional<SizeValue> parse_size_value(const char* text) {
  if (!text) return std::nullopt;
  const char* end = nullptr;
  SizeValue v;
  v.value = parse_decimal(text, &end);
  v.percent = *end == '%';
  return v;
}

SizeResult compute_size(const SizeRequest& r, int width, int height, int screen_w, int screen_h) {
  SizeResult out;
  const char* w = r.env_width ? r.env_width : r.env_height;
  const char* h = r.env_height ? r.env_height : r.env_width;
  long stored = r.stored_scaling;
  out.env_given = w != nullptr;
  if (out.env_given) {
    stored = 0;
  } else {
    w = r.opt_width;
    h = r.opt_height;
  }
  out.stored_scaling = stored;
  const auto wv = parse_size_value(w), hv = parse_size_value(h);
  if (!wv && !hv && stored == 0) return out;
  out.resize = true;
  out.width = width;
  out.height = height;
  if (stored == 0) {
    if (wv) {
      out.width = wv->percent ? scaled(width, wv->value) : static_cast<int>(wv->value);
      if (wv->percent) out.stored_scaling = wv->value;
    }
    if (hv) out.height = hv->percent ? scaled(height, hv->value) : static_cast<int>(hv->value);
    return out;
  }
  long s = stored;
  if (width > 0 && scaled(width, s) > screen_w) s = 100L * screen_w / width;
  if (height > 0 && scaled(height, s) > screen_h) s = 100L * screen_h / height;
  out.width = scaled(width, s);
  out.height = scaled(height, s);
  if (out.width == screen_w - 1) out.width = screen_w;
  return out;
}

int font_type_from_name(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const struct {
    const char* name;
    int type;
  } kTypes[] = {{"helvetica", 16}, {"sansserif", 56}, {"serif", 48}, {"times", 8}, {"courier", 32}, {"dereded", 0}};
  for (const auto& t : kTypes)
    if (name == t.name) return t.type;
  return -1;
}

FontChoice choose_fonts(const FontRequest& r) {
  FontChoice c;
  const char* height = r.env_height ? r.env_height : r.opt_height;
  const char* type = r.env_type ? r.env_type : r.opt_type;
  c.apply = height || type || r.fh || r.ft;
  if (r.fh) height = r.fh;
  if (height) {
    const long v = parse_decimal(height);
    if (v >= 8 && v <= 32) c.height = static_cast<int>(v);
  }
  if (r.ft) c.type = static_cast<int>(parse_decimal(r.ft));
  else if (type) c.type = font_type_from_name(type);
  return c;
}

}  // namespace qe
