// to_display_order: the one entry that turns a logical text into drawing order,
// shaping Indic clusters or reordering right-to-left runs (and joining Arabic).
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "library/core/heap.h"
#include "server/text/bidi.h"
#include "server/text/scripts.h"

namespace qe {
namespace {

using C = BidiClass;

constexpr char16_t kEscape = 0xFFFF;     // 0xFFFF and three words: font and colour
constexpr char16_t kInlineIcon = 0x0004;  // code 4 and seven words: an icon reference
constexpr int kEscapeUnits = 4;
constexpr int kIconUnits = 8;

DisplayOrderAlloc g_alloc = nullptr;
DisplayOrderFree g_free = nullptr;

void* allocate(long bytes) { return g_alloc ? g_alloc(bytes) : qe_alloc(bytes); }
void free_block(void* block) {
  if (g_free)
    g_free(block);
  else
    qe_free(block);
}

// A block of the checked heap, freed unless handed out.
template <typename T>
class HeapArray {
 public:
  explicit HeapArray(long count) : p_(static_cast<T*>(allocate(std::max(count, 1L) * long{sizeof(T)}))) {}
  ~HeapArray() {
    if (p_) free_block(p_);
  }
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  T* get() const { return p_; }
  T* release() { return std::exchange(p_, nullptr); }

 private:
  T* p_;
};

constexpr bool within(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

struct Scan {
  int length = 0;
  bool right_to_left = false;
  bool indic = false;
};

// Units an escape or icon takes, never past the terminator.
int escape_length(const qe_wchar* p) {
  const int units = p[0] == kEscape ? kEscapeUnits : p[0] == kInlineIcon ? kIconUnits : 1;
  int n = 1;
  while (n < units && p[n]) ++n;
  return n;
}

// False for a text too long to index with int (after growing fourfold).
bool scan_text(const qe_wchar* text, Scan& scan) {
  long i = 0;
  for (;;) {
    const char16_t c = text[i];
    if (c < 0x0500 && c != kInlineIcon) {  // most units: one compare
      if (c == 0) break;
      ++i;
      continue;
    }
    if (within(c, 0x0900, 0x09FF)) scan.indic = true;
    if (within(c, 0x0500, 0x06FF) || within(c, 0xFB50, 0xFDFF) || within(c, 0xFE70, 0xFEFF))
      scan.right_to_left = true;
    i += escape_length(text + i);
    if (i > INT_MAX / 8) return false;
  }
  if (i > INT_MAX / 8) return false;
  scan.length = static_cast<int>(i);
  return true;
}

bool same_units(const qe_wchar* a, int a_len, const qe_wchar* b, int b_len) {
  return a_len == b_len && std::memcmp(a, b, sizeof(qe_wchar) * static_cast<size_t>(a_len)) == 0;
}

// Shapes every Indic cluster; the result may grow, up to four units per unit.
int shape_indic_text(const qe_wchar* text, int length, qe_wchar** converted) {
  const long capacity = 4L * length;
  HeapArray<qe_wchar> out(capacity + 1);
  if (!out) return 0;
  qe_wchar cluster[kClusterBufferUnits];
  qe_wchar shaped[kShapeBufferUnits];
  qe_wchar* o = out.get();
  long used = 0;
  for (const qe_wchar* p = text; *p;) {
    const qe_wchar c = *p;
    const qe_wchar* from = p;
    int count = 0;
    if (within(c, 0x0900, 0x09FF) || c == kZwj || c == kZwnj) {
      p += cluster_length(p, cluster);
      count = indic_shape(cluster, shaped);
      from = shaped;
    } else {
      count = escape_length(p);
      p += count;
    }
    if (used + count > capacity) return 0;
    std::copy(from, from + count, o + used);
    used += count;
  }
  o[used] = 0;
  if (same_units(o, static_cast<int>(used), text, length)) return 0;
  *converted = out.release();
  return static_cast<int>(used);
}

bool is_removed_by_embedding(BidiClass c) {
  return c == C::RLE || c == C::LRE || c == C::RLO || c == C::LRO || c == C::PDF || c == C::BN;
}

// Trailing whitespace and separators go to the base level.
void reset_whitespace_levels(const qe_wchar* text, int start, int end, int base, uint8_t* levels) {
  int run = -1;  // start of whitespace and explicit codes not yet followed by anything else
  for (int i = start; i < end; ++i) {
    const BidiClass c = bidi_class(text[i]);
    if (c == C::WS) {
      if (run < 0) run = i;
    } else if (is_removed_by_embedding(c)) {
      if (i > start) levels[i] = levels[i - 1];
      if (run < 0) run = i;
    } else if (c == C::S || c == C::B) {
      for (int j = run < 0 ? i : run; j <= i; ++j) levels[j] = static_cast<uint8_t>(base);
      run = -1;
    } else {
      run = -1;
    }
  }
  if (run >= 0)
    for (int j = run; j < end; ++j) levels[j] = static_cast<uint8_t>(base);
}

int bracket_kind(char16_t c, bool* closing) {
  static constexpr char16_t kOpen[] = u"(<[{";
  static constexpr char16_t kClose[] = u")>]}";
  for (int k = 0; k < 4; ++k) {
    if (c == kOpen[k] || c == kClose[k]) {
      *closing = c == kClose[k];
      return k;
    }
  }
  return -1;
}

// A closing bracket takes the level of the nearest opening one of its kind before
// it; brackets on right-to-left levels are drawn mirrored.
void mirror_brackets(const qe_wchar* text, int start, int end, uint8_t* levels, qe_wchar* out) {
  int last_open[4] = {-1, -1, -1, -1};
  for (int i = start; i < end; ++i) {
    bool closing = false;
    const int kind = bracket_kind(text[i], &closing);
    if (kind < 0) continue;
    if (!closing)
      last_open[kind] = i;
    else if (last_open[kind] >= 0)
      levels[i] = levels[last_open[kind]];
  }
  static constexpr char16_t kMirror[][2] = {{u'(', u')'}, {u'<', u'>'}, {u'[', u']'}, {u'{', u'}'}};
  for (int i = start; i < end; ++i) {
    bool closing = false;
    const int kind = bracket_kind(text[i], &closing);
    if (kind >= 0 && (levels[i] & 1)) out[i] = kMirror[kind][closing ? 0 : 1];
  }
}

// From the highest level down to the lowest odd one, every run at or above the
// level is reversed.
void reverse_runs(const uint8_t* levels, int start, int end, qe_wchar* out) {
  int highest = 0, lowest_odd = INT_MAX;
  for (int i = start; i < end; ++i) {
    highest = std::max<int>(highest, levels[i]);
    if (levels[i] & 1) lowest_odd = std::min<int>(lowest_odd, levels[i]);
  }
  for (int level = highest; level >= lowest_odd; --level) {
    for (int i = start; i < end;) {
      if (levels[i] < level) {
        ++i;
        continue;
      }
      int run_end = i;
      while (run_end < end && levels[run_end] >= level) ++run_end;
      std::reverse(out + i, out + run_end);
      i = run_end;
    }
  }
}

int reorder_text(const qe_wchar* text, int length, qe_wchar** converted, int** map, int flags,
                 qe_wchar* in_place) {
  HeapArray<uint8_t> levels(length), classes(length);
  HeapArray<int> positions(length);
  HeapArray<qe_wchar> work(2L * (length + 1));
  if (!levels || !classes || !positions || !work) return 0;

  int base = 0;
  const int paragraph =
      bidi_resolve_levels(text, length, levels.get(), classes.get(), positions.get(), &base);
  if (paragraph <= 0) return 0;

  qe_wchar* reordered = work.get();
  std::copy(text, text + paragraph, reordered);
  reordered[paragraph] = 0;
  for (int start = 0, i = 0; i <= paragraph; ++i) {
    if (i < paragraph && text[i] != kBidiLineSeparator) continue;
    reset_whitespace_levels(text, start, i, base, levels.get());
    mirror_brackets(text, start, i, levels.get(), reordered);
    reverse_runs(levels.get(), start, i, reordered);
    start = i + 1;
  }

  const qe_wchar* result = reordered;
  int result_length = paragraph;
  if (flags & kShapeArabic) {
    qe_wchar* shaped = work.get() + length + 1;
    result_length = arabic_shape(reordered, shaped);
    result = shaped;
  }
  // Compared after shaping: a reversal that changes nothing may still join letters.
  if (same_units(result, result_length, text, paragraph)) return 0;

  // The converted text keeps the units after the paragraph; it is never longer
  // than the input.
  const int rest = length - paragraph;
  HeapArray<qe_wchar> out(long{result_length} + rest + 1);
  if (!out) return 0;
  std::copy(result, result + result_length, out.get());
  std::copy(text + paragraph, text + length + 1, out.get() + result_length);
  if (map) {
    HeapArray<int> identity(result_length);
    if (!identity) return 0;
    for (int i = 0; i < result_length; ++i) identity.get()[i] = i;
    *map = identity.release();
  }
  if (converted)
    *converted = out.release();
  else
    std::copy(out.get(), out.get() + result_length + rest + 1, in_place);
  return result_length;
}

int convert(const qe_wchar* text, qe_wchar** converted, int** map, int flags, qe_wchar* in_place) {
  if (converted) *converted = nullptr;
  if (map) *map = nullptr;
  if (!text) return 0;
  Scan scan;
  if (!scan_text(text, scan)) return 0;
  if (scan.indic) {
    // Shaping may lengthen the text, so there is nothing to do in place.
    if ((flags & kRefuseIndic) || !converted) return 0;
    return shape_indic_text(text, scan.length, converted);
  }
  if (!scan.right_to_left) return 0;
  return reorder_text(text, scan.length, converted, map, flags, in_place);
}

}  // namespace

int to_display_order(qe_wchar* text, qe_wchar** converted, int** map, int flags) {
  return convert(text, converted, map, flags, text);
}

int logical_to_visual_pos(const qe_wchar* text, int index) {
  if (!text || index < 0) return index;
  qe_wchar* converted = nullptr;
  // Shaped Indic text keeps its left-to-right caret, so only reordering counts.
  const int length = convert(text, &converted, nullptr, kRefuseIndic, nullptr);
  if (converted) free_block(converted);
  return length > 0 && index == length ? 0 : index;
}

void set_display_order_heap(DisplayOrderAlloc alloc, DisplayOrderFree release) {
  g_alloc = alloc;
  g_free = release;
}

}  // namespace qe
