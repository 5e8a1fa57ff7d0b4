// What the format library asks of the window: dialogue texts, the password,
// the overwrite and missing-file questions, file names, and the progress of
// building in the tree list, the status line and the output list.
#pragma once

#include <string>
#include <vector>

#include "tools/QeArchive/archive.h"

namespace qe {

// Runs a dialog form until one of its exits: -3 (OK), -2, -8, or an object
// `on_event` answers true for. The exit.
template <typename OnEvent>
int run_dialog(int tree, OnEvent on_event);

class WindowUi : public ArchiveUi {
 public:
  explicit WindowUi(int rsc) : rsc_(rsc) {}
  int report(ArchiveText text, const std::string& argument) override;
  bool ask_password(std::string* entered) override;
  OverwriteAnswer ask_overwrite(const std::string& path) override;
  void progress(int row, const std::string& text) override;
  void show_archive(const std::string& name, int count, const std::string& time) override;
  void print(const std::string& text) override;
  MissingAnswer missing_file(const std::string& path, std::string* replacement) override;
  std::string choose_name(const std::string& pattern) override;
  void command_started(const std::string& command) override;
  void command_output(const std::string& line) override;
  void archive_built(int index, const std::string& row) override;

  // The caption the next file selection shows (one of the archiver's texts).
  int caption = 0;
  // Built texts of the archives, for the rows.
  std::vector<std::string> built;
  // The tree list's rows, for a row's progress.
  std::vector<std::string>* rows = nullptr;

 private:
  int rsc_;
};

// One of the archiver's texts (1..21), "" when the resource lacks it.
std::string archiver_text(int number);
// The status line.
void set_status(const std::string& text);
// A dialog form's field and a text object.
std::string field_text(int tree, int object);
// A field's value; a template replaces the field's own.
void set_field(int tree, int object, const std::string& value, const char* templ = nullptr);

int dialog_loop(int tree, bool (*on_event)(int code, void* data), void* data);

template <typename OnEvent>
int run_dialog(int tree, OnEvent on_event) {
  return dialog_loop(tree, [](int code, void* d) { return (*static_cast<OnEvent*>(d))(code); }, &on_event);
}

}  // namespace qe
