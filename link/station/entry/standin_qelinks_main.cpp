// Stand-in for the HMI runtime's common entry: QeLinkS's own main, which
// hands the command line to the program; the program connects to the
// local server itself.
#include "link/station/links_main.h"

int main(int argc, char** argv) { return qe::link::links_main(argc, argv); }
