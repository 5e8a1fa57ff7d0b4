// QeResEd from its command line to the main loop and back out: options,
// start-up, the settings file, the caption, the desktop's geometry message
// and the shutdown.
#pragma once
#include <string>

namespace qe::resed {

constexpr size_t kCommandPathMax = 299;

struct Options {
  bool usage = false;
  bool has_kx = false, has_ky = false, has_kw = false, has_kh = false;
  long kx = 0, ky = 0, kw = -1, kh = -1;
  std::string path;  // the last word not starting with '-'
};

Options parse_options(int argc, char** argv);
// The command-line path as the file to test: ".rsc"/".RSC" cut and put back.
std::string command_rsc_file(const std::string& path);

// Writes QeResEd.cfg: 0, or -1 when the buffer cannot be had.
int resed_write_settings();
// Reads QeResEd.cfg into the designer and places the main window; false
// without a file.
bool resed_read_settings(const Options& options);
// Caption and task icon name: the edited resource's name.
int resed_set_caption();
// The geometry of a tree to a running "ZuDiveriz": 1 when there is one.
int desktop_report_geometry(int tree);
// The shutdown: false when the user went back to the main loop.
bool resed_shutdown();

// The program.
int resed_main(int argc, char** argv);

}  // namespace qe::resed
