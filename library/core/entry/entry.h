/* The entry stub every client program links (qe_entry): it owns main and
   calls the program's own main with the split command line. */
#ifndef QE_ENTRY_H
#define QE_ENTRY_H

/* The program's main; argv[0] is its task name, at most QE_MAX_ARGS entries. */
int program_main(int argc, char** argv);

#endif
