// The reverse of the compiler: the description of a resource on disk, read
// through the server (its .txt, .def and .hin beside it, other languages from
// the language folders beside it).
#pragma once
#include <string>

namespace qe::formc {

// The connected program describes `rsc` (a path with or without ".rsc").
// Image files of the icon and bitmap pools go to `files_dir`, named after the
// resource, and the description names them relative to that folder.
bool describe_resource(const std::string& rsc, const std::string& files_dir, std::string* text, std::string* error);

}  // namespace qe::formc
