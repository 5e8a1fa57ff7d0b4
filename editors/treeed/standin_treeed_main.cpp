// Stand-in for the HMI runtime's common entry: QeTreeEd's own main, which
// hands the command line to the editor; the editor connects itself.
#include "editors/treeed/treeed_state.h"

int main(int argc, char** argv) { qe::treeed::treeed_main(argc, argv); }
