// The archiver program's main, which the runtime's entry hands the command line.
#pragma once

namespace qe {
int archiver_main(int argc, char** argv);
}
