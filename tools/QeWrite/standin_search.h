// Searching, replacing, going to a line and the settings, as the editor calls
// them; they do nothing until they are built.
#ifndef QE_TOOLS_QEWRITE_STANDIN_SEARCH_H
#define QE_TOOLS_QEWRITE_STANDIN_SEARCH_H

#include <cstdint>
#include <string>

#include "library/qe_types.h"

namespace qe::write {

struct Program;

// The partner of an opening text (a bracket, "/*") from (line, column): 1
// with the cursor behind it, 0 when there is none.
int find(Program& p, int32_t line, int32_t column, const qe_wchar* opening, const qe_wchar* text, bool nesting,
         int direction, bool case_sensitive);
void search(Program& p, int mode);
void replace(Program& p, int mode, int32_t line, int32_t column);
void go_to_line(Program& p);
// The settings file; false when there is none.
bool read_settings(Program& p);
void write_settings(Program& p);
void settings_dialog(Program& p);
// The "-f=" text as the stored search expression, searched right after loading.
void start_search(Program& p, const std::string& text);

}  // namespace qe::write

#endif
