// The get handlers of object records, states and values. All of them read the
// current resource; out arguments are client addresses, written only inside
// the requesting task's own module.
#include "value_queries.h"

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "library/vectors/vector.h"
#include "lookup.h"
#include "resources.h"
#include "server/core/design_colors.h"
#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/theme_styles.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "trees.h"

namespace qe {
namespace {

int32_t get_error(int line, int32_t number) {
  error_word = (kGetModule << 24) | ((line & 0xffff) << 8) | number;
  return -1;
}

// Where a reply goes: nowhere for a value the address check takes for an id,
// else the task's own module or nothing at all ("wrong address").
enum class Out { skip, ok, refused };

Out out_place(const Call& c, int32_t address, size_t len, void** place) {
  *place = nullptr;
  if (!_qe_addr_check(address)) return Out::skip;
  *place = c.resolve(address, len);
  return *place ? Out::ok : Out::refused;
}

const state_desc* state_of(const obj_rec* rec) {
  const RscGlobals& g = rsc();
  if (rec->structur < 0 || rec->structur >= g.state_desc_count || !g.state_descs) return nullptr;
  return &g.state_descs[rec->structur];
}

const list_rec* list_of(const obj_rec* rec) {
  const RscGlobals& g = rsc();
  if (rec->structur < 0 || rec->structur >= g.list_count || !g.lists) return nullptr;
  return &g.lists[rec->structur];
}

const ltext_rec* ltext_of(const obj_rec* rec) {
  int32_t n = 0;
  const ltext_rec* t = ltext_table(&n);
  if (rec->structur < 0 || rec->structur >= n) return nullptr;
  return &t[rec->structur];
}

const spin_rec* spin_of(const obj_rec* rec) { return static_cast<const spin_rec*>(rec->ext_rec); }

// The list-text record keeps its current line in its fourth word.
constexpr int kLtextCurrent = 3;

int32_t state_count(const obj_rec* rec) {
  const state_desc* d = state_of(rec);
  return d && d->count > 0 ? d->count : 0;
}

}  // namespace

void describe_object(const obj_rec* rec, Object* out) {
  std::memcpy(out, static_cast<const Object*>(rec), sizeof(Object));
  if (rec->refer_to_obj < 0) return;
  const int32_t saved = error_word;
  obj_rec* head = tree_head(const_cast<obj_rec*>(rec));
  const obj_rec* reg = nullptr;
  for (const obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == rec->refer_to_obj && r != head) {
      reg = r;
      break;
    }
  error_word = saved;
  if (!reg || reg->typ != QE_REGISTER) return;
  if (reg->h_length > 0) out->x += reg->h_pos;
  if (reg->v_length > 0) out->y -= reg->v_pos;
}

namespace {

// A colour given as a packed value (red in the low byte) or a palette index:
// -3 its palette index, -4 and -5 the light and dark shade of that index.
int32_t converted_colour(int32_t kind, int32_t colour) {
  int r, g, b;
  if (uint32_t(colour) > 255) {
    r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  } else {
    const uint32_t e = palette_entry(colour);
    r = int((e >> 16) & 0xFF), g = int((e >> 8) & 0xFF), b = int(e & 0xFF);
  }
  const int32_t index = find_palette_rgb(r, g, b, 0);
  if (kind == -3) return index;
  int32_t light = -1, dark = -1;
  shade_colors(index, &light, &dark);
  return kind == -4 ? light : dark;
}

int32_t system_colour(int32_t id) {
  if (const int32_t* slot = system_colour_slot(id)) return *slot;
  const DesignState& d = design_state();
  switch (id) {
    case 261:
    case 262: {
      // The window style's own frame colours when its flags say so.
      const design_style* s = theme_style(0);
      if (!s) return d.settings.face_color;
      const bool active = id == 261;
      const uint32_t own = 0x80000000u | (active ? kStyleOwnActiveFrame : kStyleOwnInactiveFrame);
      if ((style_flag_word(*s) & own) == own) return active ? active_frame_colour(*s) : inactive_frame_colour(*s);
      return active ? d.settings.active_caption_color : d.settings.inactive_caption_color;
    }
    case 293: return d.select_color;
    case 294: return d.select_text_color;
    case 297: return int32_t(server_palette().background_color);
    case 298: return d.text_color;
    default: return 0;
  }
}

}  // namespace

int32_t obj_position(const obj_rec* r) {
  switch (r->typ) {
    case QE_ETEXT:
    case QE_SLIDER_BOX:
      return r->v_pos;
    case QE_L_BOX: {
      const list_rec* l = list_of(r);
      return l && l->line_count > 0 ? l->current : -1;
    }
    case QE_I_BOX: {
      const ltext_rec* t = ltext_of(r);
      return t ? t->word[kLtextCurrent] : -1;
    }
    case QE_SPIN_CONTROL:
      return spin_of(r) ? spin_of(r)->value[1] : -1;
    default:
      if (!is_state_type(r->typ)) return get_error(0x1669, 2);
      return state_count(r) > 0 ? cur_state_index(r) : -1;
  }
}

namespace handlers {

int32_t get_attr(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  return r ? static_cast<int32_t>(r->attr) : -1;
}

int32_t get_handling(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  return r ? static_cast<int32_t>(r->handle) : -1;
}

int32_t get_state(Call& c) {
  const int32_t first = c.arg[0];
  if (first >= -999 && first <= -100) {
    // A window id: the state of a window without object tree.
    for (const window_rec& w : window_stack())
      if (w.window == first) {
        if (_qe_addr_check(reinterpret_cast<intptr_t>(w.tree))) break;
        return w.focus_state;
      }
    return get_error(0x1682, 3);
  }
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  return r ? r->stat : -1;
}

int32_t get_switch(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (!is_button_like(r->typ)) return get_error(0xAF4, 2);
  return (r->stat & 0x0A) ? 1 : 0;
}

int32_t get_active_switch(Call& c) {
  obj_rec* head = find_obj(c.arg[0], -1);
  if (!head) return -1;
  for (const obj_rec* r = head; r->typ != QE_END_OF_TREE; ++r)
    if (is_button_like(r->typ) && r->group == static_cast<int8_t>(c.arg[1]) && (r->handle & 0x800) &&
        (r->stat & 0x02))
      return r->name;
  return -1;
}

int32_t get_pos(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  return obj_position(r);
}


int32_t get_pvalue(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (!is_state_type(r->typ)) return get_error(0x1626, 2);
  const int32_t entry = c.arg[2];
  const state_entry* e = nullptr;
  if (entry == -1 || (entry >= 0 && entry < state_count(r))) e = get_state_entry(r, entry);
  if (e) return *e;
  if (r->typ == QE_REGISTER) return 0;
  return get_error(0x1620, 11);
}

int32_t get_length(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  switch (r->typ) {
    case QE_L_BOX: {
      const list_rec* l = list_of(r);
      return l ? l->line_count : 0;
    }
    case QE_G_BOX: {
      const RscGlobals& g = rsc();
      if (r->structur < 0 || r->structur >= g.gbox_count || !g.gboxes) return 0;
      const gbox_rec& b = g.gboxes[r->structur];
      if (b.element_count != 0) return b.element_count;
      const auto* vo = static_cast<const vector_object*>(b.vector_object);
      int32_t n = 0;
      for (int32_t i = 0; vo && vo->lists && i < vo->list_count; ++i) n += vo->lists[i].count;
      return n;
    }
    case QE_SLIDER_BOX:
      return r->v_length;
    case QE_I_BOX: {
      const ltext_rec* t = ltext_of(r);
      return t ? t->line_count : 0;
    }
    case QE_SPIN_CONTROL:
      return spin_of(r) ? spin_of(r)->value[0] : 0;
    default:
      if (!is_state_type(r->typ)) return get_error(0x0793, 2);
      return state_count(r);
  }
}

int32_t get_slider(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (r->typ != QE_SLIDER_BOX) {
    error_word = 0x0F0AD602;
    return -1;
  }
  void* length;
  void* position;
  if (out_place(c, c.arg[2], 4, &length) == Out::refused || out_place(c, c.arg[3], 4, &position) == Out::refused)
    return get_error(__LINE__, kWrongAddress);
  if (length) std::memcpy(length, &r->v_length, 4);
  if (position) std::memcpy(position, &r->v_pos, 4);
  return 0;
}

int32_t get_spin_control(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (r->typ != QE_SPIN_CONTROL) {
    error_word = 0x0F0AD602;
    return -1;
  }
  const spin_rec* s = spin_of(r);
  const int32_t count = s ? s->value[0] : 0, position = s ? s->value[1] : 0;
  const char16_t* format = s && s->format ? s->format : u"";
  const size_t format_bytes = (wlen(format) + 1) * sizeof(char16_t);
  void *p_count, *p_position, *p_format;
  if (out_place(c, c.arg[2], 4, &p_count) == Out::refused ||
      out_place(c, c.arg[3], 4, &p_position) == Out::refused ||
      out_place(c, c.arg[4], format_bytes, &p_format) == Out::refused)
    return get_error(__LINE__, kWrongAddress);
  if (p_count) std::memcpy(p_count, &count, 4);
  if (p_position) std::memcpy(p_position, &position, 4);
  if (p_format) std::memcpy(p_format, format, format_bytes);
  return 0;
}

int32_t get_obj_desc(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) {
    error_word = -1;  // a missing object is an answer, not an error
    return -1;
  }
  if (r->typ == QE_END_OF_TREE) return 0;
  void* out;
  if (out_place(c, c.arg[2], sizeof(Object), &out) == Out::refused) return get_error(__LINE__, kWrongAddress);
  if (out) {
    Object o;
    describe_object(r, &o);
    // In a scaled window a client sees the object as it was designed.
    const window_rec* w = find_window_of_obj(r);
    if (w && (w->flags & kWindowScaled) && _qe_addr_check(reinterpret_cast<intptr_t>(w->tree)) &&
        (w->tree->attr & 0xC000)) {
      o.x = r->design_rect[0];
      o.y = r->design_rect[1];
      o.width = r->design_rect[2];
      o.height = r->design_rect[3];
    }
    std::memcpy(out, &o, sizeof o);
  }
  return 1;
}

int32_t get_next_obj(Call& c) {
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (r->typ == QE_END_OF_TREE) return get_error(__LINE__, 6);  // nothing follows the end record
  const obj_rec* next = r + 1;
  void* out;
  if (out_place(c, c.arg[2], sizeof(Object), &out) == Out::refused) return get_error(__LINE__, kWrongAddress);
  if (out) std::memcpy(out, static_cast<const Object*>(next), sizeof(Object));
  return next->typ == QE_END_OF_TREE ? 0 : 1;
}

int32_t get_obj_typs(Call& c) {
  const int32_t kind = c.arg[0], start = c.arg[3], count = c.arg[4];
  if (start < 0 || count <= 0) return 0;
  const size_t bytes = static_cast<size_t>(count) * 2;
  void *types_place, *numbers_place;
  if (out_place(c, c.arg[1], bytes, &types_place) == Out::refused ||
      out_place(c, c.arg[2], bytes, &numbers_place) == Out::refused)
    return get_error(__LINE__, kWrongAddress);
  auto* types = static_cast<int16_t*>(types_place);
  auto* numbers = static_cast<int16_t*>(numbers_place);
  int32_t j = 0;
  if (kind != 0) {
    pool_entry* pool = nullptr;
    int32_t n = 0;
    if (!get_pool(kind, &pool, &n) || !pool) return get_error(0x1553, 2);
    for (int32_t i = start; i < n && j < count; ++i, ++j)
      if (numbers) std::memcpy(numbers + j, &pool[i].id, 2);
    return j;
  }
  const RscGlobals& g = rsc();
  if (current_rsc() < 0 || !g.trees) return 0;
  const int32_t limit = g.object_count - start < count ? g.object_count - start : count;
  int32_t index = 0;
  for (int32_t t = 0; t < g.tree_slots() && j < limit; ++t) {
    obj_rec* head = g.trees[t];
    if (!head) continue;
    if (start == 0) head = tree_head(sort_tree(head));
    for (const obj_rec* r = head;; ++r) {
      if (index++ >= start && j < limit) {
        int16_t type = r->typ;
        if (r == head) type = r->structur == 0 ? 13 : r->structur == 4 ? 213 : static_cast<int16_t>(100 + r->position);
        if (types) types[j] = type;
        if (numbers) numbers[j] = r->name;
        ++j;
      }
      if (r->typ == QE_END_OF_TREE) break;
    }
  }
  return j;
}

int32_t get_color(Call& c) {
  const int32_t first = c.arg[0], second = c.arg[1];
  if (first == -3 || first == -4 || first == -5) return converted_colour(first, second);
  if (first == -2) return system_colour(second);
  if (first == -1 && second == -1) return screen_state().bits;
  const obj_rec* r = find_obj(c.arg[0], c.arg[1]);
  if (!r) return -1;
  if (r->color != 0xFF) return r->color;
  const design_header& d = design_state().settings;
  if (r->typ == QE_L_BOX) return d.list_color;
  if (r->typ == QE_FIRSTOBJECT) return d.window_color;
  return d.face_color;
}

}  // namespace handlers
}  // namespace qe
