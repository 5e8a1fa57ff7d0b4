// The pool dialogs switch between the edited resource and the one holding
// their forms; each switch is put back when the scope ends.
#pragma once

#include "editors/shared/pools/pool_files.h"
#include "library/resources/resources.h"

namespace qe::pools {

class Scoped {
 public:
  explicit Scoped(int resource) : before_(qe_rs_name()) {
    if (resource != -1) qe__rs_change(resource);
  }
  ~Scoped() {
    if (before_ != -1) qe__rs_change(before_);
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  int before_;
};

// The resource of the dialogs' forms, and the resource being edited.
struct Forms : Scoped {
  Forms() : Scoped(pool_context().forms) {}
};
struct Edited : Scoped {
  Edited() : Scoped(pool_context().resource) {}
};

}  // namespace qe::pools
