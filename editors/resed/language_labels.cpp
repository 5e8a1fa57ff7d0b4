// The window list's labels in the current language, the language dialog and
// the reaction to a language change of the display.
#include <algorithm>
#include <array>
#include <vector>

#include "editors/resed/languages.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/window_list.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/resources/languages.h"

namespace qe::resed {
namespace {

constexpr int kOk = -3, kCancel = -2, kClose = -8;
constexpr int kLanguageEvent = -79;

// The form's text of each label, -1 for the labels without one.
constexpr std::array<int, kLabelCount> kLabelSources = {
    6,  7,  8,  9,  10, 11, 12, 13, 1,  43, 14, 15, 40, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 31, 32, 65, 66, 67, 70, 68, 69};

struct Labels {
  bool loaded = false;
  std::array<std::u16string, kLabelCount> texts;
};

Labels& labels() {
  static Labels l;
  return l;
}

int& language_rsc_id() {
  static int rsc = -1;
  return rsc;
}

std::u16string form_text(int number) {
  std::vector<qe_wchar> buffer(1 << 16, 0);
  qe_get_textW(QE_TEXT_POOL, number, buffer.data(), -1);
  buffer.back() = 0;
  std::u16string text(buffer.data());
  if (text.size() > kLabelLengthMax) text.resize(kLabelLengthMax);
  return text;
}

void read_labels() {
  Labels& l = labels();
  const int form_rsc = designer().form_rsc;
  if (form_rsc < 0) return;
  CurrentRsc form(form_rsc);
  for (int i = 0; i < kLabelCount; ++i)
    l.texts[size_t(i)] = kLabelSources[size_t(i)] < 0 ? std::u16string() : form_text(kLabelSources[size_t(i)]);
  l.loaded = true;
}

// The form's selection shows the language table, sorted by name.
struct Choice {
  std::vector<std::u16string> lines;
  std::vector<int32_t> ids;
  int preselect = 0;
};

Choice language_choice(int current) {
  std::vector<LanguageEntry> entries = language_table();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LanguageEntry& a, const LanguageEntry& b) { return language_compare(a, b) < 0; });
  Choice c;
  for (const LanguageEntry& e : entries) {
    if (e.id == current) c.preselect = static_cast<int>(c.ids.size());
    c.lines.push_back(language_line(e.id, e.readable));
    c.ids.push_back(e.id);
  }
  return c;
}

}  // namespace

int language_form_load() {
  int& rsc = language_rsc_id();
  const std::string& install = designer().install_dir;
  if (rsc != -1 || install.empty()) return rsc;
  // Loading makes the new resource current: the caller's stays so.
  const int before = qe_rs_name();
  const int loaded = qe_rs_loadA((install + "/RSC/QeLanguage").c_str());
  if (before >= 0) qe__rs_change(before);
  rsc = loaded >= 0 ? loaded : -1;
  return rsc;
}

int language_rsc() { return language_rsc_id(); }

int labels_load() {
  language_list_load();
  read_labels();
  language_form_load();
  return 0;
}

std::u16string label_text(int label) {
  if (label < 0 || label >= kLabelCount) return u"";
  if (!labels().loaded) read_labels();
  return labels().texts[size_t(label)];
}

const std::u16string& default_family_name() {
  static const std::u16string name = u"Default";
  return name;
}

int language_choose() {
  Designer& d = designer();
  const Choice c = language_choice(d.rsc_language);
  std::vector<const qe_wchar*> lines;
  for (const std::u16string& l : c.lines) lines.push_back(l.c_str());
  int answer = kCancel, chosen = -1;
  {
    CurrentRsc form(d.form_rsc);
    const int count = static_cast<int>(lines.size());
    qe_set_para_objW(kLanguageTree, kLanguageSelector, count ? lines.data() : nullptr, count ? c.ids.data() : nullptr,
                     count, c.preselect);
    const int window = qe_form_draw(kLanguageTree);
    do answer = resed_next_event();
    while (answer != kOk && answer != kCancel && answer != kClose);
    chosen = qe_get_pos(kLanguageTree, kLanguageSelector);
    if (window > 0) qe_form_redraw(window);
  }
  if (answer != kOk || chosen < 0 || static_cast<size_t>(chosen) >= c.ids.size()) return 0;
  d.rsc_language = c.ids[size_t(chosen)];
  {
    CurrentRsc edited(d.edited_rsc);
    qe_change_language(d.rsc_language);
  }
  tree_list_build(2, -1);
  d.rsc_modified = true;
  return 1;
}

// In place of the library's own callback, which it installs for any resource
// and tree: one of a resource of ours would never see the event.
void language_change_follow() {
  qe_define_callback(1, 255, 255, kLanguageEvent, resed_language_proc, 0, nullptr, 0);
}

int resed_language_proc(Qe_event* event, intptr_t, void*, int32_t) {
  qe_default_language_proc(event);
  labels_load();
  tree_list_build(2, -1);
  return kLanguageEvent;
}

}  // namespace qe::resed
