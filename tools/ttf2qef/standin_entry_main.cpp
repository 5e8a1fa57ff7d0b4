// Stand-in for the HMI runtime's common entry: ttf2qef's own main, which
// hands the command line to the program.
int qe_ttf2qef_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_ttf2qef_main(argc, argv); }
