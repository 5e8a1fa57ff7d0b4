#include "editors/treeed/treeed_wait.h"

#include <cstdio>
#include <string>

#include "editors/treeed/dialogs/help_lines.h"
#include "editors/treeed/treeed_controls.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_state.h"
#include "library/hmi/hmi.h"
#include "library/objects/color_select.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/resources/resources.h"
#include "library/core/programs.h"
#include "library/text/text.h"

namespace qe::treeed {
namespace {

constexpr int kRaiseTask = -70;
constexpr int kHLine = 23, kVLine = 25;
constexpr int kPlaceMode = 4, kLineMode = 5;

Qe_event& last_record() {
  static Qe_event record{};
  return record;
}

int next_event(Qe_event& ev) {
  auto& kept = kept_events();
  if (!kept.empty()) {
    KeptEvent k = kept.front();
    kept.pop_front();
    ev = k.record;
    return k.code;
  }
  int code = qe_event();
  qe_get_event_info(&ev);
  return code;
}

void set_edit_mode(Editor& ed, int mode) {
  int before = qe__rs_change(ed.work);
  qe_set_event_mode(ed.tree, mode);
  qe__rs_change(before);
  ed.edit_mode = mode;
}

void designer_message(Editor& ed, int p) {
  if (p >= 40000 && p <= 49999) {
    ed.placing = p - 40000;
    int type = ed.placing & 0xFF;
    set_edit_mode(ed, type == kHLine || type == kVLine ? kLineMode : kPlaceMode);
  } else if (p == 50000) {
    set_edit_mode(ed, 1);
    ed.placing = -1;
  } else if (p == 50001) {
    reload_project(ed);
  }
}

int index_of(const int* slots, int n, int object) {
  if (object == -1) return -1;
  for (int i = 0; i < n; ++i)
    if (slots[i] == object) return i;
  return -1;
}

const char* const kColourField[kSwatches] = {
    "obj->font_fcolor", "obj->color", "obj->active_color", "obj->event_mode",
    "obj->position", "obj->ext_data[EXT_COLOR_2]", "obj->ext_data[EXT_COLOR_3]"};
constexpr int kSwatchCode[kSwatches] = {9000, 9001, 9005, 9006, 9007, 9008, 9009};

int choose_colour(DialogControls& dc, int i) {
  int swatch = dc.swatch[i];
  int mode = i == static_cast<int>(Swatch::kBackground) && dc.extended_palette ? 21 : 5;
  int c = qe_select_color(dc.tree, swatch, mode, dc.colour[i], -1);
  // Closed or cancelled: the colour stays.
  if (c < 0) return swatch;
  dc.colour[i] = c == 255 ? -1 : c;
  char help[500];
  if (c == 254) std::snprintf(help, sizeof help, "qe_set_color(QE_TRANSPARENT_COLOR)");
  else if (i == static_cast<int>(Swatch::kFourth)) help[0] = 0;
  else std::snprintf(help, sizeof help, "qe_set_obj_desc(%s = %s)", kColourField[i], colour_name(dc.colour[i]));
  set_help_line(dc.tree, swatch, help);
  return kSwatchCode[i];
}

// The API list's selected name, looked up in the library manual.
void open_manual(const DialogControls& dc) {
  char line[1024] = {};
  if (qe_get_textA(dc.tree, dc.api_list, line, -1) < 0) return;
  // API names are short; anything longer is no name.
  std::string command = "QeManual Sarvint9 -s=" + std::string(line).substr(0, 30);
  qe_systemA(command.c_str(), 1);
}

struct PlacementBits {
  uint32_t clear, set;
};
constexpr PlacementBits kPlacement[kPlacementButtons] = {
    {0x4000 | 0x40000, 0x10000}, {0x4000 | 0x10000, 0x40000}, {0x10000 | 0x40000, 0x4000},
    {0x4000 | 0x10000 | 0x40000, 0}, {0x8000 | 0x80000, 0x20000}, {0x8000 | 0x20000, 0x80000},
    {0x20000 | 0x80000, 0x8000}, {0x8000 | 0x20000 | 0x80000, 0}};

// The shared controls of the open dialog; `handled` false when the event is
// none of them.
int dialog_control(DialogControls& dc, const Qe_event& ev, int code, bool& handled) {
  handled = true;
  if (index_of(dc.font, 4, code) >= 0) return 9002;
  if (dc.placement_switch != -1 && code == dc.placement_switch) {
    bool on = qe_get_switch(ev.tree, code) == 1;
    dc.placement_word = on ? (dc.placement_word | 0x80000000u) : (dc.placement_word & ~0x80000000u);
    return code;
  }
  if (int i = index_of(dc.choice, 3, code); i >= 0) {
    static constexpr int kStyle[3] = {0, 2, 1};
    dc.choice_value = kStyle[i];
    return 9003;
  }
  if (int i = index_of(dc.swatch, kSwatches, code); i >= 0) return choose_colour(dc, i);
  if (dc.api_list != -1 && ((code == dc.manual_button && dc.manual_button != -1) ||
                            (code == dc.api_list && ev.doubleclick))) {
    open_manual(dc);
    return code;
  }
  if (int i = index_of(dc.placement, kPlacementButtons, code); i >= 0) {
    dc.placement_word = (dc.placement_word & ~kPlacement[i].clear) | kPlacement[i].set;
    return -1;
  }
  handled = false;
  return code;
}

}  // namespace

const Qe_event& treeed_event_record() { return last_record(); }

DialogControls& dialog_controls() {
  static DialogControls controls;
  return controls;
}

int treeed_wait_event() {
  Editor& ed = editor();
  for (;;) {
    Qe_event& ev = last_record();
    int code = next_event(ev);
    if (code == -1) return -1;
    if (ed.edit_mode == kPlaceMode || ed.edit_mode == kLineMode) set_edit_mode(ed, 1);
    if (code == 30001) {
      ed.close_reported = true;
      return code;
    }
    if (code == kRaiseTask) {
      treeed_notify_resed(ed.opt.kind);
      return code;
    }
    if (code == QE_TASK_MESSAGE) {
      // The late answer to a synchronisation would end the dialog open now.
      if (ev.object == 50000 && ed.late_syncs > 0) {
        --ed.late_syncs;
        continue;
      }
      designer_message(ed, ev.object);
      return code;
    }
    // Only the dialog's own window has its controls: object numbers of the
    // edited window may be the same.
    DialogControls& dc = dialog_controls();
    if (dc.resource != -1 && ev.rsc == dc.resource && ev.tree == dc.tree) {
      bool handled = false;
      int r = dialog_control(dc, ev, code, handled);
      if (handled) return r;
    }
    // The designer's "to the front" was answered by its callback.
    if (code != 30000) return code;
  }
}

}  // namespace qe::treeed
