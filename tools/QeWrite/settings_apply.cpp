// The settings file on the running editor: what a read changes and what a
// write takes from the editor's state.
#include <algorithm>

#include "library/objects/objects.h"
#include "tools/QeWrite/search.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {
namespace {

constexpr int kServerColours = -2, kServerText = 285;

// The colour that ends coloured spans: the text colour, the server's without one.
int text_colour_in_use(const EditorSettings& s) {
  if (s.font_colour >= 0) return s.font_colour;
  const int server = qe_get_color(kServerColours, kServerText);
  return server >= 0 ? server : 0;
}

}  // namespace

void apply_settings(Program& p) {
  const EditorSettings& s = p.search_state.settings;
  p.modern = !s.classic;
  p.tab_handling = std::max(s.tab_handling, 0);
  p.indent_lines = s.indent_lines != 0;
  for (size_t i = 0; i < s.classes.size(); ++i) p.e.colours.classes[i] = s.classes[i];
  p.e.colours.font_type = s.font_type;
  p.e.colours.text_colour = text_colour_in_use(s);
  if (p.o.text_colour < 0) p.o.text_colour = s.font_colour;
  if (p.o.background < 0) p.o.background = s.background;
}

bool read_settings(Program& p) {
  const std::string path = settings_path();
  const bool read = !path.empty() && read_settings_file(path, p.search_state.settings);
  // Without a file the defaults hold (indenting on).
  apply_settings(p);
  return read;
}

void write_settings(Program& p, int part) {
  EditorSettings& s = p.search_state.settings;
  s.classic = !p.modern;
  s.tab_handling = p.tab_handling;
  s.indent_lines = p.indent_lines ? 1 : 0;
  s.insert = p.e.insert_mode ? 1 : 0;
  s.encoding = Text(p.format.encoding.begin(), p.format.encoding.end());
  for (size_t i = 0; i < s.classes.size(); ++i) s.classes[i] = p.e.colours.classes[i];
  const std::string path = settings_path();
  // Unlike a silent skip, the user hears that the settings were not kept.
  if (path.empty() || !write_settings_file(path, s, part)) p.ask(kDialogCannotWrite, path.empty() ? "QeWrite.mem" : path);
}

}  // namespace qe::write
