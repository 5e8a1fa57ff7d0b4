// Stand-in for QeLinkC's local copy of its clients' objects: what a forwarded
// request changes in it.
#pragma once

#include <cstdint>

namespace qe::link {

// Applies the request (and, for an answered one, its answer) to the local
// copy: event modes, positions, descriptions, switch states, texts, icons and
// the marks of changed values. Called for every forwarded request once its
// answer is read, or once it is queued.
void linkc_apply_local_copy(int32_t command, int32_t task, const intptr_t* slots, int32_t result);

}  // namespace qe::link
