// Edit-field texts (61) and the resource's character classes (17).
#include <algorithm>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/objects/client_args.h"
#include "server/objects/object_drawing.h"
#include "server/objects/object_fonts.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/text_setters.h"
#include "server/objects/trees.h"
#include "server/objects/values/value_setters.h"
#include "server/win32/text_metrics.h"

namespace qe {
namespace {

constexpr uint8_t kStatEdited = 0x80;
constexpr uint8_t kDesignFitToMask = 255;
constexpr int32_t kClassUnits = 256;  // unit 0 the class character, then the valid ones

int32_t refuse(int32_t word) {
  error_word = word;
  return -1;
}

int32_t edit_index(const obj_rec* o) {
  const RscGlobals& g = rsc();
  int32_t i = -1;
  if (o->typ == QE_ETEXT) i = o->structur;
  else if (o->structur >= 0 && o->structur < g.state_desc_count && g.state_descs) i = g.state_descs[o->structur].etext;
  return i >= 0 && i < g.etext_count ? i : -1;
}

int32_t class_entry(int32_t cls) {
  const RscGlobals& g = rsc();
  for (int32_t i = 0; g.char_classes && i < g.char_class_count; ++i)
    if (g.char_classes[size_t(i) * kClassUnits] == char16_t(cls)) return i;
  return -1;
}

}  // namespace

int32_t set_etext(obj_rec* o, const char16_t* value, const char16_t* templ, const char16_t* classes) {
  if (!value || !templ || !classes) return refuse(kErrEtextAddress);
  if (o->typ != QE_ETEXT && o->typ != QE_COMBO_BOX) return refuse(kErrEtextType);
  const int32_t i = edit_index(o);
  if (i < 0) return refuse(kErrEtextType);
  RscGlobals& g = rsc();
  std::u16string v = value;
  std::replace(v.begin(), v.end(), u'\t', u'\f');
  o->h_pos = 0;
  const size_t room = std::char_traits<char16_t>::length(templ);
  if (room < v.size()) v.resize(room);
  // All three are checked before any is replaced: a refused repetition form
  // leaves the field as it was.
  char16_t* kept[3] = {nullptr, nullptr, nullptr};
  const char16_t* given[3] = {v.c_str(), templ, classes};
  for (int k = 0; k < 3; ++k) {
    if (!assign_text(&kept[k], given[k])) {
      for (char16_t* p : kept) checked_free(p);
      return -1;
    }
  }
  char16_t** tables[3] = {g.etext_values, g.etext_templates, g.etext_classes};
  for (int k = 0; k < 3; ++k) {
    if (!tables[k]) {
      checked_free(kept[k]);
      continue;
    }
    checked_free(tables[k][i]);
    tables[k][i] = kept[k];
  }
  o->stat |= kStatEdited;
  if (o->typ == QE_ETEXT && o->design == kDesignFitToMask) {
    (void)select_obj_font(o, -1, -1);
    o->width = text_width(reinterpret_cast<const qe_wchar*>(classes)) + 4;
  }
  if (!test_state_flag(kFlagTextTransfer)) redraw_visible_obj(o);
  return 0;
}

int32_t set_etext_valid(int32_t cls, const char16_t* chars) {
  if (cls < '0' || cls > '8') return refuse(kErrEtextClass);
  RscGlobals& g = rsc();
  const int32_t at = class_entry(cls);
  if (!chars) {
    if (at < 0) return 0;
    char16_t* t = g.char_classes;
    std::memmove(t + size_t(at) * kClassUnits, t + size_t(at + 1) * kClassUnits,
                 size_t(g.char_class_count - at - 1) * kClassUnits * 2);
    --g.char_class_count;
  } else {
    int32_t slot = at;
    if (slot < 0) {
      if (g.char_class_count >= kCountMax) return refuse(0x02004a09);
      auto* grown = static_cast<char16_t*>(qe_alloc(long(size_t(g.char_class_count + 1) * kClassUnits * 2)));
      if (!grown) return refuse(0x02004a09);
      if (g.char_classes) std::memcpy(grown, g.char_classes, size_t(g.char_class_count) * kClassUnits * 2);
      checked_free(g.char_classes);
      g.char_classes = grown;
      slot = g.char_class_count++;
    }
    char16_t* entry = g.char_classes + size_t(slot) * kClassUnits;
    std::memcpy(entry, chars, kClassUnits * 2);
    entry[0] = char16_t(cls);
  }
  save_rsc_globals();
  return 0;
}

namespace handlers {

// (tree, object, value, template, class mask)
int32_t set_etext(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  std::u16string parts[3];
  for (int k = 0; k < 3; ++k)
    if (!client_wide(c, c.arg[2 + k], &parts[k])) return refuse(kErrEtextAddress);
  return qe::set_etext(o, parts[0].c_str(), parts[1].c_str(), parts[2].c_str());
}

// (class character, 256 units or 0)
int32_t set_etext_valid(Call& c) {
  const int32_t cls = c.arg[0] & 0xFFFF;
  if (c.arg[1] == 0) return qe::set_etext_valid(cls, nullptr);
  char16_t chars[kClassUnits];
  const void* p = c.resolve(c.arg[1], sizeof chars);
  if (!p) return fail_request(kWrongAddress, __LINE__);
  std::memcpy(chars, p, sizeof chars);
  return qe::set_etext_valid(cls, chars);
}

}  // namespace handlers
}  // namespace qe
