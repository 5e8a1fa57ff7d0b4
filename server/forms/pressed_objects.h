// The objects a press is about, for code that changes objects meanwhile: the
// object an event procedure handles now and the object held pressed.
#pragma once

namespace qe {

struct obj_rec;

obj_rec*& handled_object();
obj_rec*& pressed_object();

}  // namespace qe
