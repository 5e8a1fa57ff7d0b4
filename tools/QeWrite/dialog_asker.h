// The questions of loads and saves, asked with the message dialogues of the
// editor's own resource.
#ifndef QE_TOOLS_QEWRITE_DIALOG_ASKER_H
#define QE_TOOLS_QEWRITE_DIALOG_ASKER_H

#include "tools/QeWrite/text_file.h"

namespace qe::write {

// Shows dialog n of the resource *rsc (-1: the current one) with the
// argument as its one text; the current resource is the same afterwards.
[[nodiscard]] Asker resource_asker(const int* rsc);

}  // namespace qe::write

#endif
