// Stand-in for the HMI runtime's common entry: QeLinkC's own main, which
// hands the command line to the program.
#include "link/objectserver/linkc_program.h"

int main(int argc, char** argv) { return qe::link::linkc_main(argc, argv); }
