// The skeleton wizard (tree 20): the choices for the C skeleton of the window
// selected in the designer's list, page by page.
#include "editors/resed/skeleton/skeleton_wizard.h"

#include <string>
#include <vector>

#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/skeleton/skeleton.h"
#include "editors/resed/text_encodings.h"
#include "editors/shared/register_pages.h"
#include "library/Sarvint9.h"

namespace qe::resed::skeleton {
namespace {

constexpr int kTree = 20;
constexpr int kRegister = 98, kComments = 101, kEncodings = 102, kMainSwitch = 107, kSubroutineSwitch = 108;
constexpr int kPolling = 121, kIconButton = 243, kIcon = 244, kNext = 245, kBack = 246;
constexpr int kOk = -3, kCancel = -2, kClose = -8, kLanguageChanged = -79;
constexpr int kPresetIcon = 32769;
constexpr uint32_t kHidden = 0x100;

void usable(int object, bool on) { qe_set_handling(kTree, object, 1, on ? 1 : 0); }

// The encoding list, `name` preselected; its lines follow the table's order.
void fill_encodings(const std::string& name) {
  const encoding_list list = encoding_list_build(name);
  CurrentRsc form(designer().form_rsc);
  std::vector<const qe_wchar*> lines;
  for (const std::u16string& line : list.lines) lines.push_back(reinterpret_cast<const qe_wchar*>(line.c_str()));
  qe_set_listW(kTree, kEncodings, lines.data(), int(lines.size()), list.preselect, nullptr, 0);
  qe_set_pos(kTree, kEncodings, list.preselect);
}

std::string chosen_encoding() { return encoding_table_name(qe_get_pos(kTree, kEncodings)); }

// The register's tabs and the page buttons as the page states allow.
void show(const WizardPages& w) {
  for (int p = 0; p < kWizardPages; ++p)
    editors::enable_register_page(kTree, kRegister, p, w.reachable(p) || p == w.page);
  if (qe_get_pos(kTree, kRegister) != w.page) qe_set_pos(kTree, kRegister, w.page);
  usable(kBack, w.back_usable());
  usable(kNext, w.next_usable());
  qe_set_attr(kTree, kOk, kHidden, w.page == kWizardPages - 1 ? 0 : 1);
}

void prepare() {
  qe_set_attr(kTree, kOk, kHidden, 1);
  qe_set_attr(kTree, kCancel, kHidden, 0);
  qe_set_switch(kTree, kMainSwitch, 1);
  qe_set_switch(kTree, kSubroutineSwitch, 0);
  qe_set_icon_fromA(kTree, kIcon, -1, QE_ICON_POOL, kPresetIcon, nullptr);
  qe_set_pos(kTree, kRegister, 0);
}

void choose_icon(WizardPages& w, SkeletonChoices& c) {
  std::string pool_name, icon_name;
  int number = -1, pool = 0;
  if (task_icon_choose(&pool_name, &icon_name, &number, &pool) > 0 && number >= 0) {
    c.icon_pool = pool_name;
    c.icon_name = icon_name;
    c.icon_number = number;
  }
  // Without an icon of its own the program keeps the default one.
  w.icon_done();
}

void read_choices(SkeletonChoices& c) {
  c.main_program = qe_get_switch(kTree, kSubroutineSwitch) != 1;
  c.comments = qe_get_switch(kTree, kComments) == 1;
  c.blocking = qe_get_switch(kTree, kPolling) != 1;
  const std::string encoding = chosen_encoding();
  c.unicode = encoding == "unicode";
  c.encoding = c.unicode || encoding == "ascii" ? std::string() : encoding;
  if (!c.main_program) c.icon_pool.clear();
}

// One event: 1 write the text, -1 end without it, 0 go on.
int wizard_event(int e, WizardPages& w, SkeletonChoices& c) {
  switch (e) {
    case kOk: return 1;
    case kCancel:
    case kClose: return -1;
    case kRegister: w.tab(qe_get_pos(kTree, kRegister)); break;
    case kMainSwitch: w.choose_main(); break;
    case kSubroutineSwitch: w.choose_subroutine(); break;
    case kIconButton: {
      choose_icon(w, c);
      break;
    }
    case kNext: return w.next() ? 1 : 0;
    case kBack: w.back(); break;
    case kLanguageChanged: fill_encodings(chosen_encoding()); break;
    default: break;
  }
  return 0;
}

}  // namespace

// 1 with the choices when the text is to be written, 0 when cancelled.
int skeleton_wizard(SkeletonChoices* out) {
  Designer& d = designer();
  WizardPages w;
  SkeletonChoices c;
  fill_encodings("unicode");
  int end = 0, window = 0;
  {
    CurrentRsc form(d.form_rsc);
    prepare();
    show(w);
    window = qe_form_draw(kTree);
  }
  while (end == 0) {
    const int e = resed_next_event();
    {
      CurrentRsc form(d.form_rsc);
      end = wizard_event(e, w, c);
      if (end == 0) show(w);
    }
  }
  CurrentRsc form(d.form_rsc);
  if (end > 0) read_choices(c);
  if (window > 0) qe_form_redraw(window);
  if (end > 0 && out) *out = c;
  return end > 0 ? 1 : 0;
}

}  // namespace qe::resed::skeleton
