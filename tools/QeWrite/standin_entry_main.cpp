// Stand-in for the HMI runtime's common entry: QeWrite's own main, which
// hands the command line to the program.
int qe_write_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_write_main(argc, argv); }
