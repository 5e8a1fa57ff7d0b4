// Texts taken from other objects or pools (24), object and pool names (178)
// and help texts (141).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/handlers.h"
#include "server/core/pointer_hover.h"
#include "server/core/request_loop.h"
#include "server/objects/client_args.h"
#include "server/objects/object_drawing.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/text_queries.h"
#include "server/objects/text_setters.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/objects/values/value_setters.h"
#include "server/vector/gbox/element_commands.h"

namespace qe {
namespace {

constexpr uint32_t kHandleSendHelpRequest = 0x8000;
constexpr int32_t kPoolNameChars = 23;

int32_t refuse(int32_t word) {
  error_word = word;
  return -1;
}

bool is_pool(int32_t kind) {
  return kind == QE_TEXT_POOL || kind == QE_ICON_POOL || kind == QE_BITMAP_POOL || kind == QE_FONT_POOL ||
         kind == QE_VECTOR_OBJECT_POOL;
}

// What a source gives: its text, and an edit field's three parts.
struct SourceText {
  std::u16string text;
  bool has_text = false;
  bool edit = false;
  std::u16string templ, classes;
  std::vector<uint8_t> picture;  // a vector-pool item's data
};

bool read_pool_source(int32_t pool, int32_t id, SourceText* out) {
  pool_entry* e = find_pool_item(pool, id);
  if (!e) return false;
  if (e->data && (pool == QE_TEXT_POOL || pool == QE_FONT_POOL)) {
    out->text = static_cast<const char16_t*>(e->data);
    out->has_text = true;
  }
  if (e->data && e->size > 0 && pool == QE_VECTOR_OBJECT_POOL) {
    const auto* bytes = static_cast<const uint8_t*>(e->data);
    out->picture.assign(bytes, bytes + e->size);
  }
  return true;
}

bool read_object_source(int32_t tree, int32_t number, SourceText* out) {
  obj_rec* o = find_obj(tree, number);
  if (!o) return false;
  if (o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX) {
    const char16_t *v = etext_value(o), *t = etext_template(o), *m = etext_class_mask(o);
    out->edit = v && t && m;
    out->templ = t ? t : u"";
    out->classes = m ? m : u"";
  }
  const char16_t* text = o->typ == QE_FIRSTOBJECT ? get_obj_text_ptr(o) : get_text_of(o->name, tree, -1);
  out->has_text = text != nullptr;
  if (text) out->text = text;
  return true;
}

// Reads the source in its own resource; the current one comes back after.
bool read_source(int32_t rsc, int32_t tree, int32_t number, SourceText* out) {
  RscScope keep;
  if (rsc != -1 && rs_change(rsc) < 0) return false;
  return is_pool(tree) ? read_pool_source(tree, number, out) : read_object_source(tree, number, out);
}

// The destination refers to the pool item instead of holding a copy.
int32_t refer_to_pool(obj_rec* dst, int32_t pool, int32_t id) {
  if (pool == QE_VECTOR_OBJECT_POOL) {
    dst->attr |= kAttrVectorFromPool;
    dst->font_height = 255;
    dst->font_fcolor = uint8_t(id);
    return 0;
  }
  if (!(dst->attr & kAttrTextFromPool) && dst->text >= 0 && dst->text < rsc().text_count) {
    remove_text(dst->text);  // renumbers the later texts of the resource
    save_rsc_globals();
  }
  dst->attr |= kAttrTextFromPool;
  dst->text = int16_t(id);
  return 0;
}

int32_t take_copy(obj_rec* dst, const SourceText& s) {
  if (s.edit && (dst->typ == QE_ETEXT || dst->typ == QE_COMBO_BOX))
    return set_etext(dst, s.text.c_str(), s.templ.c_str(), s.classes.c_str());
  if (!s.has_text) return 0;
  if (dst->typ == QE_FIRSTOBJECT) return set_caption(dst, s.text.c_str());
  return set_text(dst, s.text.c_str()) < 0 ? -1 : 0;
}

class TextTransfer {
 public:
  TextTransfer() : was_(test_state_flag(kFlagTextTransfer)) { set_state_flag(kFlagTextTransfer); }
  ~TextTransfer() {
    if (!was_) clear_state_flag(kFlagTextTransfer);
  }
  TextTransfer(const TextTransfer&) = delete;
  TextTransfer& operator=(const TextTransfer&) = delete;

 private:
  int was_;
};

// Removes help entry i and lowers the higher indices of every object.
void remove_help_entry(int32_t i) {
  RscGlobals& g = rsc();
  remove_ptr_at(g.help_texts, i, g.help_count);
  --g.help_count;
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    for (obj_rec* r = g.trees[t]; r; ++r) {
      if (r->help > i) --r->help;
      if (r->typ == QE_END_OF_TREE) break;
    }
  save_rsc_globals();
}

}  // namespace

int32_t set_text_from(obj_rec* dst, int32_t src_rsc, int32_t tree, int32_t number) {
  SourceText s;
  if (!read_source(src_rsc, tree, number, &s)) return -1;
  const bool same = src_rsc == -1 || src_rsc == current_rsc();
  int32_t result = 0;
  {
    TextTransfer transfer;
    const bool referable = (tree == QE_TEXT_POOL && dst->typ != QE_FIRSTOBJECT && uses_text(dst)) ||
                           (tree == QE_VECTOR_OBJECT_POOL && dst->typ == QE_G_BOX);
    const bool box_picture = tree == QE_VECTOR_OBJECT_POOL && dst->typ == QE_G_BOX;
    // A box that shows a pool item holds no picture of its own.
    if (box_picture && !(dst->attr & kAttrVectorFromPool)) gbox_drop_picture(dst);
    if (same && referable) result = refer_to_pool(dst, tree, number);
    else if (box_picture) result = gbox_take_vector_object(dst, s.picture.data(), long(s.picture.size()));
    else if (tree == QE_VECTOR_OBJECT_POOL || tree == QE_ICON_POOL || tree == QE_BITMAP_POOL) result = 0;
    else result = take_copy(dst, s);
  }
  if (result < 0) return -1;
  if (dst->typ != QE_FIRSTOBJECT) redraw_visible_obj(dst);
  return 0;
}

int32_t set_pool_text_from(int32_t pool, int32_t id, int32_t src_rsc, int32_t tree, int32_t number) {
  SourceText s;
  if (!read_source(src_rsc, tree, number, &s)) return -1;
  pool_entry* e = find_pool_item(pool, id);
  if (!e) return -1;
  char16_t* copy = mem_wcsdup(s.text.c_str());
  if (!copy) return refuse(0x02004a09);
  checked_free(e->data);
  e->data = copy;
  e->size = int32_t((s.text.size() + 1) * 2);
  return 0;
}

int32_t set_name(obj_rec* o, const char* name) {
  if (!name) return refuse(kErrNameAddress);
  const int32_t n = o->name;
  if (n < 0) return refuse(kErrNameNumber);
  if (!ensure_name_tables()) return refuse(0x02004a09);
  char fallback[16];
  if (!*name) {
    std::snprintf(fallback, sizeof fallback, "NAME_%hd", int16_t(n));
    name = fallback;
  }
  char* copy = mem_strdup(name);
  if (!copy) return refuse(0x02004a09);
  RscGlobals& g = rsc();
  if (o->typ == QE_FIRSTOBJECT) {
    if (n >= g.tree_slots()) return checked_free(copy), refuse(kErrNameNumber);
    checked_free(g.tree_names[n]);
    g.tree_names[n] = copy;
  } else {
    // Tables are sized at loading: a number beyond them grows the table.
    const int32_t slots = g.object_name_slots();
    if (n >= slots) {
      if (!grow_table(g.object_names, slots, n + 1)) return checked_free(copy), refuse(0x02004a09);
      std::fill(g.object_names + slots, g.object_names + n + 1, nullptr);
      g.free_object_name_slots += n + 1 - slots;
    }
    if (!g.object_names[n]) ++g.object_name_count, --g.free_object_name_slots;
    checked_free(g.object_names[n]);
    g.object_names[n] = copy;
  }
  save_rsc_globals();
  return 0;
}

int32_t set_pool_name(int32_t pool, int32_t id, const char* name) {
  pool_entry* e = find_pool_item(pool, id);
  if (!e) return -1;
  std::memset(e->name, 0, sizeof e->name);
  std::strncpy(e->name, name ? name : "", kPoolNameChars);
  return 0;
}

int32_t set_obj_help(obj_rec* o, const char16_t* text) {
  if (o->typ == QE_FIRSTOBJECT || o->typ == QE_END_OF_TREE) return 0;
  const bool empty = !text || !*text;
  if (!empty && (o->handle & kHandleSendHelpRequest) && retext_tooltip(o, text)) return 1;
  if (!test_state_flag(kFlagRetexting)) o->flag_b |= kFlagBHelpSet;
  RscGlobals& g = rsc();
  const bool has = o->help >= 0 && o->help < g.help_count;
  if (empty) {
    if (has) remove_help_entry(o->help);
    o->help = -1;
    return 0;
  }
  set_obj_help_text(o, text);
  save_rsc_globals();
  if (tooltip_record()) process_hover();
  return 1;
}

namespace handlers {

// (tree, object, source resource, source tree or pool, source object or id)
int32_t set_text_from(Call& c) {
  if (c.arg[0] == QE_TEXT_POOL || c.arg[0] == QE_FONT_POOL)
    return set_pool_text_from(c.arg[0], c.arg[1], c.arg[2], c.arg[3], c.arg[4]);
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  return o ? qe::set_text_from(o, c.arg[2], c.arg[3], c.arg[4]) : -1;
}

// (tree or pool, object or id, name)
int32_t set_name(Call& c) {
  std::string name;
  if (!client_text(c, c.arg[2], &name)) return refuse(kErrNameAddress);
  if (is_pool(c.arg[0])) return set_pool_name(c.arg[0], c.arg[1], name.c_str());
  if (c.arg[1] < -1) return refuse(kErrNameNumber);
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  return o ? qe::set_name(o, name.c_str()) : -1;
}

// (tree, object, help text): an empty text removes it.
int32_t set_obj_help(Call& c) {
  obj_rec* o = find_obj(c.arg[0], c.arg[1]);
  if (!o) return -1;
  std::u16string text;
  if (c.arg[2] != 0 && c.arg[2] != -1 && !client_wide(c, c.arg[2], &text))
    return fail_request(kWrongAddress, __LINE__);
  return qe::set_obj_help(o, text.c_str());
}

}  // namespace handlers
}  // namespace qe
