// Stand-in for the HMI runtime's common entry: QeVecEdit's own main, which
// hands the command line to the editor; the editor connects itself.
#include "editors/vecedit/vecedit_main.h"

int main(int argc, char** argv) { return qe::vecedit::vecedit_main(argc, argv); }
