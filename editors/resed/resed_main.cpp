// QeResEd's entry: the designer reads its own command line.
#include "editors/resed/resed_start.h"
#include "library/core/entry/entry.h"

int program_main(int argc, char** argv) { return qe::resed::resed_main(argc, argv); }
