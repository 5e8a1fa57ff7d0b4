// QeComm's entry: the program scans its arguments itself.
#include "library/core/entry/entry.h"
#include "link/serial/comm_program.h"

int program_main(int argc, char** argv) { return qe::link::comm_main(argc, argv); }
