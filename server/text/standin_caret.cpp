// Stand-in until text lists keep a caret.
#include "server/text/standin_caret.h"

namespace qe {

CaretState& caret_state() {
  static CaretState caret;
  return caret;
}

}  // namespace qe
