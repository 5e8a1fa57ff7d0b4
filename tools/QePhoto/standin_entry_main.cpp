// Stand-in for the HMI runtime's common entry: QePhoto's own main, which
// hands the command line to the program.
int qe_photo_main(int argc, char** argv);

int main(int argc, char** argv) { return qe_photo_main(argc, argv); }
