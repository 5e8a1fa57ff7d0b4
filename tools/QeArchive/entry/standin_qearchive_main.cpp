// Stand-in for the HMI runtime's common entry: QeArchive's own main, which
// hands the command line to the program.
#include "tools/QeArchive/archiver_main.h"

int main(int argc, char** argv) { return qe::archiver_main(argc, argv); }
