// Stand-in for the HMI runtime's common entry: the icon editor's own main.
int qe_iconed_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_iconed_main(argc, argv); }
