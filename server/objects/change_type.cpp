#include "server/objects/change_type.h"

#include "server/core/handlers.h"
#include "server/core/request_loop.h"
#include "server/forms/gestures.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/objects/trees.h"
#include "server/render/object_redraw.h"
#include "server/render/icons/icon_layout.h"

namespace qe {
namespace {

constexpr uint8_t kFlagDTypeChanged = 0x02;
constexpr int16_t kElementsKeep = 0x08;            // cleared by a type change
constexpr int16_t kElementsItems = 0x1C0;          // an icon list's item bits
constexpr uint32_t kAttrGboxReleased = 0x08;
constexpr uint32_t kAttrListMade = 1u << 24;
constexpr uint32_t kAttrNoRedraw = 0x100 | (1u << 25);

bool changeable(int32_t type) {
  switch (type) {
    case QE_L_BOX: case QE_P_BOX: case QE_SELECTION_BOX: case QE_G_BOX:
    case QE_I_BOX: case QE_BITMAP: case QE_COMBO_BOX:
      return true;
    default:
      return false;
  }
}

bool owns_text(const obj_rec* o) { return uses_text(o) && !(o->attr & kAttrTextFromPool); }

state_desc* state_desc_of(const obj_rec* o) {
  RscGlobals& g = rsc();
  const int32_t d = o->structur;
  return g.state_descs && d >= 0 && d < g.state_desc_count ? &g.state_descs[d] : nullptr;
}

// Frees what the old type kept beside the object; false for a type that
// cannot be changed.
bool release_old(obj_rec* o) {
  switch (o->typ) {
    case QE_L_BOX: remove_list_record(o->structur); return true;
    case QE_G_BOX:
      remove_gbox_record(o->structur);
      o->attr |= kAttrGboxReleased;
      return true;
    case QE_I_BOX: free_ltext_rec(o->structur); return true;
    case QE_BITMAP: remove_image_record(o->structur); return true;
    case QE_COMBO_BOX: {
      const int32_t e = obj_etext_index(o);
      if (state_desc* d = state_desc_of(o)) d->etext = -1;
      remove_etext(e);
      free_obj_data(o);
      return true;
    }
    case QE_P_BOX: case QE_SELECTION_BOX: return true;
    default: return false;
  }
}

// A choice object keeps its descriptor (and with it its entries); one that
// comes from another kind gets an empty one.
bool ensure_state_desc(obj_rec* o) {
  if (state_desc_of(o)) return true;
  o->structur = static_cast<int16_t>(add_state_desc());
  return o->structur >= 0;
}

// The side record of the new type; false without memory.
bool make_new(obj_rec* o) {
  switch (o->typ) {
    case QE_L_BOX:
      o->attr |= kAttrListMade;
      return add_list_rec(o) >= 0;
    case QE_P_BOX:
      o->design = 0;
      return ensure_state_desc(o);
    case QE_SELECTION_BOX:
      o->design = 2;
      return ensure_state_desc(o);
    case QE_G_BOX:
      o->attr &= ~kAttrPlainText;
      o->structur = static_cast<int16_t>(add_gbox_rec());
      return o->structur >= 0;
    case QE_I_BOX:
      o->structur = static_cast<int16_t>(alloc_ltext_rec());
      if (o->structur < 0) return false;
      o->elements = static_cast<int16_t>(o->elements | kElementsItems);
      o->v_step = o->h_step = 0;  // the record's scroll values
      (void)layout_icon_list(o);
      return true;
    case QE_BITMAP:
      o->structur = static_cast<int16_t>(add_image_rec());
      return o->structur >= 0;
    case QE_COMBO_BOX: {
      o->design = 2;
      if (!ensure_state_desc(o)) return false;
      const int32_t e = add_etext(nullptr, nullptr, nullptr);
      state_desc_of(o)->etext = static_cast<int16_t>(e);
      return e >= 0;
    }
    default:
      return true;
  }
}

// The text table entry follows ownership: an object that no longer shows a
// text gives its entry back, one that now shows a text gets an empty entry
// of its own (its text word may have been a pool index or nothing).
void settle_text(obj_rec* o, bool owned_before) {
  const bool owns_now = owns_text(o);
  if (owned_before && !owns_now) {
    remove_text(o->text);
    o->text = -1;
  } else if (!owned_before && owns_now) {
    o->text = static_cast<int16_t>(add_text(u""));
  }
}

}  // namespace

int32_t change_typ(int32_t tree, int32_t number, int32_t type) {
  if (!changeable(type)) {
    error_word = kErrChangeTypeTarget;
    return -1;
  }
  obj_rec* o = find_obj(tree, number);
  if (!o) return -1;
  o->flag_d |= kFlagDTypeChanged;
  o->elements = static_cast<int16_t>(o->elements & ~kElementsKeep);
  if (o->typ == type) return 0;
  const bool owned_text = owns_text(o) && o->text >= 0 && o->text < rsc().text_count;
  const int16_t old = o->typ;
  if (!release_old(o)) {
    error_word = kErrChangeTypeSource;
    return -1;
  }
  if (old != QE_P_BOX && old != QE_SELECTION_BOX && old != QE_COMBO_BOX) o->structur = -1;
  o->typ = static_cast<int16_t>(type);
  const bool made = make_new(o);
  settle_text(o, owned_text);
  if (type != QE_L_BOX && type != QE_I_BOX) o->stat = 0;
  save_rsc_globals();
  if (!made) return object_error(kObjectModule, __LINE__, 9);
  o->zoom = 0;
  (void)get_obj_zoom(o);
  if (!(o->attr & kAttrNoRedraw)) (void)redraw_obj(o);
  return 0;
}

}  // namespace qe

namespace qe::handlers {

int32_t change_typ(Call& call) { return qe::change_typ(call.arg[0], call.arg[1], call.arg[2]); }

}  // namespace qe::handlers
