// QeArchive's program: the archiver's main lives in its library, where the
// tests reach it.
#include "library/core/entry/entry.h"
#include "tools/QeArchive/archiver_main.h"

int program_main(int argc, char** argv) { return qe::archiver_main(argc, argv); }
