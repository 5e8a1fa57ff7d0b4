#include "server/win32/standin_win32.h"

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"

namespace qe {

ImeCaret& ime_caret() {
  static ImeCaret c;
  return c;
}

}  // namespace qe
