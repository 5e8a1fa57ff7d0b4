// The settings dialog: fonts, colours of the text and the syntax classes,
// emulation, tabs, indenting and the encoding.
#include "tools/QeWrite/search.h"
#include "tools/QeWrite/write_program.h"

namespace qe::write {

void settings_dialog(Program&) {}

}  // namespace qe::write
