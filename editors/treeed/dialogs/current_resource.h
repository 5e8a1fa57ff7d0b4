// Makes a resource current for a scope and the previous one current again.
#pragma once
#include "library/resources/resources.h"

namespace qe::treeed {

class CurrentResource {
 public:
  // qe__rs_change answers the new current resource: the old one is asked first.
  explicit CurrentResource(int resource) : before_(qe_rs_name()) { qe__rs_change(resource); }
  ~CurrentResource() {
    if (before_ != -1) qe__rs_change(before_);
  }
  CurrentResource(const CurrentResource&) = delete;
  CurrentResource& operator=(const CurrentResource&) = delete;

 private:
  int before_;
};

}  // namespace qe::treeed
