// Stand-in for the HMI runtime's common entry: the manual's own main.
int qe_manual_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_manual_main(argc, argv); }
