// Stand-ins: the least the start-up and the file commands need until the
// window list, the languages, the encodings and the HMI model are built.
#include "editors/resed/standin_resed.h"

#include <cstring>

#include "editors/resed/resed_dialogs.h"
#include "editors/resed/resed_files.h"
#include "editors/resed/resed_start.h"
#include "editors/resed/resed_state.h"
#include "library/Sarvint9.h"
#include "library/resources/languages.h"

namespace qe::resed {
namespace {

// A recent-file entry of the main menu opens its path: its text behind the
// number and the two blanks.
bool open_recent_entry(int object) {
  for (const RecentEntry& e : designer().recent.entries) {
    if (e.menu_object != object) continue;
    char text[2048] = {};
    {
      CurrentRsc form(designer().form_rsc);
      qe_get_textA(kMainTree, object, text, 0);
    }
    rsc_open(std::strlen(text) > 3 ? text + 3 : e.path);
    return true;
  }
  return false;
}

}  // namespace

int resed_update_buttons(int) { return 0; }
int resed_next_event() { return qe_event(); }

void resed_main_loop() {
  for (;;) {
    const int e = resed_next_event();
    switch (e) {
      case -8: case 69:
        if (resed_shutdown()) return;
        break;
      case 4: screen_dialog(); break;
      case 14: grid_dialog(); break;
      case 18: case 157: rsc_new(); break;
      case 19: case 158: rsc_open(); break;
      case 20: case 172: rsc_save(); break;
      case 21: rsc_save_as(); break;
      default: open_recent_entry(e); break;
    }
  }
}

int language_form_load() { return 0; }
int labels_load() { return 0; }
int resed_language_proc(Qe_event* event, intptr_t, void*, int32_t) {
  qe_default_language_proc(event);
  return -79;
}

std::string text_file_encoding(const std::string&, const std::string&) { return ""; }
int text_file_reencode(const std::string&, const std::string&, const std::string&) { return 0; }
void encoding_list_offer(const std::string&) {}
std::string encoding_table_name(int) { return ""; }

hmi_project* hmi_model_load(const std::string&) { return nullptr; }
int hmi_mode_set(int) { return 0; }
std::string hmi_xml_path_of(const std::string& name) { return name + ".xml"; }
void variable_list_refresh(hmi_project*, const char*) {}

}  // namespace qe::resed
