#include "server/render/standin_render.h"

#include "server/win32/display_open.h"

namespace qe {

int open_display(int argc, char** argv) {
  open_windows_display(argc, argv);
  return 0;
}

}  // namespace qe
