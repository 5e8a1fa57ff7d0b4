// The window editor's start: options, the form resources, the window copy and
// the auto-size pass, then the main loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editors/treeed/dialog_text_editor.h"
#include "editors/treeed/dialogs/dialog_framework.h"
#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_link.h"
#include "editors/treeed/treeed_loop.h"
#include "editors/treeed/treeed_state.h"
#include "editors/shared/hmi/hmi_editor.h"
#include "library/connection/connect.h"
#include "library/events/events.h"
#include "library/hmi/hmi.h"
#include "library/objects/choices.h"
#include "library/objects/colors.h"
#include "library/objects/dialogs.h"
#include "library/objects/objects.h"
#include "library/objects/texts.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "library/text/text.h"

namespace qe::treeed {

Editor& editor() {
  static Editor ed;
  return ed;
}

std::vector<Object> objects_of(int tree) {
  std::vector<Object> out;
  Object o{};
  for (int at = -1; qe_get_next_obj(tree, at, &o) == 1; at = o.name) {
    out.push_back(o);
    if (out.size() > 0x10000) break;  // a tree that never ends
  }
  return out;
}

SavedWindowBits saved_bits_of(const Object& w) {
  return {(w.attr & 0x200) != 0, (w.attr & 0x2) != 0, (w.handle & 0x40000) != 0, (w.handle & 0x200) != 0,
          (w.elements & 0x10) != 0};
}

void restore_saved_bits(Object& w, const SavedWindowBits& b) {
  auto put = [](auto& field, unsigned bit, bool on) {
    field = on ? (field | bit) : (field & ~bit);
  };
  put(w.attr, 0x200u, b.attr_200);
  put(w.attr, 0x2u, b.attr_2);
  put(w.handle, 0x40000u, b.handle_40000);
  put(w.handle, 0x200u, b.handle_200);
  w.elements = static_cast<int16_t>(b.elements_10 ? (w.elements | 0x10) : (w.elements & ~0x10));
}

namespace {

constexpr int kText = 1, kEtext = 3;

[[noreturn]] void no_installation() {
  std::u16string msg = u"Can't open resourcefile QeTreeEd\n";
  qe_dialogboxW(msg.c_str(), 0x800B, 9, -1, -1);
  qe_deinit_appl();
  std::exit(1);
}

// The editor's edit fields take longer texts than the form gives them.
void widen_fields(int forms) {
  qe__rs_change(forms);
  std::string t255(255, '_'), t511(511, '_');
  std::string v(255, 'v'), x(255, 'x'), T(255, 'T'), x511(511, 'x');
  qe_set_etextA(8, 232, v.c_str(), t255.c_str(), v.c_str());
  qe_set_etextA(8, 167, "", t255.c_str(), x.c_str());
  qe_set_etextA(8, 219, T.c_str(), t255.c_str(), T.c_str());
  qe_set_etextA(6, 337, "", t511.c_str(), x511.c_str());
}

int text_length(int tree, int object, bool etext) {
  std::vector<qe_wchar> buf(1024, 0);
  if (etext) qe_get_etextW(tree, object, buf.data(), nullptr, nullptr);
  else qe_get_textW(tree, object, buf.data(), 0);
  buf.back() = 0;
  return static_cast<int>(std::char_traits<char16_t>::length(buf.data()));
}

// Texts and edit fields marked with design 0xFF are fitted to their text.
void auto_size_pass(int tree) {
  for (Object o : objects_of(tree)) {
    int i = o.name;
    if (o.design != 0xFF || (o.typ != kText && o.typ != kEtext)) continue;
    int height = 0, font = 0, cw = 0, ch = 0;
    qe_get_obj_font(tree, i, &height, &font, &cw, &ch, nullptr);
    auto_size(o, text_length(tree, i, o.typ == kEtext), cw, ch, o.typ == kEtext);
    qe_set_obj_desc(tree, i, &o);
  }
}

// Kind 0 edits the designer's resource in place behind a backup; the others
// edit a private copy.
bool attach_window(Editor& ed) {
  if (ed.opt.kind == 0) {
    char name[2048] = {};
    if (qe_get_rsc_string(ed.opt.resource, name) < 0 || !name[0]) return false;
    ed.work = qe_rs_shareA(name);
    ed.backup = qe_rs_creatA("save_rsc");
  } else {
    ed.work = qe_rs_creatA("hilfs_rsc");
  }
  qe_change_language(ed.opt.language);
  if (ed.work < 0) return false;
  if (ed.opt.kind == 0) return qe_obj_copy(ed.work, ed.tree, -1, ed.backup, -1, 1) >= 0;
  return qe_obj_copy(ed.opt.resource, ed.tree, -1, ed.work, -1, 1) >= 0;
}

bool prepare_window(Editor& ed) {
  qe__rs_change(ed.work);
  qe_set_attr(ed.tree, -1, 0x2000, 1);
  Object w{};
  if (qe_get_obj_desc(ed.tree, -1, &w) < 0) return false;
  ed.saved = saved_bits_of(w);
  ed.grid = w.ext_data[0] ? w.ext_data[0] : 1;
  w.attr |= 0x2000;
  qe_set_obj_desc(ed.tree, -1, &w);
  auto_size_pass(ed.tree);
  return true;
}

}  // namespace

void read_project(Editor& ed) {
  int before = qe__rs_change(ed.work);
  // Three units per byte: room for any UTF-8 text.
  std::vector<qe_wchar> path(ed.opt.xml.size() * 3 + 1, 0);
  int old = qe_set_utf8(1);
  mb_to_unicode(ed.opt.xml.c_str(), path.data());
  qe_set_utf8(old);
  ed.project = XML_ReadFileW(path.data());
  qe__rs_change(before);
  // The project services work on the same project.
  hmied::HmiEditorState& hmi = hmied::hmi_editor();
  hmi.path.assign(path.data());
  hmi.resource = ed.work;
  hmi.forms = ed.designer_forms;
  hmi.project = ed.project;
  hmi.reload = [] { reload_project(editor()); };
  ++hmi.generation;
}

void reload_project(Editor& ed) {
  if (ed.project) XML_FreeStruct(ed.project);
  ed.project = nullptr;
  hmied::hmi_editor().project = nullptr;
  if (ed.opt.has_xml) read_project(ed);
}

void treeed_main(int argc, char** argv) {
  // The usage looks at the name as started: "-?" there asks for it too.
  if (wants_usage(argc, argv)) {
    print_usage();
    std::exit(1);
  }
  static char name[] = "QeTreeEd";
  argv[0] = name;
  qe_init_appl(argc, argv);
  Editor& ed = editor();
  qe_get_screen_size(&ed.panel_width, &ed.panel_height);
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) == -1) no_installation();
  ed.designer_forms = qe_rs_loadA((std::string(install) + "/RSC/QeResEd").c_str());
  qe_set_task_icon(2, ed.designer_forms, -3, 38);
  ed.editor_forms = qe_rs_load_sharedA((std::string(install) + "/RSC/QeTreeEd").c_str());
  // Without its own forms no close question could be answered.
  if (ed.editor_forms < 0) no_installation();
  qe_set_expert_mode(1);
  widen_fields(ed.editor_forms);
  qe_get_textW(-2, 97, ed.default_word, 0);
  ed.default_word[32] = 0;

  ed.opt = parse_options(argc, argv);
  ed.tree = ed.opt.tree;
  if (ed.opt.has_panel_width) ed.panel_width = ed.opt.panel_width;
  if (ed.opt.has_panel_height) ed.panel_height = ed.opt.panel_height;
  ed.designer_clipboard = qe_rs_shareA("gui_clipboard");
  ed.object_clipboard = qe_rs_shareA("CutandPaste");
  if (!attach_window(ed) || !prepare_window(ed)) end_unkept(ed, "Can't open the window to edit\n");

  treeed_sync_resed();
  register_callbacks(ed);
  char title[256] = {};
  qe_get_name(ed.tree, -1, title);
  qe_set_task_iconnameA(title);
  if (ed.opt.kind == 2) {
    treeed_notify_resed(ed.opt.kind);
    end_of_run(ed, dialog_text_editor(ed.tree, ed.opt.resource));
  }
  treeed_drop_events();
  qe_set_event_mode(ed.tree, 1);
  ed.edit_mode = 1;
  qe_set_expert_mode(0);
  if (!ed.opt.single_object()) {
    treeed_notify_resed(ed.opt.kind);
    qe_set_handling(ed.tree, -1, 0x40200, 1);
    qe_set_attr(ed.tree, -1, 0x2000, 1);
    ed.form = qe_form_draw(ed.tree);
    if (ed.form <= 0) end_unkept(ed, "Can't draw the window to edit\n");
    qe_get_size_of(ed.tree, &ed.win_x, &ed.win_y, &ed.win_w, &ed.win_h);
  }
  refresh_validity_classes();
  load_control_templates();
  if (ed.opt.has_xml) read_project(ed);
  main_loop(ed);
}

}  // namespace qe::treeed
