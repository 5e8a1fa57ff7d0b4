// Stand-in for the HMI runtime's common entry: the design editor's own main.
int qe_design_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_design_main(argc, argv); }
