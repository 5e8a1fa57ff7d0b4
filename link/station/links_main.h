// The QeLinkS program.
#pragma once

namespace qe::link {

// The program's body; its exit code when it returns.
int links_main(int argc, char** argv);

}  // namespace qe::link
