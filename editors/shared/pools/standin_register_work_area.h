// Until the pool dialog's module is built: the scrolling area of the
// palette's pages.
#pragma once

namespace qe::pools {

// Sets the work area of register 395 of tree 38 from the objects on page `key`.
void set_register_work_area(int key);

}  // namespace qe::pools
