// The resource-library source: a C file that carries component files as
// string literals, with the functions that find, expand and load them. Every
// line ends in CR LF. Also the reader of the component names of such a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// One component as stored in the table.
struct LibComponent {
  std::string name;
  bool compressed = false;
  long size = 0;
  std::vector<uint8_t> stored;  // the gzip member, or the bytes themselves
};

// The stored form of a component's bytes: icons (766 bytes, ".ico" or ".ICO"
// in the name) lose their first 126 bytes; with compress, one gzip member at
// level 9 when it is shorter than the bytes.
LibComponent make_component(const std::string& name, std::vector<uint8_t> bytes, bool compress);

// Names of the server's built-in files: a library holding one has no loaders.
bool is_builtin_component(const std::string& name);

// False for names that cannot go into a C literal (control characters) or
// would not read back (a final '{').
bool valid_component_name(const std::string& name);

// The whole source text.
std::string library_source(const std::vector<LibComponent>& components);

// The component names of a library source: the text after each {" up to the
// next double quote, searched from the second character on; \\ and \" are
// undone (a backslash before anything else stays).
std::vector<std::string> read_library_names(const std::string& text);

}  // namespace qe
