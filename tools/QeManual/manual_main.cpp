// QeManual's start: options, installation, resource, settings, the book named
// on the command line, then the bookshelf, the book viewer and the API viewer
// in turn; the first-steps dialog and the settings at the end.
#include <algorithm>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tools/QeManual/manual_app.h"
#include "tools/QeManual/api_data.h"
#include "tools/QeManual/api_viewer.h"
#include "library/core/entry/entry.h"
#include "library/objects/caption_text.h"

namespace qe::manual {
namespace {

int language_callback(Qe_event* e, intptr_t, void*, int32_t) {
  qe_default_language_proc(e);
  return -79;
}

void first_steps(ManualState& s) {
  const int window = qe_form_draw(kFirstStepsTree);
  for (;;) {
    const int code = event_code(qe_event());
    if (code == -3 || code == -8) break;
  }
  const bool hide = qe_get_switch(kFirstStepsTree, kHideSwitch) > 0;
  qe_form_redraw(window);
  if (hide) {
    const int id = qe_creatA((s.user_dir + "/HideFirstSteps").c_str(), 1536);
    if (id >= 0) qe_close(id);
  }
}

int finish(ManualState& s, int code) {
  if (s.options.hide) first_steps(s);
  if (s.window_open) qe_form_redraw(s.window);
  qe_deinit_appl();
  return code;
}

}  // namespace
}  // namespace qe::manual

int program_main(int argc, char** argv) {
  using namespace qe::manual;
  static char name[] = "QeManual";
  if (argc > 0) argv[0] = name;
  ManualState s;
  s.args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  s.options = parse_options(s.args);
  if (s.options.usage) {
    qe_dll_printf("%s", usage_text().c_str());
    return 0;
  }
  s.panes = s.options.expression_given ? 1 : 2;
  if (qe_init_appl(argc, argv) < 0) return 1;
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe_dialogboxA("QeManual:    Can't open resourcefile QeManual\n", 0x800b, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  s.install = install;
  s.rsc = qe_rs_loadA((s.install + "/RSC/QeManual.rsc").c_str());
  if (s.rsc < 0) {
    qe_dialogboxA("QeManual:    Can't open resourcefile QeManual\n", 0x800b, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  char user[2048] = {};
  qe_get_sarvint9_user_pathA(user);
  s.user_dir = user;
  read_settings(s.user_dir + "/QeManual.mem", &s.settings);
  s.fonts = FontTable::from_body(s.settings.font_height, s.settings.font_type >= 0 ? s.settings.font_type : 56);
  if (s.options.full_screen) qe_set_attr(0, -1, 0x40, 1);
  qe_set_attr(0, -1, 0x200, 1);
  qe_set_attr(0, -1, 2, 0);

  const bool api = !s.options.book.empty() && is_api_book(s.options.book);
  read_page_colours(s);
  std::string book_path;
  if (!s.options.book.empty() && !api) {
    book_path = resolve_book(s.install, s.options.book, qe_get_lang_dir(qe_get_language(-1)));
    if (book_path.empty()) {
      qe_dialogA(s.rsc, kNotFoundDialog, s.options.book.c_str());
      qe_deinit_appl();
      return 1;  // a book that is not there is a failure
    }
  }

  qe_set_handling(0, kBack, 1, 1);
  qe_set_handling(0, kForward, 1, 1);
  for (int o : {kPageView, kIndexSearch, kIndexList, kContents}) qe_set_handling(0, o, 0x8000000, 1);
  s.metrics = server_metrics();
  apply_fonts(s, s.body_height(), s.body_type(), false);
  renew_widths(s);
  qe_set_task_icon(2, -1, -7, 0);
  qe_define_callback(1, -1, -1, -79, language_callback, 0, nullptr, 0);
  qe_define_callback(1, s.rsc, 0, -53, focus_callback, 0, nullptr, 0);

  if (s.settings.window_width < 100 || s.settings.window_height < 100 || s.options.expression_given) {
    s.settings.window_x = s.settings.window_y = s.settings.window_width = s.settings.window_height = -1;
  }
  organiser_layout(s, s.panes);

  const Text section = to_text(!s.options.anchor.empty() ? s.options.anchor : s.options.expression);
  s.section_at_start = !section.empty();
  int result = 0;
  if (s.options.book.empty()) {
    Text cover;
    if (read_help_text(s.install + "/Help/cover.txt", &cover)) {
      const CoverKeys keys = parse_cover_keys(cover);
      if (!keys.caption.empty()) qe::set_caption_text(0, -1, keys.caption);
    }
    result = kGoBookshelf;
  } else if (api) {
    open_window(s);
    const std::string api_path = resolve_book(s.install, s.options.book, qe_get_lang_dir(qe_get_language(-1)));
    result = run_api_viewer(s, api_path.empty() ? s.install + "/Help/Sarvint9/EN/Sarvint9" : api_path);
  } else {
    result = view_book(s, book_path, section);
  }
  while (result == kGoBookshelf) {
    const std::string chosen = run_bookshelf(s);
    if (chosen.empty()) {
      save_settings(s);
      break;
    }
    const std::string file = chosen.substr(chosen.find_last_of('/') + 1);
    s.section_at_start = false;
    result = is_api_book(file) ? run_api_viewer(s, chosen) : view_book(s, chosen, Text());
  }
  return finish(s, result == kApiBookUnreadable ? 1 : 0);
}
