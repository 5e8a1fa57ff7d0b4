#include "tools/QeWrite/standin_search.h"

namespace qe::write {

int find(Program&, int32_t, int32_t, const qe_wchar*, const qe_wchar*, bool, int, bool) { return 0; }
void search(Program&, int) {}
void replace(Program&, int, int32_t, int32_t) {}
void go_to_line(Program&) {}
bool read_settings(Program&) { return false; }
void write_settings(Program&) {}
void settings_dialog(Program&) {}
void start_search(Program&, const std::string&) {}

}  // namespace qe::write
