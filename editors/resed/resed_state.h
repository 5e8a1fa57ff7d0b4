// The designer's program-wide state: one instance, read by every module of
// QeResEd.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/hmi/hmi.h"

namespace qe::resed {

constexpr int kMainTree = 0;
constexpr int kEditorSlots = 10;

// One started window editor: task id and window key (-1 free), its name.
struct EditorSlot {
  int32_t task = -1;
  int32_t key = -1;
  std::string name;
};

struct RecentEntry {
  std::string path;
  int menu_object = -1;
};

struct RecentFiles {
  std::vector<RecentEntry> entries;  // at most kRecentShown
  bool menu_ready = false;           // the separator is in the main menu
  int next_position = 5;             // the next insert position in the main menu
  int suppress = 0;                  // above 0 nothing is entered
};

struct Designer {
  // The edited resource: -1 (or below) when none is loaded.
  int edited_rsc = -1;
  std::string edited_rsc_name;  // without ".rsc", forward slashes
  std::string work_dir;
  int form_rsc = -1;
  int32_t rsc_format = 0;
  int rsc_language = 0;
  bool rsc_modified = false;

  std::string default_path, source_path;
  long grid = 4;
  long screen_width = 640, screen_height = 480;
  bool show_info = false, show_pools = false, show_windows = true, show_dialogs = true;
  int delete_icon = -1;
  long delete_x = -1, delete_y = -1;  // the waste bin's place as read
  std::u16string objects_dir;
  std::string install_dir;
  int gui_clipboard = -1, cut_paste = -1;
  bool tree_list_stale = false;
  RecentFiles recent;
  std::vector<EditorSlot> editors = std::vector<EditorSlot>(kEditorSlots);

  // The HMI model of the resource (none until its module is built).
  hmi_project* hmi_model = nullptr;
  std::string hmi_xml_path;
  std::u16string hmi_work_xml;  // the window editors' working copy of the project
  int hmi_mode = 0;
};

Designer& designer();

// Makes a resource current for the scope, restoring the one before.
class CurrentRsc {
 public:
  explicit CurrentRsc(int rsc);
  ~CurrentRsc();
  CurrentRsc(const CurrentRsc&) = delete;
  CurrentRsc& operator=(const CurrentRsc&) = delete;

 private:
  int before_;
};

// Paths of the designer's files: the settings file in the user directory.
std::string settings_file_path();

}  // namespace qe::resed
