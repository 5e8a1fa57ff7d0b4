// An Xvfb of the test's own, on a display number it picks itself
// (-displayfd), so that tests running side by side never share a screen.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qe::test {

class Xvfb {
 public:
  // Starts "Xvfb -displayfd <fd> -screen 0 1024x768x24 -nolisten tcp -noreset -ardelay 60000" and
  // the extra arguments (such as "-extension", "MIT-SHM").
  explicit Xvfb(const std::vector<std::string>& extra_args = {});
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":<n>"
  // Ends the server at once and reaps it.
  void kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Runs a program (looked up in PATH, no shell) and returns its standard output.
std::string run_output(const std::vector<std::string>& argv);

// What a window manager sends when the user closes `window` on `display`:
// WM_PROTOCOLS with WM_DELETE_WINDOW. False when the display cannot be opened.
bool send_wm_close(const std::string& display, unsigned long window);

}  // namespace qe::test
