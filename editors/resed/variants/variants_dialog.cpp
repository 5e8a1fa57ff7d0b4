// The language variants dialog (tree 31): choose a variant, merge it with
// the master, open what differs in the editors and save the variant.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editors/resed/resed_files.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/resed_utils.h"
#include "editors/resed/variants/variants.h"
#include "editors/resed/variants/variants_internal.h"
#include "editors/shared/pools/pool_dialog.h"
#include "library/Sarvint9.h"

namespace qe::resed {
namespace {

constexpr int kClose = -8;

std::string slashed(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

struct Session {
  std::vector<VariantCandidate> candidates;
  int chosen = -1;
  int merged = -1;          // the merge result, or the variant loaded to be saved
  bool merge_pending = false;  // `merged` is a merge result not yet saved
  std::vector<int32_t> changes;
};

void status_set(int text) {
  CurrentRsc form(designer().form_rsc);
  qe_set_text_unformatedA(kVariantsTree, kVariantStatus, text < 0 ? "" : designer_text(text).c_str(), 0);
}

void save_enable(bool on) {
  CurrentRsc form(designer().form_rsc);
  qe_set_handling(kVariantsTree, kVariantSave, QE_SELECTABLE, on ? 1 : 0);
}

void changes_clear() {
  CurrentRsc form(designer().form_rsc);
  qe_set_icon_listA(kVariantsTree, kChangeList, nullptr, nullptr, 0, nullptr, 0, nullptr, 0xffff, 0xffff);
}

void release(Session& s) {
  if (s.merged >= 0) qe_rs_free(s.merged);
  s.merged = -1;
  s.merge_pending = false;
  s.changes.clear();
}

const std::string& variant_path(const Session& s) { return s.candidates[size_t(s.chosen)].path; }

// Dialog 5 for a pending merge result: YES saves it, NO drops it; kCancel
// for CANCEL (nothing done yet), else 0.
int pending_settle(Session& s) {
  if (!s.merge_pending || s.chosen < 0) return 0;
  const int answer = qe_dialogA(designer().form_rsc, kUnsavedDialog, variant_path(s).c_str());
  if (answer == kCancel) return kCancel;
  if (answer == kYes) {
    CurrentRsc merged(s.merged);
    rsc_save_all(variant_path(s), "");
  }
  release(s);
  changes_clear();
  return 0;
}

// Button 23; true when the dialog is to close (CANCEL at a pending result).
bool compare(Session& s) {
  Designer& d = designer();
  if (pending_settle(s) == kCancel) {
    release(s);
    return true;
  }
  release(s);
  changes_clear();
  {
    CurrentRsc form(d.form_rsc);
    s.chosen = qe_get_pos(kVariantsTree, kVariantList);
  }
  if (s.chosen < 0 || size_t(s.chosen) >= s.candidates.size()) {
    s.chosen = -1;
    return false;
  }
  const int text = variant_check(d.edited_rsc, d.edited_rsc_name, variant_path(s), s.changes, &s.merged);
  s.merge_pending = text == kMergedText;
  if (s.merge_pending) changes_list_show(1, "", s.changes, s.merged);
  status_set(text);
  save_enable(s.merged >= 0);
  return false;
}

void save(Session& s) {
  if (s.merged < 0 || s.chosen < 0) return;
  changes_clear();
  variant_save(s.merged, designer().edited_rsc_name, s.candidates[size_t(s.chosen)]);
  s.merged = -1;
  s.merge_pending = false;
  s.changes.clear();
  status_set(-1);
  save_enable(false);
}

// A line of the change list: its pool's editor, or the window editor.
void open_change(Session& s) {
  Designer& d = designer();
  if (s.merged < 0 || !s.merge_pending) return;
  std::vector<int32_t> keys;
  const std::vector<std::string> lines = changes_lines(s.changes, s.merged, &keys);
  int line = -1;
  {
    CurrentRsc form(d.form_rsc);
    line = qe_get_pos(kVariantsTree, kChangeList);
  }
  if (line < 0 || size_t(line) >= lines.size()) return;
  const std::string& name = lines[size_t(line)];
  int page = -1;
  if (name == "QE_TEXT_POOL") page = pools::kTextPage;
  else if (name == "QE_ICON_POOL") page = pools::kIconPage;
  else if (name == "QE_BITMAP_POOL") page = pools::kBitmapPage;
  if (page >= 0) {
    const int edited = d.edited_rsc;
    const bool modified = d.rsc_modified;
    d.edited_rsc = s.merged;
    pool_editor(page);
    d.edited_rsc = edited;
    d.rsc_modified = modified;
    return;
  }
  const int tree = keys[size_t(line)];
  Object window{};
  int32_t info[25] = {};
  {
    CurrentRsc merged(s.merged);
    qe_get_obj_desc(tree, -1, &window);
    qe_get_rsc_info(s.merged, info);
  }
  char command[400];
  std::snprintf(command, sizeof command, "QeTreeEd -pfad=%ld -b=%ld -d=%ld -typ=%ld -p=%ld -l=%ld -ne",
                long(s.merged), long(tree), long(d.delete_icon), long(window.structur), long(qe_getpid()),
                long(info[14]));
  qe_systemA(command, 0);
  changes_list_show(2, name, s.changes, s.merged);
}

void list_fill(const Session& s) {
  std::vector<const qe_wchar*> lines;
  for (const VariantCandidate& c : s.candidates) lines.push_back(c.name.c_str());
  CurrentRsc form(designer().form_rsc);
  qe_set_listW(kVariantsTree, kVariantList, lines.data(), int(lines.size()), 0, nullptr, 1);
}

int dialog_run(Session& s) {
  list_fill(s);
  changes_clear();
  status_set(-1);
  save_enable(false);
  int window = 0;
  {
    CurrentRsc form(designer().form_rsc);
    window = qe_form_draw(kVariantsTree);
  }
  for (;;) {
    const int code = resed_next_event();
    if (code == kCompareButton) {
      if (compare(s)) break;
    } else if (code == kVariantSave) {
      save(s);
    } else if (code == kChangeList) {
      open_change(s);
    } else if ((code == kClose || code == kCancel) && pending_settle(s) != kCancel) {
      break;
    }
  }
  release(s);
  CurrentRsc form(designer().form_rsc);
  if (window > 0) qe_form_redraw(window);
  return 0;
}

}  // namespace

int variant_check(int master, const std::string& master_path, const std::string& variant_path,
                  std::vector<int32_t>& changes, int* result) {
  *result = rsc_merge(master, variant_path, changes);
  if (*result >= 0) return kMergedText;
  if (!rsc_files_differ(master_path, variant_path)) return kUpToDateText;
  const int expert = qe_set_expert_mode(1);
  *result = qe_rs_loadA(variant_path.c_str());
  qe_set_expert_mode(expert);
  return kFilesDifferText;
}

int variant_save(int result, const std::string& master_path, const VariantCandidate& variant) {
  int saved = -1;
  {
    CurrentRsc r(result);
    qe_change_language(variant.language);
    saved = rsc_save_all(variant.path, "");
  }
  qe_rs_free(result);
  if (saved != 0) return -1;
  // The variant's resource is the master's but for the language word.
  if (rsc_companion_copy(master_path, variant.path, "rsc", variant.language) != 0) return -1;
  return rsc_companion_copy(master_path, variant.path, "def", -1) == 0 ? 0 : -1;
}

int language_variants_dialog() {
  Designer& d = designer();
  d.work_dir = slashed(d.work_dir);
  d.edited_rsc_name = slashed(d.edited_rsc_name);
  Session s;
  std::string base;
  const int found = variants_find(d.edited_rsc_name, &base, &s.candidates);
  if (found <= 0) {
    qe_dialogA(d.form_rsc, kNoLanguageDirsDialog, directory_of(d.edited_rsc_name).c_str());
    return 0;
  }
  if (s.candidates.empty()) {
    qe_dialogA(d.form_rsc, kNoVariantsDialog, d.edited_rsc_name.c_str());
    return 0;
  }
  // The variants share the master's model: none of theirs is read meanwhile.
  hmi_project* model = d.hmi_model;
  const int hmi_mode = d.hmi_mode, language = d.rsc_language;
  d.hmi_model = nullptr;
  d.hmi_mode = 0;
  ++d.recent.suppress;
  dialog_run(s);
  --d.recent.suppress;
  d.hmi_model = model;
  d.hmi_mode = hmi_mode;
  CurrentRsc edited(d.edited_rsc);
  qe_change_language(language);
  return 0;
}

}  // namespace qe::resed
