// Re-texting a resource from its copy in another language (set_language
// mode 4).
#include "server/objects/values/retext.h"

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/diff_draw.h"
#include "server/objects/language_tables.h"
#include "server/objects/resources.h"
#include "server/objects/text_setters.h"
#include "server/objects/trees.h"
#include "server/objects/values/value_setters.h"

namespace qe {
namespace {

constexpr int kFlagServerChange = 68;  // set_text marks no client change

// What the matching object of the source offers.
struct SourceObject {
  int16_t type = -1;
  uint8_t hotkey = 0;
  bool has_text = false, has_help = false;
  std::u16string text, help;
  std::vector<std::u16string> entries;
};

class StateFlag {
 public:
  explicit StateFlag(int n) : n_(n), was_(test_state_flag(n)) { set_state_flag(n); }
  ~StateFlag() {
    if (!was_) clear_state_flag(n_);
  }
  StateFlag(const StateFlag&) = delete;
  StateFlag& operator=(const StateFlag&) = delete;

 private:
  int n_, was_;
};

bool labelled_type(int16_t t) {
  switch (t) {
    case QE_TEXT: case QE_BTEXT: case QE_SWITCH: case QE_BICON: case QE_FIRSTOBJECT: case QE_MAIN_MENU:
    case QE_SUB_MENU: case QE_ICON: case QE_G_BOX: case QE_GROUP_BOX: case QE_L_BOX: case QE_I_BOX:
      return true;
    default:
      return false;
  }
}

bool captioned_type(int16_t t) { return t == QE_FIRSTOBJECT || t == QE_L_BOX || t == QE_I_BOX || t == QE_G_BOX; }

obj_rec* record_in_tree(int32_t tree, int16_t number, bool head) {
  RscGlobals& g = rsc();
  if (!g.trees || tree < 0 || tree >= g.tree_slots() || !g.trees[tree]) return nullptr;
  obj_rec* r = g.trees[tree];
  if (head) return r;
  for (++r; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == number) return r;
  return nullptr;
}

// The current resource is the source while this runs.
SourceObject read_source(int32_t tree, const obj_rec* like) {
  SourceObject s;
  const obj_rec* o = record_in_tree(tree, like->name, like->typ == QE_FIRSTOBJECT);
  if (!o) return s;
  const RscGlobals& g = rsc();
  s.type = o->typ;
  s.hotkey = o->hotkey;
  if (const char16_t* t = get_obj_text_ptr(o)) s.text = t, s.has_text = true;
  if (o->help >= 0 && o->help < g.help_count && g.help_texts && g.help_texts[o->help])
    s.help = g.help_texts[o->help], s.has_help = true;
  if (is_state_type(o->typ) && o->structur >= 0 && o->structur < g.state_desc_count) {
    const state_desc& d = g.state_descs[o->structur];
    for (int32_t i = 0; i < d.count && d.first >= 0 && d.first + i < g.state_entry_count; ++i)
      s.entries.emplace_back(g.entry_texts[d.first + i] ? g.entry_texts[d.first + i] : u"");
  }
  return s;
}

void retext_object(obj_rec* o, const SourceObject& s) {
  RscGlobals& g = rsc();
  if (labelled_type(o->typ) && !(o->attr & kAttrTextFromPool) && !(o->flag_b & kFlagBTextSet) && s.has_text) {
    o->hotkey = s.hotkey;
    if (captioned_type(o->typ)) (void)set_caption(o, s.text.c_str());
    else (void)set_text(o, s.text.c_str());
  }
  if (is_state_type(o->typ) && !(o->flag_b & kFlagBEntriesSet) && o->structur >= 0 &&
      o->structur < g.state_desc_count) {
    const state_desc& d = g.state_descs[o->structur];
    const int32_t n = std::min<int32_t>(d.count, int32_t(s.entries.size()));
    for (int32_t i = 0; i < n && d.first >= 0; ++i) {
      char16_t* copy = mem_wcsdup(s.entries[size_t(i)].c_str());
      if (!copy) continue;
      checked_free(g.entry_texts[d.first + i]);
      g.entry_texts[d.first + i] = copy;
    }
  }
  if (o->typ != QE_FIRSTOBJECT && o->help >= 0 && o->help < g.help_count && !(o->flag_b & kFlagBHelpSet) &&
      s.has_help)
    (void)set_obj_help(o, s.help.c_str());
}

void retext_tree(int32_t tree, int32_t dst, int32_t src) {
  obj_rec* head = rsc().trees[tree];
  {
    StateFlag retexting(kFlagRetexting);
    StateFlag server_change(kFlagServerChange);
    for (obj_rec* o = head;; ++o) {
      if (o->typ == QE_END_OF_TREE) break;
      rs_change(src);
      const SourceObject s = read_source(tree, o);
      rs_change(dst);
      if (s.type == o->typ) retext_object(o, s);
    }
    save_rsc_globals();
  }
  for (window_rec& w : window_stack())
    if (w.tree == head) {
      (void)diff_draw(head, w.task);
      break;
    }
}

void retext_pool(int32_t src) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; rsc().text_pool && i < rsc().text_pool_count; ++i) ids.push_back(rsc().text_pool[i].id);
  for (int32_t id : ids) (void)set_pool_text_from(QE_TEXT_POOL, id, src, QE_TEXT_POOL, id);
}

}  // namespace

int32_t retext_resource(int32_t dst, int32_t src) {
  const int32_t cur = current_rsc();
  const int32_t d = dst == -1 ? cur : dst, s = src == -1 ? cur : src;
  const rsc_rec* dr = rsc_slot(d);
  const rsc_rec* sr = rsc_slot(s);
  if (!dr || !dr->name || !sr || !sr->name) {
    error_word = kErrNoResource;
    return -1;
  }
  if (d == s || dr->language == sr->language) return 0;
  const int16_t language = sr->language;
  {
    RscScope keep;
    rs_change(d);
    change_language(language);
    if (rsc_rec* r = current_rsc_rec()) r->language = language;
    retext_pool(s);
    for (int32_t t = 0; t < rsc().tree_slots(); ++t)
      if (rsc().trees && rsc().trees[t]) retext_tree(t, d, s);
  }
  error_word = -1;
  return 0;
}

}  // namespace qe
