// Bidirectional classes and the resolution of levels (explicit embeddings, weak
// types, neutrals, implicit levels) for the first paragraph of a text.
#include "server/text/bidi.h"

#include <algorithm>
#include <cstdio>

namespace qe {
namespace {

using C = BidiClass;

constexpr bool within(char16_t c, char16_t first, char16_t last) { return c >= first && c <= last; }

uint8_t u8(BidiClass c) { return static_cast<uint8_t>(c); }

// A failed check is reported and ends the conversion (the caller then draws the
// logical text) instead of going on with values no rule expects.
bool check(bool ok, const char* condition) {
  if (!ok) std::printf("assert failed: %s\n", condition);
  return ok;
}
#define QE_BIDI_CHECK(cond) check((cond), #cond)

constexpr BidiClass direction_of(int level) { return (level & 1) ? C::R : C::L; }

// Weak types, neutrals and implicit levels of one level run; `pos` lists the
// run's units (boundary neutrals left out).
bool resolve_run(uint8_t* classes, uint8_t* levels, const int* pos, int len, BidiClass sor, BidiClass eor,
                 int level) {
  auto cls = [&](int k) -> uint8_t& { return classes[pos[k]]; };
  auto is = [&](int k, BidiClass c) { return cls(k) == u8(c); };

  for (int k = 0; k < len; ++k)  // W1
    if (is(k, C::NSM)) cls(k) = k ? cls(k - 1) : u8(sor);
  uint8_t strong = u8(sor);
  for (int k = 0; k < len; ++k) {  // W2
    if (is(k, C::L) || is(k, C::R) || is(k, C::AL))
      strong = cls(k);
    else if (is(k, C::EN) && strong == u8(C::AL))
      cls(k) = u8(C::AN);
  }
  for (int k = 0; k < len; ++k)  // W3
    if (is(k, C::AL)) cls(k) = u8(C::R);
  for (int k = 1; k + 1 < len; ++k) {  // W4
    const uint8_t before = cls(k - 1), after = cls(k + 1);
    if (is(k, C::ES) && before == u8(C::EN) && after == u8(C::EN))
      cls(k) = u8(C::EN);
    else if (is(k, C::CS) && before == after && (before == u8(C::EN) || before == u8(C::AN)))
      cls(k) = before;
  }
  for (int k = 0; k < len;) {  // W5
    if (!is(k, C::ET)) {
      ++k;
      continue;
    }
    int end = k;
    while (end < len && is(end, C::ET)) ++end;
    if ((k > 0 && is(k - 1, C::EN)) || (end < len && is(end, C::EN)))
      for (int j = k; j < end; ++j) cls(j) = u8(C::EN);
    k = end;
  }
  for (int k = 0; k < len; ++k)  // W6
    if (is(k, C::ES) || is(k, C::ET) || is(k, C::CS)) cls(k) = u8(C::ON);
  strong = u8(sor);
  for (int k = 0; k < len; ++k) {  // W7
    if (is(k, C::L) || is(k, C::R))
      strong = cls(k);
    else if (is(k, C::EN) && strong == u8(C::L))
      cls(k) = u8(C::L);
  }

  // N1, N2: numbers count as right-to-left next to neutrals.
  auto side = [&](uint8_t c) { return c == u8(C::L) ? u8(C::L) : u8(C::R); };
  for (int k = 0; k < len;) {
    if (!is(k, C::ON)) {
      ++k;
      continue;
    }
    int end = k;
    while (end < len && is(end, C::ON)) ++end;
    const uint8_t lead = k > 0 ? side(cls(k - 1)) : u8(sor);
    const uint8_t trail = end < len ? side(cls(end)) : u8(eor);
    const uint8_t dir = lead == trail ? lead : u8(direction_of(level));
    for (int j = k; j < end; ++j) cls(j) = dir;
    k = end;
  }

  for (int k = 0; k < len; ++k) {  // I1, I2
    const uint8_t c = cls(k);
    if (!QE_BIDI_CHECK(c == u8(C::L) || c == u8(C::R) || c == u8(C::AN) || c == u8(C::EN))) return false;
    int add = 0;
    if (level & 1)
      add = c == u8(C::R) ? 0 : 1;
    else
      add = c == u8(C::L) ? 0 : c == u8(C::R) ? 1 : 2;
    levels[pos[k]] = static_cast<uint8_t>(level + add);
  }
  return true;
}

}  // namespace

BidiClass bidi_class(char16_t code) {
  const BidiRange* end = kBidiRanges + kBidiRangeCount;
  const BidiRange* hit = std::upper_bound(kBidiRanges, end, code,
                                          [](char16_t key, const BidiRange& r) { return key < r.first; });
  if (hit != kBidiRanges) {
    --hit;
    if (code - hit->first < hit->count) return hit->bidi_class;
  }
  if (within(code, 0x0660, 0x066C)) return C::AN;
  if (within(code, 0x0600, 0x07BF) || within(code, 0xFB50, 0xFDFF) || within(code, 0xFE70, 0xFEFF)) return C::AL;
  if (within(code, 0x0590, 0x05FF) || within(code, 0xFB1D, 0xFB4F)) return C::R;
  return C::L;
}

int bidi_resolve_levels(const qe_wchar* text, int n, uint8_t* levels, uint8_t* classes, int* positions,
                        int* base_level) {
  // Only the first paragraph; its separator is a boundary neutral.
  int p = n;
  for (int i = 0; i < n; ++i) {
    BidiClass c = bidi_class(text[i]);
    if (c == C::B) {
      classes[i] = u8(C::BN);
      p = i + 1;
      break;
    }
    if (c == C::S || c == C::WS) c = C::ON;
    classes[i] = u8(c);
  }

  int base = 0;
  for (int i = 0; i < p; ++i) {
    const uint8_t c = classes[i];
    if (c == u8(C::L)) break;
    if (c == u8(C::R) || c == u8(C::AL)) {
      base = 1;
      break;
    }
  }

  // Explicit embeddings and overrides; codes that would pass the deepest level are
  // counted so that their PDFs are ignored as well.
  struct Embedding {
    uint8_t level;
    uint8_t override_class;  // ON: no override
  };
  Embedding stack[kMaxEmbeddingLevel + 2];
  int depth = 0, overflow = 0;
  stack[0] = {static_cast<uint8_t>(base), u8(C::ON)};
  for (int i = 0; i < p; ++i) {
    const BidiClass c = static_cast<BidiClass>(classes[i]);
    const int level = stack[depth].level;
    if (c == C::RLE || c == C::LRE || c == C::RLO || c == C::LRO) {
      const bool rtl = c == C::RLE || c == C::RLO;
      const int next = rtl ? (level + 1) | 1 : (level + 2) & ~1;
      if (next <= kMaxEmbeddingLevel && overflow == 0) {
        const BidiClass dir = c == C::RLO ? C::R : c == C::LRO ? C::L : C::ON;
        stack[++depth] = {static_cast<uint8_t>(next), u8(dir)};
        levels[i] = static_cast<uint8_t>(next);
      } else {
        ++overflow;
        levels[i] = static_cast<uint8_t>(level);
      }
      classes[i] = u8(C::BN);
    } else if (c == C::PDF) {
      levels[i] = static_cast<uint8_t>(level);
      if (overflow > 0)
        --overflow;
      else if (depth > 0)
        --depth;
      classes[i] = u8(C::BN);
    } else {
      levels[i] = static_cast<uint8_t>(level);
      if (stack[depth].override_class != u8(C::ON) && c != C::BN) classes[i] = stack[depth].override_class;
    }
  }

  // Level runs over the units that are not boundary neutrals.
  int m = 0;
  for (int i = 0; i < p; ++i)
    if (classes[i] != u8(C::BN)) positions[m++] = i;
  for (int k = 0; k < m;) {
    const int level = levels[positions[k]];
    int end = k;
    while (end < m && levels[positions[end]] == level) ++end;
    const int before = k > 0 ? levels[positions[k - 1]] : base;
    const int after = end < m ? levels[positions[end]] : base;
    if (!resolve_run(classes, levels, positions + k, end - k, direction_of(std::max(level, before)),
                     direction_of(std::max(level, after)), level))
      return -1;
    k = end;
  }

  // Boundary neutrals go with the unit before them (at the start: the unit after).
  int last = m > 0 ? levels[positions[0]] : base;
  for (int i = 0; i < p; ++i) {
    if (classes[i] == u8(C::BN))
      levels[i] = static_cast<uint8_t>(last);
    else
      last = levels[i];
  }
  for (int i = 0; i < p; ++i)
    if (!QE_BIDI_CHECK(levels[i] <= kMaxEmbeddingLevel + 1)) return -1;
  if (base_level) *base_level = base;
  return p;
}

}  // namespace qe
