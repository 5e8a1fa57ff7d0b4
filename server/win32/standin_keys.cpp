#include "server/win32/standin_keys.h"

#include "server/objects/object.h"

namespace qe {

bool field_wants_ime(const obj_rec* field) {
  return field && (field->typ == 3 || field->typ == 34 || field->typ == 36);
}

}  // namespace qe
