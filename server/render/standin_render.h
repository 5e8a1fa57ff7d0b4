// Stand-ins of the rendering layer until the server palette comes.
#pragma once

namespace qe {

// Opens the display at start-up; until the server palette is built it only
// opens the platform side. 0.
int open_display(int argc, char** argv);

}  // namespace qe
