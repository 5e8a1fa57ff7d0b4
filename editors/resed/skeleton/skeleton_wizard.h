// The skeleton wizard (tree 20): its five pages and which of them can be
// reached, and the writing of the chosen C file.
#pragma once
#include <array>
#include <string>

#include "editors/resed/skeleton/skeleton_text.h"

namespace qe::resed::skeleton {

constexpr int kWizardPages = 5;
constexpr int kPageUnreachable = 1, kPageLeftOut = 2;

// The pages' states and the page shown: kind (0), task icon (1), encoding
// (2), comments (3), events (4). A subroutine has no task icon page.
struct WizardPages {
  std::array<int, kWizardPages> state{0, 0, 1, 1, 1};
  int page = 0;
  bool main_program = true;
  bool icon_chosen = false;

  bool reachable(int p) const;
  int next_of(int p) const;
  int back_of(int p) const;
  bool back_usable() const { return page >= 1; }
  bool next_usable() const;
  // Shows page p; the page after it becomes reachable (after the task icon
  // page only once an icon was chosen).
  void enter(int p);
  // A register tab: false when the page cannot be reached.
  bool tab(int p);
  void choose_main();
  void choose_subroutine();
  void icon_done();
  // True on the last page: the text is to be written.
  bool next();
  void back();
};

// Tree 20 until Finish (1, `out` filled) or Cancel (0).
int skeleton_wizard(SkeletonChoices* out);

// The file's bytes written to `path` (created with permission bits 0666); false
// when it cannot be created or written whole.
bool skeleton_write(const std::string& path, const std::string& bytes);

// The text editor's command line: the path as one argument in double quotes;
// "" for a path with a double quote, which no argument of a command line can hold.
std::string editor_command(const std::string& path);

// The wizard and the writing for the window `window_name` of the edited
// resource: 0, also when cancelled.
int skeleton_generate_for(const std::string& window_name);

}  // namespace qe::resed::skeleton
