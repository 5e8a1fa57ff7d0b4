// QeList's window: tree 4 of the terminal program's resource with its list
// object 17, filled from a file, a data module or a running command.
#pragma once
#include <string>
#include <vector>

#include "tools/QeList/list_args.h"

namespace qe {

int run_list_window(const ListOptions& options, const std::string& install);

}  // namespace qe
