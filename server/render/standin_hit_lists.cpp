#include "server/render/standin_hit_lists.h"

namespace qe {

PressPosition& last_press_position() {
  static PressPosition p;
  return p;
}

}  // namespace qe
