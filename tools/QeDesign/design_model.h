// The working design of the editor: the header with its settings, the 37 symbols,
// the edited mouse forms and font table (none when they equal the built-in ones),
// reading with the editor's rules and writing with its derived fields.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "library/resources/design_file.h"
#include "tools/QeDesign/symbol_file.h"

namespace qe::qedesign {

using MouseForms = std::array<mouse_form, QE_DESIGN_MOUSE_FORMS>;

struct Working {
  design_header header{};
  SymbolTable symbols;
  std::optional<MouseForms> mouse_forms;     // edited forms only
  std::optional<font_map_table> font_table;  // edited table only
  int options = 0;                           // QE_DESIGN_EDITED_*, QE_DESIGN_PARAMETER_FRAME
  std::string path;
  bool modified = false;
};

// The design built into the system (symbols, mouse forms) and the built-in font table.
const qe_design& builtin_design();
const font_map_table& builtin_font_table();

// The editor's defaults over the built-in design.
Working editor_defaults();

// Where the installation keeps the editor's files.
std::string default_design_file(const std::string& install);  // <install>/CONFIG/qe.conf
std::string default_symbol_file(const std::string& install);  // <install>/CONFIG/VarnokDefaultSymbols.sym

// The default symbols: the installation's symbol file, else the built-in ones.
SymbolTable default_symbols(const std::string& install);

// Reads a design into w; on failure w stays as it was and *why says what was wrong.
bool load_design(Working& w, const std::string& path, const std::string& install, std::string* why);

// The file image the editor writes (derived fields, version 12 or 13).
std::vector<uint8_t> design_file_image(const Working& w, std::string* why);
// Writes it; false (and nothing written) when the file cannot be created.
bool save_design(const Working& w, const std::string& path, std::string* why);

// Names and files of the user's active design.
std::string conf_path_file(const std::string& user_dir);
// The stored path; empty when the file is missing, empty or unreadable.
std::string read_conf_path(const std::string& user_dir);
bool write_conf_path(const std::string& user_dir, const std::string& design);
bool delete_conf_path(const std::string& user_dir);

// The file the editor starts with: the argument, else conf.path, else the default
// design file; what it reads in the end is in w.path (empty: the defaults).
void load_start_design(Working& w, const std::string& argument, const std::string& user_dir,
                       const std::string& install);

// Save as: a name shorter than six characters or not ending in ".conf" gets it.
std::string with_conf_suffix(const std::string& name);
// The first argument naming a design file (".conf" or ".CONF" in it), else empty.
std::string design_argument(int argc, char** argv);

// OK of the active-design form.
enum class ActiveChoice { default_design, file, missing };
ActiveChoice active_choice(const std::string& field);

// Mouse forms and font table are kept only when they differ from the built-in ones.
void keep_mouse_forms(Working& w, const MouseForms& forms);
void keep_font_table(Working& w, const font_map_table& table);
const MouseForms& mouse_forms_of(const Working& w);
const font_map_table& font_table_of(const Working& w);

}  // namespace qe::qedesign
