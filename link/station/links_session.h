// The station's session with QeLinkC.
#pragma once

#include <cstdint>
#include <string>

namespace qe::link {

// After QeLinkC accepted: the state word, the link's names and memory, the
// login when one is due. `version_message` is set when QeLinkC is too old,
// which ends the station. False when the station ends.
bool links_session_setup(const std::string& version_message);
// Serves command records until the station ends.
void links_session();
// Runs the records of a frame that arrived while a request of the
// station's programs waited for its reply.
void links_run_batch(int32_t command, int32_t task_word);

}  // namespace qe::link
