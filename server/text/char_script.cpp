// Script classes and the East Asian vote.
#include "server/text/char_script.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "library/trace/debug_channel.h"
#include "server/core/server.h"
#include "server/core/standin_server.h"
#include "server/text/scripts.h"
#include "server/objects/text_queries.h"

namespace qe {
namespace {

constexpr size_t kCjkTableSize = 0x9FFF - 0x4E00 + 1;  // one byte per ideograph
constexpr int kClasses[4] = {kClassJapanese, kClassTraditional, kClassSimplified, kClassKorean};

struct ScriptState {
  int whole_text = -1;          // the class of the text being drawn or measured
  int remembered = -1;          // the last class a vote decided
  int remembered_plurality = -1;  // the last whole-text plurality
  bool table_tried = false;
  std::vector<uint8_t> table;   // empty: ideographs are not counted
};

ScriptState& state() {
  static ScriptState s;
  return s;
}

int32_t language() { return server_state().language; }

const std::vector<uint8_t>& cjk_table() {
  ScriptState& s = state();
  if (!s.table_tried) {
    s.table_tried = true;
    const std::string path = get_rscpath() + "/CONFIG/cjk.tbl";
    std::vector<uint8_t> bytes(kCjkTableSize + 1);
    size_t got = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      got = std::fread(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    // A table of any other size is not trusted.
    if (got == kCjkTableSize) {
      bytes.resize(kCjkTableSize);
      s.table = std::move(bytes);
    } else {
      qe_dll_printf("Sarvint9: can't read cjk.tbl\n");
    }
  }
  return s.table;
}

int index_of(int cls) {
  for (int i = 0; i < 4; ++i)
    if (kClasses[i] == cls) return i;
  return -1;
}
int bit_of(int cls) { return index_of(cls) < 0 ? 0 : 1 << index_of(cls); }

// Classes a character supports as bits (5, 6, 7, 8 -> bits 0..3); false when the
// vote does not count it.
bool supports(qe_wchar c, int* mask) {
  *mask = 0;
  if (c <= 0x3000) return false;
  if (c >= 0x4E00 && c <= 0x9FFF) {
    const auto& t = cjk_table();
    if (t.empty()) return false;
    *mask = t[c - 0x4E00] & 0x0f;
  } else if (c >= 0x3040 && c <= 0x30FF) {
    *mask = bit_of(kClassJapanese);
  } else if (c >= 0x3100 && c <= 0x313F) {
    *mask = bit_of(kClassTraditional) | bit_of(kClassSimplified);
  } else if ((c >= 0x3140 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF)) {
    *mask = bit_of(kClassKorean);
  } else if ((c >= 0x3001 && c <= 0x303F) || c >= 0xFF01) {
    *mask = 0x0f;
  }
  return true;
}

struct Tally {
  int counted = 0;
  int all = 0x0f;  // classes every counted character supports
  int count[4] = {};
  void add(qe_wchar c) {
    int mask;
    if (!supports(c, &mask)) return;
    ++counted;
    all &= mask;
    for (int i = 0; i < 4; ++i)
      if (mask & (1 << i)) ++count[i];
  }
};

// Units an inline code at text[i] takes (0 for an ordinary character).
int escape_units(const qe_wchar* text, int i) {
  if (text[i] == 0xFFFF) return 4;
  if (text[i] == 4) return 8;
  return 0;
}

Tally tally_range(const qe_wchar* text, int from, int to) {
  Tally t;
  for (int i = from; i < to && text[i];) {
    if (int n = escape_units(text, i)) {
      // A cut-off code ends at the terminator.
      for (int k = 0; k < n && text[i]; ++k) ++i;
      continue;
    }
    t.add(text[i++]);
  }
  return t;
}

bool is_space(qe_wchar c) { return c == 0x20 || c == 0xA0 || c == 0x3000 || c == 0x303F; }

int text_length(const qe_wchar* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// The word around text[at]: back over ideographic characters, forward to a space or
// punctuation.
Tally tally_word(const qe_wchar* text, int at) {
  int start = at;
  while (start > 0) {
    if (start >= 4 && text[start - 4] == 0xFFFF) {
      start -= 4;
      continue;
    }
    if (start >= 8 && text[start - 8] == 4) break;
    const qe_wchar c = text[start - 1];
    if (c < 0x3000 || is_punctuation_char(c)) break;
    --start;
  }
  int end = start;
  const int length = text_length(text);
  while (end < length) {
    if (int n = escape_units(text, end)) {
      end = std::min(end + n, length);
      continue;
    }
    const qe_wchar c = text[end];
    if (is_space(c) || (end > start && is_punctuation_char(c))) break;
    ++end;
  }
  return tally_range(text, start, std::min(end, length));
}

int first_supported(const Tally& t, const int* order, int n) {
  for (int i = 0; i < n; ++i)
    if (t.all & bit_of(order[i])) return order[i];
  return -1;
}

// Steps 1 and 2 of a decision: a class every counted character supports.
int common_class(const Tally& t, int preference) {
  static const int kOrder[] = {kClassJapanese, kClassSimplified, kClassTraditional, kClassKorean};
  int from = 4;
  if (preference == 5) from = 0;
  else if (preference == 7 || preference == 29) from = 1;
  else if (preference == 6 || preference == 0x501D || preference == 0x731D || preference == 0x951D) from = 2;
  else if (preference == 8) from = 3;
  int c = first_supported(t, kOrder + from, 4 - from);
  if (c < 0 && state().remembered >= 0 && (t.all & bit_of(state().remembered))) c = state().remembered;
  if (c < 0) c = first_supported(t, kOrder, 4);
  return c;
}

int plurality(const Tally& t) {
  for (int i = 0; i < 4; ++i) {
    bool larger = true;
    for (int k = 0; k < 4; ++k) larger = larger && (k == i || t.count[i] > t.count[k]);
    if (larger) return kClasses[i];
  }
  return -1;
}

int remember(int cls) {
  state().remembered = cls;
  return cls;
}

int decide(const Tally& t, int kind, const qe_wchar* text, int at) {
  int preference = language();
  if (kind == 2) {
    const int low = language() & 0xff;
    if (state().remembered_plurality >= 0 && !(low >= 5 && low <= 8) && low != 29)
      preference = state().remembered_plurality;
  }
  if (int c = common_class(t, preference); c >= 0) return remember(c);
  const int p = plurality(t);
  if (kind == 0) {
    state().remembered_plurality = p;
    return -2;
  }
  if (p >= 0 || kind == 1) return p;
  const Tally word = tally_word(text, at);
  if (word.counted) {
    if (int c = common_class(word, language()); c >= 0) return remember(c);
    if (int c = plurality(word); c >= 0) return remember(c);
  }
  static const int kLast[] = {kClassJapanese, kClassSimplified, kClassTraditional};
  for (int c : kLast)
    if (t.count[index_of(c)]) return remember(c);
  return remember(kClassKorean);
}

int language_kana_class() {
  const int32_t lang = language();
  if (lang == 6 || lang == 0x501D || lang == 0x731D || lang == 0x951D) return kClassTraditional;
  if (lang == 7 || (lang & 0xff) == 29) return kClassSimplified;
  return kClassJapanese;
}

// Dandas belong to whichever of Devanagari and Bengali the text holds more of.
int danda_class(const qe_wchar* text) {
  int devanagari = 0, bengali = 0;
  for (int i = 0; text[i]; ++i) {
    const qe_wchar c = text[i];
    if ((c >= 0x0900 && c <= 0x097F && c != 0x0964 && c != 0x0965) || (c >= 0xE000 && c <= 0xE07F) ||
        (c >= 0xE500 && c <= 0xE9FF))
      ++devanagari;
    else if ((c >= 0x0980 && c <= 0x09FF) || (c >= 0xE080 && c <= 0xE4FF))
      ++bengali;
  }
  return devanagari >= bengali ? 41 : 26;
}

int classify(const qe_wchar* text, int at) {
  const qe_wchar c = text[at];
  if (c < 0x0250) return 0;
  if (c >= 0x0370 && c <= 0x03FF) return 13;
  if (c >= 0x0400 && c <= 0x04FF) return 14;
  if (c >= 0x0500 && c <= 0x05FE) return 40;
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || c == 0x02BE ||
      c == 0x02BF)
    return 18;
  if ((c >= 0x0900 && c <= 0x0963) || (c >= 0x0966 && c <= 0x097F)) return 41;
  if (c >= 0x0980 && c <= 0x09FF) return 26;
  if ((c >= 0xE000 && c <= 0xE07F) || (c >= 0xE500 && c <= 0xE9FF)) return 41;
  if (c >= 0xE080 && c <= 0xE4FF) return 26;
  if (c == 0x0964 || c == 0x0965) return danda_class(text);
  if (c >= 0x0E00 && c <= 0x0E5F) return 73;
  if (c >= 0x1100 && c <= 0x11F9) return 8;
  const int whole = state().whole_text;
  const bool decided = whole >= kClassJapanese && whole <= kClassKorean;
  if ((c >= 0x3041 && c <= 0x30FF) || c >= 0xFF00) {
    if (decided) return whole;
    return whole < 0 ? language_kana_class() : kClassJapanese;
  }
  if (c >= 0x3000 && decided) return whole;
  Tally t;
  t.add(c);
  if (!t.counted) return language();
  return decide(t, 2, text, at);
}

}  // namespace

int char_script(const qe_wchar* first, int at, int kind) {
  if (!first || at < 0) return -1;
  switch (kind) {
    case 0: {
      if (state().whole_text != -1) return state().whole_text;
      const Tally t = tally_range(first, 0, text_length(first));
      return t.counted ? decide(t, 0, first, 0) : -1;
    }
    case 1: {
      if (at > text_length(first)) return -1;
      const Tally t = tally_word(first, at);
      return t.counted ? decide(t, 1, first, at) : -1;
    }
    default:
      if (at >= text_length(first)) return language();
      return classify(first, at);
  }
}

WholeTextClass::WholeTextClass(const qe_wchar* text) : owner_(state().whole_text == -1) {
  if (owner_ && text) state().whole_text = char_script(text, 0, 0);
}

WholeTextClass::~WholeTextClass() {
  if (owner_) state().whole_text = -1;
}

void reset_char_script_state() { state() = ScriptState(); }

}  // namespace qe
