// Where the installation lies.
#pragma once

#include <string>

namespace qe {

// The installation directory, without a trailing '/': $SARVINT9 when set,
// else the directory above the running program's BIN32 directory, else the
// directory above the program's own directory. Empty when none can be found.
[[nodiscard]] std::string install_dir();

}  // namespace qe
