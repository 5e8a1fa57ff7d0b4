#include "editors/treeed/dialogs/dialog_runner.h"

#include <vector>

#include "editors/treeed/dialogs/api_names.h"
#include "editors/treeed/dialogs/current_resource.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/dialogs/dialog_names.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_undo.h"
#include "editors/treeed/treeed_wait.h"
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"

namespace qe::treeed {
namespace {

constexpr int kOk = -3, kCancel = -2;
constexpr int kRefusedName = 29;

bool ends_dialog(int code) { return code == kOk || code == kCancel || code == 30001 || code == 30002; }
bool manual_button(int code) { return code >= 562 && code <= 577; }

// The name field against the other names; false (and the message) when refused.
bool take_name(const DialogRun& run, DialogSteps::NameCheck check) {
  const DialogControls& dc = dialog_controls();
  if (dc.name_field < 0 || check == DialogSteps::kNameNone) return true;
  std::vector<char16_t> name(4096, 0);
  {
    CurrentResource copy(run.copy);
    qe_get_textW(run.dialog_tree, dc.name_field, name.data(), -1);
  }
  name.back() = 0;
  Editor& ed = editor();
  CurrentResource work(ed.work);
  bool ok = true;
  if (!name[0]) {
    if (check == DialogSteps::kNameIfGiven) return true;
    qe_dialogW(ed.designer_forms, kRefusedName);
    ok = false;
  } else if (!is_default_name(name.data())) {
    const int resource = ed.opt.resource >= 0 ? ed.opt.resource : ed.work;
    if (check_object_name(0, run.tree, run.object, name.data(), resource) != 0) {
      qe_dialogW(ed.designer_forms, kRefusedName);
      ok = false;
    } else {
      set_object_name(run.tree, run.object, name.data());
    }
  }
  return ok;
}

}  // namespace

void take_dialog_snapshot(DialogRun& run) {
  if (run.snapshot) return;
  // The snapshot changes resources: the caller's stays current.
  CurrentResource keep(qe_rs_name());
  take_undo_snapshot(run.tree, run.object, false);
  run.snapshot = true;
}

int run_property_dialog(int tree, int object, const DialogSteps& steps) {
  Editor& ed = editor();
  const int before = qe_rs_name();
  DialogRun run;
  run.tree = tree, run.object = object, run.dialog_tree = steps.form_tree;
  run.copy = copy_dialog_form(steps.form_tree);
  if (run.copy < 0) return 0;
  qe__rs_change(ed.work);
  qe_get_obj_desc(tree, object, &run.record);
  qe__rs_change(run.copy);
  if (steps.fill) steps.fill(run);
  qe__rs_change(run.copy);
  run.form = qe_form_draw(run.dialog_tree);
  if (steps.snapshot_at_open) take_dialog_snapshot(run);
  for (;;) {
    const int code = treeed_wait_event();
    const Qe_event& ev = treeed_event_record();
    const bool own = ev.rsc == run.copy && ev.tree == run.dialog_tree;
    if (ends_dialog(code)) {
      if (code != kOk && steps.before_end) steps.before_end(run, code);
      if (code == kOk && !(take_name(run, steps.name_check) && (!steps.on_ok || steps.on_ok(run)))) continue;
      run.end = code;
      break;
    }
    if (own && manual_button(code)) {
      open_manual_section(code, steps.manual_variant ? steps.manual_variant(run) : run.record.typ);
      continue;
    }
    if (steps.on_event) steps.on_event(run, code);
  }
  if (run.end == kCancel && run.snapshot) undo_last_change();
  if (steps.on_end) steps.on_end(run);
  qe__rs_change(run.copy);
  if (run.form > 0) qe_form_redraw(run.form);
  // The designer wants the editor closed: the main loop takes it from here.
  if (run.end == 30001 || run.end == 30002) {
    if (run.end == 30002) qe_raise_task(-1);
    qe_send_task_event(qe_getpid(), run.end);
  }
  reset_dialog_controls();
  qe_rs_free(run.copy);
  qe__rs_change(before);
  return run.end == kOk ? 1 : 0;
}

}  // namespace qe::treeed
