// Operations the main loop and several property dialogs share: the API page
// of a dialog's page register, the language change and pool texts.
#pragma once
#include <cstdint>

#include "library/events/events.h"

namespace qe::treeed {

// (0, 0, 0) forgets the remembered register. Mode 1 remembers (tree,
// object) and shows page 0; mode 0 keeps the page shown. Then the register
// gets its designed pages plus the API page (value 10).
void add_api_page(int tree, int object, int mode);
// Callback of the language change -79: reloads, rebuilds the API page and
// the caption of an open dialog. -79.
int treeed_language_refresh(Qe_event* event, intptr_t user, void* data, int32_t length);
// A text-pool entry of the work resource (1000 characters at most) into the
// dialog field and, unless tree is -1, into that object.
void show_pool_text(int dialog_tree, int field, int tree, int object, int entry);

}  // namespace qe::treeed
