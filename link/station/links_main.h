// The QeLinkS program.
#pragma once

namespace qe::link {

// The program's body; its exit code when it returns.
int links_main(int argc, char** argv);
// With a link to the host already there, starts the command after "-e"
// through it and ends the process; false when a link of its own is needed.
bool links_remote_exec(int argc, char** argv, bool (*load_resource)());

}  // namespace qe::link
