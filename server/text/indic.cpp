// Devanagari and Bengali: clusters and the syllable shaper that turns a cluster
// into the private-use glyph codes of the bitmap fonts.
#include <algorithm>
#include <cstring>

#include "server/text/scripts.h"

namespace qe {
namespace {

constexpr char16_t kDevanagariVirama = 0x094D;
constexpr char16_t kDevanagariRa = 0x0930;
constexpr char16_t kBengaliVirama = 0x09CD;
constexpr char16_t kBengaliRa = 0x09B0;
constexpr char16_t kBengaliRaMiddle = 0x09F0;  // shapes like RA
constexpr char16_t kBengaliYa = 0x09AF;
constexpr char16_t kYaPhala = 0xE0AF;
constexpr char16_t kRephAfter = 0xE056;  // reph drawn after its syllable
constexpr char16_t kBengaliReph = 0x200;  // added to a conjunct glyph
constexpr char16_t kDevanagariConjunctBase = 0xE500;
constexpr char16_t kBengaliConjunctBase = 0xE100;

// Sign lists of one cluster.
constexpr int kBaseCapacity = 10;
constexpr int kSignCapacity = 6;

constexpr bool within(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

bool is_nukta(char16_t c) { return c == 0x093C || c == 0x09BC; }

char16_t visible_virama(char16_t virama) { return static_cast<char16_t>(0xE000 + (virama & 0xFF)); }

// Consonants whose reph and rakar forms the fonts carry (U+E615.., U+E695..).
bool has_devanagari_ligatures(char16_t c) { return within(c, 0x0915, 0x0939) || within(c, 0x0958, 0x095F); }

// The half form of a consonant, 0 when the fonts have none.
char16_t half_form(char16_t c) {
  bool has = within(c, 0x0915, 0x0939) || c == 0x093D || within(c, 0x0958, 0x095F) ||
             std::binary_search(kBengaliHalfForms, kBengaliHalfForms + kBengaliHalfFormCount, c);
  return has ? static_cast<char16_t>(c - 0x0900 + 0xE000) : 0;
}

// A glyph the conjunct passes made from consonants: it still ends in a consonant,
// so a consonant and virama in front of it take their half form.
bool is_consonant_glyph(char16_t c) {
  if (within(c, 0xE015, 0xE039) || within(c, 0xE058, 0xE05F) || within(c, 0xE300, 0xE3FE) ||
      within(c, 0xE500, 0xE51C) || within(c, 0xE615, 0xE65F) || within(c, 0xE695, 0xE6DF))
    return true;
  return within(c, 0xE080, 0xE0FF) &&
         std::binary_search(kBengaliHalfForms, kBengaliHalfForms + kBengaliHalfFormCount,
                            static_cast<char16_t>(c - 0xE080 + 0x0980));
}

char16_t find_conjunct(const ConjunctPair* table, int count, char16_t base, char16_t c1, char16_t c2) {
  const ConjunctPair key{c1, c2};
  auto less = [](const ConjunctPair& a, const ConjunctPair& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  };
  const ConjunctPair* end = table + count;
  const ConjunctPair* hit = std::lower_bound(table, end, key, less);
  if (hit == end || hit->first != c1 || hit->second != c2) return 0;
  return static_cast<char16_t>(base + (hit - table));
}

char16_t bengali_ra(char16_t c) { return c == kBengaliRaMiddle ? kBengaliRa : c; }

// Working copy of one cluster: units past `len` are always zero, so a window may
// look up to four units ahead without a bounds check.
struct Cluster {
  char16_t u[kClusterBufferUnits + 8] = {};
  int len = 0;

  void erase(int at, int n) {
    std::memmove(u + at, u + at + n, sizeof(char16_t) * static_cast<size_t>(len - at - n));
    std::fill(u + len - n, u + len, char16_t{0});
    len -= n;
  }
  void truncate(int n) {
    std::fill(u + n, u + len, char16_t{0});
    len = n;
  }
};

// One qualifying position of the conjunct passes (u[q + 1] is a virama).
void join_at(Cluster& cl, int q, bool pass_b) {
  char16_t* w = cl.u + q;
  const char16_t c1 = w[0], virama = w[1], c2 = w[2];
  if (char16_t glyph = indic_conjunct(w)) {
    const bool reph_form = glyph >= 0xE300 && glyph <= 0xE3FF;
    w[0] = glyph;
    cl.erase(q + 1, reph_form ? 4 : 2);
    return;
  }
  if (pass_b && virama == kBengaliVirama && c2 == kBengaliYa) {
    w[1] = kYaPhala;
    cl.erase(q + 2, 1);
    return;
  }
  if (c1 == kDevanagariRa) {
    if (is_indic_consonant(c2) && has_devanagari_ligatures(c2)) {
      w[0] = static_cast<char16_t>(c2 + 0xDD00);
      cl.erase(q + 1, 2);
    } else {
      cl.erase(q, 2);
      cl.u[cl.len++] = kRephAfter;
    }
    return;
  }
  if (!is_indic_consonant(c1)) return;
  if (c2 == kDevanagariRa) {
    if (has_devanagari_ligatures(c1)) {
      w[0] = static_cast<char16_t>(c1 + 0xDD80);
      cl.erase(q + 1, 2);
    }
  } else if (c2 == kZwj) {
    if (char16_t half = half_form(c1)) {
      w[0] = half;
      cl.truncate(q + 1);
    }
  } else if (is_indic_consonant(c2) || is_consonant_glyph(c2)) {
    if (char16_t half = half_form(c1)) {
      w[0] = half;
      cl.erase(q + 1, 1);
    }
  }
}

struct SignList {
  char16_t unit[kBaseCapacity];
  int count = 0;
  int capacity;
  bool* overflow;

  SignList(int cap, bool* flag) : capacity(cap), overflow(flag) {}
  void add(char16_t c) {
    if (count == capacity)
      *overflow = true;
    else
      unit[count++] = c;
  }
};

bool is_pre_base(char16_t c) { return c == 0x093F || c == 0x094E || c == 0x09BF || c == 0x09C7 || c == 0x09C8; }
bool is_above(char16_t c) {
  return within(c, 0x0900, 0x0902) || within(c, 0x0945, 0x0948) || c == 0x0951 ||
         within(c, 0x0953, 0x0955) || c == 0x0981;
}
bool is_below(char16_t c) {
  return c == 0x093C || within(c, 0x0941, 0x0944) || c == 0x0952 || c == 0x0962 || c == 0x0963 ||
         c == 0x09BC || within(c, 0x09C1, 0x09C4) || c == 0x09E2 || c == 0x09E3;
}
bool is_post(char16_t c) {
  return c == 0x0903 || c == 0x093E || c == 0x0940 || within(c, 0x0949, 0x094C) || c == 0x0982 ||
         c == 0x0983 || c == 0x09BE || c == 0x09C0 || c == 0x09D7 || c == kRephAfter;
}

}  // namespace

int cluster_length(const qe_wchar* text, qe_wchar* copy) {
  if (!text || !text[0]) {
    if (copy) copy[0] = 0;
    return 0;
  }
  int n = 1;
  if (is_indic_consonant(text[0])) {
    while (n < kClusterUnitLimit) {
      const char16_t c = text[n];
      if (is_nukta(c) || is_virama(c)) {
        ++n;
      } else if (is_indic_dependent_sign(c)) {
        ++n;
        if (within(text[n], 0x0900, 0x0902) || within(text[n], 0x0981, 0x0983)) ++n;
        break;
      } else if ((within(c, 0x0900, 0x09E5) || c == 0x09F0 || c == 0x09F1) && is_virama(text[n - 1])) {
        ++n;
      } else {
        break;
      }
    }
  } else {
    while (n < kClusterUnitLimit && is_combining_char(text[n])) ++n;
  }
  if (text[n] == kZwj || text[n] == kZwnj) ++n;
  if (copy) {
    std::memcpy(copy, text, sizeof(qe_wchar) * static_cast<size_t>(n));
    copy[n] = 0;
  }
  return n;
}

qe_wchar indic_conjunct(const qe_wchar* w) {
  if (!w || !w[0] || !is_virama(w[1]) || !w[2]) return 0;
  if (w[1] == kDevanagariVirama)
    return find_conjunct(kDevanagariConjuncts, kDevanagariConjunctCount, kDevanagariConjunctBase, w[0], w[2]);
  const char16_t c1 = bengali_ra(w[0]), c2 = bengali_ra(w[2]);
  if (c1 == kBengaliRa && is_virama(w[3]) && w[4]) {
    if (char16_t glyph = find_conjunct(kBengaliConjuncts, kBengaliConjunctCount, kBengaliConjunctBase, c2,
                                       bengali_ra(w[4])))
      return static_cast<char16_t>(glyph + kBengaliReph);
  }
  return find_conjunct(kBengaliConjuncts, kBengaliConjunctCount, kBengaliConjunctBase, c1, c2);
}

int indic_shape(const qe_wchar* cluster, qe_wchar* output) {
  if (!output) return 0;
  Cluster cl;
  if (cluster)
    while (cl.len < kClusterBufferUnits - 1 && cluster[cl.len]) {
      cl.u[cl.len] = cluster[cl.len];
      ++cl.len;
    }
  const Cluster original = cl;
  const int n = cl.len;

  // Conjunct passes, each from the end towards the start: a join at q changes
  // nothing in front of q.
  for (int q = n - 5; q >= 0; --q)
    if (q + 1 < cl.len && is_virama(cl.u[q + 1])) join_at(cl, q, false);
  for (int q = n - 3; q >= 0; --q)
    if (q + 1 < cl.len && is_virama(cl.u[q + 1])) join_at(cl, q, true);

  bool overflow = false;
  SignList pre(kSignCapacity, &overflow), base(kBaseCapacity, &overflow), above(kSignCapacity, &overflow),
      below(kSignCapacity, &overflow), post(kSignCapacity, &overflow);
  for (int i = 0; i < cl.len; ++i) {
    const char16_t c = cl.u[i], next = cl.u[i + 1];
    if (c == kZwj || c == kZwnj) continue;
    if (is_virama(c)) {
      if (next == kZwj) {
        ++i;
      } else if (next == kZwnj) {
        below.add(visible_virama(c));
        ++i;
      } else if (is_indic_consonant(next)) {
        // dropped: the consonants join
      } else if (i + 1 == cl.len && base.count > 0) {
        below.add(visible_virama(c));
      } else {
        below.add(c);
      }
    } else if ((c == 0x09CB || c == 0x09CC) && i > 0) {
      pre.add(0x09C7);
      post.add(c == 0x09CB ? 0x09BE : 0x09D7);
    } else if (is_pre_base(c)) {
      pre.add(c);
    } else if (is_above(c)) {
      above.add(c);
    } else if (is_below(c)) {
      below.add(c);
    } else if (is_post(c)) {
      post.add(c);
    } else {
      base.add(c);
    }
  }
  if (overflow) {
    // Beyond the shaper's capacities the cluster is drawn as it is.
    std::memmove(output, original.u, sizeof(qe_wchar) * static_cast<size_t>(n + 1));
    return n;
  }

  for (int i = 0; i + 1 < base.count; ++i) {
    const char16_t c = base.unit[i], next = base.unit[i + 1];
    if (next != kYaPhala && is_indic_consonant(c) && is_indic_consonant(next))
      if (char16_t half = half_form(c)) base.unit[i] = half;
  }

  char16_t out[kShapeBufferUnits];
  int m = 0;
  for (const SignList* list : {&pre, &base, &above, &below, &post})
    for (int i = 0; i < list->count; ++i) out[m++] = list->unit[i];

  if (base.count > 0) {
    char16_t raw[kShapeBufferUnits];
    std::copy(out, out + m, raw);
    for (int i = 0; i < m; ++i) {
      const char16_t c = raw[i];
      if (is_indic_dependent_sign(c) && c != 0x09CB && c != 0x09CC) {
        out[i] = static_cast<char16_t>(0xE000 + (c & 0xFF));
      } else if (is_virama(c) && i + 1 < m && within(raw[i + 1], 0x0900, 0x09FF) &&
                 !is_indic_consonant(raw[i + 1])) {
        out[i] = visible_virama(c);
      }
    }
    for (int i = 0; i + 1 < m; ++i) {
      if (out[i] != kYaPhala) continue;
      const char16_t next = out[i + 1];
      if (next == 0xE0BC) {
        out[i] = kBengaliYa;
      } else if (within(next, 0xE0C1, 0xE0C4) || next == 0xE0E2 || next == 0xE0E3) {
        std::swap(out[i], out[i + 1]);
        ++i;
      }
    }
  }
  for (int i = 0; i < m; ++i) {
    if (out[i] == 0x0903 || out[i] == 0x0982 || out[i] == 0x0983)
      out[i] = static_cast<char16_t>(0xE000 + (out[i] & 0xFF));
  }
  std::copy(out, out + m, output);
  output[m] = 0;
  return m;
}

}  // namespace qe
