#include "server/text/lists/standin_list_events.h"

namespace qe {

ListPressTracking& list_press_tracking() {
  static ListPressTracking tracking;
  return tracking;
}

}  // namespace qe
