#include "editors/treeed/line_junctions.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "library/objects/objects.h"

namespace qe::treeed {
namespace {

constexpr int kHLine = 23, kVLine = 25;
constexpr int kCorner = 11, kMeets = 12;
constexpr uint32_t kHidden = 0x100, kRewriting = 0x2000000, kRecordInUse = 0x100;
// The style record starts at `color`; its end-code word is bytes 4 to 7,
// its width byte 8.
constexpr size_t kStyle = offsetof(Object, color), kStyleSize = 24;

bool is_line(const Object& o) { return o.typ == kHLine || o.typ == kVLine; }
// Only a styled line has an end-code word; a simple line's bytes there are
// other fields.
bool styled(const Object& o) { return (o.design >> 4) >= 3 && (o.design >> 4) < 8; }
void put_start(Object& o, int code) {
  if (styled(o)) set_line_start_code(o, code);
}
void put_end(Object& o, int code) {
  if (styled(o)) set_line_end_code(o, code);
}
bool same_pair(const Object& a, const Object& b) {
  return a.refer_to_obj == b.refer_to_obj && a.refer_to_nr == b.refer_to_nr;
}

struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};
Point start_of(const Object& o) { return {o.x, o.y}; }
Point end_of(const Object& o) { return {o.x + o.width, o.y + o.height}; }

int32_t snap_distance(const Object& o) {
  uint8_t width = 0;
  std::memcpy(&width, reinterpret_cast<const char*>(&o) + kStyle + 8, 1);
  return std::max<int32_t>(2, width / 2);
}

// q lies in the square of side 2d whose corner is p - d.
bool near(Point p, Point q, int32_t d) {
  return p.x - d <= q.x && q.x < p.x + d && p.y - d <= q.y && q.y < p.y + d;
}
LineRect square(Point p, int32_t d) { return {p.x - d, p.y - d, 2 * d, 2 * d}; }
LineRect body(const Object& o, int32_t d) { return {o.x - d, o.y - d, o.width + 2 * d, o.height + 2 * d}; }
bool meets(const LineRect& a, const LineRect& b) {
  LineRect out;
  return rectangles_overlap(a, b, &out) != 0;
}

void set_code(Object& o, bool start, int code) {
  if (start) put_start(o, code);
  else put_end(o, code);
}
bool is_junction(int code) { return code == kCorner || code == kMeets; }

// The style record without the end-code word, which each line keeps.
void take_style(Object& to, const Object& from) {
  const uint32_t word = line_end_word(to);
  to.design = from.design;
  std::memcpy(reinterpret_cast<char*>(&to) + kStyle, reinterpret_cast<const char*>(&from) + kStyle, kStyleSize);
  set_line_end_word(to, word);
}

// Rules 1 to 5 against one neighbour; true when the line was snapped.
bool snap_to(Object& l, Object& o) {
  const int32_t d = snap_distance(o);
  const Point S = start_of(o), E = end_of(o), s = start_of(l), e = end_of(l);
  if (near(E, s, d)) {
    l.x = E.x, l.y = E.y;
    put_start(l, 0), put_end(o, 0);
    return true;
  }
  if (near(S, s, d)) {
    l.x = S.x, l.y = S.y;
    put_start(l, 0), put_start(o, 0);
    return true;
  }
  if (near(S, e, d)) {
    l.x = S.x - l.width, l.y = S.y - l.height;
    put_end(l, 0), put_start(o, 0);
    return true;
  }
  if (near(E, e, d)) {
    l.x = E.x - l.width, l.y = E.y - l.height;
    put_end(l, 0), put_end(o, 0);
    return true;
  }
  if (l.typ == o.typ) return false;
  const bool horizontal = l.typ == kHLine;
  if (meets(square(s, d), body(o, d))) {
    (horizontal ? l.x : l.y) = horizontal ? o.x : o.y;
    put_start(l, kMeets);
    return true;
  }
  if (meets(square(e, d), body(o, d))) {
    if (horizontal) l.width = o.x - l.x;
    else l.height = o.y - l.y;
    put_end(l, kMeets);
    return true;
  }
  if (meets(square(S, d), body(l, d))) {
    (horizontal ? l.y : l.x) = horizontal ? S.y : S.x;
    put_start(o, kCorner);
    return true;
  }
  if (meets(square(E, d), body(l, d))) {
    (horizontal ? l.y : l.x) = horizontal ? E.y : E.x;
    put_end(o, kCorner);
    return true;
  }
  return false;
}

// One pair of lines of one group, A counting its own junctions.
void mark_pair(Object& a, Object& b) {
  const Point a0 = start_of(a), a1 = end_of(a), b0 = start_of(b), b1 = end_of(b);
  if (a.typ != b.typ) {
    // A horizontal line's ends are corners (11) on a vertical line; the
    // vertical line's ends meet (12) the horizontal one.
    const int own = a.typ == kHLine ? kCorner : kMeets, other = a.typ == kHLine ? kMeets : kCorner;
    struct Rule {
      Point p, q;
      bool a_start, b_start, guard_a;
    } const rules[] = {{a0, b0, true, true, true}, {a0, b1, true, false, true},
                       {a1, b0, false, true, false}, {a1, b1, false, false, false}};
    for (const Rule& r : rules) {
      if (!(r.p == r.q)) continue;
      const int guarded = r.guard_a ? line_start_code(a) : line_end_code(b);
      if (guarded == kMeets) continue;
      ++a.elements;
      set_code(a, r.a_start, own);
      set_code(b, r.b_start, other);
      return;
    }
    const bool h = a.typ == kHLine;
    const int32_t along = h ? a0.y : a0.x, from = h ? b0.y : b0.x, to = h ? b1.y : b1.x;
    if (!(from < along && along < to)) return;
    if ((h ? a0.x == b0.x : a0.y == b0.y)) {
      ++a.elements, ++b.elements;
      put_start(a, kMeets);
    } else if ((h ? a1.x == b1.x : a1.y == b1.y)) {
      ++a.elements, ++b.elements;
      put_end(a, kMeets);
    }
    return;
  }
  if (a0 == b1 && line_start_code(a) != kMeets) {
    ++a.elements;
    put_start(a, kCorner), put_end(b, kMeets);
  }
  if (a1 == b0 && line_end_code(a) != kMeets) {
    ++a.elements;
    put_end(a, kCorner), put_start(b, kMeets);
  }
}

void write(int tree, const Object& o) { qe_set_obj_desc(tree, o.name, &o); }

}  // namespace

uint32_t line_end_word(const Object& o) {
  uint32_t w = 0;
  std::memcpy(&w, reinterpret_cast<const char*>(&o) + kStyle + 4, 4);
  return w;
}
void set_line_end_word(Object& o, uint32_t word) {
  std::memcpy(reinterpret_cast<char*>(&o) + kStyle + 4, &word, 4);
}
int line_start_code(const Object& o) { return int(line_end_word(o) >> 20 & 0xFF); }
int line_end_code(const Object& o) { return int(line_end_word(o) >> 12 & 0xFF); }
void set_line_start_code(Object& o, int code) {
  set_line_end_word(o, (line_end_word(o) & ~(0xFFu << 20)) | (uint32_t(code & 0xFF) << 20));
}
void set_line_end_code(Object& o, int code) {
  set_line_end_word(o, (line_end_word(o) & ~(0xFFu << 12)) | (uint32_t(code & 0xFF) << 12));
}

int rectangles_overlap(const LineRect& a, const LineRect& b, LineRect* out) {
  auto norm = [](LineRect r) {
    if (r.width < 0) r.x += r.width, r.width = -r.width;
    if (r.height < 0) r.y += r.height, r.height = -r.height;
    return r;
  };
  const LineRect p = norm(a), q = norm(b);
  const int64_t x0 = std::max(p.x, q.x), y0 = std::max(p.y, q.y);
  const int64_t x1 = std::min(int64_t(p.x) + p.width, int64_t(q.x) + q.width);
  const int64_t y1 = std::min(int64_t(p.y) + p.height, int64_t(q.y) + q.height);
  const bool hit = x0 < x1 && y0 < y1;
  if (out) *out = hit ? LineRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)} : LineRect{-1, -1, -1, -1};
  return hit ? 1 : 0;
}

int free_line_group(const Object* objects, int count) {
  bool used[100] = {};
  for (int i = 0; objects && i < count; ++i)
    if (is_line(objects[i]) && objects[i].group > 0 && objects[i].group < 100) used[objects[i].group] = true;
  for (int g = 1; g < 100; ++g)
    if (!used[g]) return g;
  return 0;
}

int join_line(Object* all, int count, Object& line) {
  for (int i = 0; i < count; ++i) {
    Object& o = all[i];
    if (!is_line(o) || o.name == line.name || !same_pair(o, line)) continue;
    if (!snap_to(line, o)) continue;
    if (line.group == 0 && o.group == 0) {
      const int8_t g = int8_t(free_line_group(all, count));
      line.group = o.group = g;
      take_style(line, o);
    } else if (line.group == 0) {
      line.group = o.group;
      take_style(line, o);
    } else if (o.group == 0) {
      o.group = line.group;
      take_style(o, line);
    }
    for (int k = 0; k < count; ++k)
      if (all[k].name == line.name && is_line(all[k])) all[k] = line;
    return i;
  }
  return -1;
}

void mark_line_junctions(Object* all, int count, const Object& line) {
  // Only the figure of the line is recounted: other groups keep their marks,
  // and ungrouped lines are no figure.
  if (line.group == 0) return;
  auto member = [&](const Object& o) {
    return is_line(o) && styled(o) && same_pair(o, line) && o.group == line.group;
  };
  for (int i = 0; i < count; ++i) {
    Object& o = all[i];
    if (!member(o)) continue;
    if (is_junction(line_start_code(o))) set_line_start_code(o, 0);
    if (is_junction(line_end_code(o))) set_line_end_code(o, 0);
    // Reset before any pair counts, so that a T-junction counted on the
    // crossing line survives.
    o.elements = 0;
  }
  for (int i = 0; i < count; ++i) {
    Object& a = all[i];
    if (!member(a)) continue;
    for (int k = 0; k < count; ++k) {
      Object& b = all[k];
      if (k != i && member(b) && b.name != a.name) mark_pair(a, b);
    }
    set_line_end_word(a, line_end_word(a) | kRecordInUse);
  }
}

void prune_line_groups(Object* all, int count) {
  for (int i = 0; i < count; ++i) {
    Object& o = all[i];
    if (!is_line(o)) continue;
    const int kind = o.design >> 4;
    const bool marked = is_junction(line_start_code(o)) || is_junction(line_end_code(o));
    if (kind < 3 || kind >= 8 || (!marked && o.elements == 0)) o.group = 0;
  }
}

int attach_line(int tree, int object, Object* all, int count, Object* line) {
  if (!line || !all) return 0;
  line->name = int16_t(object);
  const int at = join_line(all, count, *line);
  if (at < 0) return 0;
  Object l = *line, o = all[at];
  l.attr |= kRewriting, o.attr |= kRewriting;
  write(tree, l);
  write(tree, o);
  qe_set_attr(tree, l.name, kRewriting, 0);
  qe_set_attr(tree, o.name, kRewriting, 0);
  return 1;
}

int update_line_junctions(int tree, int object, Object* line) {
  if (!line) return 0;
  int count = 0;
  auto* list = static_cast<Object*>(qe_get_obj_desc_in(tree, &count));
  if (!list) return 0;
  std::vector<Object> all(list, list + std::max(count, 0));
  qe_free(list);
  // Lines the user hid stay hidden after the group reappears.
  std::vector<int16_t> hidden;
  for (const Object& o : all)
    if (is_line(o) && (o.attr & kHidden)) hidden.push_back(o.name);
  if (line->group != 0)
    for (const Object& o : all)
      if (is_line(o) && o.group == line->group && same_pair(o, *line)) qe_set_attr(tree, o.name, kHidden, 1);
  const int attached = attach_line(tree, object, all.data(), int(all.size()), line);
  for (Object& o : all)
    if (is_line(o) && o.name == object) o = *line, o.attr &= ~kRewriting;
  mark_line_junctions(all.data(), int(all.size()), *line);
  prune_line_groups(all.data(), int(all.size()));
  for (Object o : all)
    if (is_line(o)) o.attr |= kHidden, write(tree, o);
  list = static_cast<Object*>(qe_get_obj_desc_in(tree, &count));
  if (!list) return attached;
  for (int i = 0; i < count; ++i) {
    Object o = list[i];
    if (!is_line(o)) continue;
    o.attr &= ~(kHidden | kRewriting);
    if (std::find(hidden.begin(), hidden.end(), o.name) != hidden.end()) o.attr |= kHidden;
    write(tree, o);
  }
  qe_free(list);
  // Written while no refresh was wanted: the lines are drawn anew in one go,
  // else the screen keeps a moved line where it was.
  qe_diff_draw(tree);
  // The caller's copy follows what the server now holds.
  Object now{};
  if (qe_get_obj_desc(tree, object, &now) >= 0) *line = now;
  return attached;
}

}  // namespace qe::treeed
