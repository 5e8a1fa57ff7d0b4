// The state of the archiver's window and its commands (archive_window.cpp,
// the extraction and properties dialogs in window_extract.cpp).
#pragma once

#include <string>
#include <vector>

#include "tools/QeArchive/archive_window.h"
#include "tools/QeArchive/window_ui.h"

namespace qe {

// The number of tree glyphs a row begins with.
size_t tree_prefix_length(const std::string& row);

struct WindowState {
  WindowState(ArchiveSettings& s, int r) : settings(s), rsc(r), ui(r) {}

  ArchiveSettings& settings;
  int rsc;
  WindowUi ui;
  ViewKind kind = ViewKind::script;
  ScriptModel model;
  ArchiveOpened archive;  // the archive view's archive
  std::string path;       // the script's or the archive's path
  std::string extract_dir;
  RowIcons icons;
  std::vector<std::string> rows;
  std::vector<RowRef> refs;
  int selected = -1;
  int page = 0;
  int focus_list = kBeforeList;
  int before_row = -1, after_row = -1;
  bool busy = false;

  // false: the window closes.
  bool handle(int code);
  void show_rows();
  void update_commands();
  void new_model();
  bool open(const std::string& name);
  bool save(bool save_as);
  // false: the user cancelled.
  bool save_question();
  RowRef row_ref(int row) const;
  void activate(int row, bool open_files);
  void delete_selected();
  void read_list(const std::string& text);
  void new_directory();
  void add_files();
  void choose_and_open();
  void set_page(int page);
  void build();
  bool edit_command_text(std::string* text);
  void add_command_at(int position);
  void edit_command(int list);
  void delete_command(int list);
  void command_list_event(int list);
  void tree_list_event();
  // Whether a pointer at x (screen) lies on the expand box of a row.
  bool on_tree_glyph(int row, int pointer_x) const;
  void popup(int row, int x, int y);
  void rename_entry(RowRef row);
  bool key_event();
  // window_extract.cpp
  void extract(bool everything);
  void mark_extracted(const std::vector<int>& entries);
  void show_written(int entry);
  void archive_properties(int archive);
};

}  // namespace qe
