#include "editors/vecedit/vecedit_list_view.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdarg>
#include <cstring>

#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_chart.h"
#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_points.h"
#include "library/Sarvint9.h"
#include "library/objects/lists.h"
#include "library/objects/object_desc.h"
#include "library/objects/texts.h"

namespace qe::vecedit {

namespace {

constexpr int kIconPool = -3;
constexpr int kTreeList = 257;  // a list with tree codes
constexpr int kUnknownPropertyText = 132;
constexpr char16_t kDepthCode = 0x10;

// Walk state bits a line depends on besides its element.
constexpr uint32_t kInside = 1u << 16, kSelected = 1u << 17, kHighlightEnd = 1u << 18, kAfterReference = 1u << 19,
                   kAlwaysRebuild = 1u << 31;

std::array<std::u16string, kKindCount>& kind_texts() {
  static std::array<std::u16string, kKindCount> t;
  return t;
}

std::u16string format8(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string format8(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return widen(text);
}

std::u16string type_name(int kind) {
  if (kind < kKindCount) return widen(kind_name(kind));
  return format8("opcode %d", kind);
}

std::u16string property_caption(int kind) {
  if (kind >= 0 && kind < kPropertyKinds) return widen(property_name(kind));
  if (kind == kPropertyKinds) {
    char16_t text[256] = {};
    qe_get_textW(-2, kUnknownPropertyText, reinterpret_cast<qe_wchar*>(text), 0);
    if (text[0]) return text;
  }
  return format8("kind %d", kind);
}

// At most 200 characters of a text without end.
std::u16string name_text(int32_t handle) {
  const char* t = payload_text8(handle);
  std::string s;
  for (int i = 0; t && t[i] && i < 200; ++i) s += t[i];
  return widen(s.c_str());
}

struct Walk {
  int depth = 0;
  bool inside = false, selected = false;
  std::vector<bool> groups;  // selected flags of the open groups
  bool have_previous = false;
  vector_element previous{};  // the ANIMATE shown before
  int reference = -1;         // number of the ANIMATION_REFERENCE just passed, -1: none
};

std::u16string animate_text(const vector_element& e, const Walk& w, const std::vector<animation_info>& animations) {
  const int number = static_cast<int8_t>(e.p3);
  const animation_info* a = nullptr;
  for (const animation_info& x : animations)
    if (x.number == number) a = &x;
  if (!a) return u"";
  std::u16string out = property_caption(e.p1) + u" by \"" + widen(a->name) + u"\": from ";
  const long step = e.value2, value = e.value1;
  const bool angle = property_class(e.p1) == PropertyClass::kAngle;
  if (!w.have_previous) {
    out += format8("%ld", step);
    if (angle) return out + u" (" + degrees(static_cast<double>(value)) + u")";
    return out + format8(" (%ld to %ld)", value, value);
  }
  const long pstep = w.previous.value2, pvalue = w.previous.value1;
  out += format8("%ld to %ld", pstep, step);
  if (angle)
    return out + u" (" + degrees(static_cast<double>(pvalue)) + u" to " + degrees(static_cast<double>(value)) + u")";
  return out + format8(" (%ld to %ld)", pvalue, value);
}

std::u16string description(const vector_element& e, const Walk& w, const std::vector<animation_info>& animations) {
  const int kind = kind_of(e);
  const unsigned p0 = static_cast<unsigned>(e.value1), p1 = static_cast<unsigned>(e.value2);
  switch (kind) {
    case kName: {
      std::u16string out = u"\"" + name_text(e.value1) + u"\"";
      if (w.reference >= 0) out += format8(", ID=%ld", static_cast<long>(w.reference));
      return out + format8(", (p0=0x%08x, p1=%08x, color=%d, a0=%d, a1=%d)", p0, p1, static_cast<int8_t>(e.p1),
                           static_cast<int8_t>(e.p2), static_cast<int8_t>(e.p3));
    }
    case kAnimate:
      return animate_text(e, w, animations);
    case kLineAttr: case kWriteMode: case kTransparencyVector:
      return type_name(kind) +
             format8(" (p0=0x%08x, p1=0x%08x, color=%d, a0=0x%02x, a1=0x%02x)", p0, p1, e.p1, e.p2, e.p3);
    case kShadow: case kFaceEffect:
      return type_name(kind) +
             format8(" (p0=0x%08x, p1=%d, color=%d, a0=0x%02x, a1=0x%02x)", p0, e.value2, e.p1, e.p2, e.p3);
    case kAnimationReference:
      return type_name(kind) +
             format8(" p0=0x%08x, p1=%08x, a0=%d, a1=%d", p0, p1, static_cast<int8_t>(e.p2), static_cast<int8_t>(e.p3));
    default:
      return type_name(kind) +
             format8(" (p0=%d, p1=%d, color=%d, a0=%d, a1=%d)", e.value1, e.value2, e.p1, e.p2, e.p3);
  }
}

std::u16string highlight() {
  qe_wchar b[8] = {};
  const int n = qe_make_text_ctrlW(b, 2, 0, 0, 0);
  return n > 0 && n < 8 ? std::u16string(reinterpret_cast<const char16_t*>(b), static_cast<size_t>(n)) : u"";
}

bool same_element(const vector_element& a, const vector_element& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<qe_wchar*> pointers(std::vector<std::u16string>& lines, size_t from = 0) {
  std::vector<qe_wchar*> p;
  p.reserve(lines.size() - std::min(from, lines.size()));
  for (size_t i = from; i < lines.size(); ++i) p.push_back(reinterpret_cast<qe_wchar*>(lines[i].data()));
  return p;
}

void set_status(const std::u16string& text) {
  if (qe_text_formatingW(u"%s")) qe_change_textW(0, kStatusLineObject, u"%s", text.c_str());
  else qe_change_textW(0, kStatusLineObject, reinterpret_cast<const qe_wchar*>(text.c_str()));
}

}  // namespace

int element_icon(int kind) {
  switch (kind) {
    case kPos: case kPosPolyline: case kPosPolygon: return 47;
    case kLine: return 49;
    case kRect: case kFrect: case kBitmapBox: case kClipping: return 51;
    case kCircle: case kFcircle: case kEllipse: case kFellipse: case kCircleArc: case kEllipseArc: case kCirclePie:
    case kEllipsePie: return 52;
    case kText: case kTextBox: case kTextW: return 53;
    case kBitmap: case kBitmapFrom: case kBitmapMem: return 54;
    case kRotate: return 48;
    case kRotatePos: return 55;
    case kAngle: return 56;
    case kGroupStart: return 58;
    case kGroupEnd: return 59;
    case kName: return 60;
    case kAnimationReference: case kAnimate: return 65;
    case kScale: return 99;
    case kScaleMark: return 100;
    default: return 57;
  }
}

const std::u16string& kind_text(int kind) {
  static const std::u16string none;
  return kind >= 0 && kind < kKindCount ? kind_texts()[static_cast<size_t>(kind)] : none;
}

void load_kind_texts() {
  static constexpr std::pair<int, int> kTexts[] = {
      {kLine, 20},       {kRect, 21},        {kFrect, 22},       {kText, 23},          {kBitmapMem, 24},
      {kEllipse, 25},    {kFellipse, 26},    {kEllipseArc, 27},  {kEllipsePie, 28},    {kPosPolyline, 29},
      {kPosPolygon, 30}, {kTextW, 23},       {kGroupStart, 31}};
  for (auto [kind, text] : kTexts) {
    char16_t buffer[256] = {};
    qe_get_textW(-2, text, reinterpret_cast<qe_wchar*>(buffer), 0);
    kind_texts()[static_cast<size_t>(kind)] = buffer;
  }
}

ListViewCache& list_view_cache() {
  static ListViewCache c;
  return c;
}

void reset_list_view() { list_view_cache() = ListViewCache{}; }

std::vector<int> update_list_lines(const vecedit_state& s, ListViewCache& c) {
  const int n = s.elements ? std::max(0, s.count - std::max(0, s.construction_count)) : 0;
  const size_t old = c.raw.size();
  c.shown.resize(static_cast<size_t>(n));
  c.context.resize(static_cast<size_t>(n), 0);
  c.raw.resize(static_cast<size_t>(n));
  const std::vector<animation_info> animations = collect_animations(s);
  const std::u16string mark = highlight();
  Walk w;
  for (int i = 0; i < n; ++i) {
    const vector_element& e = s.elements[i];
    const int kind = kind_of(e);
    const bool starter = is_figure_starter(kind);
    if (starter) w.selected = vecedit_is_marked(s, i) != 0;
    if (kind == kAnimateMode) w.inside = false;
    bool lit = w.selected || (e.code & kMarked);
    if (kind == kGroupEnd && !w.groups.empty() && w.groups.back()) lit = true;
    const bool indent = !starter && w.inside && kind != kGroupEnd;
    uint32_t context = static_cast<uint32_t>(std::min(w.depth, 0xffff)) | (indent ? kInside : 0) |
                       (lit ? kHighlightEnd : 0) | (w.selected ? kSelected : 0);
    if (kind == kName && w.reference >= 0) context |= kAfterReference | (static_cast<uint32_t>(w.reference & 0xff) << 20);
    if (kind == kAnimate) context |= kAlwaysRebuild;
    const size_t at = static_cast<size_t>(i);
    if (at >= old || !same_element(c.shown[at], e) || c.context[at] != context || (context & kAlwaysRebuild)) {
      std::u16string line(static_cast<size_t>(std::max(0, w.depth)) + (indent ? 1 : 0), kDepthCode);
      line += icon(kIconPool, element_icon(kind));
      if (lit) line += mark;
      line += u' ';
      line += description(e, w, animations);
      c.raw[at] = std::move(line);
      c.shown[at] = e;
      c.context[at] = context;
    }
    // The state the next element sees.
    if (kind == kGroupStart) {
      ++w.depth;
      w.groups.push_back(w.selected);
    } else if (kind == kGroupEnd) {
      if (w.depth > 0) --w.depth;
      if (!w.groups.empty()) w.groups.pop_back();
    }
    if (kind == kPos || kind == kPosPolyline || kind == kPosPolygon || kind == kAnimationReference) w.inside = true;
    if (kind == kGroupStart || kind == kGroupEnd) w.inside = false;
    w.reference = kind == kAnimationReference ? static_cast<int8_t>(e.p3) : -1;
    if (kind == kAnimate) {
      w.have_previous = true;
      w.previous = e;
    }
  }
  std::vector<std::u16string> tree = c.raw;
  std::vector<qe_wchar*> p = pointers(tree);
  if (!p.empty()) qe_make_tree_structW(p.data(), static_cast<int>(p.size()));
  std::vector<int> changed;
  for (size_t i = 0; i < tree.size(); ++i)
    if (i >= c.lines.size() || c.lines[i] != tree[i]) changed.push_back(static_cast<int>(i));
  c.lines = std::move(tree);
  return changed;
}

std::u16string status_line(const vecedit_state& s, int* selected) {
  if (selected) *selected = -1;
  const int n = s.elements ? std::max(0, s.count - std::max(0, s.construction_count)) : 0;
  int sel = -1;
  for (int i = 0; i < n && sel < 0; ++i)
    if (is_figure_starter(kind_of(s.elements[i])) && vecedit_is_marked(s, i)) sel = i;
  if (sel < 0 && s.current >= 0 && s.current < n) sel = s.current;
  if (sel < 0) return u"";
  if (selected) *selected = sel;
  std::u16string out = format8("%ld: ", static_cast<long>(sel));
  if (sel + 1 < n && kind_of(s.elements[sel + 1]) == kName && payload_text8(s.elements[sel + 1].value1))
    out += u"ID=\"" + name_text(s.elements[sel + 1].value1) + u"\", ";
  const int end = std::min(n, sel + std::max(1, figure_length(s, sel)));
  for (int i = sel; i < end; ++i) {
    const std::u16string& t = kind_text(kind_of(s.elements[i]));
    if (!t.empty()) {
      out += t + u", ";
      break;
    }
  }
  return out;
}

void show_element_list(vecedit_state& s) {
  ListViewCache& c = list_view_cache();
  const int count = s.elements ? s.count : 0;
  qe_write_protoA("display_layer(%d)", count);
  if (c.numbers == 0 || count > c.numbers) {
    const int n = (count / 1000 + 1) * 1000;
    std::vector<std::string> numbers(static_cast<size_t>(n));
    std::vector<const char*> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      numbers[static_cast<size_t>(i)] = std::to_string(i);
      p[static_cast<size_t>(i)] = numbers[static_cast<size_t>(i)].c_str();
    }
    qe_set_listA(0, kLineNumbersObject, p.data(), n, 0, nullptr, 1);
    qe_obj_synchronize(0, kLineNumbersObject, kElementListObject, -1);
    qe_obj_synchronize(0, kElementListObject, kLineNumbersObject, -1);
    c.numbers = n;
  }
  const size_t before = c.lines.size();
  const std::vector<int> changed = update_list_lines(s, c);
  const size_t now = c.lines.size();
  if (!c.listed) {
    std::vector<qe_wchar*> p = pointers(c.lines);
    qe_set_listW(0, kElementListObject, p.empty() ? nullptr : p.data(), static_cast<int>(p.size()), 0, nullptr,
                 kTreeList);
    c.listed = true;
  } else {
    for (int i : changed)
      if (static_cast<size_t>(i) < before)
        qe_set_text_unformatedW(0, kElementListObject, reinterpret_cast<const qe_wchar*>(c.lines[size_t(i)].c_str()), i);
    if (now < before)
      qe_change_listA(0, kElementListObject, QE_LIST_DEL_LINES, nullptr, static_cast<int>(before - now),
                      static_cast<int>(now), 0, 0);
    if (now > before) {
      std::vector<qe_wchar*> p = pointers(c.lines, before);
      qe_change_listW(0, kElementListObject, QE_LIST_APPEND_LINES, p.data(), static_cast<int>(p.size()),
                      static_cast<int>(before), 0, 0);
    }
  }
  // The geometry panel's point table follows a changed point.
  if (s.elements && s.current >= 0 && s.current < s.count && active_panel() == kGeometryPanel) {
    const int start = figure_start(s, s.current);
    const int kind = kind_of(s.elements[start]);
    const int end = start + std::max(1, figure_length(s, start));
    if ((kind == kPosPolyline || kind == kPosPolygon) &&
        std::any_of(changed.begin(), changed.end(), [&](int i) { return i >= start && i < end; }))
      show_geometry_panel(s);
  }
  int selected = -1;
  const std::u16string status = status_line(s, &selected);
  if (selected >= 0) {
    Object desc{};
    if (qe_get_obj_desc(0, kElementListObject, &desc) == 1 && desc.v_length > 0) {
      const int last = selected + std::max(1, figure_length(s, selected));
      if (last > desc.v_pos + desc.v_length) {
        desc.v_pos = std::max(0, last - desc.v_length);
        qe_set_obj_desc(0, kElementListObject, &desc);
      }
    }
    qe_set_pos(0, kElementListObject, selected);
  }
  set_status(status);
  qe_write_protoA("display_layer() done");
}

}  // namespace qe::vecedit
