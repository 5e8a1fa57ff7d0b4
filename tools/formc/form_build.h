// Building a parsed form on the server with the library's object, text and
// pool calls, and writing its files with the server's resource writer.
#pragma once
#include <string>

#include "form_model.h"

namespace qe::formc {

struct Output {
  std::string dir;         // the resource's folder: <dir>/<resource>.rsc, .txt, .def, .hin
  std::string header_dir;  // where <resource>.h goes
};

// The connected program compiles `form` into `out`: every file is written
// under a temporary name first and renamed when all are whole, so that a
// failed compile leaves the previous files as they were. False with a
// "file:line:column: message" in *error.
bool compile_form(const Form& form, const Output& out, std::string* error);

// The date the files show: SOURCE_DATE_EPOCH when set, else the epoch
// itself, so that the same description always gives the same bytes.
long long source_date();

}  // namespace qe::formc
