#include "editors/treeed/dialogs/kept_actions.h"

#include <cstring>
#include <string>

#include "editors/shared/hmi/hmi_editor.h"
#include "editors/treeed/dialogs/button_common.h"
#include "editors/treeed/dialogs/variable_links.h"

namespace qe::treeed {

KeptActions::~KeptActions() {
  if (kept_) hmied::hmi_free_object_copy(kept_);
}

hmi_object* KeptActions::object() const {
  hmi_project* p = hmied::hmi_editor_project();
  return p ? XML_FindObject(p, hmied::hmi_editor().resource, tree_, object_) : nullptr;
}

bool KeptActions::keep() {
  hmi_object* o = object();
  absent_ = !o && hmied::hmi_editor_project();
  if (!o) return false;
  if (kept_) hmied::hmi_free_object_copy(kept_);
  kept_ = hmied::hmi_copy_object(o);
  return true;
}

int32_t KeptActions::show_link(int code, int switch_object, int field) const {
  const hmi_object* o = object();
  const LinkRow* row = link_row(switch_object);
  if (!row) return -1;
  for (int32_t r = 0; o && o->references && r < o->reference_count; ++r) {
    const data_node& a = o->references[r];
    if ((a.code & HMI_CODE_MASK) != code) continue;
    set_switch_on(row->tree, switch_object, true);
    const char* name = a.name ? a.name : "";
    set_field_text(row->tree, field, std::u16string(name, name + std::strlen(name)));
    return r;
  }
  return -1;
}

void KeptActions::finish(int end, uint32_t allowed) {
  hmi_project* p = hmied::hmi_editor_project();
  if (p && end == -2) {
    // Dropped meanwhile: the object comes back with what it had.
    hmi_object* o = object();
    if (!o && kept_) o = hmied::hmi_add_object(p, hmied::hmi_editor().resource, tree_, object_);
    if (o && kept_) {
      hmied::hmi_restore_object(o, kept_);
      kept_ = nullptr;
    } else if (o && absent_) {
      // Linked only in the dialog: what it was given goes again.
      XML_FreeVariables(o->references, o->reference_count);
      XML_FreeActions(o->actions, o->action_count);
      o->references = nullptr, o->reference_count = 0;
      o->actions = nullptr, o->action_count = 0;
    }
  } else if (p && (end == -3 || end == 30001 || end == 30002)) {
    prune_object_actions(p, hmied::hmi_editor().resource, tree_, object_, allowed);
  }
  if (kept_) hmied::hmi_free_object_copy(kept_);
  kept_ = nullptr;
}

}  // namespace qe::treeed
