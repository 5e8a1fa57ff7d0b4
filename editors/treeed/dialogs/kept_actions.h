// The HMI side the value dialogs share: the edited object's actions kept
// when the dialog opens, the links shown from them, and at the end the
// actions put back (Cancel) or pruned to what the dialog offers.
#pragma once
#include <cstdint>

#include "library/hmi/hmi.h"

namespace qe::treeed {

class KeptActions {
 public:
  KeptActions(int tree, int object) : tree_(tree), object_(object) {}
  ~KeptActions();
  KeptActions(const KeptActions&) = delete;
  KeptActions& operator=(const KeptActions&) = delete;

  // The object in the open project; null without one.
  hmi_object* object() const;
  // Keeps a copy of the object's actions; false without a project or object.
  bool keep();
  // The first action of `code` into the link switch and field of the open
  // dialog; its index, -1 when none.
  int32_t show_link(int code, int switch_object, int field) const;
  // Cancel (-2) puts the kept actions back (none when the object had no
  // place in the project yet); OK and the close requests prune to
  // `allowed`. The copy is freed either way.
  void finish(int end, uint32_t allowed);

 private:
  int tree_, object_;
  hmi_object* kept_ = nullptr;
  bool absent_ = false;  // a project, and the object not in it at opening
};

}  // namespace qe::treeed
