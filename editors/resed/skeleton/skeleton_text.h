// The text of a C skeleton: the main function or subroutine of a window with
// its set_ and handle_ functions, and the bytes of the file it is written to.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qe::resed::skeleton {

// What the wizard collected.
struct SkeletonChoices {
  bool main_program = true;  // false: a subroutine named after the window
  bool comments = false;
  bool blocking = true;  // false: the loop polls with qe_check_event
  bool unicode = true;   // "u" literals (16-bit) and the "wcs" family
  // "" none; a name other than "unicode" or "ascii" is set with qe_set_encoding
  // (only without UNICODE).
  std::string encoding;
  std::string icon_pool;  // "" no task icon; "QE_ICON_POOL" or "QE_VECTOR_OBJECT_POOL"
  std::string icon_name;
  int icon_number = -1;
};

struct SkeletonText {
  std::string text;       // LF line ends
  bool includes = false;  // the file gets the two includes in front
};

// The text for window `window_name` of the loaded resource `rsc` stored at
// `rsc_path` (without ".rsc", as the designer names it; its C header is
// `rsc_path` + ".h"). -1 (dialog 3 shown for a dialog) when the window is a dialog
// (structure 2) or is not found, else 0. Asks dialog 15 in subroutine mode and,
// through set_graphic_template, tree 12 and dialog 35 (a graphic box whose
// view dialog is cancelled gets no set_ function, prototype or call).
int skeleton_text(long rsc, std::string_view window_name, const std::string& rsc_path,
                  const SkeletonChoices& c, SkeletonText* out);

// The file's bytes: "#define UNICODE" (UNICODE mode) and the includes of the
// public header and of the resource's header, relative to `file_dir`, in front
// when t.includes; backslashes of the paths as "/"; CR LF line ends.
std::string skeleton_file(const SkeletonText& t, const SkeletonChoices& c,
                          const std::string& file_dir, const std::string& rsc_path);

// `target` relative to `dir` ("../" per level to climb); `target` itself when
// the two have no common beginning. A null target stands for the
// installation's "/DEFS/Sarvint9".
std::string relative_path(const std::string* target, const std::string& dir);

// Mode 2: every CR, LF and CR LF becomes CR LF. Returns the new length; other
// modes leave the text alone.
size_t line_ends_convert(std::string& text, int mode);

// True for an empty text or one of decimal digits only.
bool name_is_numbered(std::string_view text);

// The installation directory (qe_get_sarvint9_path), "" when unknown.
std::string installation_dir();

}  // namespace qe::resed::skeleton
