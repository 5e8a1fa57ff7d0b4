// Waking the tasks that sleep on their answer words. A wake-up costs the
// waker a system call and, often, its processor to the woken task; while
// further requests wait, that cost is taken off the request loop by a thread
// of its own, so the loop serves the next task at once.
#pragma once
#include <cstdint>

namespace qe {

// Wakes the sleepers on `word` (a task's answer word, already advanced). With
// `more_waiting` the wake-up may be left to the waking thread; it happens all
// the same, only not on the caller's time.
void wake_answer(uint32_t* word, bool more_waiting);

}  // namespace qe
