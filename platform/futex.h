// Waiting on a 32-bit word in shared memory and waking its waiters: the one
// wait that ends the moment another process changes the word, with no
// message in between.
#pragma once
#include <sys/types.h>

#include <cstdint>

namespace qe::platform {

// Sleeps while *word == expected, at most timeout_ms (-1: no limit). Returns
// at once when the word differs; spurious returns are possible, callers look again.
void futex_wait(const uint32_t* word, uint32_t expected, int timeout_ms);
// Wakes every process sleeping on `word`.
void futex_wake(uint32_t* word);

// Whether a busy wait for `peer` can pay: the peer can run on another
// processor while this process spins (more than one processor online, and
// not both confined to the same single one). Looked up at most once a second.
bool peer_runs_beside(pid_t peer);

// The processor this process runs on now (-1 when unknown). Cheap enough to
// ask per request: two sides that ran on the same one lately do not spin for
// each other, as the spinner only keeps the other from running.
int current_cpu();

}  // namespace qe::platform
