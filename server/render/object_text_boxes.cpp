// Hotkeys are marked with inline font codes, so every drawer that writes the
// text underlines the letter without knowing about hotkeys.
#include "server/render/object_text_boxes.h"

#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/text/font_cache.h"

namespace qe {
namespace {

constexpr qe_wchar kEscape = 0xFFFF;
constexpr qe_wchar kIconCode = 0x0004;
constexpr int32_t kEscapeUnits = 4, kIconUnits = 8;

qe_wchar fold(qe_wchar c) { return c >= 'A' && c <= 'Z' ? qe_wchar(c - 'A' + 'a') : c; }

// Units of the inline code at t (0: an ordinary character); a code cut off by
// the terminator counts up to it.
int32_t code_units(const qe_wchar* t) {
  const int32_t n = t[0] == kEscape ? kEscapeUnits : t[0] == kIconCode ? kIconUnits : 0;
  for (int32_t i = 1; i < n; ++i)
    if (!t[i]) return i;
  return n;
}

bool shows_icon(const obj_rec* o) {
  const qe_wchar* t = reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o));
  if (t && t[0] == kIconCode) return true;
  return (o->attr & 0x100000) && (o->structur >= 0 || (uint16_t(o->structur) & 0xFF00) == 0x8000);
}

bool second_icon(const obj_rec* o) {
  const qe_wchar* t = reinterpret_cast<const qe_wchar*>(get_obj_text_ptr(o));
  return t && t[0] == kIconCode && code_units(t) == kIconUnits && t[kIconUnits] == kIconCode;
}

}  // namespace

const qe_wchar* mark_hotkey(const qe_wchar* text, int32_t hotkey, qe_wchar* buffer) {
  if (!text || !buffer || hotkey <= 0 || hotkey >= 256) return text;
  const qe_wchar key = fold(qe_wchar(hotkey));
  const qe_wchar type = qe_wchar('0' + font_state().type);
  int32_t out = 0;
  bool marked = false;
  auto put = [&](qe_wchar c) {
    if (out < kHotkeyBufferUnits - 1) buffer[out] = c;
    ++out;
  };
  for (int32_t i = 0; text[i];) {
    if (const int32_t n = code_units(text + i)) {  // copied whole, never matched
      for (int32_t k = 0; k < n; ++k) put(text[i + k]);
      i += n;
      continue;
    }
    const qe_wchar c = text[i++];
    if (!marked && c < 256 && fold(c) == key) {
      for (qe_wchar u : {kEscape, qe_wchar(0x2F), qe_wchar(0x2F), qe_wchar(type | 1)}) put(u);
      put(c);
      for (qe_wchar u : {kEscape, qe_wchar(0x2F), qe_wchar(0x2F), type}) put(u);
      marked = true;
    } else {
      put(c);
    }
  }
  if (!marked || out >= kHotkeyBufferUnits) return text;  // nothing to mark, or no room
  buffer[out] = 0;
  return buffer;
}

int32_t calc_menu_metrics(const obj_rec* item, menu_metrics* out) {
  if (!out) return 0;
  *out = menu_metrics{};
  if (!item || item->typ == QE_END_OF_TREE) return 0;
  const bool entry = item->typ == QE_MAIN_MENU;
  const int8_t group = entry ? item->position : item->group;
  const obj_rec* first = entry ? item + 1 : tree_head(const_cast<obj_rec*>(item)) + 1;
  int32_t icons = 0, checked = 0, doubled = 0;
  for (const obj_rec* o = first; o->typ != QE_END_OF_TREE; ++o) {
    if (o->typ != QE_SUB_MENU || o->group != group || (o->attr & 0x1000000) || o->text < 0) continue;
    if (!shows_icon(o)) continue;
    ++icons;
    checked += (o->stat & 0x2) ? 1 : 0;
    doubled += second_icon(o) ? 1 : 0;
  }
  if (icons && !doubled) {
    if (checked) out->left = 36;
    else out->right = 4;
  }
  return 0;
}

}  // namespace qe
