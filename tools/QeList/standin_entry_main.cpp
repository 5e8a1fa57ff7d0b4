// Stand-in for the HMI runtime's common entry: QeList's own main, which
// hands the command line to the program.
int qe_list_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_list_main(argc, argv); }
