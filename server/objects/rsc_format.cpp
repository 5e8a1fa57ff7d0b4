// Rules of the .rsc format that the reader and the writer share: the error
// word, the format a save chooses, byte swapping of object records and the
// conversions of older files.
#include "rsc_format.h"

#include <cstring>

#include "library/vectors/vector.h"
#include "lookup.h"
#include "resources.h"
#include "rsc_internal.h"
#include "trees.h"
#include "server/core/request_loop.h"

namespace qe {

int32_t rsc_error(int line, int32_t number) {
  error_word = (kResourceModule << 24) | ((line & 0xffff) << 8) | (number & 0xff);
  return -1;
}

int32_t rsc_save_format() {
  const RscGlobals& g = rsc();
  int32_t format = 40;
  bool old_vectors_only = true;
  for (int32_t i = 0; g.gboxes && i < g.gbox_count; ++i) {
    auto* v = static_cast<vector_object*>(g.gboxes[i].vector_object);
    if (v && format < 41) format = 41;
    const gbox_rec& b = g.gboxes[i];
    if (((b.names && b.name_count > 0) || (b.entries && b.entry_count > 0)) && format < 42) format = 42;
    if (v && v->version > 2) old_vectors_only = false;
  }
  if (g.vector_pool_count > 0 && format < 41) format = 41;
  if (!old_vectors_only) return 43;
  for (int32_t i = 0; g.icons && i < g.icon_count; ++i)
    if (g.icons[i].size != 768) return 43;
  for (int32_t i = 0; g.icon_pool && i < g.icon_pool_count; ++i)
    if (icon_pool_bytes(g.icon_pool[i]) != 768) return 43;
  return format;
}

void swap_object(Object& o) {
  auto s16 = [](auto& v) { v = static_cast<std::remove_reference_t<decltype(v)>>(__builtin_bswap16(static_cast<uint16_t>(v))); };
  auto s32 = [](auto& v) { v = static_cast<std::remove_reference_t<decltype(v)>>(__builtin_bswap32(static_cast<uint32_t>(v))); };
  auto s32_at = [&o](size_t at) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<uint8_t*>(&o) + at, 4);
    v = __builtin_bswap32(v);
    std::memcpy(reinterpret_cast<uint8_t*>(&o) + at, &v, 4);
  };
  auto s16_at = [&o](size_t at) {
    uint16_t v;
    std::memcpy(&v, reinterpret_cast<uint8_t*>(&o) + at, 2);
    v = __builtin_bswap16(v);
    std::memcpy(reinterpret_cast<uint8_t*>(&o) + at, &v, 2);
  };
  s16(o.typ);
  s16(o.name);
  s32(o.handle);
  s32(o.attr);
  s32(o.x);
  s32(o.y);
  s32(o.width);
  s32(o.height);
  s16(o.text);
  s16(o.help);
  s16(o.structur);
  s16(o.elements);
  bool framed_line = (o.typ == QE_H_LINE || o.typ == QE_V_LINE) && (o.design >> 4) >= 3 && (o.design >> 4) <= 7;
  if (o.typ == QE_BITMAP || o.typ == QE_ICON) {
    s32_at(56);
    s16_at(60);
    s16_at(62);
  } else if (framed_line) {
    s32_at(44);
  } else if (o.typ != QE_BTEXT && o.typ != QE_SWITCH && o.typ != QE_BICON) {
    s32_at(48);
    s32_at(52);
    for (size_t at = 56; at < 64; at += 2) s16_at(at);
  }
  s16(o.refer_to_obj);
  s16(o.refer_to_nr);
}

namespace {

constexpr uint32_t bit(int n) { return 1u << n; }

uint8_t* byte_at(Object& o, size_t at) { return reinterpret_cast<uint8_t*>(&o) + at; }

// A text the object can show: its own text, or a text-pool entry that exists.
bool has_usable_text(const obj_rec* r) {
  if (r->attr & kAttrTextFromPool) return find_pool_item(QE_TEXT_POOL, r->text) != nullptr;
  const char16_t* t = get_obj_text_ptr(r);
  return t && *t;
}

// A line keeps its background bit unless a bitmap or group box of its tree
// overlaps it without holding it wholly.
bool line_cut_by_frame(const obj_rec* head, const obj_rec* line) {
  QeRect l{line->x, line->y, line->width < 2 ? 2 : line->width, line->height < 2 ? 2 : line->height};
  for (const obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r) {
    if (r->typ != QE_BITMAP && r->typ != QE_GROUP_BOX) continue;
    QeRect f{r->x, r->y, r->width, r->height}, cut{};
    if (!intersect_rects(l, f, &cut)) continue;
    bool whole = l.x >= f.x && l.y >= f.y && l.x + l.w <= f.x + f.w && l.y + l.h <= f.y + f.h;
    if (!whole) return true;
  }
  return false;
}

}  // namespace

void convert_old_objects(obj_rec* head, int32_t format, uint32_t flags) {
  for (obj_rec* r = head;; ++r) {
    int16_t t = r->typ;
    if (t == QE_END_OF_TREE) break;
    if (t == QE_FIRSTOBJECT) r->attr &= ~bit(13);
    if (!(flags & 0x1000)) r->attr &= ~bit(31);
    if (format < 40 && r->font_type == 0xFF) r->font_height = 0xFF;
    if (format < 41) {
      r->attr &= ~bit(30);
      if ((t == QE_ETEXT || t == QE_COMBO_BOX) && r->event_mode == 1) {
        r->handle |= bit(26);
        r->event_mode = 0;
      }
      if (t == QE_SLIDER_BOX && !(r->h_pos & 1) && !(r->attr & (bit(22) | bit(23)))) {
        r->x += 1;
        r->y += 1;
        r->width -= 2;
        r->height -= 2;
        r->v_length += 1;
        r->h_pos = 1;
      }
      if (is_button_like(t) && !(r->attr & bit(23))) std::memset(byte_at(*r, 48), 0xFF, 16);
      if (!(flags & 0x20) && (t == QE_ETEXT || t == QE_COMBO_BOX)) r->attr &= ~(bit(11) | bit(12) | bit(30));
      if (!(flags & 0x40) && (t == 3 || t == 6 || t == 7 || t == 8 || t == 34 || t == 36)) r->position = -1;
      if (!(flags & 0x80)) {
        r->ext_data[2] = 0xFF;
        if (t == QE_L_BOX || t == QE_I_BOX) r->ext_data[6] = 0xFF;
        if (t == QE_I_BOX) r->position = -1;
      }
    }
    if (format < 40) {
      if (t == QE_ETEXT && format < 33) r->color = 0xFF;
      if (t == 0) r->typ = t = QE_GROUP_BOX;
      if (t == QE_BITMAP && format < 39 && r->elements == 0) r->attr |= bit(11);
      if (t == QE_GROUP_BOX) {
        r->font_type = 0x3A;
        r->ext_data[1] = 0;
        if (r->font_height == 12 && test_state_flag(5)) r->font_type = 0xFF;
      }
    }
    if (format < 33) {
      r->handle &= ~bit(4);
      if ((t == QE_BICON || (t >= 27 && t <= 30)) && (r->attr & bit(4))) {
        r->attr &= ~bit(4);
        r->handle |= bit(4);
      }
    }
    if (format < 34) {
      if (t == QE_GROUP_BOX && r->design == 0xF1) r->design = 0xE1;
      if ((t == QE_BTEXT || t == QE_BICON) && r->design == 0xB1) r->design = 0;
    }
    if (format < 35 && t == QE_BICON && (r->attr & bit(10))) r->attr |= bit(7);
    if (format >= 40) {
      if (t == QE_ETEXT) {
        std::memset(byte_at(*r, 48), 0, 16);
        if (r->font_fcolor == 0) r->font_fcolor = 0xFF;
      }
      if (t == QE_FIRSTOBJECT) r->attr &= ~bit(3);
    }
    if (!(flags & 0x8)) {
      if (t == QE_GROUP_BOX) {
        uint8_t high = r->ext_data[7] >> 4;
        r->ext_data[3] = high == 1 ? 0x21 : high == 2 ? 1 : 0;
        r->ext_data[7] &= 0x0F;
      }
      if (t == QE_H_LINE || t == QE_V_LINE) {
        if (line_cut_by_frame(head, r)) r->attr &= ~bit(26);
        else r->attr |= bit(26);
      }
      if (t == QE_BITMAP && (r->attr & bit(11))) r->attr |= bit(26);
    }
    if (!(flags & 0x100) && t == QE_FIRSTOBJECT) {
      r->ext_data[4] = r->ext_data[5] = 0;
      r->ext_data[2] = r->ext_data[7] = 0xFF;
      r->font_fcolor = 0xFF;
    }
    if (!(flags & 0x10) && t == QE_BICON) {
      int32_t d = r->width - r->height;
      if (d < 0) d = -d;
      if (d < 8 && !has_usable_text(r)) {
        r->attr &= ~bit(0);
        r->attr |= bit(1);
      }
    }
    if (!(flags & 0x200) && (t == QE_L_BOX || t == QE_G_BOX || t == QE_I_BOX || t == QE_BITMAP) &&
        (r->handle & bit(18))) {
      r->attr |= bit(18) | bit(19);
      r->attr &= ~(bit(14) | bit(15) | bit(16) | bit(17));
      r->handle &= ~bit(18);
    }
    if (t != QE_FIRSTOBJECT) {
      r->handle &= ~bit(10);
      if (is_button_like(t)) r->handle &= ~bit(24);
    }
  }
}

}  // namespace qe
